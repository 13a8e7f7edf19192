// Buttons pressed and released by name on a test clock (click timing with
// and without the press animation, pending clicks, drag cancels), and
// progress bars: stepped values, callbacks, draw regions and scroll bars.
#include <gtest/gtest.h>

#include "tests/ui/toolkit/TweenFixture.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UIButton.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIProgressBar.h"
#include "ui/toolkit/UISprite.h"

namespace uitest {
namespace {

using wc::UIButton;
using wc::UICamera;
using wc::UIProgressBar;

class ButtonTest : public TweenTest {
protected:
    // The script globals log and clicks carry the results of every test here. The chunk has to run
    // before the binds, because the functions are fetched by name. The static camera state is
    // reset first, so that a touch left by an earlier test can't reach this button.
    void SetUp() override {
        TweenTest::SetUp();
        UICamera::ResetStatics();
        // Each function appends one word and a space, so the text shows the order of the calls as
        // well as their number. OverallOnClickCall is never bound; its word turns up only in the
        // test that sets isReaponseClose.
        Lua().DoString(
            "log = '' clicks = 0 "
            "function snd() log = log .. 'sound ' end "
            "function prs(o) log = log .. 'press ' end "
            "function rel(o) log = log .. 'release ' end "
            "function clk(o) clicks = clicks + 1 log = log .. 'click ' end "
            "function OverallOnClickCall(o) log = log .. 'overall ' end");
        root = Obj("Root");
        button = UIButton::Create(root);
        button->BindPlaySoundEvent(Lua().FunctionByName("snd"));
        button->BindPressEvent(Lua().FunctionByName("prs"));
        button->BindReleaseEvent(Lua().FunctionByName("rel"));
        button->BindClickEvent(Lua().FunctionByName("clk"));
    }
    void TearDown() override {
        UICamera::ResetStatics();
        TweenTest::TearDown();
    }
    // Presses go through the camera's notification by name instead of a direct call on the button.
    void Press(bool p) { UICamera::Notify(button->gameObject(), "OnPress", p); }
    static std::string Log() { return Lua().DoString("return log")->at(0).String(); }
    // Frames of 0.05 s until the click arrives; its delay after now.
    double WaitForClick(double limit = 1.0) {
        double waited = 0;
        // Time is counted in whole frames, so the result is a multiple of 0.05. The limit ends the
        // loop when no click comes; the result is then about 1.0, which the caller's upper bound
        // of 0.3 rejects.
        while (Global("clicks") < 1 && waited < limit) {
            Frame(0.05);
            waited += 0.05;
        }
        return waited;
    }

