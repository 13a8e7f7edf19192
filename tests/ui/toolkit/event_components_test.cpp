// The animation driver and the event-triggered components: which events
// play what in which direction, finish callbacks, disable conditions,
// sounds per pointer entry, messages by name, callback lists, forwarding
// and image-button sprites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "tests/ui/toolkit/TouchFixture.h"
#include "ui/toolkit/ActiveAnimation.h"
#include "ui/toolkit/UIButton.h"
#include "ui/toolkit/UIEventTriggered.h"
#include "ui/toolkit/UIPlayAnimation.h"
#include "ui/toolkit/UIPlaySound.h"
#include "ui/toolkit/UIToggle.h"

namespace uitest {
namespace {

using engine::Vector3;
using wc::ActiveAnimation;
using wc::UIPlayAnimation;
namespace AoT = wc::AnimationOrTween;

// A clip moving x from 0 to 100 in one second, linear.
std::shared_ptr<engine::AnimationClip> Slide(const std::string& name = "Slide") {
    auto clip = std::make_shared<engine::AnimationClip>(name);
    clip->length = 1;
    engine::AnimationCurveBinding b;
    b.property = "localPosition.x";
    // Each key holds time, value and the slopes in and out. A slope of 100 at both ends equals the
    // rise of 100 in one second, which makes the curve a straight line: 0.25 s gives 25.
    b.curve.keys = {{0, 0, 100, 100}, {1, 100, 100, 100}};
    clip->curves.push_back(b);
    return clip;
}

class EventComponentsTest : public TouchTest {
protected:
    engine::Animation* Animated(engine::GameObject* go) {
        auto* a = go->AddComponent<engine::Animation>();
        // Automatic play is off, so the clip moves only when a test or the driver starts it.
        a->playAutomatically = false;
        a->AddClip(Slide());
        return a;
    }
    float X(engine::GameObject* go) const { return go->transform()->localPosition().x; }
    // Runs frames of 50 ms for the given time (the first frame of a clock
    // has no delta, and long frames are clamped).
    void Run(double seconds) {
        // The warming frame runs once per test and uses up the frame without a delta. Calling this
        // with 0 seconds does only that, which lets the time after a later start be counted
        // exactly.
        if (!warm) Step(0.05), warm = true;
        // Repeated sums of 0.05 can end just below the goal. The small tolerance stops that from
        // adding a frame, so 0.25 s is five frames.
        for (double t = 0; t < seconds - 1e-9; t += 0.05) Step(0.05);
    }
    bool warm = false;
};

TEST_F(EventComponentsTest, TheClipPlayerSamplesCurvesIntoTheObject) {
    auto* go = engine::GameObject::Create("Mover");
    engine::Animation* a = Animated(go);
    Run(0);
    ASSERT_TRUE(a->Play("Slide"));
    // A failed request for an unknown clip leaves the running one alone, as the position of 25
    // below shows.
    EXPECT_FALSE(a->Play("Missing"));
    Run(0.25);
    EXPECT_NEAR(X(go), 25, 1e-3);
    // Together with the first quarter this makes 1.25 s, beyond the one-second clip, so the
    // position must be held at the last key.
    Run(1);
    EXPECT_NEAR(X(go), 100, 1e-3) << "clamped at the end";
    EXPECT_FALSE(a->isPlaying());
}

TEST_F(EventComponentsTest, TheDriverPlaysBothWaysAndReportsTheEndOnce) {
    auto* go = engine::GameObject::Create("Mover");
    engine::Animation* a = Animated(go);
    Run(0);
    int finished = 0;
    ActiveAnimation* aa = ActiveAnimation::Play(a, AoT::Direction::Forward);
    ASSERT_NE(aa, nullptr);
    // The callback is added after the start. That is early enough, because the end is reported
    // only once frames have carried the clip there.
    wc::EventDelegate::Add(&aa->onFinished, wc::EventDelegate::MakeCallback([&] { ++finished; }));
    EXPECT_FALSE(a->enabled()) << "the driver steps the clip itself";
    Run(0.5);
    EXPECT_NEAR(X(go), 50, 1e-3);
    EXPECT_TRUE(aa->isPlaying());
    // The total is now 1.1 s, just past the end, so the finish is reported once and the driver
    // switches itself off.
    Run(0.6);
    EXPECT_NEAR(X(go), 100, 1e-3);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(aa->enabled());

    // Toggle after a forward play runs backwards from the end.
    aa = ActiveAnimation::Play(a, AoT::Direction::Toggle);
    // Toggle turns round the last direction, which was forward. A quarter second back from 100
    // gives 75.
    EXPECT_EQ(aa->lastDirection(), AoT::Direction::Reverse);
    Run(0.25);
    EXPECT_NEAR(X(go), 75, 1e-3);
    // Finishing jumps to the end of the current direction and resetting to its start. In reverse
    // these are 0 and 100, the opposite of a forward play.
    aa->Finish();
    EXPECT_NEAR(X(go), 0, 1e-3);
    aa->Reset();
    EXPECT_NEAR(X(go), 100, 1e-3);
}

TEST_F(EventComponentsTest, DisableConditionsAndInactiveTargets) {
    struct Case {
        AoT::Direction dir;
        AoT::DisableCondition disable;
        bool activeAfter;
    };
    // The object is switched off only when the direction played matches the one in the condition;
    // otherwise it stays active after the clip has ended.
    const std::vector<Case> cases = {
        {AoT::Direction::Forward, AoT::DisableCondition::DisableAfterForward, false},
        {AoT::Direction::Forward, AoT::DisableCondition::DisableAfterReverse, true},
        {AoT::Direction::Reverse, AoT::DisableCondition::DisableAfterReverse, false},
        {AoT::Direction::Reverse, AoT::DisableCondition::DoNotDisable, true},
    };
    for (const Case& c : cases) {
        auto* go = engine::GameObject::Create("Mover");
        engine::Animation* a = Animated(go);
        ActiveAnimation::Play(a, "", c.dir, AoT::EnableCondition::DoNothing, c.disable);
        // The clip lasts one second, so 1.2 s is sure to include the end, where the disable
        // condition is applied.
        Run(1.2);
        EXPECT_EQ(go->activeSelf(), c.activeAfter) << static_cast<int>(c.dir) << " " << static_cast<int>(c.disable);
        engine::Object::DestroyImmediate(go);
    }
    auto* go = engine::GameObject::Create("Hidden");
    engine::Animation* a = Animated(go);
    go->SetActive(false);
    // On an inactive object the enable condition decides. DoNothing refuses with null and leaves
    // the object off, while EnableThenPlay switches it on first and then plays.
    EXPECT_EQ(ActiveAnimation::Play(a, "", AoT::Direction::Forward, AoT::EnableCondition::DoNothing,
                                    AoT::DisableCondition::DoNotDisable),
              nullptr);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_NE(ActiveAnimation::Play(a, "", AoT::Direction::Forward, AoT::EnableCondition::EnableThenPlay,
                                    AoT::DisableCondition::DoNotDisable),
              nullptr);
    EXPECT_TRUE(go->activeSelf());
}

TEST_F(EventComponentsTest, TheDriverStepsAnAnimator) {
    auto* go = engine::GameObject::Create("Mover");
    auto* animator = go->AddComponent<engine::Animator>();
    animator->AddState("Open", Slide("Open"));
    Run(0);
    int finished = 0;
    ActiveAnimation* aa = ActiveAnimation::Play(animator, "Open", AoT::Direction::Reverse, AoT::EnableCondition::DoNothing,
                                                AoT::DisableCondition::DoNotDisable);
    wc::EventDelegate::Add(&aa->onFinished, wc::EventDelegate::MakeCallback([&] { ++finished; }));
    // The position is checked before any frame has run, so the start itself must already place the
    // object at the end of the clip.
    EXPECT_NEAR(X(go), 100, 1e-3) << "reverse starts at the end";
    // A disabled animator doesn't advance by itself, so the movement that follows comes from the
    // driver.
    animator->set_enabled(false);
    Run(0.5);
    EXPECT_NEAR(X(go), 50, 1e-3);
    Run(0.6);
    EXPECT_NEAR(X(go), 0, 1e-3);
    EXPECT_EQ(finished, 1);
}

// ---- animation players ----------------------------------------------------------

struct TriggerCase {
    AoT::Trigger trigger;
    const char* event;  // sent to the object
    // Clicks and double clicks carry no argument, so this is used only for the other events.
    bool state;
    int expected;  // +1 forward, -1 backward, 0 nothing
};

TEST_F(EventComponentsTest, PlayersPlayByTrigger) {
    using T = AoT::Trigger;
    // Plain OnPress and OnSelect remember their state, so a release or deselect with nothing
    // before it plays nothing. OnPressFalse needs no earlier press and plays backward at once.
    const std::vector<TriggerCase> cases = {
        {T::OnClick, "OnClick", false, 1},          {T::OnClick, "OnPress", true, 0},
        {T::OnPress, "OnPress", true, 1},           {T::OnPress, "OnPress", false, 0},  // not activated yet
        {T::OnPressTrue, "OnPress", true, 1},       {T::OnPressTrue, "OnPress", false, 0},
        {T::OnPressFalse, "OnPress", false, -1},    {T::OnHover, "OnHover", true, 1},
        {T::OnHoverFalse, "OnHover", true, 0},      {T::OnDoubleClick, "OnDoubleClick", false, 1},
        {T::OnDoubleClick, "OnClick", false, 0},    {T::OnSelectTrue, "OnSelect", true, 1},
        {T::OnSelect, "OnSelect", false, 0},        // not selected before: nothing changes
    };
    for (const TriggerCase& c : cases) {
        auto* go = engine::GameObject::Create("Player");
        engine::Animation* a = Animated(go);
        auto* p = go->AddComponent<UIPlayAnimation>();
        p->target = a;
        p->trigger = c.trigger;
        // A frame passes before the event so that the player has started.
        Step();
        // The id is shared static state, and a press from the right button would be ignored, so an
        // ordinary touch is set for each case.
        wc::UICamera::currentTouchID = 0;
        // The handlers for these two events take no argument, so the message must be sent without
        // one.
        if (std::string(c.event) == "OnClick" || std::string(c.event) == "OnDoubleClick") go->SendMessage(c.event);
        else go->SendMessage(c.event, c.state);
        // The driver component is added to the animated object only when something plays. Its
        // absence therefore means that nothing started, and its last direction tells the sign.
        auto* aa = go->GetComponent<ActiveAnimation>();
        const int got = !aa ? 0 : aa->lastDirection() == AoT::Direction::Forward ? 1 : -1;
        EXPECT_EQ(got, c.expected) << static_cast<int>(c.trigger) << " " << c.event << " " << c.state;
        engine::Object::DestroyImmediate(go);
    }
}

TEST_F(EventComponentsTest, APressPlayerPlaysForwardOnPressBackOnReleaseButIgnoresTheRightButton) {
    auto* go = engine::GameObject::Create("Player");
    engine::Animation* a = Animated(go);
    auto* p = go->AddComponent<UIPlayAnimation>();
    p->target = a;
    p->trigger = AoT::Trigger::OnPress;
    Step();
    // The id -2 stands for the right mouse button.
    wc::UICamera::currentTouchID = -2;
    p->OnPress(true);
    EXPECT_EQ(go->GetComponent<ActiveAnimation>(), nullptr) << "a right-button press starts nothing";
    wc::UICamera::currentTouchID = 0;
    p->OnPress(true);
    auto* aa = go->GetComponent<ActiveAnimation>();
    ASSERT_NE(aa, nullptr);
    EXPECT_EQ(aa->lastDirection(), AoT::Direction::Forward);
    p->OnPress(true);  // the same state again plays nothing new
    p->OnPress(false);
    // The pointer taken after the press is still the one to ask: the release turns the existing
    // driver round instead of adding a second one.
    EXPECT_EQ(aa->lastDirection(), AoT::Direction::Reverse);
}

TEST_F(EventComponentsTest, APlayerFollowsItsToggleAndReportsTheEndThroughItsList) {
    QuadWidget* w = Button("Check", 300, 300);
    auto* toggle = w->gameObject()->AddComponent<wc::UIToggle>();
    engine::Animation* a = Animated(w->gameObject());
    auto* p = w->gameObject()->AddComponent<UIPlayAnimation>();
    p->target = a;
    p->trigger = AoT::Trigger::OnActivate;
    int finished = 0;
    // The player passes the driver's end on to its own list. The static current names the player
    // only while that list runs and is null again afterwards.
    wc::EventDelegate::Add(&p->onFinished, wc::EventDelegate::MakeCallback([&] {
                               ++finished;
                               EXPECT_EQ(UIPlayAnimation::current, p);
                           }));
    Step();
    // Switching the toggle on is the only event sent; the player hears of it through the
    // OnActivate trigger and plays forward.
    toggle->set_value(true);
    auto* aa = w->gameObject()->GetComponent<ActiveAnimation>();
    ASSERT_NE(aa, nullptr);
    EXPECT_EQ(aa->lastDirection(), AoT::Direction::Forward);
    Run(1.2);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(UIPlayAnimation::current, nullptr);
}

// ---- sounds, messages, lists, forwarding, image buttons ------------------------

TEST_F(EventComponentsTest, AHoverSoundPlaysOncePerEntryOfThePointer) {
    QuadWidget* w = Button("Sound", 700, 100);
    auto* go = w->gameObject();
    auto* s = go->AddComponent<wc::UIPlaySound>();
    s->trigger = wc::UIPlaySound::Trigger::OnMouseOver;
    int played = 0;
    // The observer is static and captures a local by reference, so it has to be removed before the
    // test returns.
    wc::UIPlaySound::playObserver = [&](const wc::UIPlaySound&) { ++played; };
    struct Case {
        bool over;
        int expected;
    };
    // A repeated entry without leaving is silent. Leaving makes no sound but arms the next entry,
    // so the fourth call is the second sound.
    const std::vector<Case> seq = {{true, 1}, {true, 1}, {false, 1}, {true, 2}, {true, 2}};
    for (const Case& c : seq) {
        s->OnHover(c.over);
        EXPECT_EQ(played, c.expected);
    }
    auto* button = go->AddComponent<wc::UIButton>();
    button->set_isEnabled(false);  // a disabled button plays no sound
    // Leaving first arms the sound again, so the silence of the next entry comes from the disabled
    // button and not from a repeated entry.
    s->OnHover(false);
    s->OnHover(true);
    EXPECT_EQ(played, 2);
    button->set_isEnabled(true);
    s->trigger = wc::UIPlaySound::Trigger::OnEnable;
    // The component has to go off and on again for the enable event to occur, and only the second
    // call plays.
    s->set_enabled(false);
    s->set_enabled(true);
    EXPECT_EQ(played, 3);
    wc::UIPlaySound::playObserver = nullptr;
}

TEST_F(EventComponentsTest, AButtonMessageGoesByNameAndAnUnknownNameIsSilent) {
    struct Receiver : engine::Cloneable<Receiver, engine::Behaviour> {
        std::vector<std::string> got;
        // The argument is the sending object, recorded by name so that the test can tell the
        // sender from the target.
        void OnOpen(engine::GameObject* from) { got.push_back(from ? from->name() : "-"); }
    };
    // Messages find methods by their registered name, so this must come before the first send.
    engine::Messages::Register<Receiver>("OnOpen", &Receiver::OnOpen);
    auto* parent = engine::GameObject::Create("Parent");
    auto* r1 = parent->AddComponent<Receiver>();
    auto* child = engine::GameObject::Create("Child");
    child->transform()->SetParent(parent->transform(), false);
    auto* r2 = child->AddComponent<Receiver>();
    auto* button = engine::GameObject::Create("Button");
    auto* m = button->AddComponent<wc::UIButtonMessage>();
    m->target = parent;
    m->functionName = "OnOpen";
    // Children are not included yet, so this reaches the parent only. The click after the flag is
    // set and the later release reach both objects, which makes three entries for the parent and
    // two for the child.
    m->OnClick();
    m->includeChildren = true;
    m->OnClick();
    m->trigger = wc::UIButtonMessage::Trigger::OnRelease;
    m->OnClick();         // not its trigger
    m->OnPress(false);    // release: sends
    m->functionName = "NoSuchMethod";
    // The trigger matches this time, so the message is really sent; no receiver knows the name,
    // and neither list grows.
    m->OnPress(false);    // silent
    EXPECT_EQ(r1->got, (std::vector<std::string>{"Button", "Button", "Button"}));
    EXPECT_EQ(r2->got, (std::vector<std::string>{"Button", "Button"}));
}

TEST_F(EventComponentsTest, EventTriggerListsRunOnceAndNeverNested) {
    QuadWidget* w = Button("Trig", 400, 400);
    auto* t = w->gameObject()->AddComponent<wc::UIEventTrigger>();
    auto* other = Button("Other", 600, 400)->gameObject()->AddComponent<wc::UIEventTrigger>();
    std::vector<std::string> log;
    auto add = [&](wc::EventDelegate::List& l, std::string name) {
        // The name is captured by value because the parameter is gone when the callback runs,
        // while the log is shared by reference and outlives the calls.
        wc::EventDelegate::Add(&l, wc::EventDelegate::MakeCallback([&log, name] { log.push_back(name); }));
    };
    add(t->onPress, "press");
    add(t->onRelease, "release");
    add(t->onHoverOver, "over");
    add(t->onClick, "click");
    add(other->onClick, "other");
    // This callback sits in the click list of the first trigger and clicks the second while that
    // list is still running. The missing "other" entry shows that nested runs are held back.
    wc::EventDelegate::Add(&t->onClick, wc::EventDelegate::MakeCallback([&] { other->OnClick(); }));
    t->OnPress(true);
    t->OnPress(false);
    t->OnHover(true);
    t->OnClick();
    EXPECT_EQ(log, (std::vector<std::string>{"press", "release", "over", "click"}))
        << "the other trigger's list does not start inside this one's";
    w->GetComponent<engine::BoxCollider>()->set_enabled(false);
    // The size stays at the four entries from before, so with the collider off not even the
    // trigger's own click list runs.
    t->OnClick();
    EXPECT_EQ(log.size(), 4u) << "nothing without an enabled collider";
}

TEST_F(EventComponentsTest, ForwardedEventsKeepTheirNameAndArgument) {
    auto* target = Button("Target", 200, 600)->gameObject();
    auto* src = engine::GameObject::Create("Src");
    auto* f = src->AddComponent<wc::UIForwardEvents>();
    f->target = target;
    // Each kind of event has its own flag. Only press and scroll are switched on, so the click
    // sent between them leaves no trace.
    f->onPress = true;
    f->onScroll = true;
    f->OnPress(true);
    f->OnClick();  // flag off
    f->OnScroll(2.5f);
    // The joined text lists what the target received, in order. The arguments show as printed
    // numbers: true as 1 and the scroll of 2.5 with six decimals.
    EXPECT_EQ(Joined(), "Target.OnPress(1) Target.OnScroll(2.500000)");
}

}  // namespace
}  // namespace uitest
