// Draws render items with OpenGL and keeps the GL objects they need. A frame runs BeginFrame, then
// BeginCamera, Draw and EndCamera for each camera, then EndFrame, which shows the screen and sets
// a fence. Draw picks a program variant; DrawMesh uploads the mesh if needed and sets blending,
// uniforms, textures and instance streams. Meshes, textures and targets are cached by address
// beside a weak reference, so a reused address is noticed. The current program and blend state are
// remembered to skip repeated calls and must be reset when something else may have changed them.
#define GL_GLEXT_PROTOTYPES 1
#include "engine/render/gl/GlDevice.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GlShaders.h"
#include "engine/render/recording/RecordingDevice.h"
#include "engine/time/Time.h"

namespace engine::gl {
namespace {

// Clip regions one draw can apply. Lists run innermost first, so it is the outermost regions past
// the third that are left out.
constexpr int kMaxClips = 3;

std::string GlText(GLenum what) {
    const GLubyte* t = glGetString(what);
    // glGetString may return null, for instance when no context is current, and a std::string must
    // not be built from that.
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
}
// Attribute locations that Upload and DrawMesh use; Link binds no names, so the shader sources
// have to declare the same numbers. kInstance is a matrix and fills locations 6 to 9, which is why
// kFrame starts at 10.
enum Attr : GLuint {
    kPos = 0, kUv = 1, kColor = 2, kUv2 = 3, kNormal = 4, kTangent = 5, kInstance = 6,
    kFrame = 10, kProps = 11, kTint = 12, kBoneIndex = 13, kBoneWeight = 14
};
// Bones a skinned program takes in one draw; further bones hold their
// vertices at the bind pose.
constexpr int kMaxGpuBones = 64;

// The per-instance vector arrays the group programs read, the stream each
// goes to, what an instance without one reads, and the material keyword
// that must be on for the array to count (the group keeps its last array in
// its property block while the keyword is off).
constexpr std::size_t kInstanceStreams = 3;
struct InstanceStream {
    int id;
    GLuint attr;
    Vector4 fallback;
    const char* keyword;
};
// Built on first use, because property ids are handed out at run time.
const std::array<InstanceStream, kInstanceStreams>& InstanceStreams() {
    static const std::array<InstanceStream, kInstanceStreams> streams{{
        {Shader::PropertyToID("uvs"), kFrame, {0, 0, 1, 1}, nullptr},
        {Shader::PropertyToID("props"), kProps, {0, 0, 0, 0}, "_EnableProp"},
        {Shader::PropertyToID("colors"), kTint, {1, 1, 1, 1}, nullptr},
    }};
    return streams;
}

// A uniform that each draw sets from property values. The device's own uniforms, whose names start
// with "wc_", are kept as separate locations in Program.
struct Uniform {
    int id;        // property id
    GLint loc;
    GLenum type;
};
// The unit is fixed once when the program is examined, so a draw only has to bind textures to it.
struct Sampler {
    int id;
    GLint texelLoc;  // "<name>_TexelSize", -1 when unused
    int unit;
};

// A linked program and what Introspect found in it. The variant pointers lead into `programs_`, an
// unordered_map, whose elements keep their addresses when it grows.
struct Program {
    GLuint id = 0;
    bool ok = false;
    std::string defines;  // built-in programs: their kind; variants by clip count
    std::array<Program*, 16> variants{};  // by clip count 0..3, instanced or not, skinned or not
    BlendDefault blend = BlendDefault::Alpha;
    // Its colour is texture x vertex colour x "_Color" and nothing else, so
    // the alpha is 1 wherever those three are opaque.
    bool tintedTexture = false;
    // Reads the per-instance streams (frame, effect, tint).
    bool instanceData = false;
    std::vector<Uniform> uniforms;
    std::vector<Sampler> samplers;
    // -1 means the program has no such uniform. GL ignores uploads to location -1, so the plain
    // matrices are sent without a test.
    GLint objectToWorld = -1, worldToClip = -1, objectToClip = -1, clipCount = -1, clipRange = -1, clipSoft = -1,
          clipRotation = -1, pass = -1, time = -1, bones = -1, bonesPerVertex = -1;
};

// The GL side of one mesh. The byte sizes are buffer capacities and may exceed what is filled;
// vertex count, index count and streams are compared with the mesh to tell whether it must be
// uploaded again.
struct MeshEntry {
    std::weak_ptr<const Mesh> mesh;
    GLuint vao = 0, vbo = 0, ibo = 0, instanceVbo = 0;
    std::size_t vboBytes = 0, iboBytes = 0, instanceBytes = 0;
    int vertexCount = -1;
    std::size_t indexCount = 0;
    // Bit set of the optional streams: 1 uv, 2 colours, 4 uv2, 8 normals, 16 tangents, 32 bone
    // weights. A mesh with uv and colours gives 3.
    unsigned streams = 0;
    std::int64_t uploadedFrame = -1;
    bool opaqueColors = true;  // no colour stream, or every vertex's alpha is 255
    std::vector<std::pair<std::size_t, std::size_t>> subMeshes;  // first index, count
    bool expired() const { return mesh.expired(); }
};

struct TextureEntry {
    std::weak_ptr<const Texture> texture;
    GLuint id = 0;
    // Far from a texture's first count of 0, so a new entry does not pass for an uploaded one.
    std::uint64_t version = ~0ull;
    bool opaque = false;  // every texel's alpha is 255 (known at upload)
    bool expired() const { return texture.expired(); }
};

// The framebuffer of a render texture or of the screen. `depth` stays 0 for a target made without
// a depth buffer.
struct TargetEntry {
    std::weak_ptr<const RenderTexture> texture;
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    bool expired() const { return texture.expired(); }
};

// Codes 5 and 10 together are ordinary alpha blending. A code outside the table counts as one.
GLenum BlendFactor(int code) {
    // The numbering materials use for their blend properties.
    switch (code) {
        case 0: return GL_ZERO;
        case 1: return GL_ONE;
        case 2: return GL_DST_COLOR;
        case 3: return GL_SRC_COLOR;
        case 4: return GL_ONE_MINUS_DST_COLOR;
        case 5: return GL_SRC_ALPHA;
        case 6: return GL_ONE_MINUS_SRC_COLOR;
        case 7: return GL_DST_ALPHA;
        case 8: return GL_ONE_MINUS_DST_ALPHA;
        case 9: return GL_SRC_ALPHA_SATURATE;
        case 10: return GL_ONE_MINUS_SRC_ALPHA;
        default: return GL_ONE;
    }
}

// Textures keep row 0 at the top while GL counts rows from the bottom, so uploads and screen reads
// both pass through here. With a height of 3, output row 0 comes from input row 2.
std::vector<std::uint8_t> FlipRows(const std::uint8_t* data, int width, int height, int bpp) {
    std::size_t row = static_cast<std::size_t>(width) * bpp;
    std::vector<std::uint8_t> out(row * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + row * y, data + row * (height - 1 - y), row);
    return out;
}

// Whether every pixel's alpha is 255: alpha-only textures never are (their
// one channel is the alpha), colour-only ones always.
bool OpaquePixels(TextureFormat format, const std::vector<std::uint8_t>& pixels) {
    switch (format) {
        case TextureFormat::Alpha8: return false;
        case TextureFormat::RGB24: return true;
        case TextureFormat::RGBA32:
            // Byte 3 is the first texel's alpha and each further one is 4 bytes on. The scan ends
            // at the first alpha below 255.
            for (std::size_t i = 3; i < pixels.size(); i += 4)
                if (pixels[i] != 255) return false;
            return true;
    }
    return false;
}

// Owns the context and the GL objects made in it. Calls work on whatever context is current on the
// thread; BeginFrame, ReadScreen and the destructor make this device's own current first.
class GlDevice final : public RenderDevice {
public:
    // Expects the context to be current already, because it queries limits and creates objects at
    // once.
    GlDevice(std::unique_ptr<GlContext> context, int width, int height, int maxTextureSide, bool constantFragment)
        : context_(std::move(context)), screenW_(width), screenH_(height), constantFragment_(constantFragment) {
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture_);
        adapterName_ = GlText(GL_RENDERER);
        adapterVersion_ = GlText(GL_VERSION);
        // The option can only lower the driver's limit: 16384 with an option of 2048 gives 2048,
        // and 0 leaves it alone.
        if (maxTextureSide > 0) maxTexture_ = std::min(maxTexture_, maxTextureSide);
        MakeScreen(width, height);
        // White and black stand in for textures a draw does not have; magenta marks what cannot be
        // shown.
        const std::uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255},
                           magenta[4] = {255, 0, 255, 255};
        white_ = MakeSolid(white);
        black_ = MakeSolid(black);
        magenta_ = MakeSolid(magenta);
        quad_ = std::make_shared<Mesh>();
        // The corners are clip coordinates: Blit draws them with identity matrices, so -1 to 1
        // fills the viewport.
        quad_->vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        quad_->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        quad_->SetTriangles({0, 1, 2, 2, 3, 0});
        quad_->set_name("blit quad");
        // This class never turns these on again, so the order of the draws alone decides what
        // covers what.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        // What a mesh without a colour stream reads: white.
        glVertexAttrib4f(kColor, 1, 1, 1, 1);
        // and without the extra streams: no per-vertex effect.
        glVertexAttrib4f(kNormal, 0, 0, 0, 0);
        glVertexAttrib4f(kTangent, 0, 0, 0, 0);
    }

