// Toggles and their companions: radio groups, validators, the order of the
// script function and the host callbacks, values written before start,
// clicks, and options kept in the stored settings.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/MiniGameHelper.h"
#include "script/LuaFunction.h"
#include "script/LuaState.h"
#include "tests/ui/toolkit/TouchFixture.h"
#include "ui/toolkit/UISavedOption.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/UIToggle.h"

namespace uitest {
namespace {

using wc::UIToggle;

// Stored settings in memory, typed like the platform's.
class MemoryBridge : public wc::MiniGameHelper {
public:
    // One map holds all three kinds, so a key has one value at a time: writing an int under a key
    // that held a text replaces the text.
    std::map<std::string, std::variant<int, float, std::string>> values;
    // T has to be exactly one of the variant's three types. A missing key and a value of another
    // type end the same way, with the caller's default and without an exception.
    template <class T> T Get(const std::string& k, T def) {
        auto it = values.find(k);
        if (it == values.end()) return def;
        if (auto* v = std::get_if<T>(&it->second)) return *v;
        return def;  // a value of another kind reads as the default
    }
    void SetInt(const std::string& k, int v) override { values[k] = v; }
    int GetInt(const std::string& k, int d) override { return Get<int>(k, d); }
    void SetFloat(const std::string& k, float v) override { values[k] = v; }
    float GetFloat(const std::string& k, float d) override { return Get<float>(k, d); }
    void SetString(const std::string& k, const std::string& v) override { values[k] = v; }
    std::string GetString(const std::string& k, const std::string& d) override { return Get<std::string>(k, d); }
    void DeleteKey(const std::string& k) override { values.erase(k); }
    bool HasKey(const std::string& k) override { return values.count(k) != 0; }
};

// Each test gets an empty settings store of its own, installed as the process-wide helper, so an
// option saved by one test cannot come back in the next. The tests keep the same bridge at hand to
// plant stored values and to read what was written.
class ToggleTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        bridge = std::make_shared<MemoryBridge>();
        wc::MiniGameHelperInst::SetInstance(bridge);
    }
    void TearDown() override {
        // The base teardown goes first, while the bridge is still installed, so that a saved
        // option disabled during it still has a store to write to.
        TouchTest::TearDown();
        wc::MiniGameHelperInst::SetInstance(nullptr);
    }
    // Builds a button with a collider, a toggle on the same object and a mark widget as the
    // toggle's active sprite. The toggle has not started when this returns, so a test can still
    // set startsActive, callbacks or companions before its first Step.
    UIToggle* Toggle(const std::string& name, int group = 0, engine::GameObject* parent = nullptr) {
        // The buttons stand 120 pixels apart so they do not share a position: the first at x =
        // 100, the second at 220. The click test relies on the first one being at (100, 100).
        QuadWidget* w = Button(name, 100 + 120 * static_cast<float>(count++), 100);
        if (parent) w->transform()->SetParent(parent->transform(), false);
        auto* t = w->gameObject()->AddComponent<UIToggle>();
        t->group = group;
        QuadWidget* mark = NewQuad(w, NewMaterial(), 1, name + "Mark");
        t->activeSprite = mark;
        return t;
    }
    static void EventDelegateAdd(UIToggle* t, std::function<void()> fn) {
        wc::EventDelegate::Add(&t->onChange, wc::EventDelegate::MakeCallback(std::move(fn)));
    }
    // The cast holds because Toggle always puts a QuadWidget into activeSprite. An alpha of 1 is a
    // shown mark, 0 a hidden one.
    static float MarkAlpha(UIToggle* t) { return static_cast<wc::UIWidget*>(t->activeSprite.get())->alpha(); }
    static std::vector<bool> Values(const std::vector<UIToggle*>& ts) {
        std::vector<bool> v;
        for (UIToggle* t : ts) v.push_back(t->value());
        return v;
    }

    std::shared_ptr<MemoryBridge> bridge;
    int count = 0;
};

