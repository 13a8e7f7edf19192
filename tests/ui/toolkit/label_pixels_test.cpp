// Distance-field labels on the offscreen OpenGL device: labels of one font
// share one material and one draw call, and each shows its own effect from
// its vertex data (an outline or a shadow around one label's glyphs, none
// around the other's).
#include <gtest/gtest.h>

#include "tests/ui/toolkit/GlScreen.h"
#include "tests/ui/toolkit/LabelFixture.h"
#include "tests/ui/toolkit/StaticBatchFixture.h"
#include "ui/toolkit/UIScrollView.h"

namespace uitest {
namespace {

using Effect = wc::UILabel::Effect;

class LabelPixels : public LabelTest {
protected:
    void SetUp() override {
        LabelTest::SetUp();
        std::string error;
        device = UseGlScreen(loop, kWidth, kHeight, error);
        if (!device) GTEST_SKIP() << "no offscreen OpenGL device: " << error;
    }
    void TearDown() override {
        LabelTest::TearDown();
        engine::RenderDevice::SetCurrent(nullptr);
        wc::UIPanel::drawCamera = nullptr;
    }
    // Pixels of the left and right halves close to `c` and far from both the
    // backdrop and the white face.
    std::pair<int, int> CountNear(engine::Color32 c) {
        std::vector<std::uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(device->ReadScreen(rgba, w, h));
        std::pair<int, int> n{0, 0};
        for (int i = 0; i + 3 < static_cast<int>(rgba.size()); i += 4) {
            int d = std::abs(rgba[i] - c.r) + std::abs(rgba[i + 1] - c.g) + std::abs(rgba[i + 2] - c.b);
            if (d < 90) ((i / 4) % w < w / 2 ? n.first : n.second)++;
        }
        return n;
    }
    static constexpr int kWidth = 800, kHeight = 400;
    engine::RenderDevice* device = nullptr;
};

TEST_F(LabelPixels, EffectsComeFromEachLabelsVertices) {
    UiScene s = MakeUiScene(0);
    s.camera->backgroundColor = {0.2f, 0.3f, 0.4f, 1};
    wc::UILabel* plain = wc::UILabel::Create(s.rootObj, u"abcd", 48, "semibold");
    wc::UILabel* styled = wc::UILabel::Create(s.rootObj, u"abcd", 48, "semibold");
    plain->transform()->set_localPosition({-200, 0, 0});
    styled->transform()->set_localPosition({200, 0, 0});
    struct Case {
        const char* name;
        Effect style;
        engine::Color colour;
        engine::Vector2 distance;
    };
    const Case cases[] = {
        {"outline", Effect::Outline, {1, 0, 0, 1}, {1, 1}},
        {"shadow", Effect::Shadow, {0, 1, 0, 1}, {4, 4}},
        {"outline and shadow", Effect::OutlineAndShadow, {1, 0, 1, 1}, {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        styled->set_effectStyle(c.style);
        styled->set_effectColor(c.colour);
        styled->set_effectDistance(c.distance);
        Frames(3);
        ASSERT_TRUE(plain->material());
        EXPECT_EQ(plain->material(), styled->material());
        EXPECT_EQ(plain->drawCall(), styled->drawCall());
        auto [left, right] = CountNear(engine::Color32{static_cast<std::uint8_t>(c.colour.r * 255),
                                                        static_cast<std::uint8_t>(c.colour.g * 255),
                                                        static_cast<std::uint8_t>(c.colour.b * 255), 255});
        EXPECT_EQ(left, 0);
        EXPECT_GT(right, 40);
        // Both faces are there.
        auto [whiteLeft, whiteRight] = CountNear({255, 255, 255, 255});
        EXPECT_GT(whiteLeft, 40);
        EXPECT_GT(whiteRight, 40);
    }
    // Back to no effect: nothing of the last effect colour remains.
    styled->set_effectStyle(Effect::None);
    Frames(3);
    EXPECT_EQ(CountNear({255, 0, 255, 255}).second, 0);
}

// A label of the distance-field font inside a clipping scroll view draws
// with the clip variant of its own program: its glyphs look the same as
// those of the same label outside the view, and what lies beyond the clip
// region is cut away.
TEST_F(LabelPixels, DistanceFieldLabelInAClippedScrollView) {
    UiScene s = MakeUiScene(0);
    s.camera->backgroundColor = {0.2f, 0.3f, 0.4f, 1};
    engine::GameObject* viewObj = engine::GameObject::Create("View");
    viewObj->set_layer(UiLayer());
    viewObj->transform()->SetParent(s.rootObj->transform(), false);
    viewObj->transform()->set_localPosition({-200, 0, 0});
    auto* view = viewObj->AddComponent<wc::UIPanel>();
    viewObj->AddComponent<wc::UIScrollView>()->movement = wc::UIScrollView::Movement::Vertical;
    view->set_clipping(wc::UIDrawCall::Clipping::SoftClip);
    view->set_baseClipRegion({0, 0, 300, 200});
    view->set_clipSoftness({0, 0});
    wc::UILabel* inside = wc::UILabel::Create(viewObj, u"abcd", 48, "semibold");
    wc::UILabel* outside = wc::UILabel::Create(s.rootObj, u"abcd", 48, "semibold");
    outside->transform()->set_localPosition({200, 0, 0});
    Frames(3);
    ASSERT_TRUE(inside->drawCall());
    ASSERT_TRUE(inside->drawCall()->dynamicMaterial());
    EXPECT_EQ(inside->drawCall()->dynamicMaterial()->shader()->name(),
              std::string("Hidden/") + wc::UILabelSDFExt::defaultFontShaderName + " 1");
    auto [left, right] = CountNear({255, 255, 255, 255});
    EXPECT_GT(right, 40);
    EXPECT_NEAR(left, right, right / 10);
    // Scrolled half out of the region: the glyphs past the edge are gone.
    inside->transform()->set_localPosition({150, 0, 0});
    Frames(3);
    auto [cut, whole] = CountNear({255, 255, 255, 255});
    EXPECT_GT(cut, 0);
    EXPECT_LT(cut, whole * 3 / 4);
}

}  // namespace
}  // namespace uitest
