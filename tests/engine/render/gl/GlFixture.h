#pragma once
// Small scenes drawn offscreen by the OpenGL device and compared with stored
// PNGs under tests/engine/render/gl/expected within a tolerance (software
// rasterizers differ in the last bits of blending and filtering). Run with
// WC_UPDATE_SCREENSHOTS=1 to store new expected pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderDevice.h"

namespace wctest {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    engine::Color32 At(int x, int y) const;  // row 0 at the top
};

// Compares with expected/<name>.png (stores it when asked to).
void ExpectPictureMatches(const Image& image, const std::string& name);

class GlScene : public ::testing::Test {
protected:
    static constexpr int kSize = 64;
    void SetUp() override;
    void TearDown() override;

    // A camera looking at the square -32..32 in x and y, cleared to `clear`.
    std::shared_ptr<engine::Camera> MakeCamera(const std::string& name, engine::Color clear = {0, 0, 0, 1},
                                               float depth = 0);
    // Renders the queue with the cameras and reads the screen back.
    Image Render(const std::vector<const engine::Camera*>& cameras, const engine::RenderQueue& queue);
    // Compares with expected/<name>.png (stores it when asked to).
    void ExpectMatches(const Image& image, const std::string& name);

    std::unique_ptr<engine::RenderDevice> device_;
    std::int64_t frame_ = 0;
};

// A quad from (x0,y0) to (x1,y1) in one colour, uv 0..1.
std::shared_ptr<engine::Mesh> Quad(float x0, float y0, float x1, float y1, engine::Color32 color = {255, 255, 255});
std::shared_ptr<engine::Material> MaterialOf(const std::string& shaderName,
                                             std::shared_ptr<engine::Texture> texture = nullptr);
engine::DrawItem Item(std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> material,
                      const std::string& name = "item");

}  // namespace wctest
