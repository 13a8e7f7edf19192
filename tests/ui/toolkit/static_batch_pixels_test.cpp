// On the offscreen OpenGL device a quiet panel looks the same drawn through
// its static batch as drawn by its own draw calls: overlapping translucent
// quads over a coloured backdrop, compared channel by channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/ui/toolkit/GlScreen.h"
#include "tests/ui/toolkit/StaticBatchFixture.h"

namespace uitest {
namespace {

class StaticBatchPixels : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        std::string error;
        device = UseGlScreen(loop, 1440, 720, error);
        if (!device) GTEST_SKIP() << "no offscreen OpenGL device: " << error;
        wc::ResCommon::GlobalNowTime = 0;
    }
    void TearDown() override {
        UIPanel::EnableStaticBatch = false;
        ToolkitTest::TearDown();
        engine::RenderDevice::SetCurrent(nullptr);
        UIPanel::staticParent = nullptr;
        UIPanel::drawCamera = nullptr;
    }
    std::vector<std::uint8_t> Screen() {
        std::vector<std::uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(device->ReadScreen(rgba, w, h));
        return rgba;
    }
    engine::RenderDevice* device = nullptr;
};

TEST_F(StaticBatchPixels, AQuietPanelLooksTheSameBatched) {
    // A texture with a gradient and a transparent corner, so texels, alpha
    // and vertex colours all reach the picture.
    auto tex = std::make_shared<engine::Texture2D>(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            tex->SetPixel32(x, y,
                            {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 180,
                             static_cast<std::uint8_t>(x + y < 6 ? 0 : 150 + x * 6)});
    tex->Apply();
    UiScene s = MakeUiScene(
        12, 200,
        [](int i) {
            return engine::Color{0.4f + 0.05f * static_cast<float>(i), 1.0f - 0.06f * static_cast<float>(i), 0.7f,
                                 0.35f + 0.05f * static_cast<float>(i)};
        },
        tex);
    Frames(2);
    const std::vector<std::uint8_t> plain = Screen();
    ASSERT_FALSE(plain.empty());

    UIPanel::EnableStaticBatch = true;
    wc::ResCommon::GlobalNowTime = 10;
    Frame();
    ASSERT_TRUE(s.panel->showStatic);
    ASSERT_EQ(s.panel->staticDrawStat.size(), 1u);
    ASSERT_FALSE(s.panel->drawCalls.buffer[0]->RendererEnable());
    Frame();
    const std::vector<std::uint8_t> batched = Screen();
    ASSERT_EQ(batched.size(), plain.size());
    int worst = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        int d = std::abs(static_cast<int>(plain[i]) - static_cast<int>(batched[i]));
        if (d > worst) worst = d, at = i;
    }
    EXPECT_LE(worst, 1) << "at pixel " << (at / 4) % 1440 << "," << (at / 4) / 1440 << " channel " << at % 4;
    // The quads are really there (not a blank screen both ways).
    int differentFromBackdrop = 0;
    for (std::size_t i = 0; i < plain.size(); i += 4) differentFromBackdrop += plain[i] != plain[0];
    EXPECT_GT(differentFromBackdrop, 1440 * 720 / 20);
}

}  // namespace
}  // namespace uitest
