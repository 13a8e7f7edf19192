#pragma once
// A small state machine with parallel regions ("sinks"). Each sink has at
// most one current state; Update steps the current state of every sink in
// sink id order. States change only by force: whoever holds the machine
// decides when to go where. States and sinks are never removed.
//
// Main thread only.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/statemachine/GameStatePredependency.h"
#include "client/statemachine/StateMachineState.h"

namespace wc::StateMachine {

class GameStateMachine {
public:
    struct GameStateSink {
        std::uint16_t id = kNoId;
        std::string sink_name;
        std::uint16_t cur_state_id = kNoId;
        std::uint16_t previous_state_id = kNoId;
        // The normal and compose states of the sink; made with the first one.
        std::optional<std::vector<std::uint16_t>> contain_state_id_list;
    };

    GameStateMachine();
    ~GameStateMachine();
    GameStateMachine(const GameStateMachine&) = delete;
    GameStateMachine& operator=(const GameStateMachine&) = delete;

    bool CreateSink(const std::string& sink_name);
    bool CreateSinkImpl(std::uint16_t sink_id, const std::string& set_name);
    StateMachineState* CreateNormalState(const std::string& state_name, const std::string& sink_name);
    StateMachineState* CreateStateImpl(std::uint16_t state_id, const std::string& state_name, std::uint16_t sink_id,
                                       StateComposeType com_type, std::uint16_t parent_id);

    StateMachineState* FindState(std::uint16_t state_id);
    GameStateSink* FindSink(std::uint16_t sink_id);
    GameStateSink* FindSink(const std::string& name);
    std::uint16_t GetStateIdFromName(const std::string& name) const;
    // Nothing when no state has the id.
    std::optional<std::string> GetStateNameFromId(std::uint16_t state_id) const;
    std::uint16_t GetSinkIdFromName(const std::string& name) const;
    std::uint16_t GetSinkRunState(std::uint16_t sink_id);
    // The name of the sink's current state; nothing when there is no such
    // sink or it has no current state.
    std::optional<std::string> GetSinkRunState(const std::string& sink_name);

    bool IsInState(std::uint16_t state_id);
    bool ChangeStateForce(std::uint16_t state_id);
    bool ChangeStateForce(const std::string& state_name);
    void Update(float elapse_time);

private:
    std::map<std::uint16_t, std::unique_ptr<StateMachineState>> m_state_array;
    std::map<std::string, std::uint16_t> m_name_2_id;
    std::map<std::uint16_t, GameStateSink> m_state_sink_array;
    std::map<std::string, std::uint16_t> m_sink_name_to_id;
    std::list<std::uint16_t> m_free_state_id_list;
    std::list<std::uint16_t> m_free_sink_id_list;
};

}  // namespace wc::StateMachine
