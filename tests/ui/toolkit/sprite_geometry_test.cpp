// The quads of the six sprite layouts, built from atlas sprites.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/LogCapture.h"
#include "tests/ui/toolkit/SpriteFixture.h"
#include "ui/toolkit/UIHelper.h"

namespace uitest {
namespace {

using T = wc::UIBasicSprite::Type;
using F = wc::UIBasicSprite::FillDirection;

// Checks the positions, texture coordinates and colours a sprite produces under its different
// layouts. SetUp builds an atlas of three records; tests put a sprite on it, set the fields in
// question and read the streams from FillOf or the sprite's own drawing values. The streams hold
// four vertices per quad, with 0 and 2 at opposite corners. A change to the sprite shows only in
// the next fill, so tests fill again.
class SpriteGeometry : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        atlas = NewAtlas();
        // The last argument is a border in pixels on all sides, none when left out. On the
        // 64-texel-wide texture "plain" spans u 0.5 to 0.75, which several tests count on.
        atlas->set_spriteList({SpriteRecord("framed", 0, 0, 32, 32, 8), SpriteRecord("plain", 32, 0, 16, 16),
                               SpriteRecord("thin", 48, 0, 1, 16)});
    }
    wc::UIAtlas* atlas = nullptr;
};

// Area of one quad (two triangles 0-1-2 and 2-3-0).
float QuadArea(const engine::Vector3* q) {
    auto tri = [](engine::Vector3 a, engine::Vector3 b, engine::Vector3 c) {
        // Half the cross product of two edges. The absolute value makes winding irrelevant, and a
        // triangle with two equal corners adds zero, so collapsed quads are measured correctly.
        return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    };
    return tri(q[0], q[1], q[2]) + tri(q[2], q[3], q[0]);
}