    engine::GameObject* root = nullptr;
    UIButton* button = nullptr;
};

TEST_F(ButtonTest, CreateMakesASpriteButtonWithAPressAnimation) {
    EXPECT_EQ(button->gameObject()->name(), "button");
    ASSERT_NE(button->sprite(), nullptr);
    EXPECT_EQ(button->sprite()->pivot(), wc::UIWidget::Pivot::Center);
    ASSERT_NE(button->tweenScale(), nullptr);
    EXPECT_FLOAT_EQ(button->tweenScale()->duration, 0.1f);
    // The animation exists from creation but stays disabled until a press needs it.
    EXPECT_FALSE(button->tweenScale()->enabled());
    auto* made = UIButton::Create("OK", root, "Common", "btn_ok", "", 0, 0, true);
    EXPECT_EQ(made->gameObject()->name(), "OK");
    EXPECT_EQ(made->sprite()->width(), 100);
    EXPECT_TRUE(made->sprite()->PerfectAfterLoad);
    EXPECT_EQ(made->normalSprite(), "btn_ok");
    EXPECT_NE(made->gameObject()->GetComponent<engine::BoxCollider>(), nullptr);
}

TEST_F(ButtonTest, TapWithTheAnimationClicksOnceAfterThePopBack) {
    Press(true);
    EXPECT_EQ(Log(), "sound press ");
    // Three frames make 0.15 s, enough for the 0.1 s animation with a frame to spare.
    Frame(0.05);
    Frame(0.05);
    Frame(0.05);  // the press animation has reached 0.9
    EXPECT_NEAR(button->transform()->localScale().x, 0.9f, 1e-4f);
    Press(false);
    // The release handler runs at once, while the click is held back until the scale has popped
    // back.
    EXPECT_EQ(Log(), "sound press release ");
    double delay = WaitForClick();
    EXPECT_GE(delay, 0.15);
    EXPECT_LE(delay, 0.3);
    EXPECT_EQ(Log(), "sound press release click ");
    // Further frames would expose a second click and let the scale settle at 1.
    Frames(5);
    EXPECT_EQ(Global("clicks"), 1);
    EXPECT_NEAR(button->transform()->localScale().x, 1.0f, 1e-4f);
}

TEST_F(ButtonTest, TapWithoutTheAnimationClicksBeforeTheRelease) {
    // Without the animation there is nothing to wait for, so the click is delivered inside the
    // release notification, before the release handler. No frame is needed between them.
    button->DisableScale();
    button->isReaponseClose = true;
    Press(true);
    Frame(0.05);
    Press(false);
    EXPECT_EQ(Log(), "sound press overall click release ");
    Frames(5);
    EXPECT_EQ(Global("clicks"), 1);
}

TEST_F(ButtonTest, ASecondTapWithinTheAnimationDeliversOneClickAtItsPress) {
    Press(true);
    Frame(0.05);
    Press(false);
    Frame(0.05);
    // The first tap ended one frame ago, so its click is still waiting for the animation.
    EXPECT_EQ(Global("clicks"), 0);
    Press(true);  // the pending click arrives now
    EXPECT_EQ(Global("clicks"), 1);
    Frame(0.05);
    Press(false);
    Frames(10);
    // Ten frames are well past the animation, so a click from the second tap would have arrived by
    // now. Two quick taps therefore count as one click.
    EXPECT_EQ(Global("clicks"), 1);
    // The pending click is logged ahead of the sound and press of the tap that set it free.
    EXPECT_EQ(Log(), "sound press release click sound press release ");
}

TEST_F(ButtonTest, ALongDragStepCancelsTheClick) {
    button->DisableScale();
    struct Case {
        // The squared lengths are 64 + 49 = 113, 36 + 64 = 100, 100 and 121. The limit depends on
        // length alone, not on axis or sign, and exactly 100 still clicks.
        engine::Vector2 step;  // squared length 113 cancels, 100 does not
        int clicks;
    } cases[] = {{{8, 7}, 0}, {{6, 8}, 1}, {{-10, 0}, 1}, {{0, -11}, 0}};
    for (const Case& c : cases) {
        // The script counter outlives a pass of the loop, so each case starts it again from zero.
        Lua().DoString("clicks = 0");
        UICamera::MouseOrTouch touch;
        touch.delta = c.step;
        // The static pointer refers to a local of this pass, so it must be cleared before the pass
        // ends or it would dangle.
        UICamera::currentTouch = &touch;
        Press(true);
        UICamera::Notify(button->gameObject(), "OnDrag");
        Press(false);
        UICamera::currentTouch = nullptr;
        EXPECT_EQ(Global("clicks"), c.clicks) << c.step.x << "," << c.step.y;
    }
}

TEST_F(ButtonTest, ReplacedAndUnboundFunctionsAreReleasedWhenTheButtonOwnedThem) {
    // A weak pointer watches the function without keeping it alive. The inner scope drops the
    // result list and the moved-from handle, which leaves the button as the only owner.
    std::weak_ptr<wc::LuaFunction> only;
    {
        auto v = Lua().DoString("return function() end");
        wc::LuaFunctionPtr f = *(*v)[0].Get<wc::LuaFunctionPtr>();
        only = f;
        button->BindClickEvent(std::move(f));
    }
    // Binding another function must drop the last reference to the old one at once, without
    // waiting for a frame.
    button->BindClickEvent(Lua().FunctionByName("clk"));
    EXPECT_TRUE(only.expired());
    button->ClearAllEvent();
    EXPECT_EQ(button->ClickEvent(), nullptr);
    Press(true);
    Press(false);
    // Six frames would let a delayed click arrive, so the zero below covers both the immediate and
    // the pending path.
    Frames(6);
    EXPECT_EQ(Global("clicks"), 0);
}

TEST_F(ButtonTest, OnClickRunsTheHostListOnlyWhileEnabled) {
    int runs = 0;
    button->onClick.push_back(std::make_shared<wc::EventDelegate>(wc::EventDelegate::MakeCallback([&] {
        // The static current is checked inside the callback, because it names the button while its
        // list runs.
        ++runs;
        EXPECT_EQ(UIButton::current, button);
    })));
    Frame();  // set up at start: the sprite gets its collider
    UICamera::Notify(button->gameObject(), "OnClick");
    button->set_isEnabled(false);
    UICamera::Notify(button->gameObject(), "OnClick");
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->enabled());  // the collider was switched, not the button
}

// ---- progress bars

class BarTest : public TweenTest {
protected:
    void SetUp() override {
        TweenTest::SetUp();
        panel = NewPanel("Bars");
        bar = panel->gameObject()->AddComponent<UIProgressBar>();
        fg = NewQuad(panel, NewMaterial(), 1, "FG");
        // The quad becomes the foreground last, once the bar and the widget both exist; the bar
        // then controls its draw region and whether it is enabled.
        bar->set_foregroundWidget(fg);
    }
    UIPanel* panel = nullptr;
    UIProgressBar* bar = nullptr;
    QuadWidget* fg = nullptr;
};

TEST_F(BarTest, StepsRoundTheRawValueToTheNearestStep) {
    // With n steps the range has n - 1 intervals, and the raw value goes to the nearest mark. For
    // 5 steps, 0.37 * 4 = 1.48 gives 1, read as 0.25. Exact halves go to the even mark: 0.625 * 4
    // = 2.5 gives 2, read as 0.5, while 0.875 * 4 = 3.5 gives 4, read as 1. With 0 or 1 steps the
    // raw value is read unchanged.
    struct Case {
        int steps;
        float raw, read;
    } cases[] = {
        {5, 0.37f, 0.25f}, {5, 0.625f, 0.5f}, {5, 0.875f, 1.0f}, {3, 0.37f, 0.5f},
        {0, 0.37f, 0.37f}, {1, 0.37f, 0.37f}, {2, 0.49f, 0.0f},  {2, 0.51f, 1.0f},
    };
    for (const Case& c : cases) {
        bar->numberOfSteps = c.steps;
        bar->set_value(c.raw);
        EXPECT_FLOAT_EQ(bar->value(), c.read) << c.steps << " steps, " << c.raw;
    }
    // Stored values stay within 0 to 1. Infinity is cut to 1 like any value that is too large, and
    // NaN ends as 0 so that it can't spread into later arithmetic.
    struct Clamp {
        float in, stored;
    } clamps[] = {{1.5f, 1}, {-2, 0}, {std::nanf(""), 0}, {INFINITY, 1}};
    bar->numberOfSteps = 0;
    bar->set_value(0);
    for (const Clamp& c : clamps) {
        bar->set_value(c.in);
        EXPECT_EQ(bar->rawValue(), c.stored) << c.in;
    }
}

TEST_F(BarTest, TheScriptHearsEveryRawChangeTheHostListOnlyStepChanges) {
    Lua().DoString("seen = 0 function changed(v) seen = seen + 1 end");
    bar->OnValueChange(Lua().FunctionByName("changed"));
    int steps = 0;
    bar->onChange.push_back(std::make_shared<wc::EventDelegate>(wc::EventDelegate::MakeCallback([&] {
        ++steps;
        EXPECT_EQ(UIProgressBar::current, bar);
    })));
    bar->numberOfSteps = 5;
    bar->set_value(0);
    // With five steps, 0.05 and 0.1 still read as 0. At 0.2 the product 0.8 rounds to the first
    // mark, 0.25, and 0.3 stays there, so only one of these calls changes the step.
    for (float v : {0.05f, 0.1f, 0.2f, 0.3f, 0.3f}) bar->set_value(v);
    EXPECT_EQ(Global("seen"), 5);  // the repeated 0.3 changes nothing
    EXPECT_EQ(steps, 2);           // 1 -> 0, then 0 -> 0.25
}

TEST_F(BarTest, TheForegroundShowsItsPartPerFillDirection) {
    using F = UIProgressBar::FillDirection;
    struct Case {
        F fill;
        float v;
        // The region holds left, bottom, right and top as fractions of the widget. A quarter
        // filled from the top therefore spans 0.75 to 1 in height.
        engine::Vector4 region;
    } cases[] = {
        {F::LeftToRight, 0.5f, {0, 0, 0.5f, 1}}, {F::RightToLeft, 0.5f, {0.5f, 0, 1, 1}},
        {F::BottomToTop, 0.25f, {0, 0, 1, 0.25f}}, {F::TopToBottom, 0.25f, {0, 0.75f, 1, 1}},
    };
    for (const Case& c : cases) {
        bar->set_fillDirection(c.fill);
        bar->set_value(c.v);
        bar->ForceUpdate();
        engine::Vector4 r = fg->drawRegion();
        EXPECT_NEAR(r.x, c.region.x, 1e-6f);
        EXPECT_NEAR(r.y, c.region.y, 1e-6f);
        EXPECT_NEAR(r.z, c.region.z, 1e-6f);
        EXPECT_NEAR(r.w, c.region.w, 1e-6f);
        EXPECT_TRUE(fg->enabled());
    }
    // The enabled flag is checked straight after the value is set, with no forced update in
    // between.
    bar->set_value(0.0005f);
    EXPECT_FALSE(fg->enabled());  // hidden below 0.001
    bar->set_value(0.002f);
    EXPECT_TRUE(fg->enabled());
}

TEST_F(BarTest, AFilledSpriteForegroundTakesTheValueAsFillAmount) {
    auto* sp = engine::GameObject::Create("Fill")->AddComponent<wc::UISprite>();
    sp->transform()->SetParent(panel->transform(), false);
    sp->set_type(wc::UIBasicSprite::Type::Filled);
    // The sprite starts out vertical, so finding it horizontal later proves that the bar set the
    // direction itself.
    sp->set_fillDirection(wc::UIBasicSprite::FillDirection::Vertical);
    bar->set_foregroundWidget(sp);
    bar->set_fillDirection(UIProgressBar::FillDirection::RightToLeft);
    bar->set_value(0.4f);
    bar->ForceUpdate();
    EXPECT_EQ(sp->fillDirection(), wc::UIBasicSprite::FillDirection::Horizontal);
    // Right to left becomes a horizontal fill with the invert flag, and the value goes into the
    // fill amount instead of a draw region.
    EXPECT_TRUE(sp->invert());
    EXPECT_FLOAT_EQ(sp->fillAmount(), 0.4f);
}

TEST_F(BarTest, ScrollBarsShowTheirSizeAtTheValue) {
    auto* sb = Obj("SB")->AddComponent<wc::UIScrollBar>();
    QuadWidget* f = NewQuad(panel, NewMaterial(), 2, "SBFG");
    sb->set_foregroundWidget(f);
    // The visible part starts at value * (1 - size). For a size of 0.25 and a value of 1 it runs
    // from 0.75 to 1; at 0 it runs from 0 to 0.25.
    sb->set_barSize(0.25f);
    sb->set_value(1);
    sb->ForceUpdate();
    EXPECT_NEAR(f->drawRegion().x, 0.75f, 1e-6f);
    EXPECT_NEAR(f->drawRegion().z, 1.0f, 1e-6f);
    sb->set_value(0);
    sb->ForceUpdate();
    EXPECT_NEAR(f->drawRegion().x, 0.0f, 1e-6f);
    EXPECT_NEAR(f->drawRegion().z, 0.25f, 1e-6f);
    // The middle of the bar follows the finger: the track's ends map to
    // the value range shrunk by half the bar at each end.
    wc::Corners c = f->localCorners();
    // An eighth of the track is half of the 0.25 bar, the lowest place its middle can reach, so it
    // maps to 0. Halfway gives (0.5 - 0.125) / 0.75 = 0.5.
    EXPECT_NEAR(sb->LocalToValue({c[0].x + (c[2].x - c[0].x) * 0.125f, 0}), 0.0f, 1e-5f);
    EXPECT_NEAR(sb->LocalToValue({(c[0].x + c[2].x) * 0.5f, 0}), 0.5f, 1e-5f);
    // Sizes above 1 are cut to 1. A bar as thin as 0.0005 is kept but its foreground is hidden.
    sb->set_barSize(2);
    EXPECT_EQ(sb->barSize(), 1.0f);
    sb->set_barSize(0.0005f);
    sb->ForceUpdate();
    EXPECT_FALSE(f->enabled());
}

}  // namespace
}  // namespace uitest
