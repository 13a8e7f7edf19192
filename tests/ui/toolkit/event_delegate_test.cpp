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

class Target : public engine::Cloneable<Target, engine::Behaviour> {
public:
    std::vector<std::string> calls;
    void Ping() { calls.push_back("Ping"); }
    void Take(int v) { calls.push_back("Take " + std::to_string(v)); }
};

class EventDelegateTest : public testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            engine::Messages::Register<Target>("Ping", &Target::Ping);
            engine::Messages::Register<Target>("Take", &Target::Take);
            registered = true;
        }
        engine::Scene::DestroyAll();
    }
    void TearDown() override { engine::Scene::DestroyAll(); }
    std::vector<std::string> order;
    EventDelegate::Callback Rec(const std::string& name) {
        return EventDelegate::MakeCallback([this, name] { order.push_back(name); });
    }
};

TEST_F(EventDelegateTest, ExecuteRunsInOrderAndSurvivesChangesAndFailures) {
    wctest::LogCapture logs;
    EventDelegate::List list;
    EventDelegate::Add(&list, Rec("a"));
    EventDelegate::Add(&list, Rec("once"), true);
    auto b = Rec("b");
    // "remover" takes itself out: the entry now at its index runs next.
    EventDelegate::Callback remover;
    remover = EventDelegate::MakeCallback([&] {
        order.push_back("remover");
        EventDelegate::Remove(&list, remover);
    });
    EventDelegate::Add(&list, remover);
    EventDelegate::Add(&list, EventDelegate::MakeCallback([&] {
        order.push_back("fails");
        throw std::runtime_error("outer");
    }));
    EventDelegate::Add(&list, b);
    EventDelegate::Add(&list, b);  // already there
    EventDelegate::Execute(list);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "once", "remover", "fails", "b"}));
    EXPECT_TRUE(logs.Has("outer"));
    order.clear();
    EventDelegate::Execute(list);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "fails", "b"}));
    EXPECT_TRUE(EventDelegate::Remove(&list, b));
    EXPECT_FALSE(EventDelegate::Remove(&list, b));
}

TEST_F(EventDelegateTest, NestedFailureLogsTheInnerMessageAndClearingTheListStopsTheRun) {
    wctest::LogCapture logs;
    EventDelegate::List list;
    EventDelegate::Add(&list, EventDelegate::MakeCallback([] {
        try {
            throw std::runtime_error("inner cause");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("wrapper"));
        }
    }));
    EventDelegate::Add(&list, EventDelegate::MakeCallback([&] {
        order.push_back("clear");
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
    EventDelegate::Add(&inner, Rec("inner"), true);
    EventDelegate::Add(&outer, Rec("outer-1"));
    EventDelegate::Add(&outer, EventDelegate::MakeCallback([&] { EventDelegate::Execute(inner); }));
    EventDelegate::Add(&outer, Rec("outer-2"));
    EventDelegate::Execute(outer);
    EventDelegate::Execute(outer);
    EXPECT_EQ(order, (std::vector<std::string>{"outer-1", "inner", "outer-2", "outer-1", "outer-2"}));
}

TEST_F(EventDelegateTest, NamedMethodsGoThroughTheRegistryWithTheirErrorTexts) {
    wctest::LogCapture logs;
    auto* t = engine::GameObject::Create("T")->AddComponent<Target>();
    EventDelegate ping(t, "Ping");
    EXPECT_TRUE(ping.isValid());
    EXPECT_TRUE(ping.Execute());
    EventDelegate take(t, "Take");
    take.parameters().emplace_back(engine::MessageArg{std::int64_t{7}});
    EXPECT_TRUE(take.Execute());
    EXPECT_EQ(t->calls, (std::vector<std::string>{"Ping", "Take 7"}));

    EventDelegate missing(t, "Nope");
    EXPECT_FALSE(missing.Execute());
    EXPECT_TRUE(logs.Has("Could not find method 'Nope' on"));

    EventDelegate wrong(t, "Take");
    wrong.parameters().emplace_back(engine::MessageArg{std::string("x")});
    EXPECT_FALSE(wrong.Execute());
    EXPECT_TRUE(logs.Has(".Take: \n  Expected: "));
    EXPECT_TRUE(logs.Has("\n  Received: string\n"));

    // Named entries are copied into the list once.
    EventDelegate::List list;
    EventDelegate::Add(&list, ping);
    EventDelegate::Add(&list, ping);
    EXPECT_EQ(list.size(), 1u);
    EventDelegate::Add(nullptr, ping);
    EXPECT_TRUE(logs.Has("Attempting to add a callback to a list that's null"));

    // A destroyed target makes the entry invalid.
    engine::Object::DestroyImmediate(t->gameObject());
    EXPECT_FALSE(ping.isValid());
    EXPECT_FALSE(ping.Execute());
    EXPECT_FALSE(EventDelegate::IsValid(&list));
}

}  // namespace