TEST_F(SpriteGeometry, VertexCountsPerLayout) {
    struct Case {
        const char* name;
        const char* sprite;
        T type;
        int w, h;
        float fill;
        F dir;
        bool hideCentre;
        // Four per quad. Sliced gives 3 x 3 quads = 36, or 32 without the middle one. The 40 x 20
        // tiling needs three columns (16, 16, 8) and two rows (16, 4), so 6 quads = 24.
        int verts;
    } cases[] = {
        {"simple", "framed", T::Simple, 100, 100, 1, F::Radial360, false, 4},
        {"sliced", "framed", T::Sliced, 100, 100, 1, F::Radial360, false, 36},
        {"sliced without centre", "framed", T::Sliced, 100, 100, 1, F::Radial360, true, 32},
        {"sliced without borders", "plain", T::Sliced, 100, 100, 1, F::Radial360, false, 4},
        {"mirrored", "plain", T::MirroredSimple, 100, 100, 1, F::Radial360, false, 8},
        {"tiled 16 in 40 x 20", "plain", T::Tiled, 40, 20, 1, F::Radial360, false, 24},
        {"tiled 1-pixel tile", "thin", T::Tiled, 40, 20, 1, F::Radial360, false, 0},
        {"filled 0.0005", "plain", T::Filled, 100, 100, 0.0005f, F::Radial360, false, 0},
        {"filled horizontal", "plain", T::Filled, 100, 100, 0.25f, F::Horizontal, false, 4},
        {"filled full radial", "plain", T::Filled, 100, 100, 1, F::Radial360, false, 4},
        {"advanced", "framed", T::Advanced, 100, 100, 1, F::Radial360, false, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wc::UISprite* s = NewSprite(atlas, c.sprite, c.w, c.h);
        s->mType = c.type;
        s->set_fillAmount(c.fill);
        s->mFillDirection = c.dir;
        if (c.hideCentre) s->centerType = wc::UIBasicSprite::AdvancedType::Invisible;
        Streams st = FillOf(s);
        // The streams must grow together, since each vertex takes one entry from all three.
        EXPECT_EQ(st.v.size, c.verts);
        EXPECT_EQ(st.u.size, c.verts);
        EXPECT_EQ(st.c.size, c.verts);
    }
}

TEST_F(SpriteGeometry, FillAmountIsClampedAndHorizontalKeepsTheLeftPart) {
    wc::UISprite* s = NewSprite(atlas, "plain");
    s->set_fillAmount(1.5f);
    EXPECT_EQ(s->fillAmount(), 1.0f);
    s->set_fillAmount(-0.2f);
    EXPECT_EQ(s->fillAmount(), 0.0f);

    s->mType = T::Filled;
    s->mFillDirection = F::Horizontal;
    s->set_fillAmount(0.25f);
    Streams st = FillOf(s);
    ASSERT_EQ(st.v.size, 4);
    EXPECT_FLOAT_EQ(st.v.buffer[0].x, -50);
    EXPECT_FLOAT_EQ(st.v.buffer[2].x, -25);
    // The texture is cut by the same fraction: 32..48 of 64 texels -> 0.5..0.5625.
    EXPECT_FLOAT_EQ(st.u.buffer[0].x, 0.5f);
    // A quarter of the 16 texels is 4, so the cut is at (32 + 4) / 64.
    EXPECT_FLOAT_EQ(st.u.buffer[2].x, 0.5625f);
    s->set_invert(true);
    st = FillOf(s);
    EXPECT_FLOAT_EQ(st.v.buffer[0].x, 25);
    EXPECT_FLOAT_EQ(st.v.buffer[2].x, 50);
}

TEST_F(SpriteGeometry, Radial360CoversQuadrantsInTurn) {
    // Quadrant areas of a 100 x 100 sprite (2500 each) for fills; the
    // sweep starts at the top and runs counter-clockwise, clockwise when
    // inverted.
    struct Case {
        float fill;
        bool invert;
        // One quadrant is a fill of 0.25. So 0.375 is one and a half: top left whole, bottom left
        // half. Inverted 0.625 is two and a half: top right, bottom right, then half of bottom
        // left.
        float tl, bl, br, tr;
    } cases[] = {
        {0.125f, false, 1250, 0, 0, 0},   {0.375f, false, 2500, 1250, 0, 0}, {0.75f, false, 2500, 2500, 2500, 0},
        {0.125f, true, 0, 0, 0, 1250},    {0.625f, true, 0, 1250, 2500, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fill << (c.invert ? " inverted" : ""));
        wc::UISprite* s = NewSprite(atlas, "plain");
        s->mType = T::Filled;
        s->mFillDirection = F::Radial360;
        s->set_fillAmount(c.fill);
        s->set_invert(c.invert);
        Streams st = FillOf(s);
        float tl = 0, bl = 0, br = 0, tr = 0, total = 0;
        for (int q = 0; q < st.v.size; q += 4) {
            const engine::Vector3* quad = st.v.buffer + q;
            // The mean of the corners assigns the whole quad's area to one quadrant, which works
            // as long as no quad crosses a centre line.
            float cx = (quad[0].x + quad[1].x + quad[2].x + quad[3].x) / 4;
            float cy = (quad[0].y + quad[1].y + quad[2].y + quad[3].y) / 4;
            float a = QuadArea(quad);
            total += a;
            (cx < 0 ? (cy < 0 ? bl : tl) : (cy < 0 ? br : tr)) += a;
            // Texture coordinates follow the positions (0.5..0.75 across 100 units).
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(st.u.buffer[q + k].x, 0.5f + (quad[k].x + 50) / 100 * 0.25f, 1e-5f);
        }
        EXPECT_NEAR(tl, c.tl, 1);
        EXPECT_NEAR(bl, c.bl, 1);
        EXPECT_NEAR(br, c.br, 1);
        EXPECT_NEAR(tr, c.tr, 1);
        EXPECT_NEAR(total, c.tl + c.bl + c.br + c.tr, 2);
    }
}

TEST_F(SpriteGeometry, MirroredSimpleDrawsTwoHalvesMirrored) {
    wc::UISprite* s = NewSprite(atlas, "plain");
    s->mType = T::MirroredSimple;
    Streams st = FillOf(s);
    ASSERT_EQ(st.v.size, 8);
    EXPECT_FLOAT_EQ(st.v.buffer[2].x - st.v.buffer[0].x, 50);
    EXPECT_FLOAT_EQ(st.v.buffer[6].x - st.v.buffer[4].x, 50);
    // Positions rise in both quads but the texture runs backwards in the second: the outer edges
    // share one u, the edges at the seam the other.
    EXPECT_FLOAT_EQ(st.u.buffer[0].x, st.u.buffer[6].x);
    EXPECT_FLOAT_EQ(st.u.buffer[2].x, st.u.buffer[4].x);
}

TEST_F(SpriteGeometry, PaddingShrinksTheRectAndFlipsSwapSides) {
    auto padded = SpriteRecord("padded", 0, 32, 16, 16);
    padded->paddingLeft = 4;  // 16 + 4 = 20 wide: 100 units / 20 = 5 per pixel
    padded->paddingBottom = 2; // 16 + 2 = 18 high
    atlas->set_spriteList({padded});
    wc::UISprite* s = NewSprite(atlas, "padded");
    // x and y are the left and bottom edges, z and w the right and top. Left padding moves x to
    // -30; with no right padding z stays at 50.
    engine::Vector4 d = s->drawingDimensions();
    EXPECT_FLOAT_EQ(d.x, -50 + 4 * 5.0f);
    EXPECT_FLOAT_EQ(d.z, 50);
    EXPECT_NEAR(d.y, -50 + 2 * 100.0f / 18, 1e-4);
    s->set_flip(wc::UIBasicSprite::Flip::Both);
    d = s->drawingDimensions();
    EXPECT_FLOAT_EQ(d.x, -50);
    // The flip carries the left padding over to the right edge, 50 - 20 = 30, and the bottom
    // padding to the top.
    EXPECT_FLOAT_EQ(d.z, 50 - 4 * 5.0f);
    EXPECT_NEAR(d.w, 50 - 2 * 100.0f / 18, 1e-4);
    // The UVs of a flipped sprite run the other way.
    FillOf(s);
    engine::Vector4 uv = s->drawingUVs();
    EXPECT_GT(uv.x, uv.z);
    EXPECT_GT(uv.y, uv.w);
}

TEST_F(SpriteGeometry, SlicedKeepsBorderSizesAndFlipsTheirTexels) {
    wc::UISprite* s = NewSprite(atlas, "framed");
    s->mType = T::Sliced;
    Streams st = FillOf(s);
    ASSERT_EQ(st.v.size, 36);
    // First quad: the bottom-left corner, 8 units, texels 0..8 of 64.
    EXPECT_FLOAT_EQ(st.v.buffer[2].x - st.v.buffer[0].x, 8);
    // 8 / 64 = 0.125. The corner keeps its pixel size although the sprite is stretched, so the
    // middle column takes up the difference.
    EXPECT_FLOAT_EQ(st.u.buffer[2].x - st.u.buffer[0].x, 0.125f);
    s->set_flip(wc::UIBasicSprite::Flip::Horizontally);
    st = FillOf(s);
    // Flipped, the left corner shows the right border backwards, from 32 / 64 = 0.5 to 24 / 64 =
    // 0.375.
    EXPECT_FLOAT_EQ(st.u.buffer[0].x, 0.5f);
    EXPECT_FLOAT_EQ(st.u.buffer[2].x, 0.375f);
}

TEST_F(SpriteGeometry, TiledStopsAtTheVertexLimit) {
    wctest::LogCapture log;
    wc::UISprite* s = NewSprite(atlas, "plain");
    s->mType = T::Tiled;
    // 100000 / 16 = 6250 tiles each way, about 39 million quads, far over the limit.
    s->mWidth = 100000;
    s->mHeight = 100000;
    Streams st = FillOf(s);
    EXPECT_LE(st.v.size, 65000);
    // The lower bound makes sure that tiling keeps what it built up to the limit rather than
    // dropping everything.
    EXPECT_GT(st.v.size, 60000);
    EXPECT_TRUE(log.Has("Too many vertices on one panel, verts count: "));
}

TEST_F(SpriteGeometry, PlaceholderTexturesForceSimple) {
    wctest::LogCapture log;
    auto icon = std::make_shared<engine::Texture2D>(64, 64);
    // The same object becomes the atlas's main texture below, which is what makes this sprite
    // count as using the placeholder.
    wc::UIHelper::getDefaultIconTexture = [icon] { return icon; };
    wc::UIHelper::getDefaultAtlasTexture = [] { return std::make_shared<engine::Texture2D>(2, 2); };
    atlas->spriteMaterial()->set_mainTexture(icon);
    wc::UISprite* s = NewSprite(atlas, "plain");
    s->gameObject()->set_name("Icon");
    s->mType = T::Tiled;
    // Tiling 16-pixel tiles over 100 x 100 would take 7 x 7 quads, 196 vertices; four mean a
    // single quad.
    EXPECT_EQ(FillOf(s).v.size, 4);
    EXPECT_TRUE(log.Has("Icon is using DefaultIconTexture, use SimpleFill"));
}

TEST_F(SpriteGeometry, ColoursArePremultipliedForPremultipliedMaterials) {
    auto pma = std::make_shared<engine::Material>(engine::Shader::Create("Unlit/Premultiplied Colored", 3000));
    pma->set_mainTexture(atlas->texture());
    atlas->set_spriteMaterial(pma);
    atlas->mPMA = -1;
    wc::UISprite* s = NewSprite(atlas, "plain");
    s->mColor = {1, 0.5f, 1, 1};
    s->set_finalAlpha(0.5f);
    engine::Color32 c = s->drawingColor();
    EXPECT_EQ(c.r, 128);  // 127.5 rounds to even
    // 0.5 x 0.5 x 255 = 63.75, rounded to 64: both the sprite's own green and the final alpha
    // scale the channel.
    EXPECT_EQ(c.g, 64);
    EXPECT_EQ(c.a, 255);
}

TEST_F(SpriteGeometry, BadRecordDrawsNothingAndLogsOnce) {
    wctest::LogCapture log;
    auto bad = SpriteRecord("bad", 0, 0, 16, 16, 10);  // borders 20 > 16
    atlas->set_spriteList({bad});
    wc::UISprite* s = NewSprite(atlas, "bad");
    s->mType = T::Sliced;
    EXPECT_EQ(FillOf(s).v.size, 0);
    // The second fill meets the same bad record and must again draw nothing, but without a second
    // log line.
    EXPECT_EQ(FillOf(s).v.size, 0);
    EXPECT_EQ(log.Count("has a bad borderRight"), 1u);
}

}  // namespace
}  // namespace uitest
