// What the OpenGL device does around the pixels: each frame is finished
// before the next one starts, draws that cannot show what is behind them
// skip blending, and clip regions keep their rotation.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "engine/render/Texture.h"
#include "tests/engine/render/gl/GlFixture.h"

namespace {

using namespace engine;
using wctest::Image;
using wctest::Item;
using wctest::MaterialOf;
using wctest::Quad;

class GlFrames : public wctest::GlScene {};

TEST_F(GlFrames, EachFrameIsFinishedBeforeTheNextStarts) {
    auto cam = MakeCamera("main");
    RenderQueue q;
    q.Submit(Item(Quad(-32, -32, 32, 32, {255, 0, 0}), MaterialOf("Unlit/Transparent Colored")));
    const Camera* cams[] = {cam.get()};
    EXPECT_EQ(device_->framesFinished(), 0);
    for (std::int64_t frame = 1; frame <= 4; ++frame) {
        RenderFrame(*device_, frame, cams, q, kSize, kSize);
        // The frame that just ended is still the rasterizer's; the one
        // before it was waited for when this one began.
        EXPECT_EQ(device_->framesFinished(), frame - 1) << "frame " << frame;
    }
    // Reading the screen waits for the last frame too.
    Image image;
    ASSERT_TRUE(device_->ReadScreen(image.rgba, image.width, image.height));
    EXPECT_EQ(device_->framesFinished(), 4);
    EXPECT_EQ(image.At(32, 32), (Color32{255, 0, 0, 255}));
}

std::shared_ptr<Texture2D> Solid(TextureFormat format, Color32 texel) {
    auto t = std::make_shared<Texture2D>(2, 2, format, false);
    for (int i = 0; i < 4; ++i) t->SetPixel32(i % 2, i / 2, texel);
    t->Apply();
    return t;
}

// A half-covering green draw over red: blending must stay on whenever any
// part of it can be less than opaque, and it shows the red through.
TEST_F(GlFrames, OnlyDrawsOpaqueEverywhereSkipBlending) {
    struct Case {
        const char* what;
        const char* shader;
        std::shared_ptr<Texture> texture;
        Color32 vertex;
        float colorAlpha;
        bool clipped;
        bool blends;
    };
    const Color32 green{0, 255, 0, 255};
    const Case cases[] = {
        {"no texture, opaque colours", "Unlit/Transparent Colored", nullptr, green, 1, false, false},
        {"opaque RGBA texture", "Unlit/Transparent Colored", Solid(TextureFormat::RGBA32, green), green, 1, false,
         false},
        {"colour-only texture", "Unlit/Transparent Colored", Solid(TextureFormat::RGB24, green), green, 1, false,
         false},
        {"a texel below 255 alpha", "Unlit/Transparent Colored", Solid(TextureFormat::RGBA32, {0, 255, 0, 128}),
         green, 1, false, true},
        {"alpha-only texture", "Unlit/Transparent Colored", Solid(TextureFormat::Alpha8, {0, 0, 0, 255}), green, 1,
         false, true},
        {"vertex alpha", "Unlit/Transparent Colored", nullptr, {0, 255, 0, 128}, 1, false, true},
        {"material alpha", "Unlit/Transparent Colored", nullptr, green, 0.5f, false, true},
        {"clip region", "Hidden/Unlit/Transparent Colored 1", nullptr, green, 1, true, true},
        {"text program", "Unlit/Text", nullptr, green, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cam = MakeCamera("main", {1, 0, 0, 1});
        auto mat = MaterialOf(c.shader, c.texture);
        mat->SetColor("_Color", {1, 1, 1, c.colorAlpha});
        auto item = Item(Quad(-32, -32, 32, 32, c.vertex), mat);
        if (c.clipped) item.clips.push_back({{0, 0, 64, 64}, {0, 0}, 0});
        RenderQueue q;
        q.Submit(item);
        Image image = Render({cam.get()}, q);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blends);
        const Color32 px = image.At(32, 32);
        if (c.blends && c.vertex.a == 128) {
            EXPECT_NEAR(px.r, 127, 2);
        }
        if (!c.blends) {
            EXPECT_EQ(px, (Color32{0, 255, 0, 255}));
        }
    }
}

// Opacity is known per upload: a texture made transparent later blends again.
TEST_F(GlFrames, ReuploadedTextureBlendsAgainOnceTransparent) {
    auto tex = Solid(TextureFormat::RGBA32, {0, 255, 0, 255});
    auto mat = MaterialOf("Unlit/Transparent Colored", tex);
    auto cam = MakeCamera("main", {1, 0, 0, 1});
    RenderQueue q;
    q.Submit(Item(Quad(-32, -32, 32, 32), mat));
    Render({cam.get()}, q);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    for (int i = 0; i < 4; ++i) tex->SetPixel32(i % 2, i / 2, {0, 255, 0, 0});
    tex->Apply();
    Image image = Render({cam.get()}, q);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(image.At(32, 32), (Color32{255, 0, 0, 255}));
}

// A long thin clip region turned about its centre: the points along the
// turned length are inside, those across it outside.
TEST_F(GlFrames, RotatedClipRegionsCutAlongTheirAngle) {
    struct Case {
        float angle;
        int worldX, worldY;
        bool inside;
    };
    const Case cases[] = {
        {0, 20, 0, true},   {0, 0, 20, false},  {90, 0, 20, true},    {90, 20, 0, false},
        {45, 10, 10, true}, {45, 10, -10, false}, {-45, 10, -10, true}, {-45, 10, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " at " << c.worldX << "," << c.worldY);
        auto item = Item(Quad(-32, -32, 32, 32), MaterialOf("Hidden/Unlit/Transparent Colored 1"));
        item.clips.push_back({{0, 0, 30, 3}, {0, 0}, c.angle});
        auto cam = MakeCamera("main");
        RenderQueue q;
        q.Submit(item);
        Image image = Render({cam.get()}, q);
        const Color32 px = image.At(32 + c.worldX, 32 - c.worldY);
        EXPECT_EQ(px.r, c.inside ? 255 : 0);
    }
}

}  // namespace
