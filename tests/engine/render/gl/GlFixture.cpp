/*
 * Draws test scenes on an offscreen OpenGL device and compares the pixels with stored PNG
 * pictures. Each test gets its own device in SetUp, Render draws one frame and reads it back as an
 * Image, and TearDown drops the device. The comparison either checks the image against the stored
 * file or, when the environment asks for it, writes the image as the new file. The free functions
 * at the end build the quads, materials and draw items that go into a queue.
 */
#include "tests/engine/render/gl/GlFixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/render/Png.h"
#include "engine/render/Shader.h"
#include "engine/render/gl/GlDevice.h"

namespace wctest {

using namespace engine;

Color32 Image::At(int x, int y) const {
    // Pixels lie row by row, four bytes each; x and y must be inside the image.
    const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void GlScene::SetUp() {
    gl::GlDeviceOptions o;
    o.width = kSize;
    o.height = kSize;
    std::string error;
    device_ = gl::CreateGlDevice(o, error);
    // A fatal failure in SetUp keeps the test body from running, so no test draws without a
    // device.
    ASSERT_TRUE(device_) << "no offscreen OpenGL device: " << error;
}

void GlScene::TearDown() {
    device_.reset();
    Shader::ClearRegistry();
}

std::shared_ptr<Camera> GlScene::MakeCamera(const std::string& name, Color clear, float depth) {
    auto c = std::make_shared<Camera>();
    c->name = name;
    c->orthographic = true;
    c->orthographicSize = kSize / 2.0f;
    // The depth range reaches to both sides of the camera, so flat geometry at z = 0 is inside it
    // without moving the camera back.
    c->nearClipPlane = -100;
    c->farClipPlane = 100;
    c->clearFlags = CameraClearFlags::SolidColor;
    c->backgroundColor = clear;
    c->depth = depth;
    return c;
}

Image GlScene::Render(const std::vector<const Camera*>& cameras, const RenderQueue& queue) {
    RenderFrame(*device_, ++frame_, cameras, queue, kSize, kSize);
    Image image;
    EXPECT_TRUE(device_->ReadScreen(image.rgba, image.width, image.height));
    return image;
}

void ExpectPictureMatches(const Image& image, const std::string& name) {
    std::string path = std::string(WC_SOURCE_DIR) + "/tests/engine/render/gl/expected/" + name + ".png";
    if (const char* update = std::getenv("WC_UPDATE_SCREENSHOTS"); update && *update == '1') {
        auto png = EncodePng(static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height),
                             image.rgba);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                    static_cast<std::streamsize>(png.size()));
        // In update mode nothing is compared.
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no expected picture " << path << " (run with WC_UPDATE_SCREENSHOTS=1)";
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DecodedImage expected;
    std::string error;
    ASSERT_TRUE(DecodePng(bytes, expected, error)) << error;
    // The loop below uses one index for both pixel buffers, so the sizes must agree before it
    // starts.
    ASSERT_EQ(static_cast<int>(expected.width), image.width);
    ASSERT_EQ(static_cast<int>(expected.height), image.height);
    // A pixel differs when a channel is off by more than 12 of 255; at most
    // 1% of the pixels may differ.
    constexpr int kChannel = 12;
    int differing = 0;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(image.rgba[i + c]) - int(expected.rgba[i + c])) > kChannel) {
                ++differing;
                // One channel is enough; leaving the loop keeps a pixel from being counted up to
                // four times.
                break;
            }
    }
    // Integer division rounds down: 64 x 64 pixels would allow 40, and fewer than 100 pixels allow
    // none.
    int allowed = image.width * image.height / 100;
    EXPECT_LE(differing, allowed) << name << ": " << differing << " pixels differ from " << path;
}

void GlScene::ExpectMatches(const Image& image, const std::string& name) { ExpectPictureMatches(image, name); }

std::shared_ptr<Mesh> Quad(float x0, float y0, float x1, float y1, Color32 color) {
    auto m = std::make_shared<Mesh>();
    m->set_name("quad");
    m->vertices = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m->colors32 = {color, color, color, color};
    // Two triangles share the diagonal from corner 0 to corner 2.
    m->SetTriangles({0, 1, 2, 2, 3, 0});
    return m;
}

std::shared_ptr<Material> MaterialOf(const std::string& shaderName, std::shared_ptr<Texture> texture) {
    // Materials with the same shader name share one shader until TearDown clears the registry.
    auto shader = Shader::Find(shaderName);
    if (!shader) shader = Shader::Create(shaderName, 3000);
    auto m = std::make_shared<Material>(shader);
    m->set_name(shaderName);
    if (texture) m->set_mainTexture(std::move(texture));
    return m;
}

DrawItem Item(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material, const std::string& name) {
    DrawItem d;
    d.mesh = std::move(mesh);
    d.material = std::move(material);
    d.name = name;
    return d;
}

}  // namespace wctest