    ~GlDevice() override {
        // Another device may have left its own context current on this thread, and the deletions
        // below must reach this one's objects.
        context_->MakeCurrent();
        // `programs_` owns each program once. The variant pointers and the other program maps only
        // refer to it, so they need no deletion of their own.
        for (auto& [k, p] : programs_) glDeleteProgram(p.id);
        for (auto& [k, m] : meshes_) DeleteMesh(m);
        for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
        for (auto& [k, t] : targets_) DeleteTarget(t);
        DeleteTarget(screen_);
        GLuint solids[3] = {white_, black_, magenta_};
        glDeleteTextures(3, solids);
        if (frameFence_) glDeleteSync(frameFence_);
        // Lets the deletions finish while the context still exists; `context_` is destroyed after
        // this body.
        glFinish();
    }

    std::string name() const override { return "opengl"; }
    bool SupportsInstancing() const override { return true; }
    std::string adapterName() const override { return adapterName_; }
    std::string adapterVersion() const override { return adapterVersion_; }
    // A window's screen follows its drawable size (resizes, high-DPI); the
    // framebuffer follows at the next camera that draws to the screen.
    int screenWidth() const override {
        int w = 0, h = 0;
        return context_->DrawableSize(w, h) ? w : screenW_;
    }
    int screenHeight() const override {
        int w = 0, h = 0;
        return context_->DrawableSize(w, h) ? h : screenH_;
    }

    void BeginFrame(std::int64_t frame) override {
        context_->MakeCurrent();
        FinishLastFrame();
        frame_ = frame;
        // Another device or the window may have changed the program and the blending since the
        // last frame, so the first draw sets both afresh.
        currentProgram_ = nullptr;
        blendKey_ = ~0ull;
    }

    void BeginCamera(const Camera& camera, int targetWidth, int targetHeight) override {
        GLuint fbo = screen_.fbo;
        if (camera.targetTexture) {
            TargetEntry* t = Target(camera.targetTexture);
            fbo = t ? t->fbo : screen_.fbo;
        } else if (targetWidth != screenW_ || targetHeight != screenH_) {
            MakeScreen(targetWidth, targetHeight);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        Rect r = camera.PixelRect(targetWidth, targetHeight);
        // At least one pixel each way, which also keeps the aspect division below defined.
        viewport_ = {static_cast<int>(r.x), static_cast<int>(r.y), std::max(1, static_cast<int>(r.width)),
                     std::max(1, static_cast<int>(r.height))};
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        // glClear ignores the viewport but respects the scissor, so a camera that covers part of
        // its target does not clear the rest.
        glEnable(GL_SCISSOR_TEST);
        glScissor(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        GLbitfield clear = 0;
        // No sky is drawn here: a skybox camera gets its plain background colour.
        if (camera.clearFlags == CameraClearFlags::SolidColor || camera.clearFlags == CameraClearFlags::Skybox) {
            glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b,
                         camera.backgroundColor.a);
            clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
        } else if (camera.clearFlags == CameraClearFlags::Depth) {
            clear = GL_DEPTH_BUFFER_BIT;
        }
        if (clear) glClear(clear);
        glDisable(GL_SCISSOR_TEST);
        float aspect = static_cast<float>(viewport_[2]) / static_cast<float>(viewport_[3]);
        // The projection stands on the left, so a point is first moved into camera space and then
        // projected.
        worldToClip_ = camera.ProjectionMatrix(aspect) * camera.worldToCameraMatrix;
        inCamera_ = true;
    }

    void Draw(const DrawItem& item) override {
        // Target, viewport and matrix belong to a camera, so an item that arrives outside
        // BeginCamera and EndCamera is dropped.
        if (!item.mesh || !item.material || !inCamera_) return;
        // Skinning needs both a palette and weights on the mesh. With either missing the mesh is
        // drawn by the unskinned variant.
        const bool skinned = item.skin && !item.skin->matrices.empty() && !item.mesh->boneWeights.empty();
        Program* program = Variant(ProgramFor(*item.material), static_cast<int>(item.clips.size()),
                                   item.instances && !item.instances->empty(), skinned);
        // Handed to DrawMesh through members and cleared after the call, so that a Blit, which
        // also goes through DrawMesh, sees neither.
        skin_ = skinned ? item.skin.get() : nullptr;
        block_ = item.properties;
        DrawMesh(*program, item.mesh, item.subMesh, *item.material, item.localToWorld, worldToClip_, item.clips,
                 item.hasScissor ? &item.scissor : nullptr, item.instances.get(), nullptr, 0,
                 item.instanceVectors.get());
        skin_ = nullptr;
        block_ = nullptr;
    }

    void EndCamera() override { inCamera_ = false; }

    void EndFrame() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        context_->Present(screen_.fbo, screenW_, screenH_);
        // The frame's draws end with a fence, sent now, so the rasterizer
        // works while the next frame is prepared and the next frame waits
        // for it: frames are never queued up behind one another.
        FinishLastFrame();
        frameFence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        // Objects that nobody holds may linger for up to 120 frames; in return the maps are not
        // walked every frame.
        if (++sinceSweep_ >= 120) Sweep();
    }

    std::int64_t framesFinished() const override { return framesFinished_; }

