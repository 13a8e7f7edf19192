// Offscreen frame cost of the OpenGL device: 10,000 textured quads in 20
// draw calls against an empty frame, and against the same quads drawn by a
// minimal plain-GL loop (one program, one buffer per call, no material or
// state tracking) in the same context. Each frame ends with glFinish so the
// software rasterizer's work is counted; the CPU column is the process's CPU
// time, the rasterizer's threads included.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/Paired.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Shader.h"
#include "engine/render/gl/GlDevice.h"

namespace {

using namespace engine;

// The benchmarks here share one scene, built on the first call to TheScene: a device, a camera and
// a queue of prepared meshes. Device frames go through Frame, which takes whichever queue a
// benchmark wants drawn, so an empty queue, the shared quads and the full-screen layers differ
// only in their items. The plain GL benchmark borrows the scene's meshes and relies on the
// device's context being current, so it too must call TheScene and test the device before its
// first GL call. Queues are filled before timing starts and are not cleared between frames.
constexpr int kQuads = 10000, kCalls = 20, kSide = 512;

struct Scene {
    std::unique_ptr<RenderDevice> device;
    std::shared_ptr<Camera> camera = std::make_shared<Camera>();
    RenderQueue queue;
    std::vector<std::shared_ptr<Mesh>> meshes;
};

// Builds the scene once, in the initializer of a function-local static, so later benchmarks pay
// nothing for setup. If the device can't be created, the rest is still built and device stays
// null; callers must test it before drawing.
Scene& TheScene() {
    static Scene s = [] {
        Scene s;
        gl::GlDeviceOptions o;
        o.width = o.height = kSide;
        std::string error;
        s.device = gl::CreateGlDevice(o, error);
        s.camera->orthographic = true;
        // Half the view height in world units. With 256 for a 512-pixel target, one unit is one
        // pixel, so the 12-unit quads below cover 12 by 12 pixels.
        s.camera->orthographicSize = kSide / 2.0f;
        s.camera->nearClipPlane = -1;
        s.camera->farClipPlane = 1;
        s.camera->clearFlags = CameraClearFlags::SolidColor;
        auto tex = std::make_shared<Texture2D>(8, 8);
        // Red runs from 0 to 63 * 4 = 252, so the cast to a byte doesn't wrap.
        for (int i = 0; i < 64; ++i) tex->SetPixel32(i % 8, i / 8, {static_cast<std::uint8_t>(i * 4), 128, 200, 255});
        tex->Apply();
        auto shader = Shader::Create("Unlit/Transparent Colored", 3000);
        for (int c = 0; c < kCalls; ++c) {
            auto m = std::make_shared<Mesh>();
            std::vector<std::int32_t> idx;
            for (int q = 0; q < kQuads / kCalls; ++q) {
                // Scatters the quads by a fixed rule, so each run draws the same picture. The
                // remainder is 0 to 479, which puts the lower left corner between -250 and 229 and
                // the far edge at 241 at most, inside the view's -256 to 256. For c = 1, q = 1, x
                // is 20 - 250 = -230 and y is 16 - 250 = -234.
                float x = static_cast<float>((q * 7 + c * 13) % 480) - 250, y = static_cast<float>((q * 11 + c * 5) % 480) - 250;
                // Index of this quad's first vertex, read before the four are added. The second
                // quad has b = 4 and gives the triangles 4, 5, 6 and 6, 7, 4.
                int b = static_cast<int>(m->vertices.size());
                m->vertices.insert(m->vertices.end(), {{x, y, 0}, {x + 12, y, 0}, {x + 12, y + 12, 0}, {x, y + 12, 0}});
                m->uv.insert(m->uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
                m->colors32.insert(m->colors32.end(), 4, Color32{255, 255, 255, 200});
                idx.insert(idx.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
            }
            m->SetTriangles(idx);
            // Each mesh gets a material of its own, while the texture and shader are shared by all
            // 20.
            auto mat = std::make_shared<Material>(shader);
            mat->set_mainTexture(tex);
            DrawItem d;
            d.mesh = m;
            d.material = mat;
            s.queue.Submit(d);
            // The plain GL benchmark reads the geometry from this list, so both draw the same
            // vertices.
            s.meshes.push_back(m);
        }
        return s;
    }();
    return s;
}

// Draws q through the scene's camera as frame n. Callers raise n before each call, so the frame
// number grows within a benchmark.
void Frame(Scene& s, const RenderQueue& q, std::int64_t n) {
    const Camera* cams[] = {s.camera.get()};
    RenderFrame(*s.device, n, cams, q, kSide, kSide);
    glFinish();
}

void BM_EmptyFrame(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.device) return state.SkipWithError("no offscreen OpenGL device");
    // With nothing submitted, what remains is the fixed cost of a frame, which the quad timings
    // also contain.
    RenderQueue empty;
    std::int64_t n = 0;
    for (auto _ : state) Frame(s, empty, ++n);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_DeviceQuads(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.device) return state.SkipWithError("no offscreen OpenGL device");
    std::int64_t n = 0;
    for (auto _ : state) Frame(s, s.queue, ++n);
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_DeviceQuads)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The same quads in the same context by a plain loop: its own program,
// buffers uploaded once, 20 glDrawElements into its own framebuffer.
void BM_PlainGlQuads(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.device) return state.SkipWithError("no offscreen OpenGL device");
    const char* vs = "#version 330 core\nlayout(location=0) in vec3 p; layout(location=1) in vec2 t;"
                     "layout(location=2) in vec4 c; uniform mat4 m; out vec2 vt; out vec4 vc;"
                     "void main(){ gl_Position = m * vec4(p,1); vt = t; vc = c; }\n";
    const char* fs = "#version 330 core\nin vec2 vt; in vec4 vc; uniform sampler2D tex; out vec4 o;"
                     "void main(){ o = texture(tex, vt) * vc; }\n";
    GLuint prog = glCreateProgram();
    // Each pass compiles one stage and attaches it. Deleting the shader straight away only marks
    // it: GL keeps it while it is attached, and it goes when the program is deleted.
    for (auto [type, src] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
        GLuint sh = glCreateShader(type);
        glShaderSource(sh, 1, &src, nullptr);
        glCompileShader(sh);
        glAttachShader(prog, sh);
        glDeleteShader(sh);
    }
    glLinkProgram(prog);
    GLuint fbo, color, tex;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    std::vector<std::uint8_t> texels(8 * 8 * 4, 180);
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // The default minifying filter reads mipmaps, and only level 0 is uploaded. Without this line
    // the texture would be incomplete and wouldn't sample as uploaded.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    struct Call { GLuint vao, vbo[3], ibo; GLsizei count; };
    std::vector<Call> calls;
    // One vertex array per mesh, holding 500 quads: 2,000 vertices and 3,000 indices. Positions,
    // texture coordinates and colours sit in separate, tightly packed buffers, hence the stride of
    // 0.
    for (const auto& m : s.meshes) {
        Call c{};
        glGenVertexArrays(1, &c.vao);
        glBindVertexArray(c.vao);
        glGenBuffers(3, c.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, c.vbo[0]);
        glBufferData(GL_ARRAY_BUFFER, m->vertices.size() * sizeof(Vector3), m->vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, c.vbo[1]);
        glBufferData(GL_ARRAY_BUFFER, m->uv.size() * sizeof(Vector2), m->uv.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, c.vbo[2]);
        glBufferData(GL_ARRAY_BUFFER, m->colors32.size() * 4, m->colors32.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(2);
        // GL_TRUE maps the bytes to 0..1, so the alpha of 200 reaches the shader as about 0.78.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
        glGenBuffers(1, &c.ibo);
        // The index buffer binding is stored in the bound vertex array, so it must be made while
        // c.vao is bound. The draw loop then needs to bind only the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.ibo);
        const auto& idx = m->GetTriangles(0);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * 4, idx.data(), GL_STATIC_DRAW);
        c.count = static_cast<GLsizei>(idx.size());
        calls.push_back(c);
    }
    // The same 512-unit square and depth range as the scene's camera, so the quads cover the same
    // area here.
    Matrix4x4 proj = Matrix4x4::Ortho(-kSide / 2.0f, kSide / 2.0f, -kSide / 2.0f, kSide / 2.0f, -1, 1);
    for (auto _ : state) {
        // All state is set again in each iteration, so its cost is part of the measured frame;
        // buffers, textures and the program were made before timing.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, kSide, kSide);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(prog);
        glUniformMatrix4fv(glGetUniformLocation(prog, "m"), 1, GL_FALSE, proj.m.data());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        for (const Call& c : calls) {
            glBindVertexArray(c.vao);
            glDrawElements(GL_TRIANGLES, c.count, GL_UNSIGNED_INT, nullptr);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    for (Call& c : calls) {
        glDeleteVertexArrays(1, &c.vao);
        glDeleteBuffers(3, c.vbo);
        glDeleteBuffers(1, &c.ibo);
    }
    glDeleteFramebuffers(1, &fbo);
    GLuint texes[2] = {color, tex};
    glDeleteTextures(2, texes);
    glDeleteProgram(prog);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(BM_PlainGlQuads)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Overdraw: eight full-screen textured widgets drawn one over another, with
// an opaque texture (drawn with blending off, so the rasterizer drops what
// each layer covers) against the same texture with one texel at alpha 254
// (blended), frame by frame in turns.
void BM_OpaqueLayersVsBlended(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.device) return state.SkipWithError("no offscreen OpenGL device");
    constexpr int kLayers = 8;
    auto shader = Shader::Create("Unlit/Transparent Colored", 3000);
    // Builds a queue of eight quads that each cover the whole view and share one texture. The two
    // variants differ in a single texel, so geometry and draw count stay equal.
    auto layers = [&](bool opaque) {
        auto tex = std::make_shared<Texture2D>(64, 64);
        for (int i = 0; i < 64 * 64; ++i)
            tex->SetPixel32(i % 64, i / 64, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 64 * 4), 90, 255});
        if (!opaque) tex->SetPixel32(0, 0, {0, 0, 0, 254});
        tex->Apply();
        RenderQueue q;
        for (int l = 0; l < kLayers; ++l) {
            auto m = std::make_shared<Mesh>();
            const float h = kSide / 2.0f;
            m->vertices = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
            m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            m->SetTriangles({0, 1, 2, 2, 3, 0});
            auto mat = std::make_shared<Material>(shader);
            mat->set_mainTexture(tex);
            DrawItem d;
            d.mesh = m;
            d.material = mat;
            q.Submit(d);
        }
        return q;
    };
    const RenderQueue opaque = layers(true), blended = layers(false);
    std::int64_t n = 0;
    // One frame of each per turn. The opaque queue is the measured side, so a ratio below 1 means
    // that it is the cheaper one. Both share n, so frame numbers keep rising across the turns.
    wcbench::Paired(state, 1, [&] { Frame(s, opaque, ++n); }, [&] { Frame(s, blended, ++n); });
}
BENCHMARK(BM_OpaqueLayersVsBlended)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
