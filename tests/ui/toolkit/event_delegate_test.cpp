// Callback lists: order, one-shot entries, lists changed while they run,
// failing entries, named methods through the message registry and their
// error texts.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/core/Scene.h"
#include "tests/support/LogCapture.h"
#include "ui/toolkit/EventDelegate.h"

namespace {

using wc::EventDelegate;

// Receives the named calls. Each method appends its own name and its arguments as text, so a
// single vector shows which method ran and what values reached it after conversion.
class Target : public engine::Cloneable<Target, engine::Behaviour> {
public:
    std::vector<std::string> calls;
    void Ping() { calls.push_back("Ping"); }
    void Take(int v) { calls.push_back("Take " + std::to_string(v)); }
    void Place(int x, std::string label, bool flag) {
        calls.push_back("Place " + std::to_string(x) + " " + label + " " + (flag ? "1" : "0"));
    }
    // A null object is recorded as "-", which lets the table below tell an unset object parameter
    // ("Own -") from a passed one ("Own Holder").
    void Own(engine::GameObject* g) { calls.push_back(std::string("Own ") + (g ? g->name() : "-")); }
};

class EventDelegateTest : public testing::Test {
protected:
    void SetUp() override {
        // gtest builds a new fixture for each test, so a member flag would start over. The
        // function-local static lives as long as the process and keeps the four registrations to
        // one run.
        static bool registered = false;
        if (!registered) {
            engine::Messages::Register<Target>("Ping", &Target::Ping);
            engine::Messages::Register<Target>("Take", &Target::Take);
            engine::Messages::Register<Target>("Place", &Target::Place);
            engine::Messages::Register<Target>("Own", &Target::Own);
            registered = true;
        }
        // Objects left in the scene by an earlier test are removed before this one builds its own.
        engine::Scene::DestroyAll();
    }
    void TearDown() override { engine::Scene::DestroyAll(); }
    // Callbacks append here when they run, so the vector is the run order across every list in a
    // test. It belongs to the fixture, and callbacks that write to it must not run after the test
    // ends.
    std::vector<std::string> order;
    EventDelegate::Callback Rec(const std::string& name) {
        // The name is captured by value because the callback runs after Rec has returned, when a
        // reference to the caller's temporary string would dangle.
        return EventDelegate::MakeCallback([this, name] { order.push_back(name); });
    }
};

TEST_F(EventDelegateTest, ExecuteRunsInOrderAndSurvivesChangesAndFailures) {
    wctest::LogCapture logs;
    EventDelegate::List list;
    EventDelegate::Add(&list, Rec("a"));
    EventDelegate::Add(&list, Rec("once"), true);
    // Kept in a variable because the repeated Add and both Remove calls below must refer to the
    // same callback.
    auto b = Rec("b");
    // "remover" takes itself out: the entry now at its index runs next.
    EventDelegate::Callback remover;
    // The lambda passes its own handle to Remove, so the variable is declared first and captured
    // by reference. Captured by value it would still be the empty handle from before the
    // assignment.
    remover = EventDelegate::MakeCallback([&] {
        order.push_back("remover");
        EventDelegate::Remove(&list, remover);
    });
    EventDelegate::Add(&list, remover);
    EventDelegate::Add(&list, EventDelegate::MakeCallback([&] {
        order.push_back("fails");
        // The exception must stay inside Execute: "b" comes after this entry and still has to run,
        // and the message has to turn up in the log.
        throw std::runtime_error("outer");
    }));
    EventDelegate::Add(&list, b);
    EventDelegate::Add(&list, b);  // already there
    EventDelegate::Execute(list);
    // Five names from six Add calls: the second Add of b put nothing in. "fails" is present
    // because it records itself before it throws.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "once", "remover", "fails", "b"}));
    EXPECT_TRUE(logs.Has("outer"));
    order.clear();
    EventDelegate::Execute(list);
    // "once" was dropped after its single run and "remover" took itself out. "fails" is still
    // here, so throwing does not cost an entry its place.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "fails", "b"}));
    EXPECT_TRUE(EventDelegate::Remove(&list, b));
    // Remove reports whether it found the entry. The false on the second call also confirms that
    // adding b twice stored it once.
    EXPECT_FALSE(EventDelegate::Remove(&list, b));
}

TEST_F(EventDelegateTest, NestedFailureLogsTheInnerMessageAndClearingTheListStopsTheRun) {
    wctest::LogCapture logs;
    EventDelegate::List list;
    EventDelegate::Add(&list, EventDelegate::MakeCallback([] {
        try {
            throw std::runtime_error("inner cause");
        } catch (...) {
            // Called inside the handler so that the exception being handled is attached to the new
            // one. The outer error is then "wrapper" with "inner cause" nested in it, and the log
            // must carry the nested text.
            std::throw_with_nested(std::runtime_error("wrapper"));
        }
    }));
    EventDelegate::Add(&list, EventDelegate::MakeCallback([&] {
        order.push_back("clear");
        // The list becomes empty while Execute is still walking it. The run has to look at the
        // list again after each callback, otherwise it would go on to the "never" entry that no
        // longer exists.
        list.clear();
    }));
    EventDelegate::Add(&list, Rec("never"));
    EventDelegate::Execute(list);
    EXPECT_TRUE(logs.Has("inner cause"));
    EXPECT_FALSE(logs.Has("wrapper"));
    EXPECT_EQ(order, std::vector<std::string>{"clear"});
}

TEST_F(EventDelegateTest, NestedListsRunInside) {
    EventDelegate::List inner, outer;
    // A one-shot entry, so the inner list has something to run just the first time it is executed.
    EventDelegate::Add(&inner, Rec("inner"), true);
    EventDelegate::Add(&outer, Rec("outer-1"));
    EventDelegate::Add(&outer, EventDelegate::MakeCallback([&] { EventDelegate::Execute(inner); }));
    EventDelegate::Add(&outer, Rec("outer-2"));
    EventDelegate::Execute(outer);
    EventDelegate::Execute(outer);
    // The first outer run gives outer-1, inner, outer-2. In the second the inner list is already
    // empty, which leaves outer-1, outer-2. The inner run must not disturb the position of the
    // outer one.
    EXPECT_EQ(order, (std::vector<std::string>{"outer-1", "inner", "outer-2", "outer-1", "outer-2"}));
}

TEST_F(EventDelegateTest, NamedMethodsGoThroughTheRegistryWithTheirErrorTexts) {
    wctest::LogCapture logs;
    auto* t = engine::GameObject::Create("T")->AddComponent<Target>();
    EventDelegate ping(t, "Ping");
    EXPECT_TRUE(ping.isValid());
    EXPECT_TRUE(ping.Execute());
    EventDelegate take(t, "Take");
    // The argument is held as a 64-bit integer while Take wants an int, so the call also covers
    // that conversion.
    take.parameters().emplace_back(engine::MessageArg{std::int64_t{7}});
    EXPECT_TRUE(take.Execute());
    EXPECT_EQ(t->calls, (std::vector<std::string>{"Ping", "Take 7"}));

    EventDelegate missing(t, "Nope");
    // An unknown method is reported through the return value and the log, not by an exception.
    EXPECT_FALSE(missing.Execute());
    EXPECT_TRUE(logs.Has("Could not find method 'Nope' on"));

    EventDelegate wrong(t, "Take");
    wrong.parameters().emplace_back(engine::MessageArg{std::string("x")});
    EXPECT_FALSE(wrong.Execute());
    // The error text is checked in two pieces, the method with its expected part and then the
    // received kind, so the text in between is left open here.
    EXPECT_TRUE(logs.Has(".Take: \n  Expected: "));
    EXPECT_TRUE(logs.Has("\n  Received: string\n"));

    // Named entries are copied into the list once.
    EventDelegate::List list;
    EventDelegate::Add(&list, ping);
    EventDelegate::Add(&list, ping);
    EXPECT_EQ(list.size(), 1u);
    // A null list is a logged mistake and not a crash.
    EventDelegate::Add(nullptr, ping);
    EXPECT_TRUE(logs.Has("Attempting to add a callback to a list that's null"));

    // A destroyed target makes the entry invalid.
    engine::Object::DestroyImmediate(t->gameObject());
    EXPECT_FALSE(ping.isValid());
    EXPECT_FALSE(ping.Execute());
    // The list's single entry is the copy of ping, which has the same destroyed target, so the
    // list as a whole counts as invalid.
    EXPECT_FALSE(EventDelegate::IsValid(&list));
}

// Named methods with several parameters: one parameter per method
// parameter (kept when already set), fixed values, fields of objects and
// the objects themselves, and the mismatch text naming both sides.
TEST_F(EventDelegateTest, NamedMethodsTakeOneParameterPerMethodParameter) {
    // The object's name matters: the cases below read it through the "name" field and through Own.
    auto* go = engine::GameObject::Create("Holder");
    Target* t = go->AddComponent<Target>();
    using P = EventDelegate::Parameter;
    using engine::MessageArg;
    struct Case {
        const char* method;
        std::vector<P> params;
        bool ok;
        std::string call;  // the recorded call, or the logged error's tail
    };
    // In the successful rows 2.0 arrives as the int 2 and the "name" field supplies "Holder". In
    // the failing rows a parameter that is not set, or whose field does not exist, shows up as
    // null, and Place refuses null for its int, string and bool.
    const std::vector<Case> cases = {
        {"Place", {P(MessageArg{std::int64_t{7}}), P(MessageArg{std::string("a")}), P(MessageArg{true})}, true,
         "Place 7 a 1"},
        {"Place", {P(MessageArg{2.0}), P(go, "name"), P(MessageArg{false})}, true, "Place 2 Holder 0"},
        {"Own", {P(go)}, true, "Own Holder"},
        {"Own", {}, true, "Own -"},  // an object parameter left unset is none
        {"Place", {}, false, ".Place: \n  Expected: int, string, bool\n  Received: null, null, null\n"},
        {"Place", {P(MessageArg{std::int64_t{5}})}, false,
         ".Place: \n  Expected: int, string, bool\n  Received: int, null, null\n"},
        {"Ping", {P(MessageArg{std::int64_t{1}})}, false, ".Ping: \n  Expected: no arguments\n  Received: int\n"},
        {"Place", {P(go, "noSuchField"), P(MessageArg{std::string("b")}), P(MessageArg{true})}, false,
         "Received: null, string, bool\n"},
    };
    for (const Case& c : cases) {
        // A fresh capture per case, so an error text logged by an earlier row cannot satisfy this
        // one.
        wctest::LogCapture logs;
        t->calls.clear();
        EventDelegate e(t, c.method);
        e.parameters() = c.params;
        EXPECT_EQ(e.Execute(), c.ok) << c.call;
        if (c.ok) {
            EXPECT_EQ(t->calls, std::vector<std::string>{c.call});
        } else {
            // On a mismatch the method must not have been entered at all, not even with default
            // values.
            EXPECT_TRUE(t->calls.empty()) << c.call;
            EXPECT_TRUE(logs.Has(c.call)) << c.call;
        }
    }
    // Resolving keeps a parameter already set and adds the missing ones
    // with their expected kinds.
    EventDelegate e(t, "Place");
    e.parameters().emplace_back(MessageArg{std::int64_t{9}});
    // The result is ignored because two of the three values are still missing and the call fails.
    // It is made for its side effect, which is filling the parameter list up to three.
    e.Execute();
    // An assertion that ends the test, because the lines below index up to element 2.
    ASSERT_EQ(e.parameters().size(), 3u);
    const MessageArg kept = e.parameters()[0].value();
    // Checked before std::get, which throws when the variant holds another kind.
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(kept));
    EXPECT_EQ(std::get<std::int64_t>(kept), 9);
    EXPECT_EQ(e.parameters()[1].expectedType, "string");
    EXPECT_EQ(e.parameters()[2].expectedType, "bool");
    // Setting the two added parameters completes the list, so the same delegate that failed above
    // now succeeds with the 9 it kept.
    e.parameters()[1].mValue = std::string("c");
    e.parameters()[2].mValue = true;
    t->calls.clear();
    EXPECT_TRUE(e.Execute());
    EXPECT_EQ(t->calls, std::vector<std::string>{"Place 9 c 1"});
}

}  // namespace