    // Draws the quad over the whole of the target, or of the screen when there is none, with
    // `source` in place of "_MainTex". Without a material the copy program is used. A target that
    // gets no framebuffer is left alone.
    void Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& target,
              const Material* material, int pass) override {
        int w = screenW_, h = screenH_;
        GLuint fbo = screen_.fbo;
        if (target) {
            TargetEntry* t = Target(target);
            if (!t) return;
            fbo = t->fbo;
            w = t->width;
            h = t->height;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, w, h);
        // DrawMesh needs a material to read from, so this one serves when the caller gave none.
        static const Material plain(nullptr);
        Program* program = material ? ProgramFor(*material) : ProgramFor(CopyProgram(), "blit copy");
        // Makes DrawMesh set the program and the blending itself, whatever was remembered from
        // earlier draws.
        currentProgram_ = nullptr;
        blendKey_ = ~0ull;
        DrawMesh(*program, quad_, 0, material ? *material : plain, Matrix4x4::Identity(), Matrix4x4::Identity(), {},
                 nullptr, nullptr, &source, pass);
        if (inCamera_) glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        currentProgram_ = nullptr;
    }

    // Compiles the shader if it was not asked for before. A name drawn with the fallback counts as
    // unsupported although that program works, and so does one that ended up with the error
    // program.
    bool IsShaderSupported(const Shader& shader) override {
        Program* p = ProgramForShader(shader.name(), &shader);
        return p && p->ok && p != ErrorProgramEntry() && !fallbackNames_.count(shader.name());
    }

    // Moves the compile of the base program to this call. The variants of a built-in program are
    // still compiled when a draw first needs them.
    void WarmUp(const Shader& shader) override { ProgramForShader(shader.name(), &shader); }

    bool ReadScreen(std::vector<std::uint8_t>& rgba, int& width, int& height) override {
        context_->MakeCurrent();
        FinishLastFrame();
        glBindFramebuffer(GL_FRAMEBUFFER, screen_.fbo);
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(screenW_) * screenH_ * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, screenW_, screenH_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        // GL returned the bottom row first; the caller gets the top row first.
        rgba = FlipRows(raw.data(), screenW_, screenH_, 4);
        width = screenW_;
        height = screenH_;
        return true;
    }

