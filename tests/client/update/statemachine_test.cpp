/*
 * Checks the state machine on its own, with C++ listeners and no Lua. A sink holds one current
 * state and steps separately from the others; a compose state can also have one of its sub states
 * running inside it. Each listener call is written to a journal, and the tests compare it with an
 * exact sequence, so a missing, extra or misplaced callback fails. States need an existing sink,
 * so every test creates its sinks first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/statemachine/GameStateMachine.h"

namespace {

using namespace wc::StateMachine;

// Writes "<state>.<call>" for every callback into a shared journal.
class JournalListener : public IGameStateListner {
public:
    // The journal is borrowed, so the vector must outlive the listener.
    explicit JournalListener(std::vector<std::string>* j) : j_(j) {}
    void OnStateEnter(StateMachineState* s) override { j_->push_back(s->GetName() + ".enter"); }
    void OnStateQuit(StateMachineState* s) override { j_->push_back(s->GetName() + ".quit"); }
    void OnStateUpdate(StateMachineState* s, float dt) override {
        // The step is written in whole tenths to keep float digits out of the text: 0.5 becomes
        // "update(5)" and 0.2 becomes "update(2)".
        j_->push_back(s->GetName() + ".update(" + std::to_string(static_cast<int>(dt * 10)) + ")");
    }
    // Only notes the call and deletes nothing, since the listeners here are fixture members or
    // locals.
    void Free() override { j_->push_back("free"); }

private:
    std::vector<std::string>* j_;
};

class StateMachineTest : public testing::Test {
protected:
    StateMachineState* Add(const std::string& name, const std::string& sink = "main") {
        StateMachineState* s = m.CreateNormalState(name, sink);
        // Creation gives null for an unknown sink; the null is passed on to the caller.
        if (s) s->SetCallbackAsCListner(&listener);
        return s;
    }
    // Members are destroyed in reverse order, so the machine goes first, while the listener and
    // the journal it points to still exist.
    std::vector<std::string> j;
    JournalListener listener{&j};
    GameStateMachine m;
};

TEST_F(StateMachineTest, IdLimitsAndDenseIds) {
    for (int i = 0; i < kMaxSinks; ++i) EXPECT_TRUE(m.CreateSink(std::string("s").append(std::to_string(i))));
    EXPECT_FALSE(m.CreateSink("one too many"));
    EXPECT_FALSE(m.CreateSinkImpl(16, "out of range"));
    // Ids are given out from 0 in order of creation, so the fourth sink, "s3", has id 3.
    EXPECT_EQ(m.GetSinkIdFromName("s3"), 3);

    // A sink name nobody has consumes no state id.
    EXPECT_EQ(m.CreateNormalState("x", "nobody"), nullptr);
    for (int i = 0; i < kMaxStates; ++i) {
        StateMachineState* s = m.CreateNormalState("st" + std::to_string(i), "s0");
        ASSERT_NE(s, nullptr);
        // The first id must be 0 although a creation has already failed above; had that attempt
        // used an id, every comparison here would be off by one.
        EXPECT_EQ(s->GetId(), i);
    }
    EXPECT_EQ(m.CreateNormalState("st64", "s0"), nullptr);
    EXPECT_EQ(m.FindState(kNoId), nullptr);
    EXPECT_EQ(m.GetStateIdFromName("missing"), kNoId);
    EXPECT_FALSE(m.GetStateNameFromId(200).has_value());
    // The two overloads report an unknown sink differently: by id the answer is kNoId, by name it
    // is an empty optional. The cast and the explicit string choose the overload.
    EXPECT_EQ(m.GetSinkRunState(static_cast<std::uint16_t>(99)), kNoId);
    EXPECT_FALSE(m.GetSinkRunState(std::string("missing")).has_value());
}

TEST_F(StateMachineTest, ForcedChangesCallQuitBeforeEnterAndTrackPrevious) {
    ASSERT_TRUE(m.CreateSink("main"));
    StateMachineState* a = Add("A");
    StateMachineState* b = Add("B");
    m.Update(0.1f);
    EXPECT_TRUE(j.empty()) << "no current state yet";
    EXPECT_FALSE(m.GetSinkRunState(std::string("main")).has_value());

    EXPECT_TRUE(m.ChangeStateForce("A"));
    EXPECT_TRUE(m.ChangeStateForce(b->GetId()));
    m.Update(0.5f);
    // A has no predecessor, so its enter comes without a quit. The earlier Update left no entry,
    // and the last one reaches only B.
    EXPECT_EQ(j, (std::vector<std::string>{"A.enter", "A.quit", "B.enter", "B.update(5)"}));
    auto* sink = m.FindSink(std::string("main"));
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->previous_state_id, a->GetId());
    EXPECT_EQ(m.GetSinkRunState(std::string("main")), "B");
    EXPECT_TRUE(m.IsInState(b->GetId()));
    EXPECT_FALSE(m.IsInState(a->GetId()));

    j.clear();
    EXPECT_FALSE(m.ChangeStateForce("no such state"));
    // Only ids 0 and 1 are in use here. A refused change must leave the current state as it was
    // and call nobody, so B gets no quit.
    EXPECT_FALSE(m.ChangeStateForce(static_cast<std::uint16_t>(40)));
    EXPECT_TRUE(j.empty());
    EXPECT_EQ(m.GetSinkRunState(std::string("main")), "B");
}

TEST_F(StateMachineTest, ReEnterOnlyWhenAllowed) {
    ASSERT_TRUE(m.CreateSink("main"));
    StateMachineState* a = Add("A");
    StateMachineState* b = Add("B");
    m.ChangeStateForce("A");
    m.ChangeStateForce("B");
    j.clear();
    EXPECT_FALSE(m.ChangeStateForce("B"));
    EXPECT_TRUE(j.empty());

    b->SetStateCanReEnter(true);
    EXPECT_TRUE(m.ChangeStateForce("B"));
    EXPECT_EQ(j, (std::vector<std::string>{"B.quit", "B.enter"}));
    // Re-entry does not count as a change of state: the previous state stays A and does not become
    // B.
    EXPECT_EQ(m.FindSink(std::string("main"))->previous_state_id, a->GetId());
}

TEST_F(StateMachineTest, NewListenerFreesTheOldOne) {
    ASSERT_TRUE(m.CreateSink("main"));
    StateMachineState* a = Add("A");
    std::vector<std::string> other;
    JournalListener second(&other);
    a->SetCallbackAsCListner(&second);
    EXPECT_EQ(j, std::vector<std::string>{"free"});
    m.ChangeStateForce("A");
    EXPECT_EQ(other, std::vector<std::string>{"A.enter"});
    // The second listener is a local and is gone before the fixture's machine, so it is detached
    // here.
    a->ClearCallbackInfo();
    EXPECT_EQ(other.back(), "free");
    EXPECT_EQ(a->GetCallbackType(), StateCallbackType::CALLT_NONE);
}

TEST_F(StateMachineTest, SinksStepInIdOrder) {
    ASSERT_TRUE(m.CreateSink("first"));
    ASSERT_TRUE(m.CreateSink("second"));
    // States are created and entered with the second sink first, so the order X, Y can come only
    // from the sink ids.
    Add("Y", "second");
    Add("X", "first");
    m.ChangeStateForce("Y");
    m.ChangeStateForce("X");
    j.clear();
    m.Update(0.2f);
    EXPECT_EQ(j, (std::vector<std::string>{"X.update(2)", "Y.update(2)"}));
}

TEST_F(StateMachineTest, ComposeAndSubStates) {
    ASSERT_TRUE(m.CreateSink("main"));
    StateMachineState* plain = Add("Plain");
    // CreateStateImpl takes the id from the caller; 1 is the next free one after Plain, which got
    // 0.
    StateMachineState* p = m.CreateStateImpl(1, "P", 0, StateComposeType::SCT_COMPOSE, kNoId);
    ASSERT_NE(p, nullptr);
    p->SetCallbackAsCListner(&listener);
    StateMachineState* s1 = m.CreateStateImpl(2, "S1", 0, StateComposeType::SCT_SUB, p->GetId());
    StateMachineState* s2 = m.CreateStateImpl(3, "S2", 0, StateComposeType::SCT_SUB, p->GetId());
    ASSERT_NE(s1, nullptr);
    ASSERT_NE(s2, nullptr);
    s1->SetCallbackAsCListner(&listener);
    s2->SetCallbackAsCListner(&listener);
    // A sub state needs a compose parent of the same sink.
    EXPECT_EQ(m.CreateStateImpl(4, "bad", 0, StateComposeType::SCT_SUB, plain->GetId()), nullptr);
    // Id 2 already belongs to S1, so the request is refused.
    EXPECT_EQ(m.CreateStateImpl(2, "dup", 0, StateComposeType::SCT_NORMAL, kNoId), nullptr);
    // The refused states must not show up in the parent's list, which keeps the order of creation.
    EXPECT_EQ(p->m_sub_state_id_list, (std::vector<std::uint16_t>{2, 3}));

    m.ChangeStateForce("Plain");
    j.clear();
    // Into a sub state of a parent not in the machine: the parent enters
    // first, then the sub state; the sink's current state is the parent.
    EXPECT_TRUE(m.ChangeStateForce("S1"));
    EXPECT_EQ(j, (std::vector<std::string>{"Plain.quit", "P.enter", "S1.enter"}));
    EXPECT_EQ(m.GetSinkRunState(std::string("main")), "P");
    // The sink reports only the parent, but IsInState also looks at the running sub state.
    EXPECT_TRUE(m.IsInState(s1->GetId()));
    EXPECT_FALSE(m.IsInState(s2->GetId()));

    j.clear();
    EXPECT_TRUE(m.ChangeStateForce("S2"));
    // Moving between sub states of one parent leaves the parent in place: P gets neither quit nor
    // enter.
    EXPECT_EQ(j, (std::vector<std::string>{"S1.quit", "S2.enter"}));
    EXPECT_EQ(p->m_previous_sub, s1->GetId());

    j.clear();
    m.Update(0.1f);
    // On update the parent goes before its sub state, the opposite of the order on leaving.
    EXPECT_EQ(j, (std::vector<std::string>{"P.update(1)", "S2.update(1)"}));

    // Leaving the compose state exits the innermost state first.
    j.clear();
    m.ChangeStateForce("Plain");
    EXPECT_EQ(j, (std::vector<std::string>{"S2.quit", "P.quit", "Plain.enter"}));

    // Re-entry follows the running sub state's flag.
    m.ChangeStateForce("S2");
    // P's own flag is never set; its answer changes from false to true only because S2's does.
    EXPECT_FALSE(p->IsStateReEnter());
    s2->SetStateCanReEnter(true);
    EXPECT_TRUE(p->IsStateReEnter());
}

TEST_F(StateMachineTest, ChangeFromInsideACallback) {
    ASSERT_TRUE(m.CreateSink("main"));
    Add("A");
    Add("C");
    // B's enter forwards to C at once, as the update states do.
    struct Forward : IGameStateListner {
        GameStateMachine* m;
        std::vector<std::string>* j;
        void OnStateEnter(StateMachineState*) override {
            j->push_back("B.enter");
            // This change runs inside the one that is still entering B, so the machine must
            // already treat B as current for B to get its quit.
            m->ChangeStateForce("C");
        }
        void OnStateQuit(StateMachineState*) override { j->push_back("B.quit"); }
    } forward;
    forward.m = &m;
    forward.j = &j;
    m.CreateNormalState("B", "main")->SetCallbackAsCListner(&forward);
    m.ChangeStateForce("A");
    m.ChangeStateForce("B");
    EXPECT_EQ(j, (std::vector<std::string>{"A.enter", "A.quit", "B.enter", "B.quit", "C.enter"}));
    EXPECT_EQ(m.GetSinkRunState(std::string("main")), "C");
    // The outer change to B returns after the nested one to C. If it wrote its own records at that
    // point, the current state would go back to B, or the previous one to A.
    EXPECT_EQ(m.FindSink(std::string("main"))->previous_state_id, m.GetStateIdFromName("B"));
}

}  // namespace
