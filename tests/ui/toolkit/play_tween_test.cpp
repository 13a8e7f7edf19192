// Tween players and nudging buttons: which events play which way, one
// finish report for all tweens of a play, switching the target off after a
// play in the chosen direction, resets, and the toggle mark's fade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/toolkit/TweenFixture.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIEventTriggered.h"
#include "ui/toolkit/UIPlayTween.h"
#include "ui/toolkit/UIToggle.h"

namespace uitest {
namespace {

using engine::Vector3;
using wc::TweenPosition;
using wc::UIPlayTween;
namespace AoT = wc::AnimationOrTween;

// Tests put stopped tweens on an object first, then add the player, then send it events or call it
// directly. Time passes only through Frame and Run, so each check sits at a known moment of the
// play.
class PlayTweenTest : public TweenTest {
protected:
    // An object with a stopped position tween from (0,0,0) to (100,0,0).
    TweenPosition* Tweened(engine::GameObject* go, float duration = 1, int group = 0) {
        auto* tp = go->AddComponent<TweenPosition>();
        tp->from = {};
        tp->to = {100, 0, 0};
        tp->duration = duration;
        tp->tweenGroup = group;
        // Starts out stopped, so an enabled tween in a test means that something played it.
        tp->set_enabled(false);
        return tp;
    }
    UIPlayTween* Player(engine::GameObject* go, AoT::Trigger t) {
        auto* p = go->AddComponent<UIPlayTween>();
        // The trigger is set before the frame is run, so the player's first frame already sees it.
        p->trigger = t;
        Frame(0.1);
        return p;
    }
    void Run(double seconds) {
        // Sums of 0.1 are not exact, and the 1e-9 absorbs the error: eight steps add up to
        // slightly less than 0.8, which would otherwise cause a ninth.
        for (double t = 0; t < seconds - 1e-9; t += 0.1) Frame(0.1);
    }
    static float X(engine::GameObject* go) { return go->transform()->localPosition().x; }
};

struct PlayCase {
    AoT::Trigger trigger;
    const char* event;
    bool state;
    int expected;  // +1 plays forward, -1 backward, 0 nothing
};

TEST_F(PlayTweenTest, EventsPlayByTrigger) {
    using T = AoT::Trigger;
    // A plain trigger such as OnPress plays forward on true and backward on false. The True and
    // False forms react to one state alone, so OnPressTrue ignores a release and OnPressFalse
    // plays it backward. Events of another kind do nothing.
    const std::vector<PlayCase> cases = {
        {T::OnClick, "OnClick", false, 1},        {T::OnClick, "OnHover", true, 0},
        {T::OnPress, "OnPress", true, 1},         {T::OnPress, "OnPress", false, -1},
        {T::OnPressTrue, "OnPress", false, 0},    {T::OnPressFalse, "OnPress", false, -1},
        {T::OnHover, "OnHover", false, -1},       {T::OnHoverTrue, "OnHover", true, 1},
        {T::OnSelect, "OnSelect", true, 1},       {T::OnSelectFalse, "OnSelect", true, 0},
        {T::OnDoubleClick, "OnDoubleClick", false, 1}, {T::OnDoubleClick, "OnClick", false, 0},
    };
    for (const PlayCase& c : cases) {
        auto* go = Obj("P");
        TweenPosition* tp = Tweened(go);
        Player(go, c.trigger);
        const std::string e = c.event;
        // These two messages carry no argument, so the state column has no effect on their rows.
        if (e == "OnClick" || e == "OnDoubleClick") go->SendMessage(e);
        else go->SendMessage(e, c.state);
        // Whether the tween runs is asked first, because a stopped tween has a direction too and
        // would pass for a play.
        const int got = !tp->enabled() ? 0 : tp->direction() > 0 ? 1 : -1;
        EXPECT_EQ(got, c.expected) << static_cast<int>(c.trigger) << " " << c.event << " " << c.state;
        engine::Object::DestroyImmediate(go);
    }
}

TEST_F(PlayTweenTest, DraggingOffAPressedPlayerPlaysBackOnce) {
    auto* go = Obj("P");
    TweenPosition* tp = Tweened(go);
    UIPlayTween* p = Player(go, AoT::Trigger::OnPress);
    p->OnPress(true);
    // Three steps into a play of one second leave some way to go back, so x is still above 0 after
    // one step in reverse.
    Run(0.3);
    p->OnDragOut(nullptr);
    EXPECT_LT(tp->direction(), 0);
    Run(0.1);
    const float x = X(go);
    // The first drag-out has used up the press. Turned forward again, the tween would show a
    // second reverse play by its direction.
    tp->Play(true);  // something else turns it forward again
    p->OnDragOut(nullptr);
    EXPECT_GT(tp->direction(), 0) << "a second drag-out plays nothing";
    EXPECT_GT(x, 0);
}

TEST_F(PlayTweenTest, TwoTweensOfOnePlayReportOnceAfterTheLast) {
    auto* go = Obj("P");
    Tweened(go, 0.3f);
    Tweened(go, 0.6f);
    TweenPosition* other = Tweened(go, 0.2f, 7);  // another group: not played
    UIPlayTween* p = Player(go, AoT::Trigger::OnClick);
    int finished = 0;
    // The player is the current one while its callbacks run, and the pointer is null again once
    // they are done.
    wc::EventDelegate::Add(&p->onFinished, wc::EventDelegate::MakeCallback([&] {
                               ++finished;
                               EXPECT_EQ(UIPlayTween::current, p);
                           }));
    p->OnClick();
    EXPECT_EQ(p->activeTweens(), 2);
    EXPECT_FALSE(other->enabled());
    // After 0.4 s the tween of 0.3 s has ended and the one of 0.6 s has not. At 0.8 s both are
    // over, and the report must have come once, not once per tween.
    Run(0.4);
    EXPECT_EQ(finished, 0) << "one tween still runs";
    Run(0.4);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(UIPlayTween::current, nullptr);
}

TEST_F(PlayTweenTest, TheTargetGoesOffOnlyAfterAPlayInTheChosenDirection) {
    struct Case {
        AoT::DisableCondition disable;
        bool forward;
        bool activeAfter;
    };
    const std::vector<Case> cases = {
        {AoT::DisableCondition::DisableAfterReverse, false, false},
        {AoT::DisableCondition::DisableAfterReverse, true, true},
        {AoT::DisableCondition::DisableAfterForward, true, false},
        {AoT::DisableCondition::DoNotDisable, true, true},
    };
    for (const Case& c : cases) {
        auto* owner = Obj("Owner");
        auto* target = Obj("Target");
        TweenPosition* tp = Tweened(target, 0.3f);
        if (!c.forward) tp->set_tweenFactor(1);  // a reverse play starts from the end
        UIPlayTween* p = Player(owner, AoT::Trigger::OnClick);
        // The tween sits on the target and the player on another object, so switching the target
        // off leaves the player active.
        p->tweenTarget = target;
        p->disableWhenFinished = c.disable;
        p->Play(c.forward);
        // The play lasts 0.3 s: at 0.2 s the target must still be on, and at 0.7 s the condition
        // has been applied. A forward play under DisableAfterReverse leaves it on.
        Run(0.2);
        EXPECT_TRUE(target->activeSelf()) << "still running";
        Run(0.5);
        EXPECT_EQ(target->activeSelf(), c.activeAfter) << static_cast<int>(c.disable) << " " << c.forward;
        engine::Object::DestroyImmediate(owner);
        engine::Object::DestroyImmediate(target);
    }
}

TEST_F(PlayTweenTest, ResetIfDisabledRestartsOnlyStoppedTweens) {
    auto* go = Obj("P");
    TweenPosition* tp = Tweened(go, 1);
    UIPlayTween* p = Player(go, AoT::Trigger::OnClick);
    p->resetIfDisabled = true;
    p->Play(true);
    // Halfway through the play of one second. The next Play must carry on from here, as the reset
    // is meant for stopped tweens.
    Run(0.5);
    const float mid = tp->tweenFactor();
    p->Play(true);
    EXPECT_NEAR(tp->tweenFactor(), mid, 1e-6) << "a running tween continues";
    // 0.5 + 0.8 = 1.3 s is past the end, so the tween has stopped by itself and the next Play has
    // to start over from 0.
    Run(0.8);
    ASSERT_FALSE(tp->enabled());
    p->Play(true);
    EXPECT_EQ(tp->tweenFactor(), 0) << "a stopped one restarts from its beginning";
}

TEST_F(PlayTweenTest, AnInactiveTargetPlaysOnlyWhenEnabledFirst) {
    auto* owner = Obj("Owner");
    auto* target = Obj("Target");
    TweenPosition* tp = Tweened(target);
    target->SetActive(false);
    UIPlayTween* p = Player(owner, AoT::Trigger::OnClick);
    p->tweenTarget = target;
    // With the default setting an inactive target is left alone; the same call after the change
    // below switches it on and then plays.
    p->Play(true);
    EXPECT_FALSE(target->activeSelf());
    p->ifDisabledOnPlay = AoT::EnableCondition::EnableThenPlay;
    p->Play(true);
    EXPECT_TRUE(target->activeSelf());
    EXPECT_TRUE(tp->enabled());
}

TEST_F(PlayTweenTest, APlayerFollowsItsToggle) {
    auto* go = Obj("Check");
    TweenPosition* tp = Tweened(go);
    auto* toggle = go->AddComponent<wc::UIToggle>();
    UIPlayTween* p = Player(go, AoT::Trigger::OnActivateTrue);
    (void)p;
    // The player is driven through the toggle alone, and the tween starts within the call, before
    // another frame.
    toggle->set_value(true);
    EXPECT_TRUE(tp->enabled());
    EXPECT_GT(tp->direction(), 0);
    // Lets the play of one second end, so an enabled tween after the switch-off could only come
    // from a new play.
    Run(1.2);
    toggle->set_value(false);
    EXPECT_FALSE(tp->enabled()) << "OnActivateTrue ignores switching off";
}

TEST_F(PlayTweenTest, AnOffsetButtonMovesOnPressAndComesBack) {
    auto* go = Obj("Btn");
    // A start away from the origin tells a return to the button's own place from a return to zero.
    // Pressed, it goes to (10 + 2, 10 - 2) = (12, 8).
    go->transform()->set_localPosition({10, 10, 0});
    auto* b = go->AddComponent<wc::UIButtonOffset>();
    Frame(0.1);
    b->OnPress(true);
    Run(0.3);
    EXPECT_EQ(go->transform()->localPosition(), (Vector3{12, 8, 0}));
    EXPECT_EQ(go->GetComponent<TweenPosition>()->method, wc::TweenType::Sine_EaseInOut);
    b->OnPress(false);
    Run(0.3);
    EXPECT_EQ(go->transform()->localPosition(), (Vector3{10, 10, 0}));
    b->OnPress(true);
    Frame(0.1);
    // Comes after one step of the move, with no frame before the check, so the way back can't be a
    // tween.
    b->set_enabled(false);
    EXPECT_EQ(go->transform()->localPosition(), (Vector3{10, 10, 0})) << "disabling puts it back at once";
}

TEST_F(PlayTweenTest, AToggleMarkFadesUnlessInstant) {
    auto* go = Obj("Check");
    auto* toggle = go->AddComponent<wc::UIToggle>();
    auto* markGo = Obj("Mark");
    markGo->transform()->SetParent(go->transform(), false);
    auto* mark = markGo->AddComponent<QuadWidget>();
    toggle->activeSprite = mark;
    Frame(0.1);
    EXPECT_EQ(mark->alpha(), 0) << "started off without a fade";
    toggle->set_value(true);
    // A short step lands inside the fade, where alpha is neither 0 nor 1; by 0.25 s it has
    // finished.
    Frame(0.05);
    EXPECT_GT(mark->alpha(), 0);
    EXPECT_LT(mark->alpha(), 1);
    Run(0.2);
    EXPECT_EQ(mark->alpha(), 1);
    toggle->instantTween = true;
    toggle->set_value(false);
    // Read without a frame in between, so an instant change has to be made inside set_value
    // itself.
    EXPECT_EQ(mark->alpha(), 0);
}

}  // namespace
}  // namespace uitest
