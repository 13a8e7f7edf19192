// Easing values, tween styles and rates on a test clock, the finish
// handling's order and guards, Begin's reuse rule and the value tweens.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/render/CameraComponent.h"
#include "resource/bundle/ResCommon.h"
#include "tests/ui/toolkit/SpriteFixture.h"
#include "tests/ui/toolkit/TweenFixture.h"
#include "ui/toolkit/TweenBlink.h"
#include "ui/toolkit/Tween.h"
#include "ui/toolkit/TweenValues.h"

namespace uitest {
namespace {

using wc::Tween;
using wc::TweenType;
using wc::UITweener;
using Style = UITweener::Style;

// Each row holds one easing type's results at t = 0, 0.25, 0.5, 0.75 and 1. Not every curve starts
// at 0 and ends at 1: types 16, 18 and 31 miss by a little (type 18 starts at 0.0004882812), and
// types 22 to 27 and 31 leave the 0 to 1 range on the way. The table pins those values too, so
// tidying a curve's ends breaks this test.
TEST(Easing, EveryTypeAtQuarterSteps) {
    struct Row {
        int type;
        float v[5];
    } rows[] = {
        {0, {0, 0.25f, 0.5f, 0.75f, 1}},
        {1, {0, 0.07612047f, 0.2928932f, 0.6173166f, 1}},
        {2, {0, 0.3826834f, 0.7071068f, 0.9238796f, 1}},
        {3, {0, 0.1464466f, 0.5f, 0.8535534f, 1}},
        {4, {0, 0.0625f, 0.25f, 0.5625f, 1}},
        {5, {0, 0.4375f, 0.75f, 0.9375f, 1}},
        {6, {0, 0.125f, 0.5f, 0.875f, 1}},
        {7, {0, 0.015625f, 0.125f, 0.421875f, 1}},
        {8, {0, 0.578125f, 0.875f, 0.984375f, 1}},
        {9, {0, 0.0625f, 0.5f, 0.9375f, 1}},
        {10, {0, 0.00390625f, 0.0625f, 0.3164062f, 1}},
        {11, {0, 0.6835938f, 0.9375f, 0.9960938f, 1}},
        {12, {0, 0.03125f, 0.5f, 0.96875f, 1}},
        {13, {0, 0.0009765625f, 0.03125f, 0.2373047f, 1}},
        {14, {0, 0.7626953f, 0.96875f, 0.9990234f, 1}},
        {15, {0, 0.015625f, 0.5f, 0.984375f, 1}},
        {16, {0, 0.004524272f, 0.03025f, 0.1757767f, 0.999f}},
        {17, {0, 0.8232233f, 0.96875f, 0.9944757f, 1}},
        {18, {0.0004882812f, 0.015625f, 0.5f, 0.984375f, 0.9995117f}},
        {19, {0, 0.03175416f, 0.1339746f, 0.3385622f, 1}},
        {20, {0, 0.6614378f, 0.8660254f, 0.9682458f, 1}},
        {21, {0, 0.0669873f, 0.5f, 0.9330127f, 1}},
        {22, {0, -0.005524272f, -0.01562499f, 0.08838838f, 1}},
        {23, {0, 0.9116116f, 1.015625f, 1.005524f, 1}},
        {24, {0, -0.007812495f, 0.5f, 1.007812f, 1}},
        {25, {0, -0.06413656f, -0.0876975f, 0.1825903f, 1}},
        {26, {0, 0.8174097f, 1.087697f, 1.064137f, 1}},
        {27, {0, -0.09968184f, 0.5f, 1.099682f, 1}},
        {28, {0, 0.02734377f, 0.234375f, 0.5273438f, 1}},
        {29, {0, 0.4726562f, 0.765625f, 0.9726562f, 1}},
        {30, {0, 0.1171875f, 0.5f, 0.8828125f, 1}},
        {31, {0.00308225f, -0.609399f, -0.6440677f, -0.100924f, 1.020032f}},
    };
    const float ts[5] = {0, 0.25f, 0.5f, 0.75f, 1};
    for (const Row& r : rows)
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(Tween::tweenTo(ts[i], r.type), r.v[i], 2e-6f) << "type " << r.type << " at " << ts[i];
}

// The table above covers types 0 to 31, so these numbers fall just past it, far past it and below
// zero. The comparison is exact because the fallback must give the very same result as
// sineEaseInOut, even for t = 1.3, beyond the end of the curve.
TEST(Easing, UnknownTypesEaseAsSineInOut) {
    for (int type : {32, 33, 10000, -1, -7, 1 << 30})
        for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.3f})
            EXPECT_EQ(Tween::tweenTo(t, type), Tween::sineEaseInOut(t)) << type << " at " << t;
}