TEST_F(ToggleTest, ARadioGroupKeepsOneOptionOn) {
    UIToggle* a = Toggle("A", 1);
    UIToggle* b = Toggle("B", 1);
    UIToggle* c = Toggle("C", 1);
    UIToggle* loose = Toggle("Loose", 0);
    a->startsActive = true;
    loose->startsActive = true;
    // This step starts the toggles, and only then do the startsActive values become their state.
    Step();
    EXPECT_EQ(Values({a, b, c, loose}), (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(UIToggle::GetActiveToggle(1), a);

    // From here on the name Step means this struct and hides the fixture's Step() for the rest of
    // the test.
    struct Step {
        UIToggle* toggle;
        bool value;
        std::vector<bool> expected;  // a, b, c
    };
    // The rows build on one another: each starts from the state the row before it left, so they
    // cannot be reordered freely.
    const std::vector<Step> steps = {
        {b, true, {false, true, false}},
        {b, false, {false, true, false}},  // the checked option cannot be switched off directly
        {c, true, {false, false, true}},
    };
    for (const Step& s : steps) {
        s.toggle->set_value(s.value);
        EXPECT_EQ(Values({a, b, c}), s.expected) << s.toggle->gameObject()->name() << " " << s.value;
    }
    EXPECT_TRUE(loose->value()) << "another group is untouched";
    // The flag is set on the checked option itself. It lifts the refusal seen in the second row,
    // and with all options off the group has no active toggle to return.
    c->optionCanBeNone = true;
    c->set_value(false);
    EXPECT_EQ(Values({a, b, c}), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(UIToggle::GetActiveToggle(1), nullptr);
}

TEST_F(ToggleTest, AValidatorThatRefusesChangesNothingAndRaisesNothing) {
    UIToggle* t = Toggle("T");
    // Start also reports the state, so it has to be over before the counter is added; otherwise
    // calls would not begin at zero.
    Step();
    int calls = 0;
    EventDelegateAdd(t, [&] { ++calls; });
    // The validator is handed the value about to be set, not the current one, so this one returns
    // false for true and the switch-on is refused.
    t->validator = [](bool choice) { return !choice; };  // may only go off
    t->set_value(true);
    EXPECT_FALSE(t->value());
    EXPECT_EQ(MarkAlpha(t), 0);
    EXPECT_EQ(calls, 0);
    t->validator = nullptr;
    t->set_value(true);
    EXPECT_EQ(calls, 1);
    t->set_value(true);
    EXPECT_EQ(calls, 1) << "the same value again raises nothing";
}

TEST_F(ToggleTest, TheScriptFunctionHearsTheNewStateBeforeTheHostCallbacks) {
    wc::LuaState state;
    state.DoString("order = '' function changed(v) order = order .. 'script(' .. tostring(v) .. ')' end", "t");
    UIToggle* t = Toggle("T");
    t->set_onValueChange(state.GetFunction("changed"));
    Step();
    // The host callback is added after the step, which is why the report from start has no host
    // part. The two changes then each add a script part followed by a host part.
    EventDelegateAdd(t, [&] { state.DoString("order = order .. 'host'", "t"); });
    t->set_value(true);
    t->set_value(false);
    EXPECT_EQ(state["order"].String(), "script(false)script(true)hostscript(false)host")
        << "start reports the state too, before any host callback is listed";
    // The toggle lives until teardown but the script state ends with this test, so the toggle has
    // to let go of the function first.
    t->set_onValueChange(nullptr);
}

TEST_F(ToggleTest, AValueWrittenBeforeStartIsTakenWithoutFading) {
    UIToggle* t = Toggle("T");
    int calls = 0;
    EventDelegateAdd(t, [&] { ++calls; });
    // Before start, the setter moves the value into startsActive. The single call counted after
    // the step is the one from start, so the write itself raises none.
    t->set_value(true);
    EXPECT_TRUE(t->startsActive);
    EXPECT_TRUE(t->value());
    Step();
    EXPECT_TRUE(t->value());
    EXPECT_EQ(MarkAlpha(t), 1) << "the mark is set at once";
    EXPECT_EQ(calls, 1) << "start reports the state";
}

TEST_F(ToggleTest, AClickFlipsItButNotARightClickNorWithoutACollider) {
    UIToggle* t = Toggle("T");
    Step();
    // OnClick is called directly here, so the touch id that the event system would have set is
    // written by hand: -1 and 0 are accepted, -2 is the right button.
    wc::UICamera::currentTouchID = -1;
    t->OnClick();
    EXPECT_TRUE(t->value());
    wc::UICamera::currentTouchID = -2;
    t->OnClick();
    EXPECT_TRUE(t->value()) << "the right button does not flip";
    wc::UICamera::currentTouchID = 0;
    // With an accepted touch id and the collider switched off, only the collider can be the reason
    // that nothing flips.
    t->GetComponent<engine::BoxCollider>()->set_enabled(false);
    t->OnClick();
    EXPECT_TRUE(t->value());
    t->GetComponent<engine::BoxCollider>()->set_enabled(true);
    // The same toggle is now tapped through injected input. Down and up each get a step, so the
    // press is seen before the release. It was on, so one tap leaves it off.
    Down(100, 100);
    Step();
    Up(100, 100);
    Step();
    EXPECT_FALSE(t->value()) << "a tap flips it through the event system";
}

// A toggle on an object of its own, its picture a child widget: the
// collider the scripts ask for covers the child, so a tap flips it.
TEST_F(ToggleTest, ATapFlipsAToggleWithoutAWidgetOfItsOwn) {
    auto* go = engine::GameObject::Create("Plain");
    go->transform()->SetParent(panel->transform(), false);
    // Local positions count from the middle of the screen at (720, 360), so this puts the object
    // at screen point (300, 200), where the tap lands below.
    go->transform()->set_localPosition({300 - 720, 200 - 360, 0});
    QuadWidget* picture = NewQuad(panel, NewMaterial(), 0, "Picture");
    picture->transform()->SetParent(go->transform(), false);
    picture->mWidth = 80;
    picture->mHeight = 60;
    auto* t = go->AddComponent<UIToggle>();
    wc::BrimTools::AddWidgetCollider(go);
    auto* box = go->GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    // The object has no widget, so the box takes its size from the child picture, 80 x 60.
    EXPECT_EQ(box->size, (engine::Vector3{80, 60, 0}));
    Step();
    Down(300, 200);
    Step();
    Up(300, 200);
    Step();
    EXPECT_TRUE(t->value());
    // Asked again, the collider there is refitted, not doubled.
    picture->mWidth = 120;
    wc::BrimTools::AddWidgetCollider(go);
    EXPECT_EQ(go->GetComponents<engine::BoxCollider>().size(), 1u);
    EXPECT_EQ(box->size, (engine::Vector3{120, 60, 0}));
}

// Under an event camera that finds objects without colliders, none is added;
// the widget only learns to keep a collider it gets fitted.
TEST_F(ToggleTest, NoColliderUnderAFlatEventCamera) {
    QuadWidget* w = NewQuad(panel, NewMaterial(), 0, "W");
    // The event type has to be set before the collider is asked for, because that call decides by
    // it whether to add one.
    cam->eventType = wc::UICamera::EventType::UI_2D;
    wc::BrimTools::AddWidgetCollider(w->gameObject());
    EXPECT_EQ(w->GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_TRUE(w->autoResizeBoxCollider);
}

TEST_F(ToggleTest, TheOlderMessageGoesOnlyWithoutValidCallbacks) {
    struct Receiver : engine::Cloneable<Receiver, engine::Behaviour> {
        std::vector<bool> got;
        void OnActivate(bool v) { got.push_back(v); }
    };
    // Messages are found by their registered name, so without this line the receiver would never
    // hear OnActivate.
    engine::Messages::Register<Receiver>("OnActivate", &Receiver::OnActivate);
    auto* r = engine::GameObject::Create("R")->AddComponent<Receiver>();
    UIToggle* t = Toggle("T");
    t->eventReceiver = r->gameObject();
    Step();
    t->set_value(true);
    t->functionName = "NoSuchMessage";
    t->set_value(false);  // an unknown name is silent
    t->functionName = "OnActivate";
    // Even a callback that does nothing counts as a listed one and keeps the older message from
    // being sent.
    EventDelegateAdd(t, [] {});
    t->set_value(true);
    EXPECT_EQ(r->got, (std::vector<bool>{false, true})) << "start, then the first change; none once a callback is listed";
}

TEST_F(ToggleTest, CompanionsSwitchObjectsAndComponentsWithTheToggle) {
    UIToggle* t = Toggle("T");
    auto* shown = engine::GameObject::Create("Shown");
    auto* hidden = engine::GameObject::Create("Hidden");
    auto* objs = t->gameObject()->AddComponent<wc::UIToggledObjects>();
    objs->activate.push_back(shown);
    objs->deactivate.push_back(hidden);
    objs->activate.push_back(nullptr);  // missing entries are skipped
    // The older single target, present when the companion wakes: with
    // inverse it is switched against the toggle.
    UIToggle* older = Toggle("Older");
    auto* legacy = engine::GameObject::Create("Legacy");
    // The object is inactive while the companion is added, so the companion wakes only at
    // SetActive(true), when target and inverse are already filled in. Waking then moves the target
    // into the deactivate list, which is the one entry counted below.
    older->gameObject()->SetActive(false);
    auto* olderObjs = older->gameObject()->AddComponent<wc::UIToggledObjects>();
    olderObjs->target = legacy;
    olderObjs->inverse = true;
    older->gameObject()->SetActive(true);
    EXPECT_EQ(olderObjs->deactivate.size(), 1u);
    auto* comps = t->gameObject()->AddComponent<wc::UIToggledComponents>();
    auto* box = legacy->AddComponent<engine::BoxCollider>();
    // The collider sits on the legacy object but is switched by the other toggle, so the component
    // and its object are driven independently.
    comps->deactivate.push_back(box);
    Step();
    t->set_value(true);
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_FALSE(box->enabled());
    t->set_value(false);
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_TRUE(hidden->activeSelf());
    EXPECT_TRUE(box->enabled());
    older->set_value(true);
    EXPECT_FALSE(legacy->activeSelf());
}

// ---- saved options --------------------------------------------------------------

TEST_F(ToggleTest, ASavedToggleComesBackAndWritesEveryChange) {
    struct Case {
        const char* key;
        std::variant<std::monostate, int, std::string> stored;
        bool startsActive;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"Brim State: Opt", std::monostate{}, true, true},   // nothing stored: its start value
        {"Brim State: Opt", std::monostate{}, false, false},
        {"Brim State: Opt", 0, true, false},
        {"Brim State: Opt", 7, false, true},                  // any non-zero is on
        {"Brim State: Opt", std::string("1"), false, false},  // a text under the key reads as the default
    };
    for (const Case& c : cases) {
        bridge->values.clear();
        // At most one of these two writes happens. With a monostate neither does, and the store
        // stays empty.
        if (auto* i = std::get_if<int>(&c.stored)) bridge->values[c.key] = *i;
        if (auto* s = std::get_if<std::string>(&c.stored)) bridge->values[c.key] = *s;
        UIToggle* t = Toggle("Opt");
        t->startsActive = c.startsActive;
        t->gameObject()->AddComponent<wc::UISavedOption>();  // the key follows the object's name
        Step();
        EXPECT_EQ(t->value(), c.expected) << c.key;
        // The opposite value makes this a real change, since setting the same value again raises
        // nothing. For the text row it also shows the write replacing the text with an int:
        // expected is false, so 1 is stored.
        t->set_value(!c.expected);
        // The default of -1 tells a key that was never written from a stored 0.
        EXPECT_EQ(bridge->GetInt(c.key, -1), c.expected ? 0 : 1);
        // Destroyed at once, so the toggle of this row is gone before the next row builds another
        // under the same name and key.
        engine::Object::DestroyImmediate(t->gameObject());
    }
}

TEST_F(ToggleTest, ARadioGroupUnderASavedOptionComesBackWithTheOptionLastOn) {
    // One window session: a group of options under a saved option without
    // a toggle of its own; the window closes (disables) at the end.
    auto session = [&](const std::vector<std::string>& names, int turnOn) {
        auto* group = engine::GameObject::Create("Quality");
        std::vector<UIToggle*> ts;
        for (const std::string& n : names) ts.push_back(Toggle(n, 3, group));
        // The first option asks to start on, yet the results below show that the saved option
        // overrides it, even when nothing is stored.
        ts[0]->startsActive = true;
        auto* saved = group->AddComponent<wc::UISavedOption>();
        EXPECT_EQ(saved->key(), "Brim State: Quality");
        Step();
        const std::vector<bool> restored = Values(ts);
        if (turnOn >= 0) ts[static_cast<std::size_t>(turnOn)]->set_value(true);
        // Disabling the group is the close of the window. It comes before the destruction so that
        // the name of the option then on is in the store for the next session.
        group->SetActive(false);
        engine::Object::DestroyImmediate(group);
        return restored;
    };
    EXPECT_EQ(session({"Low", "High"}, 1), (std::vector<bool>{false, false})) << "nothing stored matches no name";
    EXPECT_EQ(bridge->GetString("Brim State: Quality", ""), "High");
    // This session changes nothing, so it closes with "High" still on and leaves that name for the
    // next session, which has no option called so.
    EXPECT_EQ(session({"Low", "High"}, -1), (std::vector<bool>{false, true}));
    EXPECT_EQ(session({"Low", "Ultra"}, -1), (std::vector<bool>{false, false})) << "a renamed option comes back unchecked";
}

}  // namespace
}  // namespace uitest
