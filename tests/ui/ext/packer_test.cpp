// The rectangle packer: the Bottom-Left placement, the growth of the atlas
// and what PackTextures writes into the atlas texture.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/ext/RectanglePacker.h"

namespace {

using engine::Rect;
using wc::RectanglePacker;

// Every pixel gets the same colour, so a test can tell a texture's own texels from the padding
// around it. Tests that need orientation repaint one row afterwards.
std::shared_ptr<engine::Texture2D> Solid(int w, int h, engine::Color32 c) {
    auto t = std::make_shared<engine::Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel32(x, y, c);
    t->Apply();
    return t;
}

// Each entry is a separate texture object, so the packer sees n distinct inputs even though their
// contents are equal.
std::vector<std::shared_ptr<engine::Texture2D>> Squares(int n, int side) {
    std::vector<std::shared_ptr<engine::Texture2D>> list;
    for (int i = 0; i < n; ++i) list.push_back(Solid(side, side, {200, 10, 10, 255}));
    return list;
}

TEST(RectanglePacker, InsertTakesTheLowestTopThenTheLowestX) {
    RectanglePacker p(100, 100);
    EXPECT_EQ(p.Insert(40, 30), (Rect{0, 0, 40, 30}));
    // Beside the first (top 30) beats above it (top 60).
    EXPECT_EQ(p.Insert(40, 30), (Rect{40, 0, 40, 30}));
    // Only 20 left on the right: the next row, leftmost.
    EXPECT_EQ(p.Insert(40, 30), (Rect{0, 30, 40, 30}));
    // Each successful insert adds one used rectangle. The count is taken before the fractional
    // insert below, which would make it four.
    EXPECT_EQ(p.usedRectangles.size(), 3u);
    // Fractions are truncated.
    EXPECT_EQ(p.Insert(10.9f, 5.5f), (Rect{80, 0, 10, 5}));
    // Free rectangles may overlap, but none may lie inside another, or the same space would be
    // searched twice. The address check skips comparing a rectangle with itself.
    for (const Rect& a : p.freeRectangles)
        for (const Rect& b : p.freeRectangles)
            if (&a != &b) {
                EXPECT_FALSE(RectanglePacker::IsContainedIn(a, b));
            }
}

TEST(RectanglePacker, NoFitChangesNothingAndAnExactFitFits) {
    // The packer is 64 x 64, so one unit too many on either side alone must already fail.
    struct Case {
        float w, h;
        bool fits;
    } cases[] = {{64, 64, true}, {65, 64, false}, {64, 65, false}, {1, 1, true}};
    for (const Case& c : cases) {
        RectanglePacker p(64, 64);
        // A copy, because Insert edits the list in place when it succeeds.
        const auto before = p.freeRectangles;
        const Rect r = p.Insert(c.w, c.h);
        // A returned height of 0 is the sign that nothing fitted.
        EXPECT_EQ(r.height != 0, c.fits) << c.w << "x" << c.h;
        if (!c.fits) {
            EXPECT_EQ(p.freeRectangles, before);
            EXPECT_TRUE(p.usedRectangles.empty());
        }
    }
}

TEST(RectanglePacker, SplitLeavesTheFourSidesAndIgnoresDisjoint) {
    RectanglePacker p(10, 10);
    // The constructor's own free area is dropped so that the list holds just what SplitFreeNode
    // appends.
    p.freeRectangles.clear();
    // The used rectangle starts at x 10, exactly where the free one ends. Touching edges do not
    // count as overlap.
    EXPECT_FALSE(p.SplitFreeNode(Rect{0, 0, 10, 10}, Rect{10, 0, 5, 5}));
    EXPECT_TRUE(p.freeRectangles.empty());
    EXPECT_TRUE(p.SplitFreeNode(Rect{0, 0, 10, 10}, Rect{2, 3, 4, 5}));
    // The used rectangle covers x 2 to 6 and y 3 to 8. That leaves 3 below, 10 - 8 = 2 above, 2 on
    // the left and 10 - 6 = 4 on the right. Each piece keeps the full length of the free area, so
    // they overlap at the corners. Their order matters to the comparison.
    const std::vector<Rect> expected{{0, 0, 10, 3}, {0, 8, 10, 2}, {0, 0, 2, 10}, {6, 0, 4, 10}};
    EXPECT_EQ(p.freeRectangles, expected);
}

// Padding is added on both sides, so a side of 62 takes a 64 cell: 128 x 64 holds two, 256 x 128
// holds eight and 512 x 512 holds 8 x 8 = 64. A side of 511 needs 513 and misses the limit of 512.
TEST(RectanglePacker, PackTexturesSizesAndPlacements) {
    struct Case {
        const char* what;
        int count, side;
        int width, height;  // the atlas size afterwards
        std::size_t packed;
        bool texture;
    } cases[] = {
        {"one 62 fills 64 x 64", 1, 62, 64, 64, 1, true},
        {"two 62 grow to 128 x 64", 2, 62, 128, 64, 2, true},
        {"five 62 run the sequence to 256 x 128", 5, 62, 256, 128, 5, true},
        {"sixty-four 62 fill 512 x 512", 64, 62, 512, 512, 64, true},
        {"sixty-five 62 keep the first 64", 65, 62, 512, 512, 64, true},
        {"600 first: nothing", 1, 600, 512, 512, 0, false},
        {"511 with padding exceeds 512", 1, 511, 512, 512, 0, false},
        {"510 with padding is exactly 512", 1, 510, 512, 512, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<engine::Texture2D> atlas;
        // The dummy entry shows that the list is emptied even when nothing is packed.
        std::vector<Rect> rects{Rect{9, 9, 9, 9}};
        int w = 64, h = 64;
        RectanglePacker::PackTextures(atlas, Squares(c.count, c.side), w, h, 1, 512, rects);
        EXPECT_EQ(rects.size(), c.packed);
        EXPECT_EQ(atlas != nullptr, c.texture);
        // Without a texture the atlas pointer is null, so the size checks below must not run.
        if (!c.texture) continue;
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(atlas->width(), c.width);
        EXPECT_EQ(atlas->height(), c.height);
        EXPECT_FALSE(atlas->mipmaps());
    }
}

TEST(RectanglePacker, NormalisedRectanglesLeaveOutThePadding) {
    std::shared_ptr<engine::Texture2D> atlas;
    std::vector<Rect> rects;
    int w = 64, h = 64;
    RectanglePacker::PackTextures(atlas, Squares(2, 62), w, h, 1, 512, rects);
    ASSERT_EQ(rects.size(), 2u);
    // The two 64 cells lie side by side in a 128 x 64 atlas. The second starts at 64 + 1 = 65, and
    // the width stays 62, without padding. Dividing by powers of two is exact in float, so plain
    // equality works.
    EXPECT_EQ(rects[0], (Rect{1.0f / 128, 1.0f / 64, 62.0f / 128, 62.0f / 64}));
    EXPECT_EQ(rects[1], (Rect{65.0f / 128, 1.0f / 64, 62.0f / 128, 62.0f / 64}));
}

TEST(RectanglePacker, BothRequestedSidesAboveTheLimitDoNothing) {
    std::shared_ptr<engine::Texture2D> atlas;
    // Unlike the case where no texture fits, this early return must leave the caller's list and
    // sizes alone.
    std::vector<Rect> rects{Rect{1, 2, 3, 4}};
    int w = 1024, h = 1024;
    RectanglePacker::PackTextures(atlas, Squares(1, 10), w, h, 1, 512, rects);
    EXPECT_EQ(atlas, nullptr);
    ASSERT_EQ(rects.size(), 1u);  // untouched
    EXPECT_EQ(w, 1024);
}

TEST(RectanglePacker, PixelsLandUprightInsideTransparentStrips) {
    // A 4 x 3 icon whose top row is green and the rest red, padding 2.
    auto icon = Solid(4, 3, {255, 0, 0, 255});
    for (int x = 0; x < 4; ++x) icon->SetPixel32(x, 0, {0, 255, 0, 255});
    icon->Apply();
    std::shared_ptr<engine::Texture2D> atlas;
    std::vector<Rect> rects;
    int w = 16, h = 16;
    RectanglePacker::PackTextures(atlas, {icon}, w, h, 2, 512, rects);
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(rects.size(), 1u);
    // The icon sits at the bottom-left, 2 pixels in: texel rows count from
    // the top, so its rows are 16 - 2 - 3 = 11 .. 13.
    const auto& raw = atlas->GetRawTextureData();
    ASSERT_EQ(raw.size(), 16u * 16u * 4u);
    auto at = [&](int x, int row) {
        // Four bytes per texel, rows stored one after another: x 2 in row 11 starts at byte (11 *
        // 16 + 2) * 4 = 712.
        const std::size_t i = (static_cast<std::size_t>(row) * 16 + x) * 4;
        return engine::Color32(raw[i], raw[i + 1], raw[i + 2], raw[i + 3]);
    };
    for (int row = 0; row < 16; ++row) {
        for (int x = 0; x < 16; ++x) {
            const bool inIcon = x >= 2 && x < 6 && row >= 11 && row < 14;
            // Green must appear in row 11, the icon's upper row. A vertical flip would put it in
            // row 13.
            const engine::Color32 want = !inIcon ? engine::Color32(0, 0, 0, 0)
                                          : row == 11 ? engine::Color32(0, 255, 0, 255)
                                                      : engine::Color32(255, 0, 0, 255);
            EXPECT_EQ(at(x, row), want) << "x " << x << " row " << row;
        }
    }
    // The atlas is handed over as device-only contents.
    EXPECT_FALSE(atlas->isReadable());
}

TEST(RectanglePacker, LongStripsGrowTheClearBlock) {
    // A side of 600 with padding 2 makes strips of 1208 texels: the block
    // grows instead of being read past its end.
    std::shared_ptr<engine::Texture2D> atlas;
    std::vector<Rect> rects;
    int w = 1024, h = 512;
    RectanglePacker::PackTextures(atlas, {Solid(600, 40, {1, 2, 3, 255})}, w, h, 2, 1024, rects);
    ASSERT_EQ(rects.size(), 1u);
    // 1208 is two strips of 2 x (600 + 2 * 2) texels. The block is shared by the class, so the
    // check is a lower bound, and every entry must still be transparent after growing.
    EXPECT_GE(RectanglePacker::ClearColor().size(), 1208u);
    for (const engine::Color32& c : RectanglePacker::ClearColor()) ASSERT_EQ(c, engine::Color32(0, 0, 0, 0));
}

}  // namespace