TEST(Easing, BounceIsContinuousAndEndsAtOne) {
    // These are the points, about 0.364, 0.727 and 0.909, where the bounce curve passes from one
    // parabola to the next. The floats just below and just above each one are sampled, so a wrong
    // offset in one piece shows up as a jump.
    for (double edge : {1 / 2.75, 2 / 2.75, 2.5 / 2.75}) {
        const float below = std::nextafter(static_cast<float>(edge), 0.0f);
        const float above = std::nextafter(static_cast<float>(edge), 1.0f);
        EXPECT_NEAR(Tween::bounceTime(below), Tween::bounceTime(above), 1e-4f) << edge;
    }
    EXPECT_FLOAT_EQ(Tween::bounceTime(1), 1.0f);
    EXPECT_FLOAT_EQ(Tween::bounceEaseInOut(0.5f), 0.5f);
}

// With a duration of 1, each 0.3 s frame moves the factor by 0.3, and the styles differ in what
// they do with the overshoot. From 0.9 the next step is 1.2: Once holds it at 1, Loop wraps it to
// 0.2 and the ping-pong styles reflect it to 0.8. On the way back 0.2 becomes -0.1, which PingPong
// reflects to 0.1 and PingPongOnce holds at 0 before it stops.
TEST_F(TweenTest, StylesStepThroughTheirFactors) {
    struct Case {
        Style style;
        std::vector<float> factors;  // after each 0.3 s frame
        bool endsEnabled;
        // PingPongOnce also ends disabled, yet expects 0 here: its end does not reach
        // onfinishedDelegate.
        int hostFinishes;
    } cases[] = {
        {Style::Once, {0.3f, 0.6f, 0.9f, 1.0f}, false, 1},
        {Style::Loop, {0.3f, 0.6f, 0.9f, 0.2f, 0.5f}, true, 0},
        {Style::PingPong, {0.3f, 0.6f, 0.9f, 0.8f, 0.5f, 0.2f, 0.1f, 0.4f}, true, 0},
        {Style::PingPongOnce, {0.3f, 0.6f, 0.9f, 0.8f, 0.5f, 0.2f, 0.0f}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        auto* t = UITweener::Begin<ProbeTween>(Obj(), 1);
        t->method = TweenType::Linear;
        t->style = c.style;
        int finishes = 0;
        t->onfinishedDelegate = [&] { ++finishes; };
        for (float f : c.factors) {
            Frame(0.3);
            EXPECT_NEAR(t->factor(), f, 1e-5f);
        }
        EXPECT_EQ(t->enabled(), c.endsEnabled);
        EXPECT_EQ(finishes, c.hostFinishes);
        Frame(0.3);  // nothing moves once finished
        if (!c.endsEnabled) {
            EXPECT_NEAR(t->factor(), c.factors.back(), 1e-5f);
        }
        // Loop and PingPong tweens are still enabled here, and their delegate refers to this
        // pass's local counter, so the object is switched off before the next case runs its
        // frames.
        t->gameObject()->SetActive(false);
    }
}

TEST_F(TweenTest, PingPongOnceCallsOnlyItsScriptFunctionOnce) {
    Lua().DoString("n = 0 function done() n = n + 1 end");
    auto* t = UITweener::Begin<ProbeTween>(Obj(), 1);
    t->style = Style::PingPongOnce;
    t->set_onFinishedCallBack(Lua().FunctionByName("done"));
    int host = 0;
    t->onfinishedDelegate = [&] { ++host; };
    // Ten frames make 3 s, well past the 2 s round trip, which leaves spare frames in which a
    // second call would show up.
    for (int i = 0; i < 10; ++i) Frame(0.3);
    EXPECT_EQ(Global("n"), 1);
    EXPECT_EQ(host, 0);
    // The end is sampled finished at 0, then once more unfinished.
    ASSERT_GE(t->values.size(), 2u);
    EXPECT_TRUE(t->finished[t->finished.size() - 2]);
    EXPECT_FALSE(t->finished.back());
}

// The delay counts from the tween's first update, not from Begin. That update comes in the first
// frame, so the 0.5 s wait is still running 0.3 s later and is over 0.6 s later. The first step
// then uses the whole 0.3 s frame, not just the 0.1 s left after the delay, hence the value 0.3.
TEST_F(TweenTest, DelayAndZeroDuration) {
    auto* slow = UITweener::Begin<ProbeTween>(Obj("slow"), 1);
    slow->method = TweenType::Linear;
    slow->delay = 0.5f;
    // A zero duration still takes one update when started through the base Begin. The very high
    // rate overshoots in that frame and is held at 1, giving a single sample that is already
    // marked finished.
    auto* now = UITweener::Begin<ProbeTween>(Obj("now"), 0);
    now->method = TweenType::Linear;
    Frame(0.3);  // first update: the delay starts
    EXPECT_TRUE(slow->values.empty());
    ASSERT_EQ(now->values.size(), 1u);
    EXPECT_EQ(now->values[0], 1.0f);
    EXPECT_TRUE(now->finished[0]);
    EXPECT_FALSE(now->enabled());
    Frame(0.3);
    EXPECT_TRUE(slow->values.empty());
    Frame(0.3);
    ASSERT_EQ(slow->values.size(), 1u);
    EXPECT_NEAR(slow->values[0], 0.3f, 1e-5f);
}

// The rate is 1 / duration with the sign of the direction: 2 s gives 0.5 and 4 s gives 0.25. A
// duration of 0 gives a magnitude of 1000 instead of a division by zero.
TEST_F(TweenTest, RateFollowsDurationAndDirection) {
    auto* t = UITweener::Begin<ProbeTween>(Obj(), 2);
    t->method = TweenType::Linear;
    EXPECT_FLOAT_EQ(t->amountPerDelta(), 0.5f);
    t->PlayReverse();
    EXPECT_FLOAT_EQ(t->amountPerDelta(), -0.5f);
    EXPECT_EQ(t->direction(), -1.0f);
    t->duration = 4;  // a new duration keeps the sign
    EXPECT_FLOAT_EQ(t->amountPerDelta(), -0.25f);
    t->duration = 0;
    EXPECT_FLOAT_EQ(t->amountPerDelta(), -1000.0f);
    t->duration = std::nanf("");  // held to 0: finishes, never NaN
    EXPECT_FLOAT_EQ(t->amountPerDelta(), -1000.0f);
    // Starts as true so that the check below passes only if the callback really ran and reported a
    // reverse finish.
    bool forward = true;
    t->onfinishedCallBack = [&](bool f) { forward = f; };
    // A reverse run needs somewhere to come from. At a rate of -1000 the 0.1 s frame overshoots
    // far below 0, and the factor must be held at exactly 0.
    t->set_tweenFactor(1);
    Frame(0.1);
    EXPECT_FALSE(forward);
    EXPECT_EQ(t->tweenFactor(), 0.0f);
    EXPECT_FALSE(std::isnan(t->values.back()));
    t->Toggle();  // at 0 the rate turns positive
    EXPECT_GT(t->amountPerDelta(), 0);
}

// Each callback adds its own letter, so the string shows both order and count: the delegate, then
// the onFinished list in the order of adding, then onfinishedCallBack. The script function writes
// to a separate Lua string, so only its count is checked, not its place among the others.
TEST_F(TweenTest, FinishRunsItsCallbacksInOrderOncePerPass) {
    Lua().DoString("order = '' function s() order = order .. 's' end");
    auto* t = UITweener::Begin<ProbeTween>(Obj(), 0.2f);
    std::string order;
    t->set_onFinishedCallBack(Lua().FunctionByName("s"));
    t->onfinishedDelegate = [&] { order += "d"; };
    t->AddOnFinished(wc::EventDelegate::MakeCallback([&] { order += "l"; }));
    wc::EventDelegate once(wc::EventDelegate::MakeCallback([&] { order += "o"; }));
    // The last argument makes the entry one-shot: it runs in the first finish and is then dropped
    // from the list, so "o" never appears again below.
    wc::EventDelegate::Add(&t->onFinished, once, true);
    t->onfinishedCallBack = [&](bool) {
        order += "f";
        // current points at the tween while the onFinished entries run, as the entry added below
        // checks, and must be null again by the time this callback is reached.
        EXPECT_EQ(UITweener::current, nullptr);
    };
    t->AddOnFinished(wc::EventDelegate::MakeCallback([&] { EXPECT_EQ(UITweener::current, t); }));
    Frame(0.3);
    EXPECT_EQ(order, "dlof");
    EXPECT_EQ(Lua().DoString("return order")->at(0).String(), "s");
    EXPECT_EQ(t->onFinished.size(), 2u);  // the one-shot entry left
    // Finishing again without re-arming runs the lists but not the
    // once-per-pass callbacks.
    order.clear();
    t->Finish();
    EXPECT_EQ(order, "lf");
    // Play re-arms.
    order.clear();
    // The factor has to go back to the start as well, so that the next 0.3 s frame can cross the
    // 0.2 s duration and finish by itself.
    t->ResetToBeginning();
    t->PlayForward();
    Frame(0.3);
    EXPECT_EQ(order, "dlf");
}

// The restart happens inside the finish handling, so whatever that handling does after the
// delegate must not undo it: the tween has to be still enabled after the frame. The new run starts
// from 0, so 0.1 s brings it half way and the following 0.2 s finishes it.
TEST_F(TweenTest, AFinishThatRestartsTheTweenRunsAgainOnTheNextFinish) {
    auto* t = UITweener::Begin<ProbeTween>(Obj(), 0.2f);
    int finishes = 0;
    t->onfinishedDelegate = [&] {
        ++finishes;
        t->ResetToBeginning();
        t->Play(true);
    };
    Frame(0.3);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(t->enabled());
    Frame(0.1);
    EXPECT_EQ(finishes, 1);
    Frame(0.2);
    EXPECT_EQ(finishes, 2);
}

TEST_F(TweenTest, NestedFinishIsStoppedAtTheThirdLevel) {
    // The script-side ZLog.LuaLog is replaced by a counter, so the report made when the nesting is
    // cut off can be counted.
    Lua().DoString("hits = 0 ZLog = { LuaLog = function(level, text) hits = hits + 1 end }");
    auto* t = UITweener::Begin<ProbeTween>(Obj(), 0.2f);
    int depth = 0;
    // A callback that re-arms and finishes again would recurse for ever.
    t->onfinishedDelegate = [&] {
        ++depth;
        t->ResetToBeginning();
        t->Finish();
    };
    t->Finish();
    EXPECT_EQ(Global("hits"), 1);
    // The delegate runs for the outer Finish and two nested ones. The call made from the third run
    // must return without running it again, and is reported once.
    EXPECT_EQ(depth, 3);
}

// The delegate of a disables b while the tweens are being walked, so the set changes under the
// loop. In that same frame b must not be sampled any more, and c must be sampled exactly once even
// though the walk starts over. This relies on a being visited before b.
TEST_F(TweenTest, ADisabledTweenRestartsTheWalkAndNoneRunsTwice) {
    auto* a = UITweener::Begin<ProbeTween>(Obj("a"), 0.1f);
    auto* b = UITweener::Begin<ProbeTween>(Obj("b"), 1);
    auto* c = UITweener::Begin<ProbeTween>(Obj("c"), 1);
    a->onfinishedDelegate = [&] { b->set_enabled(false); };
    Frame(0.2);
    EXPECT_EQ(a->values.size(), 1u);
    EXPECT_TRUE(b->values.empty());
    EXPECT_EQ(c->values.size(), 1u);
    Frame(0.2);
    EXPECT_EQ(c->values.size(), 2u);
    // Only c is left: a has finished and b was disabled, and both have gone from the list.
    EXPECT_EQ(UITweener::tweenerList().size(), 1u);
}

// Begin looks for an existing tween of the same type, but only one whose tweenGroup is 0. The
// component in group 2 is passed over and a second one is added, which the next Begin then finds
// and reuses, so the count stays at 2.
TEST_F(TweenTest, BeginReusesOnlyGroupZero) {
    engine::GameObject* go = Obj();
    auto* grouped = go->AddComponent<wc::TweenPosition>();
    grouped->tweenGroup = 2;
    auto* first = wc::TweenPosition::Begin(go, 1, {10, 0, 0});
    EXPECT_NE(first, grouped);
    EXPECT_EQ(go->GetComponents<wc::TweenPosition>().size(), 2u);
    auto* again = wc::TweenPosition::Begin(go, 1, {20, 0, 0});
    EXPECT_EQ(again, first);
    EXPECT_EQ(go->GetComponents<wc::TweenPosition>().size(), 2u);
    EXPECT_EQ(again->style, Style::Once);
    EXPECT_EQ(UITweener::Begin<ProbeTween>(nullptr, 1), nullptr);
}

// The start value is read from the object when Begin is called: x goes from 5 to 105, so half way
// is 55. The extra frames run past the end, and the exact comparisons require the tween to land on
// the target itself and finish only once.
TEST_F(TweenTest, ValueTweensLandOnTheirTargetsWithOneFinish) {
    engine::GameObject* go = Obj();
    go->transform()->set_localPosition({5, 5, 0});
    auto* pos = wc::TweenPosition::Begin(go, 0.5f, {105, -45, 0});
    pos->method = TweenType::Linear;
    int finishes = 0;
    pos->onfinishedDelegate = [&] { ++finishes; };
    Frame(0.25);
    EXPECT_NEAR(go->transform()->localPosition().x, 55, 1e-3f);
    for (int i = 0; i < 4; ++i) Frame(0.25);
    EXPECT_EQ(go->transform()->localPosition().x, 105);
    EXPECT_EQ(go->transform()->localPosition().y, -45);
    EXPECT_EQ(finishes, 1);

    auto* scale = wc::TweenScale::Begin(go, 0, {2, 2, 1});  // lands at once
    EXPECT_EQ(go->transform()->localScale().x, 2);
    EXPECT_FALSE(scale->enabled());

    auto* cam = Obj("Cam")->AddComponent<engine::CameraComponent>();
    cam->orthographicSize = 2;
    // The size runs from the camera's current 2 to 6, so 0.1 s of 0.2 s gives 4.
    wc::TweenOrthoSize::Begin(cam->gameObject(), 0.2f, 6)->method = TweenType::Linear;
    Frame(0.1);
    EXPECT_NEAR(cam->orthographicSize, 4, 1e-4f);
    Frame(0.2);
    EXPECT_EQ(cam->orthographicSize, 6);

    auto* src = Obj("Src")->AddComponent<engine::AudioSource>();
    src->set_volume(1);
    // The target is 0.005 rather than 0, so the source must switch off for a volume that is merely
    // close to zero.
    wc::TweenVolume::Begin(src->gameObject(), 0, 0.005f);
    EXPECT_FALSE(src->enabled());  // silent sources switch off
}

TEST_F(TweenTest, WidgetTweensWriteAlphaColourAndRoundedSizes) {
    auto* w = NewQuad(NewPanel(), NewMaterial(), 0);
    // The alpha and width tweens run on the same widget and are both advanced by the single frame
    // below, so neither may overwrite the other's result.
    auto* alpha = wc::TweenAlpha::Begin(w->gameObject(), 1, 0);
    alpha->method = TweenType::Linear;
    auto* width = wc::TweenWidth::Begin(w, 1, 103);  // 100 -> 103
    width->method = TweenType::Linear;
    Frame(0.5);
    EXPECT_NEAR(w->alpha(), 0.5f, 1e-5f);
    EXPECT_EQ(w->width(), 102);  // 101.5 rounds to even
    // With no duration the colour is already written when Begin returns, so it is checked without
    // running a frame.
    auto* color = wc::TweenColor::Begin(w->gameObject(), 0, engine::Color{1, 0, 0, 1});
    EXPECT_EQ(w->color().g, 0);
    EXPECT_FALSE(color->enabled());
}

// While updateTable is set, each update calls the hook once. A false answer means there is no
// table above, and the tween then clears updateTable. The third frame gets that answer, so the
// fourth does not ask and the count stays at 3.
TEST_F(TweenTest, ScaleAsksTheTableAboveUntilThereIsNone) {
    int asked = 0;
    bool tableThere = true;
    wc::tableRepositionHook = [&](engine::GameObject*) {
        ++asked;
        return tableThere;
    };
    auto* t = wc::TweenScale::Begin(Obj(), 1, {2, 2, 2});
    t->updateTable = true;
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(asked, 2);
    tableThere = false;
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(t->updateTable);
    // The hook is global and refers to this test's locals, so it must be cleared before they go
    // out of scope.
    wc::tableRepositionHook = nullptr;
}

TEST_F(TweenTest, ScriptFunctionsAreReleasedWhenTheTweenWasTheirOnlyOwner) {
    Lua().DoString("function a() end function b() end");
    auto* t = UITweener::Begin<ProbeTween>(Obj(), 1);
    wc::LuaFunctionPtr kept = Lua().FunctionByName("a");
    std::weak_ptr<wc::LuaFunction> only;
    {
        // The function has no global name, and the result list and local pointers end with this
        // block. After it the tween is the only owner left, so the weak pointer shows whether the
        // tween lets go.
        auto f = Lua().DoString("return function() end");
        ASSERT_TRUE(f && !f->empty());
        const wc::LuaFunctionPtr* held = (*f)[0].Get<wc::LuaFunctionPtr>();
        ASSERT_NE(held, nullptr);
        wc::LuaFunctionPtr fn = *held;
        only = fn;
        t->set_onValueChangeCallBack(std::move(fn));
    }
    // Setting another function must drop the previous one at once, without waiting for a frame or
    // for the tween's destruction.
    t->set_onValueChangeCallBack(kept);
    EXPECT_TRUE(only.expired());
    EXPECT_TRUE(kept->IsAlive());
    engine::Object::Destroy(t->gameObject());
    Frame();
    EXPECT_TRUE(kept->IsAlive());  // the state still holds it by name
}

// A sprite of an atlas whose blink variant declares "_Intensity".
class BlinkTest : public TweenTest {
protected:
    void SetUp() override {
        TweenTest::SetUp();
        blinkShader = engine::Shader::Create("Blinky_Blink", 3000);
        engine::ShaderProperty intensity;
        intensity.name = "_Intensity";
        intensity.defaultValue = {1, 0, 0, 0};
        blinkShader->AddProperty(intensity);
        // Only the blink variant's name is answered, and any other name gets null. The name is the
        // plain shader's name with "_Blink" added.
        wc::ResCommon::instance().findShader = [this](const std::string& n) {
            return n == "Blinky_Blink" ? blinkShader : nullptr;
        };
        auto* atlas = engine::GameObject::Create("Atlas")->AddComponent<wc::UIAtlas>();
        plain = std::make_shared<engine::Material>(engine::Shader::Create("Blinky", 3000));
        plain->set_mainTexture(std::make_shared<engine::Texture2D>(64, 64));
        atlas->set_spriteMaterial(plain);
        atlas->set_spriteList({SpriteRecord("icon", 0, 0, 16, 16)});
        auto* go = engine::GameObject::Create("Blinking");
        go->transform()->SetParent(NewPanel()->transform(), false);
        sprite = go->AddComponent<wc::UISprite>();
        sprite->set_atlas(atlas);
        sprite->set_spriteName("icon");
        sprite->set_color(start);
        // One frame runs before the tests, so that the sprite has been through an update with its
        // plain material before a blink begins.
        Frame();
    }
    // The lookup captures this fixture but sits in a shared instance, so it is removed before the
    // fixture goes away.
    void TearDown() override {
        wc::ResCommon::instance().findShader = nullptr;
        TweenTest::TearDown();
    }
    // Compares red, green and blue only; alpha is not checked.
    static void ExpectColor(engine::Color got, engine::Color want, const char* when) {
        EXPECT_NEAR(got.r, want.r, 1e-5f) << when;
        EXPECT_NEAR(got.g, want.g, 1e-5f) << when;
        EXPECT_NEAR(got.b, want.b, 1e-5f) << when;
    }
    std::shared_ptr<engine::Shader> blinkShader;
    std::shared_ptr<engine::Material> plain;
    wc::UISprite* sprite = nullptr;
    const engine::Color start{0.2f, 0.4f, 0.6f, 1};
};

// Half way from (0.2, 0.4, 0.6) to (1, 0, 0) is (0.6, 0.2, 0.3). Unlike the other value tweens, a
// blink does not stay on its target: when it ends, the sprite gets back its starting colour and
// the very same plain material object.
TEST_F(BlinkTest, AColourBlinkDrawsWithTheBlinkMaterialAndRestoresTheColourWhenItEnds) {
    auto* blink = wc::TweenBlink::Begin(sprite->gameObject(), 1, engine::Color{1, 0, 0, 1});
    blink->method = TweenType::Linear;
    ExpectColor(blink->from, start, "from is the colour at the start");
    Frame(0.5);
    ExpectColor(sprite->color(), {0.6f, 0.2f, 0.3f, 1}, "half way");
    ASSERT_NE(sprite->material(), nullptr);
    EXPECT_EQ(sprite->material()->shader(), blinkShader);
    Frame(0.6);
    EXPECT_FALSE(blink->enabled());
    ExpectColor(sprite->color(), start, "restored");
    EXPECT_EQ(sprite->material(), plain);
}

TEST_F(BlinkTest, AnIntensityBlinkMovesTheBlinkMaterialsIntensity) {
    // Two floats select the intensity blink. It runs from 0 to 2 over 2 s, so the value equals the
    // elapsed seconds: 0.5, then 1.5. Neither reading is the shader's default of 1, so an
    // untouched property would fail the check.
    auto* blink = wc::TweenBlink::Begin(sprite->gameObject(), 2, 0.0f, 2.0f);
    blink->method = TweenType::Linear;
    Frame(0.5);
    ASSERT_NE(sprite->material(), nullptr);
    EXPECT_NEAR(sprite->material()->GetFloat("_Intensity"), 0.5f, 1e-5f);
    Frame(1.0);
    EXPECT_NEAR(sprite->material()->GetFloat("_Intensity"), 1.5f, 1e-5f);
    // The plain material has no such property and is never given one.
    EXPECT_FALSE(plain->HasProperty("_Intensity"));
}

// The whole blink, including the restore, takes place inside Begin, so no frame is run here.
// Neither the green target nor the blink material may be left on the sprite.
TEST_F(BlinkTest, ZeroDurationEndsAtOnceWithTheColourRestored) {
    auto* blink = wc::TweenBlink::Begin(sprite->gameObject(), 0, engine::Color{0, 1, 0, 1});
    EXPECT_FALSE(blink->enabled());
    ExpectColor(sprite->color(), start, "restored at once");
    EXPECT_EQ(sprite->material(), plain);
}

}  // namespace
}  // namespace uitest
