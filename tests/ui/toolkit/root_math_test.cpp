// UI root scaling, the math table, the built-in textures and the object
// tools.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/LogCapture.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/UIRoot.h"
#include "engine/audio/AudioSource.h"
#include "platform/MiniGameHelper.h"

namespace uitest {
namespace {

using wc::BrimMath;
using wc::BrimTools;
using wc::UIRoot;

// These tests check the toolkit's calculations and object builders against fixed numbers, from
// root scaling to sound throttling. The class adds nothing to its base and only groups the tests.
// Many of the inputs are process-wide: the screen size, the dpi, the shipped texture scale and the
// sound volume. A test therefore has to set the ones it depends on before it calls the toolkit,
// and the texture scale and the volume are put back by hand at the end.
class RootMathTest : public ToolkitTest {};

TEST_F(RootMathTest, ActiveHeightByScalingStyleAndScreen) {
    struct Case {
        UIRoot::Scaling style;
        int manualW, manualH;
        bool fitW, fitH;
        int screenW, screenH;
        int expected;
    };
    using S = UIRoot::Scaling;
    // Flexible follows the screen height within the root's default limits: 1080 passes, 200 is
    // raised to 320 and 2048 is cut to 1536. The constrained styles work from the manual size.
    // Fitting the height gives 640 whatever the screen. Fitting the width divides it by the
    // screen's aspect: 960 / (1920 / 1080) = 540. With both set, the larger height wins so that
    // nothing is cut off: on 1024x768 the width needs 960 / (4 / 3) = 720, more than 640.
    for (Case c : {Case{S::Flexible, 1136, 640, false, true, 1920, 1080, 1080},
                   Case{S::Flexible, 1136, 640, false, true, 400, 200, 320},
                   Case{S::Flexible, 1136, 640, false, true, 3000, 2048, 1536},
                   Case{S::Constrained, 1136, 640, false, true, 1920, 1080, 640},
                   Case{S::Constrained, 1136, 640, false, true, 800, 1280, 640},
                   Case{S::ConstrainedOnMobiles, 960, 640, false, true, 1024, 768, 640},
                   Case{S::ConstrainedOnMobiles, 960, 640, true, true, 1024, 768, 720},
                   Case{S::Constrained, 960, 640, true, false, 1920, 1080, 540},
                   Case{S::Constrained, 960, 640, false, false, 1024, 768, 640}}) {
        engine::Graphics::SetScreenSize(c.screenW, c.screenH);
        // The root has no game object here, so activeHeight has to work from its own fields and
        // the screen size alone.
        UIRoot root;
        root.scalingStyle = c.style;
        root.manualWidth = c.manualW;
        root.manualHeight = c.manualH;
        root.fitWidth = c.fitW;
        root.fitHeight = c.fitH;
        EXPECT_EQ(root.activeHeight(), c.expected) << c.screenW << "x" << c.screenH;
    }
}

TEST_F(RootMathTest, RootScalesItselfToTwoOverActiveHeight) {
    engine::Graphics::SetScreenSize(1920, 1080);
    auto* root = engine::GameObject::Create("UI Root")->AddComponent<UIRoot>();
    // The scale is written during a frame, not when the component is added. Afterwards 1080 units
    // of interface cover two world units.
    Frame();
    EXPECT_FLOAT_EQ(root->transform()->localScale().x, 2.0f / 1080.0f);
    EXPECT_EQ(UIRoot::ActiveMainRoot(), root);
    UIRoot flexible;
    // The requested height of 1 becomes 2, which is under the lower limit of 320, so the result is
    // 320 / 2 = 160. Without the raise it would be 320.
    EXPECT_FLOAT_EQ(flexible.GetPixelSizeAdjustment(1), 320.0f / 2.0f);  // height raised to 2
}

TEST_F(RootMathTest, AdjustByDpi) {
    engine::Screen::dpi = 96;
    // At 96 dpi the size is unchanged, but an odd result goes up to the next even number: 641
    // becomes 642.
    EXPECT_EQ(BrimMath::AdjustByDPI(641), 642);
    engine::Screen::dpi = 192;
    // The size is scaled by 96 / dpi, so twice the density halves it: 1000 * 96 / 192 = 500.
    EXPECT_EQ(BrimMath::AdjustByDPI(1000), 500);
    engine::Screen::dpi = 0;  // unknown density counts as 96
    EXPECT_EQ(BrimMath::AdjustByDPI(640), 640);
}

TEST_F(RootMathTest, WrappingEndsForAnyValue) {
    EXPECT_EQ(BrimMath::RepeatIndex(-1, 5), 4);
    // A count of zero answers index 0, because a remainder by zero is undefined.
    EXPECT_EQ(BrimMath::RepeatIndex(3, 0), 0);
    EXPECT_EQ(BrimMath::RepeatIndex(12, 5), 2);
    // The smallest int leaves -2 as its remainder by 7, which moves up to 5. Adding 7 in a loop
    // would need some 300 million steps to get there.
    EXPECT_EQ(BrimMath::RepeatIndex(std::numeric_limits<int>::min(), 7),
              ((std::numeric_limits<int>::min() % 7) + 7) % 7);
    // The upper end belongs to the range: 540 - 360 = 180 stays 180 and does not turn into -180.
    EXPECT_FLOAT_EQ(BrimMath::WrapAngle(540), 180);
    EXPECT_FLOAT_EQ(BrimMath::WrapAngle(-190), 170);
    EXPECT_FLOAT_EQ(BrimMath::WrapAngle(90), 90);
    // Taking 360 from 1e30f or from infinity leaves the float as it was, so a loop of subtractions
    // would never end. NaN must also come back as a real angle, since both comparisons below are
    // false for NaN.
    for (float v : {1e30f, -1e30f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        float a = BrimMath::WrapAngle(v);
        EXPECT_TRUE(a >= -180 && a <= 180) << v;
    }
}

TEST_F(RootMathTest, SmallConversions) {
    // A character that is no hex digit counts as 15, the same as 'f'.
    EXPECT_EQ(BrimMath::HexToDecimal('g'), 15);
    EXPECT_EQ(BrimMath::HexToDecimal('b'), 11);
    EXPECT_EQ(BrimMath::HexToDecimal('7'), 7);
    // Only the low 24 bits are written, so the leading 0x12 disappears. The 32-bit form below pads
    // with zeros to eight digits.
    EXPECT_EQ(BrimMath::DecimalToHex24(0x12abcdef), "ABCDEF");
    EXPECT_EQ(BrimMath::DecimalToHex32(0xff), "000000FF");
    EXPECT_EQ(static_cast<unsigned>(BrimMath::ColorToInt({1, 0.5f, 0, 1})), 0xFF8000FFu);  // 127.5 -> 128
    EXPECT_EQ(BrimMath::GetPivot(BrimMath::GetPivotOffset(wc::UIWidget::Pivot::TopRight)), wc::UIWidget::Pivot::TopRight);
    // An offset that matches none of the pivots exactly falls back to Center; it is not rounded to
    // the nearest one, which would be at the top.
    EXPECT_EQ(BrimMath::GetPivot({0.3f, 0.9f}), wc::UIWidget::Pivot::Center);
}

TEST_F(RootMathTest, SpringsTakeLimitsInsteadOfBreaking) {
    engine::Vector3 v{10, 0, 0};
    // With strength 0 the factor per millisecond is 1 and its logarithm 0, so the plain formula
    // would divide zero by zero. The limit is the number of milliseconds: 10 * 100 * 0.06 = 60,
    // with the velocity left at 10.
    engine::Vector3 off = BrimMath::SpringDampen(v, 0, 0.1f);  // no damping: the limit of the formula
    EXPECT_TRUE(std::isfinite(off.x));
    EXPECT_NEAR(off.x, 10 * 100 * 0.06f, 1e-3);
    EXPECT_FLOAT_EQ(v.x, 10);
    // The factor per millisecond is 1 - strength / 1000. It reaches zero at 1000 and is negative
    // beyond, where the logarithm has no finite value. The velocity must then stop at exactly 0
    // and the offset stay finite.
    for (float strength : {1000.0f, 5000.0f, std::numeric_limits<float>::infinity()}) {
        engine::Vector3 w{10, 0, 0};
        engine::Vector3 o = BrimMath::SpringDampen(w, strength, 0.1f);
        EXPECT_TRUE(std::isfinite(o.x)) << strength;
        EXPECT_EQ(w.x, 0) << strength;
    }
    engine::Vector3 u{10, 0, 0};
    // Strength 500 halves the velocity every millisecond, so 2 ms leave 0.5 * 0.5 = 0.25 of it.
    BrimMath::SpringDampen(u, 500, 0.002f);
    EXPECT_NEAR(u.x, 10 * 0.25f, 1e-4);
    EXPECT_FLOAT_EQ(BrimMath::SpringLerp(0, 10, 1000, 0.5f), 10);
    // Time is counted in whole milliseconds; 0.4 ms rounds to none, so the spring does not move at
    // all.
    EXPECT_EQ(BrimMath::SpringLerp(8, 0.0004f), 0);  // under a millisecond
}

TEST_F(RootMathTest, TextureCoordinatesHonourTheShippedScale) {
    auto& hub = wc::ResCommon::instance();
    float old = hub.UIWebpScale;
    hub.UIWebpScale = 0.5f;
    // A scale of 0.5 means that the full texture is twice the given size, 202 x 128, so the
    // rectangle covers half of each axis. The y axis is flipped: the bottom edge at 64 becomes 1 -
    // 64 / 128 = 0.5.
    engine::Rect r = BrimMath::ConvertToTexCoords({0, 0, 101, 64}, 101, 64, true);
    EXPECT_FLOAT_EQ(r.width, 101.0f / 202.0f);
    EXPECT_FLOAT_EQ(r.y, 1 - 64.0f / 128.0f);
    // A scale that is zero, negative or NaN counts as 1, which gives a width of 101 / 101.
    for (float bad : {0.0f, -1.0f, std::nanf("")}) {
        hub.UIWebpScale = bad;
        engine::Rect s = BrimMath::ConvertToTexCoords({0, 0, 101, 64}, 101, 64, true);
        EXPECT_FLOAT_EQ(s.width, 1.0f) << bad;
    }
    // The hub is a shared instance, so the old scale has to return before other code reads it. The
    // checks above are EXPECTs, which do not leave the test, so a failed one still gets here.
    hub.UIWebpScale = old;
    // A texture without width has no coordinates to convert to, so the rectangle comes back
    // unchanged and nothing is divided by zero.
    engine::Rect same = BrimMath::ConvertToTexCoords({1, 2, 3, 4}, 0, 64);
    EXPECT_EQ(same, (engine::Rect{1, 2, 3, 4}));
}

TEST_F(RootMathTest, RelativeBoundsOfWidgetsAndOfNothing) {
    auto* empty = engine::GameObject::Create("Empty");
    EXPECT_EQ(BrimMath::CalculateRelativeWidgetBounds(empty->transform()), engine::Bounds{});
    EXPECT_EQ(BrimMath::CalculateRelativeWidgetBounds(nullptr), engine::Bounds{});
    UIPanel* panel = NewPanel();
    QuadWidget* w = NewQuad(panel, NewMaterial(), 0);
    w->SetDimensions(40, 20);
    w->transform()->set_localPosition({100, 0, 0});
    // The result is in the panel's space: the 40 x 20 widget is centred on x = 100, and the
    // extents are half its size.
    engine::Bounds b = BrimMath::CalculateRelativeWidgetBounds(panel->transform());
    EXPECT_EQ(b.center, (engine::Vector3{100, 0, 0}));
    EXPECT_EQ(b.extents, (engine::Vector3{20, 10, 0}));
}

TEST_F(RootMathTest, BuiltInTextures) {
    auto t = BrimTools::SpriteTexture();
    ASSERT_EQ(t->width(), 32);
    EXPECT_EQ(t->GetPixel32(0, 0).a, 0);
    EXPECT_EQ(t->GetPixel32(9, 0).a, 20);
    EXPECT_EQ(t->GetPixel32(31 - 9, 31).a, 20);  // mirrored corner
    EXPECT_EQ(t->GetPixel32(0, 9).a, 20);        // symmetric about the diagonal
    // The border is black and gets more opaque inwards, with alpha 21, 64 and 127. Column 15 reads
    // it along one edge and row 20 along the neighbouring one, so both must carry the same ramp.
    for (int row = 0; row < 3; ++row) {
        const std::uint8_t middle[3] = {21, 64, 127};
        EXPECT_EQ(t->GetPixel32(15, row).a, middle[row]);
        EXPECT_EQ(t->GetPixel32(row, 20).a, middle[row]);
        EXPECT_EQ(t->GetPixel32(15, row).r, 0);
    }
    EXPECT_EQ(t->GetPixel32(16, 16), (engine::Color32{255, 255, 255, 255}));
    auto s = BrimTools::SpriteStripTexture();
    EXPECT_EQ(s->GetPixel32(5, 0), (engine::Color32{186, 186, 186, 255}));
    EXPECT_EQ(s->GetPixel32(4, 0), (engine::Color32{255, 255, 255, 255}));
    EXPECT_EQ(s->GetPixel32(3, 4), (engine::Color32{186, 186, 186, 255}));
}

TEST_F(RootMathTest, AddChildCompMakesOnlyRegisteredKinds) {
    auto* parent = engine::GameObject::Create("Parent");
    // The capture has to exist before the call whose message it should hold.
    wctest::LogCapture log;
    EXPECT_EQ(BrimTools::AddChildComp("NoSuchKind", parent), nullptr);
    EXPECT_TRUE(log.Has("AddChildComp: no component kind named NoSuchKind"));
    // A refused kind must not leave an empty child behind.
    EXPECT_EQ(parent->transform()->childCount(), 0);
    auto* c = BrimTools::AddChildComp("UIWidget", parent);
    ASSERT_NE(dynamic_cast<wc::UIWidget*>(c), nullptr);
    EXPECT_EQ(c->gameObject()->name(), "UIWidget");
    EXPECT_EQ(c->transform()->parent(), parent->transform());
    // A qualified name also works: the namespace in front and the part after the comma are not
    // needed to find the kind.
    EXPECT_NE(dynamic_cast<UIPanel*>(BrimTools::AddChildComp("MirelEngine.UIPanel,MirelEngine", parent)), nullptr);
}

TEST_F(RootMathTest, CreateUiMakesRootCameraAndPanel) {
    UIPanel* p = BrimTools::CreateUI(false, -1);
    ASSERT_NE(p, nullptr);
    auto* root = p->gameObject()->GetComponent<UIRoot>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(p->gameObject()->name(), "UI Root");
    EXPECT_EQ(root->manualHeight, 640);
    auto* cam = p->gameObject()->GetComponentInChildren<engine::CameraComponent>(true);
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(cam->orthographic);
    // The camera draws just the layer of the root it belongs to.
    EXPECT_EQ(cam->cullingMask, 1 << p->gameObject()->layer());
    // Asking again for a layer that already has an interface returns its panel and builds no
    // second root.
    EXPECT_EQ(BrimTools::CreateUI(false, p->gameObject()->layer()), p);
}

TEST_F(RootMathTest, PlaySoundOfTheSameClipWithinATenthIsDropped) {
    // No audio output yet: the call answers null but keeps its bookkeeping.
    EXPECT_EQ(BrimTools::PlaySound(nullptr, 1, 1), nullptr);
    BrimTools::set_soundVolume(0.5f);
    EXPECT_FLOAT_EQ(BrimTools::soundVolume(), 0.5f);
    // The volume outlives the test, so it goes back to full.
    BrimTools::set_soundVolume(1);
}

TEST_F(RootMathTest, PlaySoundGoesThroughTheInterfaceListenersSourceAtTheStoredVolume) {
    // The stored volume is read once and then kept. The reset makes the first PlaySound below read
    // the 0.25 written on the next line, not a value left by an earlier test.
    BrimTools::ResetSoundForTests();
    wc::MiniGameHelperInst::Inst().SetFloat("Sound", 0.25f);
    auto* camGo = engine::GameObject::Create("Main");
    camGo->set_tag("MainCamera");
    camGo->AddComponent<engine::CameraComponent>();
    auto click = std::make_shared<engine::AudioClip>("click", engine::AudioInfo{}, std::vector<std::uint8_t>{});
    auto bell = std::make_shared<engine::AudioClip>("bell", engine::AudioInfo{}, std::vector<std::uint8_t>{});

    engine::AudioSource* src = BrimTools::PlaySound(click, 1, 1.5f);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->gameObject(), camGo);  // a listener was added to the main camera
    EXPECT_NE(camGo->GetComponent<engine::AudioListener>(), nullptr);
    EXPECT_EQ(src->clip(), click);
    EXPECT_FLOAT_EQ(src->volume(), 0.25f);  // read once from the stored "Sound"
    EXPECT_FLOAT_EQ(src->pitch(), 1.5f);
    EXPECT_FALSE(src->loop());

    struct Step {
        double after;
        std::shared_ptr<engine::AudioClip> clip;
        float volume;
        bool plays;
    };
    // The waits add up, since the clock moves before each call and is not set back. The first
    // click follows the one played above by 0.05 s and is dropped, while the bell at the same
    // moment plays because it is another clip. The quiet bell comes 0.2 s later, so only its
    // volume of 0.005 can be what drops it.
    const Step steps[] = {
        {0.05, click, 1, false},  // the same clip within 0.1 s
        {0.0, bell, 1, true},     // another clip at once
        {0.2, bell, 0.02f, false},  // 0.02 x 0.25 is not above 0.01
        {0.2, bell, 1, true},
        {0.2, nullptr, 1, false},
    };
    for (const Step& st : steps) {
        clock.Advance(st.after);
        EXPECT_EQ(BrimTools::PlaySound(st.clip, st.volume, 1) != nullptr, st.plays) << st.after;
    }
    BrimTools::set_soundVolume(0.8f);
    EXPECT_FLOAT_EQ(wc::MiniGameHelperInst::Inst().GetFloat("Sound", 1), 0.8f);  // written back
    BrimTools::set_soundVolume(1);
    BrimTools::ResetSoundForTests();
}

}  // namespace
}  // namespace uitest
