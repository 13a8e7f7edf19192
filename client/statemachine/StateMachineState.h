#pragma once
// One state of a GameStateMachine. It belongs to one sink, may be a compose
// state with sub states, and calls its owner back through a listener object
// or script functions.
#include <cstdint>
#include <string>
#include <vector>

#include "client/statemachine/GameStatePredependency.h"
#include "script/LuaFunction.h"
#include "script/LuaTable.h"

namespace wc::StateMachine {

class GameStateMachine;

class StateMachineState {
public:
    StateMachineState(GameStateMachine* parent_machine, std::uint16_t state_id, std::string name);
    ~StateMachineState();
    StateMachineState(const StateMachineState&) = delete;
    StateMachineState& operator=(const StateMachineState&) = delete;

    // Enter, step and exit along the chain of running sub states.
    void Enter();
    void Excute(float elapsedTime);
    void Exit();

    void RunEnterFunction();
    void RunExcuteFunction(float elapse_time);
    void RunExitFunction();

    void SetStateCanReEnter(bool canReEnter) { m_can_re_enter = canReEnter; }
    bool IsStateReEnter();
    // Replaces whatever callbacks the state had (a previous listener gets
    // Free). The listener stays owned by the caller.
    void SetCallbackAsCListner(IGameStateListner* listner);
    void ClearCallbackInfo();

    std::uint16_t GetSinkId() const { return m_sink_id; }
    std::uint16_t GetId() const { return m_state_id; }
    const std::string& GetName() const { return m_state_name; }
    StateComposeType GetComposeType() const { return m_compose_type; }
    StateCallbackType GetCallbackType() const { return m_callback_type; }

    std::uint16_t m_sink_id = kNoId;
    std::uint16_t m_state_id = kNoId;
    std::string m_state_name;
    GameStateMachine* m_parent_machine = nullptr;
    StateComposeType m_compose_type = StateComposeType::SCT_NORMAL;
    std::vector<std::uint16_t> m_sub_state_id_list;
    std::uint16_t m_cur_run_sub = kNoId;
    std::uint16_t m_previous_sub = kNoId;
    std::uint16_t m_parent_state_id = kNoId;
    IGameStateListner* m_listner = nullptr;
    bool m_can_re_enter = false;
    StateCallbackType m_callback_type = StateCallbackType::CALLT_NONE;
    LuaTablePtr m_callback_table;
    LuaFunctionPtr m_enter_func, m_excute_func, m_exit_func;

private:
    // The running sub state of a compose state; null for any other state or
    // when none is found.
    StateMachineState* RunningSub() const;
    void CallTableField(const char* field, const float* elapsed);
};

}  // namespace wc::StateMachine