private:
    std::string adapterName_;
    std::string adapterVersion_;

    // Waits for the last ended frame's fence, if one is outstanding.
    void FinishLastFrame() {
        if (!frameFence_) return;
        GLenum r;
        // Each wait lasts up to one second, given in nanoseconds, and is repeated on a timeout. A
        // failed wait also ends the loop, but then the frame is not counted as finished.
        do {
            r = glClientWaitSync(frameFence_, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
        } while (r == GL_TIMEOUT_EXPIRED);
        if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED) ++framesFinished_;
        glDeleteSync(frameFence_);
        frameFence_ = nullptr;
    }

    // ---- programs ----
    GLuint Compile(GLenum stage, const std::string& text, std::string& log) {
        // Returns 0 on failure, with the stage and the driver's message in `log` and the shader
        // object already deleted.
        GLuint s = glCreateShader(stage);
        const char* src = text.c_str();
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char buf[2048] = {};
            glGetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
            log = std::string(stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + buf;
            glDeleteShader(s);
            return 0;
        }
        return s;
    }

    // Builds a program from its two stages, or returns one with id 0 and `ok` false. When the
    // vertex stage fails the fragment stage is not tried, so `log` keeps the first error.
    Program Link(const std::string& vs, const std::string& fs, std::string& log) {
        Program p;
        GLuint v = Compile(GL_VERTEX_SHADER, vs, log);
        // With the constant-fragment option every program gets the same fragment stage in place of
        // its own.
        GLuint f = v ? Compile(GL_FRAGMENT_SHADER, constantFragment_ ? ConstantFragmentSource() : fs, log) : 0;
        if (!v || !f) {
            if (v) glDeleteShader(v);
            return p;
        }
        p.id = glCreateProgram();
        glAttachShader(p.id, v);
        glAttachShader(p.id, f);
        glLinkProgram(p.id);
        // GL only marks attached shaders for deletion; they go when the program does.
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char buf[2048] = {};
            glGetProgramInfoLog(p.id, sizeof buf - 1, nullptr, buf);
            log = std::string("link: ") + buf;
            glDeleteProgram(p.id);
            p.id = 0;
            return p;
        }
        p.ok = true;
        Introspect(p);
        return p;
    }

    // Lists the active uniforms once after linking, so that draws need not ask GL for names or
    // locations. Names that start with "wc_" or "gl_" stay out of the lists, since no material
    // supplies them.
    void Introspect(Program& p) {
        // glUniform1i below writes to the program in use, so this one must be bound. That replaces
        // whatever DrawMesh had bound, hence the reset of the remembered program.
        glUseProgram(p.id);
        currentProgram_ = nullptr;
        GLint count = 0;
        glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
        int unit = 0;
        std::set<std::string> texelNames;
        for (GLint i = 0; i < count; ++i) {
            char name[256];
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(p.id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
            std::string n = name;
            if (n.rfind("wc_", 0) == 0 || n.rfind("gl_", 0) == 0) continue;
            GLint loc = glGetUniformLocation(p.id, name);
            if (type == GL_SAMPLER_2D) {
                // The program itself stores a sampler's unit, so setting it once is enough: the
                // first sampler reads unit 0, the second unit 1.
                glUniform1i(loc, unit);
                p.samplers.push_back({Shader::PropertyToID(n), glGetUniformLocation(p.id, (n + "_TexelSize").c_str()),
                                      unit++});
                texelNames.insert(n + "_TexelSize");
            } else {
                p.uniforms.push_back({Shader::PropertyToID(n), loc, type});
            }
        }
        // DrawMesh works texel sizes out from the bound texture, not from the material. They are
        // removed after the loop because GL may list such a uniform before its sampler.
        std::erase_if(p.uniforms, [&](const Uniform& u) { return texelNames.count(Shader::PropertyName(u.id)) > 0; });
        p.objectToWorld = glGetUniformLocation(p.id, "wc_ObjectToWorld");
        p.worldToClip = glGetUniformLocation(p.id, "wc_WorldToClip");
        p.objectToClip = glGetUniformLocation(p.id, "wc_ObjectToClip");
        p.clipCount = glGetUniformLocation(p.id, "wc_ClipCount");
        p.clipRange = glGetUniformLocation(p.id, "wc_ClipRange");
        p.clipSoft = glGetUniformLocation(p.id, "wc_ClipSoft");
        p.clipRotation = glGetUniformLocation(p.id, "wc_ClipRotation");
        p.pass = glGetUniformLocation(p.id, "wc_Pass");
        p.time = glGetUniformLocation(p.id, "_Time");
        p.bones = glGetUniformLocation(p.id, "wc_Bones");
        p.bonesPerVertex = glGetUniformLocation(p.id, "wc_BonesPerVertex");
    }

    Program* ProgramFor(const BuiltinProgram& b, const std::string& what) {
        // One entry per program text and blend: names that share a program
        // but blend differently (premultiplied, captured) keep their blend.
        const std::string key = b.defines + "//blend " + std::to_string(static_cast<int>(b.blend)) + "\n";
        auto it = programs_.find(key);
        if (it != programs_.end()) return &it->second;
        std::string log;
        Program p = Link(VertexSource(b.defines), FragmentSource(b.defines), log);
        p.blend = b.blend;
        p.defines = b.defines;
        p.instanceData = b.defines.find("WC_INSTANCE_DATA") != std::string::npos;
        // Each define tested here rules out the plain product of texture, vertex colour and
        // "_Color" that OpaqueDraw relies on.
        p.tintedTexture = b.defines.find("KIND_COLORED") != std::string::npos &&
                          b.defines.find("WC_TEXTURE_CLIP") == std::string::npos &&
                          b.defines.find("WC_ADDITIVE") == std::string::npos &&
                          b.defines.find("WC_INSTANCE_DATA") == std::string::npos;
        if (!p.ok) {
            Debug::LogError("shader \"" + what + "\" does not compile; drawn magenta: " + log);
            // Nothing is stored under the failed key. It is `byName_` or the variant slot that
            // remembers the error program, so that draws do not compile the text again.
            return ErrorProgramEntry();
        }
        return &programs_.emplace(key, std::move(p)).first->second;
    }

    // A built-in program compiled for exactly `clips` clip regions (0..3) and
    // for instanced or single draws, so a draw pays only for what it uses.
    Program* Variant(Program* base, int clips, bool instanced, bool skinned) {
        // Shader assets and the error program carry no defines, and a variant already has WC_CLIPS
        // in its own. All of these are used as they are.
        if (base->defines.empty() || base->defines.find("WC_CLIPS") != std::string::npos) return base;
        clips = std::clamp(clips, 0, kMaxClips);
        // Two clips, instanced and not skinned gives slot (2 * 2 + 1) * 2 + 0 = 10. The largest,
        // three clips with both, is (3 * 2 + 1) * 2 + 1 = 15, which just fits the array.
        Program*& v =
            base->variants[static_cast<std::size_t>((clips * 2 + (instanced ? 1 : 0)) * 2 + (skinned ? 1 : 0))];
        if (!v) {
            BuiltinProgram b{base->defines + "#define WC_CLIPS " + std::to_string(clips) + "\n" +
                                 (instanced ? "#define WC_INSTANCED\n" : "") +
                                 (skinned ? "#define WC_SKINNED\n#define WC_MAX_BONES " +
                                                std::to_string(kMaxGpuBones) + "\n"
                                          : std::string()),
                             base->blend};
            // This may add to `programs_` while `v` refers into one of its elements. That works
            // because an unordered_map does not move its elements when it grows.
            v = ProgramFor(b, "variant");
        }
        return v;
    }

    // The program drawn in place of one that does not compile, linked at first need. It is stored
    // even when its own link fails; `ok` is then false and DrawMesh draws nothing with it.
    Program* ErrorProgramEntry() {
        BuiltinProgram e = ErrorProgram();
        auto it = programs_.find(e.defines);
        if (it != programs_.end()) return &it->second;
        std::string log;
        Program p = Link(VertexSource(e.defines), FragmentSource(e.defines), log);
        p.blend = e.blend;
        return &programs_.emplace(e.defines, std::move(p)).first->second;
    }

    // Resolves a shader to a program and remembers the outcome in `byName_`, failures and
    // fallbacks included, so a problem is logged once and not on every draw. A shader with a
    // source compiles that source; otherwise the name is looked up among the built-in programs.
    Program* ProgramForShader(const std::string& name, const Shader* shader) {
        if (shader && !shader->source.empty()) {
            // The source is part of the key, so two assets with the same name but different texts
            // get programs of their own.
            std::string key = "asset:" + name + "\n" + shader->source;
            auto it = byName_.find(key);
            if (it != byName_.end()) return it->second;
            std::string log;
            Program p = Link(StageSource(shader->source, true), StageSource(shader->source, false), log);
            Program* made;
            if (!p.ok) {
                Debug::LogError("shader \"" + name + "\" does not compile; drawn magenta: " + log);
                made = ErrorProgramEntry();
            } else {
                // The blend default is inferred from the render queue: a shader in queue 3000 is
                // blended, one in queue 2000 is not.
                p.blend = shader->renderQueue >= 2500 ? BlendDefault::Alpha : BlendDefault::None;
                made = &programs_.emplace(key, std::move(p)).first->second;
            }
            byName_[key] = made;
            return made;
        }
        auto it = byName_.find(name);
        if (it != byName_.end()) return it->second;
        BuiltinProgram b;
        Program* p;
        if (FindBuiltinProgram(name, b)) {
            p = ProgramFor(b, name);
        } else {
            Debug::LogWarning("shader \"" + name + "\" not found; drawn with " + std::string(kFallbackShaderName));
            FindBuiltinProgram(kFallbackShaderName, b);
            p = ProgramFor(b, std::string(kFallbackShaderName));
            // Lets IsShaderSupported tell a borrowed program from one that was really found.
            fallbackNames_.insert(name);
        }
        byName_[name] = p;
        return p;
    }

    // Draws look their program up by the shader object; names and asset
    // texts are resolved once per shader.
    Program* ProgramFor(const Material& m) {
        const std::shared_ptr<Shader>& s = m.shader();
        if (!s) return ProgramForShader(m.shaderName(), nullptr);
        // The address alone is not enough: a new shader may sit where a freed one used to be. The
        // weak pointer then no longer locks to the same object and the program is resolved again.
        auto it = byShader_.find(s.get());
        if (it != byShader_.end() && it->second.first.lock() == s) return it->second.second;
        Program* p = ProgramForShader(s->name(), s->source.empty() ? nullptr : s.get());
        byShader_[s.get()] = {s, p};
        return p;
    }

    // ---- resources ----
    GLuint MakeSolid(const std::uint8_t rgba[4]) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // GL's default minification filter reads mipmaps. This texture has none and would count as
        // incomplete without a plain filter.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return t;
    }

    void MakeScreen(int w, int h) {
        DeleteTarget(screen_);
        // The sides are at least 1, so a window of size zero still gets a framebuffer. The members
        // below take the size really made, not the one asked for.
        MakeTarget(screen_, std::max(1, w), std::max(1, h), true);
        screenW_ = screen_.width;
        screenH_ = screen_.height;
    }

    void MakeTarget(TargetEntry& t, int w, int h, bool depth) {
        t.width = w;
        t.height = h;
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        // A null pointer allocates the storage without filling it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &t.fbo);
        // Stays bound on return, so a caller that wants another framebuffer has to bind it after
        // this.
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        if (depth) {
            glGenRenderbuffers(1, &t.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
            // Depth and stencil share one renderbuffer, attached to both points at once.
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        }
        // New storage holds undefined texels, so a target starts out as transparent black.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0));
    }

    void DeleteTarget(TargetEntry& t) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.color) glDeleteTextures(1, &t.color);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        // With the names back at 0 a second call deletes nothing. Size and weak reference are left
        // for the caller to renew.
        t.fbo = t.color = t.depth = 0;
    }

    // Gives the framebuffer of a render texture, made on first use or when the size differs from
    // the stored one. Null when the texture is missing, has a zero side or is larger than the
    // device allows.
    TargetEntry* Target(const std::shared_ptr<RenderTexture>& rt) {
        if (!rt || rt->width() <= 0 || rt->height() <= 0) return nullptr;
        TargetEntry& t = targets_[rt.get()];
        // True for a new entry and for one left by a former texture at this address, whose GL
        // objects must go before the entry is reused.
        if (t.texture.lock() != rt) {
            DeleteTarget(t);
            t = TargetEntry{};
            t.texture = rt;
        }
        if (t.fbo == 0 || t.width != rt->width() || t.height != rt->height()) {
            DeleteTarget(t);
            if (rt->width() > maxTexture_ || rt->height() > maxTexture_) {
                ReportTooLarge(*rt);
                return nullptr;
            }
            MakeTarget(t, rt->width(), rt->height(), rt->depth() > 0);
        }
        return &t;
    }

    void ReportTooLarge(const Texture& t) {
        // The insert fails for an address that is already known. Draws ask again every frame, and
        // this keeps the message to one.
        if (!tooLarge_.insert(&t).second) return;
        Debug::LogError("texture \"" + t.name() + "\" is " + std::to_string(t.width()) + "x" +
                        std::to_string(t.height()) + ", larger than the device's " + std::to_string(maxTexture_) +
                        "; drawn magenta");
    }

    // The texture's device object; `opaque` (when given) says whether every
    // texel's alpha is 255. Render targets count as not opaque.
    GLuint TextureId(const std::shared_ptr<Texture>& held, bool* opaque = nullptr) {
        // Gives the code below something to write to when the caller does not ask for the answer.
        bool ignored = false;
        bool& isOpaque = opaque ? *opaque : ignored;
        isOpaque = false;
        const Texture* tex = held.get();
        if (!tex) return 0;
        if (auto* rt = dynamic_cast<const RenderTexture*>(tex)) {
            // Only looks the target up and never makes one: a render texture that nothing has
            // drawn to yet reads as black.
            auto it = targets_.find(rt);
            if (it != targets_.end() && it->second.fbo && !it->second.texture.expired()) return it->second.color;
            return black_;
        }
        auto* t2 = dynamic_cast<const Texture2D*>(tex);
        if (!t2) {
            isOpaque = true;
            return white_;
        }
        auto& e = textures_[tex];
        // The uploaded copy is current while the update count has not moved. An expired entry
        // belongs to a former texture at the same address, so its count means nothing for this
        // one.
        if (e.id && e.version == tex->updateCount() && !e.texture.expired()) {
            isOpaque = e.opaque;
            return e.id;
        }
        if (t2->width() > maxTexture_ || t2->height() > maxTexture_) {
            ReportTooLarge(*t2);
            isOpaque = true;
            return magenta_;
        }
        const auto& pixels = t2->GetRawTextureData();
        if (e.id && e.texture.expired()) {
            glDeleteTextures(1, &e.id);
            e.id = 0;
        }
        if (pixels.empty() && e.id) {  // released after its upload
            isOpaque = e.opaque;
            return e.id;
        }
        // No texels and no earlier upload, as with a texture that has a zero side.
        if (pixels.empty()) {
            isOpaque = true;
            return magenta_;
        }
        if (!e.id) glGenTextures(1, &e.id);
        e.texture = held;
        e.version = tex->updateCount();
        glBindTexture(GL_TEXTURE_2D, e.id);
        int bpp = BytesPerPixel(t2->format());
        auto flipped = FlipRows(pixels.data(), t2->width(), t2->height(), bpp);
        // GL expects rows padded to 4 bytes unless told otherwise: a row of 5 RGB24 texels has 15
        // bytes and would be read as 16.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        switch (t2->format()) {
            case TextureFormat::Alpha8: {
                glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t2->width(), t2->height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                             flipped.data());
                // The core profile has no alpha-only format. The texels are stored as red and
                // routed to alpha, and the colour channels read as one.
                const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
                glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
                break;
            }
            case TextureFormat::RGB24:
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, t2->width(), t2->height(), 0, GL_RGB, GL_UNSIGNED_BYTE,
                             flipped.data());
                break;
            case TextureFormat::RGBA32:
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t2->width(), t2->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             flipped.data());
                break;
        }
        bool mips = t2->mipmaps();
        if (mips) glGenerateMipmap(GL_TEXTURE_2D);
        GLint mag = t2->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        // A mipmap filter is chosen only when mipmaps exist, or the texture would be incomplete.
        // Bilinear and trilinear give the same result here.
        GLint min = mips ? (t2->filterMode == FilterMode::Point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR) : mag;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        GLint wrap = t2->wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        // Has to come before the release below: `pixels` refers to the texture's own vector, which
        // is emptied there when the texture is unreadable.
        e.opaque = OpaquePixels(t2->format(), pixels);
        isOpaque = e.opaque;
        const_cast<Texture2D*>(t2)->ReleaseUploadedPixels();
        return e.id;
    }

    // ---- meshes ----
    void DeleteMesh(MeshEntry& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        if (m.instanceVbo) glDeleteBuffers(1, &m.instanceVbo);
        // Also clears the capacities and counts, so the next Upload starts from nothing.
        m = MeshEntry{};
    }

    // Buffer data into `buffer`, growing it only when the data no longer fits.
    static void Fill(GLenum target, GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
        glBindBuffer(target, buffer);
        if (bytes > capacity) {
            // Grows by at least half, so data that creeps up does not reallocate each time: room
            // for 1000 bytes asked to take 1100 becomes 1500. Reallocating drops the old contents,
            // which the copy below replaces from offset 0.
            capacity = std::max(bytes, capacity + capacity / 2);
            glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
        }
        if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    }

    // Brings the GL copy of a mesh up to date and returns its entry. A mesh is uploaded again when
    // its vertex count, index count or set of streams changes. Edits that leave those alone are
    // picked up for dynamic meshes only, at their first draw in each frame.
    MeshEntry* Upload(const std::shared_ptr<const Mesh>& mesh) {
        MeshEntry& m = meshes_[mesh.get()];
        // Another mesh used to live at this address; its buffers are dropped before the entry is
        // reused.
        if (m.vao && m.mesh.lock() != mesh) DeleteMesh(m);
        const Mesh& me = *mesh;
        int n = me.vertexCount();
        // A stream counts only with exactly one entry per vertex. A list of another length is
        // treated as missing, so GL never reads past its end.
        auto has = [n](std::size_t size) { return n > 0 && size == static_cast<std::size_t>(n); };
        unsigned streams = (has(me.uv.size()) ? 1u : 0u) | (has(me.colors32.size()) ? 2u : 0u) |
                           (has(me.uv2.size()) ? 4u : 0u) | (has(me.normals.size()) ? 8u : 0u) |
                           (has(me.tangents.size()) ? 16u : 0u) | (has(me.boneWeights.size()) ? 32u : 0u);
        std::size_t indices = me.indexCount();
        bool fresh = m.vao == 0;
        bool changed = m.vertexCount != n || m.indexCount != indices || m.streams != streams;
        if (!fresh && !changed && !(me.isDynamic() && m.uploadedFrame != frame_)) return &m;
        if (fresh) {
            m.mesh = mesh;
            glGenVertexArrays(1, &m.vao);
            glGenBuffers(1, &m.vbo);
            glGenBuffers(1, &m.ibo);
        }
        // Bound before the buffers, because the vertex array records the index buffer and the
        // attribute pointers that are set from here on.
        glBindVertexArray(m.vao);
        // Streams one after another in one buffer: positions, uv, colours,
        // uv2, normals, tangents.
        std::size_t un = static_cast<std::size_t>(std::max(n, 0));
        std::size_t bytes = un * sizeof(Vector3);
        if (streams & 1u) bytes += un * sizeof(Vector2);
        if (streams & 2u) bytes += un * sizeof(Color32);
        if (streams & 4u) bytes += un * sizeof(Vector2);
        if (streams & 8u) bytes += un * sizeof(Vector3);
        if (streams & 16u) bytes += un * sizeof(Vector4);
        if (streams & 32u) bytes += un * sizeof(BoneWeight);
        staging_.resize(bytes);
        std::size_t at = 0;
        // Appends one stream to the staging bytes and returns where it starts. Four vertices with
        // uv and colours put uv at byte 48 and colours at byte 80, for 96 bytes in all. The calls
        // must match the sizes added up above.
        auto put = [&](const void* data, std::size_t size) {
            // An empty vector may give a null pointer, which memcpy does not accept even for zero
            // bytes.
            if (size) std::memcpy(staging_.data() + at, data, size);
            std::size_t start = at;
            at += size;
            return start;
        };
        std::size_t pos = put(me.vertices.data(), un * sizeof(Vector3));
        std::size_t uv = (streams & 1u) ? put(me.uv.data(), un * sizeof(Vector2)) : 0;
        std::size_t col = (streams & 2u) ? put(me.colors32.data(), un * sizeof(Color32)) : 0;
        std::size_t uv2 = (streams & 4u) ? put(me.uv2.data(), un * sizeof(Vector2)) : 0;
        std::size_t nor = (streams & 8u) ? put(me.normals.data(), un * sizeof(Vector3)) : 0;
        std::size_t tan = (streams & 16u) ? put(me.tangents.data(), un * sizeof(Vector4)) : 0;
        std::size_t bw = (streams & 32u) ? put(me.boneWeights.data(), un * sizeof(BoneWeight)) : 0;
        Fill(GL_ARRAY_BUFFER, m.vbo, m.vboBytes, staging_.data(), bytes);
        auto attr = [](GLuint loc, bool on, GLint size, GLenum type, GLboolean norm, std::size_t offset) {
            if (on) {
                glEnableVertexAttribArray(loc);
                // The stride of 0 means tightly packed, which holds because each stream lies in
                // one piece.
                glVertexAttribPointer(loc, size, type, norm, 0, reinterpret_cast<const void*>(offset));
            } else {
                // A disabled attribute reads the constant set with glVertexAttrib4f, which is how
                // a mesh without colours comes out white.
                glDisableVertexAttribArray(loc);
            }
        };
        attr(kPos, true, 3, GL_FLOAT, GL_FALSE, pos);
        attr(kUv, streams & 1u, 2, GL_FLOAT, GL_FALSE, uv);
        attr(kColor, streams & 2u, 4, GL_UNSIGNED_BYTE, GL_TRUE, col);
        attr(kUv2, streams & 4u, 2, GL_FLOAT, GL_FALSE, uv2);
        attr(kNormal, streams & 8u, 3, GL_FLOAT, GL_FALSE, nor);
        attr(kTangent, streams & 16u, 4, GL_FLOAT, GL_FALSE, tan);
        // Bone indices stay integers; the weights follow them in each record.
        if (streams & 32u) {
            glEnableVertexAttribArray(kBoneIndex);
            glVertexAttribIPointer(kBoneIndex, 4, GL_INT, sizeof(BoneWeight), reinterpret_cast<const void*>(bw));
            glEnableVertexAttribArray(kBoneWeight);
            glVertexAttribPointer(kBoneWeight, 4, GL_FLOAT, GL_FALSE, sizeof(BoneWeight),
                                  reinterpret_cast<const void*>(bw + offsetof(BoneWeight, weight)));
        } else {
            glDisableVertexAttribArray(kBoneIndex);
            glDisableVertexAttribArray(kBoneWeight);
        }
        // Without a colour stream the range is empty and all_of answers true, which fits the white
        // such a mesh reads.
        m.opaqueColors = std::all_of(me.colors32.begin(), me.colors32.begin() + ((streams & 2u) ? n : 0),
                                     [](const Color32& c) { return c.a == 255; });
        indexStaging_.clear();
        m.subMeshes.clear();
        // The sub-meshes share one index buffer: lists of 6 and 3 indices are recorded as (0, 6)
        // and (6, 3). A mesh that reports no sub-meshes still gets one entry.
        for (int s = 0; s < std::max(1, me.subMeshCount()); ++s) {
            const auto& tri = me.GetTriangles(s);
            m.subMeshes.emplace_back(indexStaging_.size(), tri.size());
            indexStaging_.insert(indexStaging_.end(), tri.begin(), tri.end());
        }
        Fill(GL_ELEMENT_ARRAY_BUFFER, m.ibo, m.iboBytes, indexStaging_.data(),
             indexStaging_.size() * sizeof(std::int32_t));
        m.vertexCount = n;
        m.indexCount = indices;
        m.streams = streams;
        m.uploadedFrame = frame_;
        return &m;
    }

    // ---- drawing ----
    // Colour factors from "_SrcBlend"/"_DstBlend" when the material sets
    // them, else the program's; alpha factors from "_AlphaSrcMode"/
    // "_AlphaDstMode" when set (a panel's capture writes what still shows of
    // the backdrop there), else one and one-minus-source-alpha.
    // An alpha-blended draw that is opaque everywhere (`opaque`) writes what
    // blending would give, without reading the target.
    void SetBlend(const Program& p, const Material& m, bool opaque) {
        // Looked up once, because PropertyToID takes a lock and builds a string, too much for each
        // draw.
        static const int srcId = Shader::PropertyToID("_AlphaSrcMode"), dstId = Shader::PropertyToID("_AlphaDstMode"),
                         srcBlend = Shader::PropertyToID("_SrcBlend"), dstBlend = Shader::PropertyToID("_DstBlend");
        GLenum src = GL_ONE, dst = GL_ZERO, srcA = GL_ONE, dstA = GL_ONE_MINUS_SRC_ALPHA;
        bool blend = true;
        const auto& v = m.vectors();
        auto custom = [&](int a, int b, GLenum& outA, GLenum& outB) {
            auto ia = v.find(a), ib = v.find(b);
            // Both factors must be set: a material that gives only one of the pair is treated as
            // giving none.
            if (ia == v.end() || ib == v.end()) return false;
            outA = BlendFactor(static_cast<int>(ia->second.x));
            outB = BlendFactor(static_cast<int>(ib->second.x));
            return true;
        };
        // The branch is empty because the call has already written `src` and `dst`. It comes
        // first, so a material's own factors also win over the opaque shortcut.
        if (custom(srcBlend, dstBlend, src, dst)) {
        } else if (p.blend == BlendDefault::Alpha && opaque) {
            blend = false;
        } else if (p.blend == BlendDefault::Alpha) {
            src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
        } else if (p.blend == BlendDefault::Premultiplied) {
            src = GL_ONE, dst = GL_ONE_MINUS_SRC_ALPHA;
        } else if (p.blend == BlendDefault::Captured) {
            // The source colour is added as it is and the target's colour is kept in proportion to
            // the source alpha. The target's own alpha stays unchanged.
            src = GL_ONE, dst = GL_SRC_ALPHA, srcA = GL_ZERO, dstA = GL_ONE;
        } else {
            blend = false;
        }
        // The call stands on the left so that it runs even when `blend` is already true. Alpha
        // factors alone also turn blending on; the colour factors are then still one and zero and
        // write the source colour unchanged.
        blend = custom(srcId, dstId, srcA, dstA) || blend;
        // The GL factors used here are small enough for 16 bits each, so four of them fit one
        // number. Bit 63 marks blending as on, which keeps such a key apart from the 0 that means
        // off.
        const std::uint64_t key = blend ? (1ull << 63) | (std::uint64_t{src} << 48) | (std::uint64_t{dst} << 32) |
                                              (std::uint64_t{srcA} << 16) | std::uint64_t{dstA}
                                        : 0;
        if (key == blendKey_) return;
        blendKey_ = key;
        if (!blend) {
            glDisable(GL_BLEND);
            return;
        }
        glEnable(GL_BLEND);
        glBlendFuncSeparate(src, dst, srcA, dstA);
    }

    // A property's value for a draw: the material's, else the shader asset's
    // default, else ours.
    static Vector4 PropertyValue(const Material& mat, const Shader* shader, int id) {
        const auto& values = mat.vectors();
        auto it = values.find(id);
        if (it != values.end()) return it->second;
        if (const ShaderProperty* prop = shader ? shader->FindProperty(id) : nullptr) return prop->defaultValue;
        return DefaultValue(id);
    }

    // The texture a sampler reads; null for the white or black stand-in.
    static std::shared_ptr<Texture> SamplerTexture(int id, const Material& mat,
                                                   const std::shared_ptr<Texture>* mainOverride) {
        static const int mainId = Shader::PropertyToID("_MainTex");
        std::shared_ptr<Texture> tex = id == mainId && mainOverride ? *mainOverride : mat.GetTexture(id);
        if (!tex && id == mainId && !mainOverride) tex = mat.mainTexture();
        return tex;
    }

    // Whether a draw of `p` comes out with alpha 1 at every pixel: a tinted
    // texture without clip regions whose texture, vertex colours and
    // "_Color" are all opaque.
    bool OpaqueDraw(const Program& p, const MeshEntry& m, const Material& mat, const std::vector<ClipRect>& clips,
                    const std::shared_ptr<Texture>* mainOverride) {
        static const int mainId = Shader::PropertyToID("_MainTex"), colorId = Shader::PropertyToID("_Color");
        if (!p.tintedTexture || p.blend != BlendDefault::Alpha || !clips.empty() || !m.opaqueColors) return false;
        if (PropertyValue(mat, mat.shader().get(), colorId).w != 1.0f) return false;
        std::shared_ptr<Texture> tex = SamplerTexture(mainId, mat, mainOverride);
        bool opaque = true;  // the stand-ins are opaque
        // The answer is known only after an upload, so this may upload the texture now, ahead of
        // the point where its sampler is bound.
        if (tex) TextureId(tex, &opaque);
        return opaque;
    }

    static Vector4 DefaultValue(int id) {
        static const int st = Shader::PropertyToID("_MainTex_ST"), color = Shader::PropertyToID("_Color"),
                         face = Shader::PropertyToID("_FaceColor");
        // A scale of 1 with offset 0 leaves texture coordinates as they are, and white leaves
        // colours as they are. Other properties start at zero.
        if (id == st || id == color || id == face) return id == st ? Vector4{1, 1, 0, 0} : Vector4{1, 1, 1, 1};
        return {};
    }

    // Draws one sub-mesh, once or once per instance. `mainOverride`, when given, takes the place
    // of "_MainTex"; `instances` brings a matrix for each copy and `vectors` the extra values. The
    // skin and the property block come from the members that Draw sets. A program that did not
    // link, an empty mesh or a sub-mesh out of range draws nothing.
    void DrawMesh(Program& p, const std::shared_ptr<const Mesh>& mesh, int subMesh, const Material& mat,
                  const Matrix4x4& objectToWorld, const Matrix4x4& worldToClip, const std::vector<ClipRect>& clips,
                  const Rect* scissor, const std::vector<Matrix4x4>* instances, const std::shared_ptr<Texture>* mainOverride,
                  int pass, const InstanceVectors* vectors = nullptr) {
        if (!p.ok || mesh->vertexCount() == 0) return;
        MeshEntry* m = Upload(mesh);
        if (subMesh < 0 || subMesh >= static_cast<int>(m->subMeshes.size())) return;
        auto [first, count] = m->subMeshes[static_cast<std::size_t>(subMesh)];
        if (count == 0) return;
        // glUniform calls act on the program in use, so this has to come before all of them.
        if (currentProgram_ != &p) {
            glUseProgram(p.id);
            currentProgram_ = &p;
        }
        SetBlend(p, mat, OpaqueDraw(p, *m, mat, clips, mainOverride));
        // Sent without transposing, so GL takes the sixteen floats as columns.
        glUniformMatrix4fv(p.objectToWorld, 1, GL_FALSE, objectToWorld.m.data());
        glUniformMatrix4fv(p.worldToClip, 1, GL_FALSE, worldToClip.m.data());
        // Worked out once here, so a shader that needs only the final position can do with one
        // matrix.
        const Matrix4x4 objectToClip = worldToClip * objectToWorld;
        glUniformMatrix4fv(p.objectToClip, 1, GL_FALSE, objectToClip.m.data());
        if (p.pass >= 0) glUniform1i(p.pass, pass);
        if (p.bones >= 0 && skin_) {
            // `skin_` is set only for a palette with at least one matrix, so front() exists.
            // Matrices past the limit are not sent.
            const int n = std::min<int>(kMaxGpuBones, static_cast<int>(skin_->matrices.size()));
            glUniformMatrix4fv(p.bones, n, GL_FALSE, skin_->matrices.front().m.data());
            if (p.bonesPerVertex >= 0) glUniform1i(p.bonesPerVertex, std::clamp(skin_->bonesPerVertex, 1, 4));
        }
        if (p.time >= 0) {
            float t = Time::time();
            glUniform4f(p.time, t / 20.0f, t, t * 2.0f, t * 3.0f);
        }
        if (p.clipCount >= 0) {
            int n = std::min<int>(kMaxClips, static_cast<int>(clips.size()));
            glUniform1i(p.clipCount, n);
            // The rotation is the same for every pixel of the draw: its cosine
            // and sine are worked out here once.
            float range[kMaxClips * 4] = {}, soft[kMaxClips * 2] = {}, rotation[kMaxClips * 2] = {};
            for (int i = 0; i < n; ++i) {
                const ClipRect& c = clips[static_cast<std::size_t>(i)];
                // Region i fills four floats of `range` and two each of `soft` and `rotation`:
                // region 1 takes range[4] to range[7] and soft[2] to soft[3].
                range[i * 4] = c.range.x, range[i * 4 + 1] = c.range.y;
                range[i * 4 + 2] = c.range.z, range[i * 4 + 3] = c.range.w;
                soft[i * 2] = c.softness.x, soft[i * 2 + 1] = c.softness.y;
                const float r = c.angle * (3.14159265358979f / 180.0f);
                rotation[i * 2] = std::cos(r), rotation[i * 2 + 1] = std::sin(r);
            }
            if (n > 0) {
                glUniform4fv(p.clipRange, n, range);
                glUniform2fv(p.clipSoft, n, soft);
                glUniform2fv(p.clipRotation, n, rotation);
            }
        }
        const Shader* shader = mat.shader().get();
        // Every value is sent again for each draw: a program keeps its uniforms, and the last draw
        // with it may have used another material.
        for (const Uniform& u : p.uniforms) {
            Vector4 v = PropertyValue(mat, shader, u.id);
            if (block_) {
                // The renderer's block wins over its material, value by value.
                if (auto f = block_->floats().find(u.id); f != block_->floats().end()) v = {f->second, 0, 0, 0};
                // Tested after the floats, so a vector wins when the block holds both under one
                // id.
                if (auto c = block_->vectors().find(u.id); c != block_->vectors().end()) v = c->second;
            }
            // Values are kept as four floats and narrower types take the first components. Types
            // not listed here are left unset.
            switch (u.type) {
                case GL_FLOAT: glUniform1f(u.loc, v.x); break;
                case GL_FLOAT_VEC2: glUniform2f(u.loc, v.x, v.y); break;
                case GL_FLOAT_VEC3: glUniform3f(u.loc, v.x, v.y, v.z); break;
                case GL_FLOAT_VEC4: glUniform4f(u.loc, v.x, v.y, v.z, v.w); break;
                case GL_INT: glUniform1i(u.loc, static_cast<int>(v.x)); break;
                default: break;
            }
        }
        for (const Sampler& s : p.samplers) {
            GLuint id = 0;
            int w = 1, h = 1;
            // Uploads bind on the active unit: make it this sampler's first.
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(s.unit));
            std::shared_ptr<Texture> tex = SamplerTexture(s.id, mat, mainOverride);
            if (tex) {
                id = TextureId(tex);
                w = std::max(1, tex->width()), h = std::max(1, tex->height());
            } else {
                const ShaderProperty* prop = shader ? shader->FindProperty(s.id) : nullptr;
                // Only "black" is told apart; any other default texture name gives white.
                id = prop && prop->defaultTexture == "black" ? black_ : white_;
            }
            glBindTexture(GL_TEXTURE_2D, id ? id : white_);
            // A 256 x 128 texture gives (1/256, 1/128, 256, 128).
            if (s.texelLoc >= 0)
                glUniform4f(s.texelLoc, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h),
                            static_cast<float>(w), static_cast<float>(h));
        }
        if (scissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(static_cast<GLint>(scissor->x), static_cast<GLint>(scissor->y),
                      static_cast<GLsizei>(scissor->width), static_cast<GLsizei>(scissor->height));
        }
        glBindVertexArray(m->vao);
        // With an index buffer bound, GL takes this pointer as a byte offset: a sub-mesh that
        // starts at index 6 begins at byte 24.
        const void* offset = reinterpret_cast<const void*>(first * sizeof(std::int32_t));
        // An empty instance list counts as a plain draw. Draw chooses the program variant by the
        // same rule, so the program and the draw call agree.
        const std::size_t n = instances ? instances->size() : 0;
        // The streams an instanced draw takes from its arrays; the rest (and
        // every stream of a plain draw) read one value for the whole draw.
        std::array<const std::vector<Vector4>*, kInstanceStreams> perInstance{};
        if (p.instanceData) {
            for (std::size_t k = 0; k < InstanceStreams().size(); ++k) {
                const InstanceStream& stream = InstanceStreams()[k];
                const std::vector<Vector4>* values = InstanceArray(vectors, stream, mat);
                Vector4 one = stream.fallback;
                // An array must cover all instances, or GL would read past its end. With 3 values
                // for 5 instances, all five take the first value.
                if (values && n > 0 && values->size() >= n) {
                    perInstance[k] = values;
                } else if (values && !values->empty()) {
                    one = values->front();
                }
                // Set on every draw, because this constant belongs to the context and not to the
                // vertex array: the last draw may have left another value.
                glVertexAttrib4f(stream.attr, one.x, one.y, one.z, one.w);
            }
        }
        if (n > 0) {
            // Matrices, then each array the draw takes, one after another.
            instanceStaging_.assign(reinterpret_cast<const std::uint8_t*>(instances->data()),
                                    reinterpret_cast<const std::uint8_t*>(instances->data() + n));
            std::array<std::size_t, kInstanceStreams> at{};
            for (std::size_t k = 0; k < perInstance.size(); ++k) {
                if (!perInstance[k]) continue;
                // Ten instances take 640 bytes of matrices, so the first array starts at 640 and a
                // second one at 640 + 10 * 16 = 800.
                at[k] = instanceStaging_.size();
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(perInstance[k]->data());
                instanceStaging_.insert(instanceStaging_.end(), bytes, bytes + n * sizeof(Vector4));
            }
            if (!m->instanceVbo) glGenBuffers(1, &m->instanceVbo);
            // Fill leaves this buffer bound, and the attribute pointers set below refer to the
            // buffer bound at that moment.
            Fill(GL_ARRAY_BUFFER, m->instanceVbo, m->instanceBytes, instanceStaging_.data(), instanceStaging_.size());
            // A matrix attribute takes four locations in a row, one column of 16 bytes each. The
            // divisor of 1 moves it on once per instance instead of once per vertex.
            for (GLuint c = 0; c < 4; ++c) {
                glEnableVertexAttribArray(kInstance + c);
                glVertexAttribPointer(kInstance + c, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                                      reinterpret_cast<const void*>(c * 4 * sizeof(float)));
                glVertexAttribDivisor(kInstance + c, 1);
            }
            for (std::size_t k = 0; k < perInstance.size(); ++k) {
                if (!perInstance[k]) continue;
                const GLuint attr = InstanceStreams()[k].attr;
                glEnableVertexAttribArray(attr);
                glVertexAttribPointer(attr, 4, GL_FLOAT, GL_FALSE, sizeof(Vector4),
                                      reinterpret_cast<const void*>(at[k]));
                glVertexAttribDivisor(attr, 1);
            }
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, offset,
                                    static_cast<GLsizei>(n));
            // Plain draws of the same mesh share this vertex array, so the instance attributes are
            // switched off again and the streams go back to reading their constants.
            for (GLuint c = 0; c < 4; ++c) glDisableVertexAttribArray(kInstance + c);
            for (std::size_t k = 0; k < perInstance.size(); ++k)
                if (perInstance[k]) glDisableVertexAttribArray(InstanceStreams()[k].attr);
        } else {
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, offset);
        }
        // Draws without a scissor count on the test being off, as BeginCamera leaves it.
        if (scissor) glDisable(GL_SCISSOR_TEST);
    }

    // The draw's array for the stream, or null when it has none or the
    // material's keyword for it is off.
    static const std::vector<Vector4>* InstanceArray(const InstanceVectors* vectors, const InstanceStream& stream,
                                                     const Material& mat) {
        if (!vectors) return nullptr;
        if (stream.keyword && !mat.IsKeywordEnabled(stream.keyword)) return nullptr;
        for (const auto& [id, values] : *vectors)
            if (id == stream.id) return &values;
        return nullptr;
    }

    // Drops the device objects of meshes, textures and targets nobody holds.
    template <class Map, class Drop>
    static void SweepExpired(Map& map, Drop drop) {
        for (auto it = map.begin(); it != map.end();) {
            if (it->second.expired()) {
                drop(it->second);
                it = map.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Programs are kept, since other maps and the variants point to them. From `byShader_` only
    // the entries of shaders that are gone are removed.
    void Sweep() {
        sinceSweep_ = 0;
        SweepExpired(meshes_, [this](MeshEntry& m) { DeleteMesh(m); });
        SweepExpired(textures_, [](TextureEntry& t) { glDeleteTextures(1, &t.id); });
        SweepExpired(targets_, [this](TargetEntry& t) { DeleteTarget(t); });
        std::erase_if(byShader_, [](const auto& e) { return e.second.first.expired(); });
    }

    std::unique_ptr<GlContext> context_;
    int screenW_, screenH_;
    bool constantFragment_;
    GLsync frameFence_ = nullptr;  // the last ended frame's, until waited for
    std::int64_t framesFinished_ = 0;
    GLint maxTexture_ = 0;
    TargetEntry screen_;
    GLuint white_ = 0, black_ = 0, magenta_ = 0;
    std::shared_ptr<Mesh> quad_;
    // Owns the programs that `byName_`, `byShader_` and the variants point to, so no entry may be
    // erased while the device lives.
    std::unordered_map<std::string, Program> programs_;
    // From a built-in name or an asset's key to its program, which may be the fallback or the
    // error program.
    std::unordered_map<std::string, Program*> byName_;
    std::unordered_map<const Shader*, std::pair<std::weak_ptr<Shader>, Program*>> byShader_;
    std::set<std::string> fallbackNames_;
    std::unordered_map<const Mesh*, MeshEntry> meshes_;
    std::unordered_map<const Texture*, TextureEntry> textures_;
    std::unordered_map<const RenderTexture*, TargetEntry> targets_;
    std::set<const Texture*> tooLarge_;
    // The staging buffers are members so that their memory is reused. Their contents matter only
    // within one call.
    std::vector<std::uint8_t> staging_;
    std::vector<std::int32_t> indexStaging_;
    std::vector<std::uint8_t> instanceStaging_;
    Program* currentProgram_ = nullptr;
    // What the draw in progress lays over its program (Draw sets them).
    const SkinPalette* skin_ = nullptr;
    const MaterialPropertyBlock* block_ = nullptr;
    // The blend state last set, packed as in SetBlend. All ones is a key that SetBlend never
    // produces, so it forces the next call through.
    std::uint64_t blendKey_ = ~0ull;
    // Compared with a mesh's `uploadedFrame`, so that a dynamic mesh is uploaded at most once per
    // frame unless its counts or streams change.
    std::int64_t frame_ = 0;
    int sinceSweep_ = 0;
    bool inCamera_ = false;
    std::array<int, 4> viewport_{0, 0, 1, 1};
    Matrix4x4 worldToClip_;
};

}  // namespace

// Opens a window or an offscreen context and builds the device on it. Without a context it returns
// null, and `error` is what the context's maker left there.
std::unique_ptr<RenderDevice> CreateGlDevice(const GlDeviceOptions& options, std::string& error) {
    std::unique_ptr<GlContext> context;
    if (options.window) {
        WindowOptions w;
        w.title = options.title;
        w.width = options.width;
        w.height = options.height;
        w.vsync = options.vsync;
        context = CreateWindowContext(w, error);
    } else {
        context = CreateOffscreenContext(error);
    }
    if (!context) return nullptr;
    int w = options.width, h = options.height;
    // Window units and pixels differ on high-DPI screens, so a window's drawable size replaces the
    // one asked for. An offscreen context leaves both values alone.
    context->DrawableSize(w, h);
    return std::make_unique<GlDevice>(std::move(context), w, h, options.maxTextureSide, options.constantFragment);
}

// Gives a device either way: when GL is not available the reason is logged and the recording
// device takes over. `isGl` tells the caller which of the two it got.
std::unique_ptr<RenderDevice> CreateDeviceOrFallback(const GlDeviceOptions& options, bool& isGl) {
    std::string error;
    if (auto device = CreateGlDevice(options, error)) {
        isGl = true;
        return device;
    }
    isGl = false;
    Debug::LogWarning("no OpenGL device (" + error + "); drawing to the recording device");
    return std::make_unique<RecordingDevice>();
}

}  // namespace engine::gl
