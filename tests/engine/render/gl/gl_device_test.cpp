// The OpenGL device offscreen: small scenes against stored pictures, draw
// order on pixels, render textures and blits, and bad input (a missing
// shader, a shader that does not compile, a texture too large).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <fstream>

#include "engine/app/SystemInfo.h"
#include "engine/core/Debug.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GlDevice.h"
#include "engine/render/recording/RecordingDevice.h"
#include "tests/engine/render/gl/GlFixture.h"

namespace {

using namespace engine;
using wctest::Image;
using wctest::Item;
using wctest::MaterialOf;
using wctest::Quad;

bool Near(Color32 a, Color32 b, int tolerance = 12) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::shared_ptr<Texture2D> Checker() {
    auto t = std::make_shared<Texture2D>(4, 4);
    t->set_name("checker");
    t->filterMode = FilterMode::Point;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            t->SetPixel32(x, y, (x + y) % 2 ? Color32{255, 255, 0, 255} : Color32{0, 0, 255, 255});
    t->Apply();
    return t;
}

struct Logged {
    std::vector<std::string> lines;
    std::uint64_t id;
    Logged() {
        id = Debug::AddReceiver([this](const std::string& text, const std::string&, LogType) { lines.push_back(text); });
    }
    ~Logged() { Debug::RemoveReceiver(id); }
    int Count(const std::string& part) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
};

class GlDeviceScenes : public wctest::GlScene {};

TEST_F(GlDeviceScenes, QuadsColouredTexturedAndBlended) {
    auto cam = MakeCamera("main", {0.1f, 0.1f, 0.1f, 1});
    RenderQueue q;
    q.Submit(Item(Quad(-30, -30, 0, 0, {255, 0, 0}), MaterialOf("Unlit/Transparent Colored")));
    q.Submit(Item(Quad(0, 0, 30, 30), MaterialOf("Unlit/Transparent Colored", Checker())));
    q.Submit(Item(Quad(-15, -15, 15, 15, {0, 255, 0, 128}), MaterialOf("Unlit/Transparent Colored")));
    Image image = Render({cam.get()}, q);
    // Screen row 0 is the top; world y grows upwards.
    EXPECT_TRUE(Near(image.At(4, 60), {255, 0, 0}));
    EXPECT_TRUE(Near(image.At(32, 32), {128, 128, 128}, 140));  // green over the others, half covering
    EXPECT_TRUE(Near(image.At(0, 0), {26, 26, 26}));
    ExpectMatches(image, "quads");
}

TEST_F(GlDeviceScenes, ClipRectanglesHardAndSoft) {
    auto cam = MakeCamera("main");
    RenderQueue q;
    auto hard = Item(Quad(-32, 0, 32, 32, {255, 255, 255}), MaterialOf("Hidden/Unlit/Transparent Colored 1"));
    hard.clips.push_back({{-16, 16, 10, 10}, {0, 0}, 0});
    auto soft = Item(Quad(-32, -32, 32, 0, {255, 255, 255}), MaterialOf("Hidden/Unlit/Transparent Colored 2"));
    soft.clips.push_back({{16, -16, 12, 12}, {8, 8}, 0});
    soft.clips.push_back({{16, -16, 30, 6}, {0, 0}, 0});  // the outer clip narrows it in y
    q.Submit(hard);
    q.Submit(soft);
    Image image = Render({cam.get()}, q);
    EXPECT_TRUE(Near(image.At(16, 16), {255, 255, 255}));  // inside the hard clip (world -16,16)
    EXPECT_TRUE(Near(image.At(2, 2), {0, 0, 0}));          // outside it
    EXPECT_TRUE(Near(image.At(48, 48), {255, 255, 255}));  // inside both clips
    EXPECT_TRUE(Near(image.At(56, 48), {128, 128, 128}, 24));  // half way into the soft edge
    EXPECT_TRUE(Near(image.At(48, 40), {0, 0, 0}));        // cut by the outer clip
    ExpectMatches(image, "clip");
}

TEST_F(GlDeviceScenes, TextureMaskCutsByTheMaskAlpha) {
    // A mask whose left half is opaque, over the whole screen.
    auto mask = std::make_shared<Texture2D>(2, 1);
    mask->filterMode = FilterMode::Point;
    mask->SetPixel32(0, 0, {0, 0, 0, 255});
    mask->SetPixel32(1, 0, {0, 0, 0, 0});
    mask->Apply();
    // Its texels are black: drawn through the mask's unit only (an upload
    // on the wrong unit would show black).
    auto mat = MaterialOf("Hidden/Unlit/Transparent Colored (TextureClip)");
    mat->SetTexture("_ClipTex", mask);
    auto item = Item(Quad(-32, -32, 32, 32, {255, 255, 255}), mat);
    item.clips.push_back({{0, 0, 32, 32}, {0, 0}, 0});
    auto cam = MakeCamera("main");
    RenderQueue q;
    q.Submit(item);
    Image image = Render({cam.get()}, q);
    EXPECT_TRUE(Near(image.At(10, 32), {255, 255, 255}));
    EXPECT_TRUE(Near(image.At(54, 32), {0, 0, 0}));
}

TEST_F(GlDeviceScenes, OrderAcrossQueuesAndCameras) {
    // Submitted first but in a later queue, the blue quad covers the red one;
    // the second camera (higher depth) draws last, over both, without clearing.
    auto first = MakeCamera("first", {0, 0, 0, 1}, 0);
    auto second = MakeCamera("second", {0, 0, 0, 1}, 5);
    second->clearFlags = CameraClearFlags::Depth;
    second->cullingMask = 1u << 5;
    RenderQueue q;
    auto blue = MaterialOf("Unlit/Transparent Colored");
    blue->set_renderQueue(3100);
    q.Submit(Item(Quad(-20, -20, 20, 20, {0, 0, 255}), blue, "blue"));
    q.Submit(Item(Quad(-20, -20, 20, 20, {255, 0, 0}), MaterialOf("Unlit/Transparent Colored"), "red"));
    auto green = Item(Quad(0, 0, 10, 10, {0, 255, 0}), MaterialOf("Unlit/Transparent Colored"), "green");
    green.layer = 5;
    q.Submit(green);
    // Cameras listed in the wrong order: depth decides.
    Image image = Render({second.get(), first.get()}, q);
    EXPECT_TRUE(Near(image.At(20, 40), {0, 0, 255}));
    EXPECT_TRUE(Near(image.At(36, 28), {0, 255, 0}));
}

TEST_F(GlDeviceScenes, RenderTextureDrawnOnTheScreenAndBlitted) {
    auto target = std::make_shared<RenderTexture>(32, 32, 0);
    target->set_name("rt");
    target->Create();
    auto offscreen = MakeCamera("offscreen", {0, 0, 1, 1}, 0);
    offscreen->targetTexture = target;
    offscreen->cullingMask = 1u << 3;
    auto screen = MakeCamera("screen", {0, 0, 0, 1}, 1);
    screen->cullingMask = 1u;
    RenderQueue q;
    auto intoTarget = Item(Quad(-32, -32, 0, 32, {255, 255, 0}), MaterialOf("Unlit/Transparent Colored"));
    intoTarget.layer = 3;
    q.Submit(intoTarget);
    q.Submit(Item(Quad(-24, -24, 24, 24), MaterialOf("Unlit/Transparent Colored", target)));
    Image image = Render({screen.get(), offscreen.get()}, q);
    EXPECT_TRUE(Near(image.At(16, 32), {255, 255, 0}));  // left half of the target: yellow
    EXPECT_TRUE(Near(image.At(48, 32), {0, 0, 255}));    // right half: its clear colour
    ExpectMatches(image, "render_texture");

    // A blit of the target through the gray shader over the whole screen.
    auto gray = MaterialOf("Unlit/Transparent Colored_Gray");
    device_->Blit(target, nullptr, gray.get(), 0);
    Image blitted;
    ASSERT_TRUE(device_->ReadScreen(blitted.rgba, blitted.width, blitted.height));
    Color32 left = blitted.At(8, 32), right = blitted.At(56, 32);
    EXPECT_EQ(left.r, left.b);
    EXPECT_TRUE(Near(left, {226, 226, 226}));  // yellow's luminance
    EXPECT_TRUE(Near(right, {29, 29, 29}));    // blue's
}

TEST_F(GlDeviceScenes, InstancedDrawPlacesEachCopy) {
    auto cam = MakeCamera("main");
    auto mats = std::make_shared<std::vector<Matrix4x4>>();
    for (int i = 0; i < 3; ++i) mats->push_back(Matrix4x4::Translate({-20.0f + 20.0f * i, 0, 0}));
    auto item = Item(Quad(-4, -4, 4, 4, {255, 255, 255}), MaterialOf("Unlit/Transparent Colored"));
    item.instances = mats;
    RenderQueue q;
    q.Submit(item);
    Image image = Render({cam.get()}, q);
    for (int x : {12, 32, 52}) EXPECT_TRUE(Near(image.At(x, 32), {255, 255, 255})) << x;
    EXPECT_TRUE(Near(image.At(22, 32), {0, 0, 0}));
}

// Sprite groups and floating text send each instance's frame of the atlas
// ("uvs"), flash ("props", only while "_EnableProp" is on) and tint
// ("colors"); a plain draw of a group sends one value of each.
TEST_F(GlDeviceScenes, InstancedGroupsTakeFrameFlashAndTintPerInstance) {
    EXPECT_TRUE(device_->SupportsInstancing());
    auto atlas = std::make_shared<Texture2D>(3, 1);
    atlas->filterMode = FilterMode::Point;
    atlas->SetPixel32(0, 0, {255, 0, 0, 255});
    atlas->SetPixel32(1, 0, {0, 255, 0, 255});
    atlas->SetPixel32(2, 0, {0, 0, 255, 255});
    atlas->Apply();
    const int uvs = Shader::PropertyToID("uvs"), props = Shader::PropertyToID("props"),
              colors = Shader::PropertyToID("colors");
    const std::vector<Vector4> frames{{0, 0, 1 / 3.0f, 1}, {1 / 3.0f, 0, 1 / 3.0f, 1}, {2 / 3.0f, 0, 1 / 3.0f, 1}};
    const std::vector<Vector4> flashes{{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    auto row = [&](float y, const std::string& shader, bool prop, InstanceVectors vectors) {
        auto mat = MaterialOf(shader, atlas);
        if (prop) mat->EnableKeyword("_EnableProp");
        auto item = Item(Quad(-0.5f, -0.5f, 0.5f, 0.5f), mat);
        auto mats = std::make_shared<std::vector<Matrix4x4>>();
        for (int i = 0; i < 3; ++i)
            mats->push_back(Matrix4x4::Translate({-20.0f + 20.0f * i, y, 0}) * Matrix4x4::Scale({8, 8, 1}));
        item.instances = mats;
        item.instanceVectors = std::make_shared<const InstanceVectors>(std::move(vectors));
        return item;
    };
    RenderQueue q;
    q.Submit(row(20, "Z/Instancing/SpriteGroup", true, {{uvs, frames}, {props, flashes}}));
    q.Submit(row(7, "Z/Instancing/SpriteGroup", false, {{uvs, frames}, {props, flashes}}));
    q.Submit(row(-7, "Z/Instancing/InstanceTextRender", false,
                 {{uvs, {frames[0], frames[0], frames[1]}}, {colors, {{1, 1, 1, 1}, {1, 1, 1, 0.5f}, {1, 1, 1, 0}}}}));
    auto plain = Item(Quad(-0.5f, -0.5f, 0.5f, 0.5f), MaterialOf("Z/Instancing/SpriteGroup", atlas));
    plain.localToWorld = Matrix4x4::Translate({0, -20, 0}) * Matrix4x4::Scale({8, 8, 1});
    plain.instanceVectors = std::make_shared<const InstanceVectors>(InstanceVectors{{uvs, {frames[2]}}});
    q.Submit(plain);
    Image image = Render({MakeCamera("main").get()}, q);
    struct Pixel {
        int x, y;
        Color32 expected;
    };
    for (const Pixel& p : {Pixel{12, 12, {255, 0, 0}}, Pixel{32, 12, {0, 255, 0}}, Pixel{52, 12, {255, 255, 255}},
                           Pixel{52, 25, {0, 0, 255}}, Pixel{12, 39, {255, 0, 0}}, Pixel{32, 39, {128, 0, 0}},
                           Pixel{52, 39, {0, 0, 0}}, Pixel{32, 52, {0, 0, 255}}})
        EXPECT_TRUE(Near(image.At(p.x, p.y), p.expected)) << p.x << "," << p.y;
}

TEST_F(GlDeviceScenes, ScissorCutsHard) {
    auto cam = MakeCamera("main");
    auto item = Item(Quad(-32, -32, 32, 32, {255, 255, 255}), MaterialOf("Unlit/Transparent Colored"));
    item.hasScissor = true;
    item.scissor = {0, 0, 16, 64};  // the left quarter, in pixels from the bottom left
    RenderQueue q;
    q.Submit(item);
    Image image = Render({cam.get()}, q);
    EXPECT_TRUE(Near(image.At(8, 10), {255, 255, 255}));
    EXPECT_TRUE(Near(image.At(24, 10), {0, 0, 0}));
}

TEST_F(GlDeviceScenes, DynamicMeshUpdatesEachFrame) {
    auto cam = MakeCamera("main");
    auto mesh = Quad(-32, -32, -16, 32, {255, 255, 255});
    mesh->MarkDynamic();
    auto mat = MaterialOf("Unlit/Transparent Colored");
    RenderQueue q;
    q.Submit(Item(mesh, mat));
    EXPECT_TRUE(Near(Render({cam.get()}, q).At(4, 32), {255, 255, 255}));
    // The same vertex count, moved: a dynamic mesh is uploaded again.
    for (auto& v : mesh->vertices) v.x += 48;
    Image moved = Render({cam.get()}, q);
    EXPECT_TRUE(Near(moved.At(4, 32), {0, 0, 0}));
    EXPECT_TRUE(Near(moved.At(56, 32), {255, 255, 255}));
}

TEST_F(GlDeviceScenes, BadInputDrawsAVisibleStandIn) {
    Logged log;
    auto cam = MakeCamera("main");
    // A name we have no program for: drawn with the fallback, said once.
    auto missing = MaterialOf("No/Such Shader");
    // A shader asset whose text does not compile: magenta, one error line.
    auto broken = Shader::Create("Test/Broken", 3000);
    broken->source = "this is not GLSL";
    auto brokenMat = std::make_shared<Material>(broken);
    // A texture wider than the device takes (a device limited to 16 texels).
    device_.reset();
    gl::GlDeviceOptions small;
    small.width = small.height = kSize;
    small.maxTextureSide = 16;
    std::string error;
    device_ = gl::CreateGlDevice(small, error);
    ASSERT_TRUE(device_) << error;
    auto huge = std::make_shared<Texture2D>(32, 4);
    huge->set_name("huge");
    RenderQueue q;
    q.Submit(Item(Quad(-32, 0, 0, 32, {0, 255, 0}), missing));
    q.Submit(Item(Quad(0, 0, 32, 32), brokenMat));
    q.Submit(Item(Quad(-32, -32, 0, 0), MaterialOf("Unlit/Transparent Colored", huge)));
    Image image;
    for (int i = 0; i < 3; ++i) image = Render({cam.get()}, q);
    EXPECT_TRUE(Near(image.At(16, 16), {0, 255, 0}));
    EXPECT_TRUE(Near(image.At(48, 16), {255, 0, 255}));
    EXPECT_TRUE(Near(image.At(16, 48), {255, 0, 255}));
    EXPECT_EQ(log.Count("\"huge\" is 32x4, larger than the device's 16"), 1);
    EXPECT_EQ(log.Count("\"No/Such Shader\" not found"), 1);
    EXPECT_EQ(log.Count("\"Test/Broken\" does not compile"), 1);
    EXPECT_FALSE(device_->IsShaderSupported(*broken));
    EXPECT_TRUE(device_->IsShaderSupported(*Shader::Create("Glyfkit/Mobile/SDF_Outline_Underlay")));
    EXPECT_FALSE(device_->IsShaderSupported(*Shader::Create("No/Such Shader")));
}

TEST_F(GlDeviceScenes, ScreenshotFileIsAPng) {
    auto cam = MakeCamera("main", {1, 0, 0, 1});
    RenderQueue q;
    Render({cam.get()}, q);
    std::string path = ::testing::TempDir() + "/gl_shot.png";
    std::string error;
    ASSERT_TRUE(WriteScreenshot(*device_, path, error)) << error;
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    EXPECT_FALSE(WriteScreenshot(*device_, "/nonexistent-dir/x.png", error));
}

}  // namespace

// The machine facts name the device that draws: the renderer and version
// strings of the graphics library on the OpenGL device, the recording
// device's own names on it and before any device is set.
TEST(SystemInfoOfTheDevice, NamesTheRendererOfTheCurrentDevice) {
    gl::GlDeviceOptions o;
    o.width = 8;
    o.height = 8;
    std::string error;
    auto device = gl::CreateGlDevice(o, error);
    ASSERT_TRUE(device) << "no offscreen OpenGL device: " << error;
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_FALSE(renderer.empty());
    SystemInfo::Reset();
    struct Case {
        std::unique_ptr<RenderDevice> device;
        std::string name, version;
    } cases[3];
    cases[0] = {nullptr, "recording", "recording 1.0"};
    cases[1] = {std::move(device), renderer, version};
    cases[2] = {std::make_unique<RecordingDevice>(), "recording", "recording 1.0"};
    for (auto& c : cases) {
        RenderDevice::SetCurrent(std::move(c.device));
        EXPECT_EQ(SystemInfo::Get().graphicsDeviceName(), c.name);
        EXPECT_EQ(SystemInfo::Get().graphicsDeviceVersion(), c.version);
    }
    RenderDevice::SetCurrent(nullptr);
}
