/*
 * Runs the callbacks of one state and, for a compose state, of the sub states running beneath it.
 * Enter, Excute and Exit walk that chain through RunningSub, and the Run... functions dispatch on
 * m_callback_type to a listener, three separate script functions or the fields of a script table.
 * One kind of callback is in force at a time, and ClearCallbackInfo releases it before another is
 * installed.
 */
#include "client/statemachine/StateMachineState.h"

#include "client/statemachine/GameStateMachine.h"

namespace wc::StateMachine {

// Sets only the identity; CreateStateImpl fills in the sink, compose type and parent afterwards.
StateMachineState::StateMachineState(GameStateMachine* parent_machine, std::uint16_t state_id, std::string name)
    : m_state_id(state_id), m_state_name(std::move(name)), m_parent_machine(parent_machine) {}

// Free is therefore called when a listener is replaced or cleared, but not when the state is
// destroyed.
StateMachineState::~StateMachineState() {
    // Script handles are the state's own; a listener is only let go.
    if (m_callback_type != StateCallbackType::CALLT_C_LISTNER) ClearCallbackInfo();
}

StateMachineState* StateMachineState::RunningSub() const {
    if (m_compose_type != StateComposeType::SCT_COMPOSE || m_parent_machine == nullptr) return nullptr;
    StateMachineState* sub = m_parent_machine->FindState(m_cur_run_sub);
    // A state is never its own sub state; refuse a loop rather than recurse.
    return sub == this ? nullptr : sub;
}

// Outer state first, then inward. The running sub is looked up after the state's own callback, so
// a sub chosen in that callback is the one entered.
void StateMachineState::Enter() {
    RunEnterFunction();
    // Down the chain of running sub states, bounded by the number of states.
    StateMachineState* s = RunningSub();
    for (int depth = 0; s != nullptr && depth < kMaxStates; ++depth) {
        s->RunEnterFunction();
        s = s->RunningSub();
    }
}

void StateMachineState::Excute(float elapsedTime) {
    RunExcuteFunction(elapsedTime);
    StateMachineState* s = RunningSub();
    for (int depth = 0; s != nullptr && depth < kMaxStates; ++depth) {
        s->RunExcuteFunction(elapsedTime);
        s = s->RunningSub();
    }
}

// The whole chain is collected before any callback runs, so an exit callback cannot alter which
// states are told. For a compose state with one running sub, the sub quits first and the compose
// state last.
void StateMachineState::Exit() {
    // Innermost first.
    std::vector<StateMachineState*> chain;
    for (StateMachineState* s = RunningSub(); s != nullptr && chain.size() < kMaxStates; s = s->RunningSub())
        chain.push_back(s);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->RunExitFunction();
    RunExitFunction();
}

// For a compose state the innermost running sub decides, and the compose state's own flag is not
// consulted. A compose state with no running sub may always be re-entered.
bool StateMachineState::IsStateReEnter() {
    StateMachineState* last = this;
    for (int depth = 0; last->m_compose_type == StateComposeType::SCT_COMPOSE && depth < kMaxStates; ++depth) {
        StateMachineState* sub = last->RunningSub();
        if (sub == nullptr) return true;
        last = sub;
    }
    return last->m_can_re_enter;
}

// Looks the field up on each call, so a function replaced in the table takes effect at the next
// one. A missing table or a field that is not a function is skipped silently. A null elapsed means
// the script gets the state name alone.
void StateMachineState::CallTableField(const char* field, const float* elapsed) {
    if (IsNull(m_callback_table)) return;
    LuaValue v = m_callback_table->Get(field);
    const LuaFunctionPtr* f = v.Get<LuaFunctionPtr>();
    if (f == nullptr || IsNull(*f)) return;
    if (elapsed)
        (*f)->Call(m_state_name, static_cast<double>(*elapsed));
    else
        (*f)->Call(m_state_name);
}

// Listeners receive the state object, script functions only its name. A callback that is not set
// is skipped.
void StateMachineState::RunEnterFunction() {
    switch (m_callback_type) {
        case StateCallbackType::CALLT_C_LISTNER:
            if (m_listner) m_listner->OnStateEnter(this);
            break;
        case StateCallbackType::CALLT_MULIT_FUNC_OBJ:
            if (!IsNull(m_enter_func)) m_enter_func->Call(m_state_name);
            break;
        case StateCallbackType::CALLT_FUNC_IN_TABLE:
            CallTableField("StateEnter", nullptr);
            break;
        case StateCallbackType::CALLT_NONE:
            break;
    }
}

void StateMachineState::RunExcuteFunction(float elapse_time) {
    switch (m_callback_type) {
        case StateCallbackType::CALLT_C_LISTNER:
            if (m_listner) m_listner->OnStateUpdate(this, elapse_time);
            break;
        case StateCallbackType::CALLT_MULIT_FUNC_OBJ:
            // Widened to double, the number type Lua normally uses.
            if (!IsNull(m_excute_func)) m_excute_func->Call(m_state_name, static_cast<double>(elapse_time));
            break;
        case StateCallbackType::CALLT_FUNC_IN_TABLE:
            CallTableField("StateUpdate", &elapse_time);
            break;
        case StateCallbackType::CALLT_NONE:
            break;
    }
}

void StateMachineState::RunExitFunction() {
    switch (m_callback_type) {
        case StateCallbackType::CALLT_C_LISTNER:
            if (m_listner) m_listner->OnStateQuit(this);
            break;
        case StateCallbackType::CALLT_MULIT_FUNC_OBJ:
            if (!IsNull(m_exit_func)) m_exit_func->Call(m_state_name);
            break;
        case StateCallbackType::CALLT_FUNC_IN_TABLE:
            CallTableField("StateQuit", nullptr);
            break;
        case StateCallbackType::CALLT_NONE:
            break;
    }
}

void StateMachineState::SetCallbackAsCListner(IGameStateListner* listner) {
    // Must run while m_callback_type still describes the old callbacks; storing the new listener
    // first would get it freed and nulled here. Installing the same listener again therefore also
    // calls its Free.
    ClearCallbackInfo();
    m_listner = listner;
    m_callback_type = StateCallbackType::CALLT_C_LISTNER;
}

// Releases only the kind in force, then falls back to CALLT_NONE, so a second call does nothing.
void StateMachineState::ClearCallbackInfo() {
    switch (m_callback_type) {
        case StateCallbackType::CALLT_MULIT_FUNC_OBJ:
            for (LuaFunctionPtr* f : {&m_enter_func, &m_excute_func, &m_exit_func}) {
                // Dispose comes before reset because afterwards the state has no handle left to
                // dispose through.
                if (*f) (*f)->Dispose();
                f->reset();
            }
            break;
        case StateCallbackType::CALLT_C_LISTNER:
            if (m_listner) m_listner->Free();
            m_listner = nullptr;
            break;
        case StateCallbackType::CALLT_FUNC_IN_TABLE:
            if (m_callback_table) m_callback_table->Dispose();
            m_callback_table.reset();
            break;
        case StateCallbackType::CALLT_NONE:
            break;
    }
    m_callback_type = StateCallbackType::CALLT_NONE;
}

}  // namespace wc::StateMachine
