/*
 * Keeps the states and sinks in maps by 16-bit id, with name maps beside them, and moves each sink
 * from one state to another on request. A sink must be created before its states, since a state is
 * registered under an existing sink. ChangeStateForce runs the exit and enter callbacks
 * synchronously and records the current and previous ids, while Update passes the elapsed time to
 * the current states. Lookups that miss return null, kNoId or an empty optional, so an unknown
 * name ends as a false result rather than an exception.
 */
#include "client/statemachine/GameStateMachine.h"

#include <algorithm>

namespace wc::StateMachine {

// Fills both free lists in ascending order, so taking the front hands out 0, 1, 2 and so on.
// FindState, FindSink and Update rely on these ids being dense.
GameStateMachine::GameStateMachine() {
    for (std::uint16_t i = 0; i < kMaxStates; ++i) m_free_state_id_list.push_back(i);
    for (std::uint16_t i = 0; i < kMaxSinks; ++i) m_free_sink_id_list.push_back(i);
}

GameStateMachine::~GameStateMachine() = default;

bool GameStateMachine::CreateSink(const std::string& sink_name) {
    if (m_free_sink_id_list.empty()) return false;
    return CreateSinkImpl(m_free_sink_id_list.front(), sink_name);
}

// The id must be below kMaxSinks and unused. A repeated name is accepted: the name map then points
// to the newer sink, and the older one stays reachable by id.
bool GameStateMachine::CreateSinkImpl(std::uint16_t sink_id, const std::string& set_name) {
    if (sink_id >= kMaxSinks) return false;
    // An id in use stays with its sink.
    if (m_state_sink_array.count(sink_id) != 0) return false;
    GameStateSink sink;
    sink.id = sink_id;
    sink.sink_name = set_name;
    m_state_sink_array[sink_id] = std::move(sink);
    m_sink_name_to_id[set_name] = sink_id;
    // Removes by value because a caller may pick an id that is not at the front of the list.
    m_free_sink_id_list.remove(sink_id);
    return true;
}

// Returns null when the sink name is unknown or all 64 state ids are taken. The machine keeps
// ownership of the returned state.
StateMachineState* GameStateMachine::CreateNormalState(const std::string& state_name, const std::string& sink_name) {
    GameStateSink* sink = FindSink(sink_name);
    if (sink == nullptr || m_free_state_id_list.empty()) return nullptr;
    return CreateStateImpl(m_free_state_id_list.front(), state_name, sink->id, StateComposeType::SCT_NORMAL, kNoId);
}

// Registers a state under a chosen id. Every rejection returns before the maps and the free list
// change, so a failed call leaves no half-registered state. As with sinks, a repeated name makes
// the name map point to the newer state.
StateMachineState* GameStateMachine::CreateStateImpl(std::uint16_t state_id, const std::string& state_name,
                                                     std::uint16_t sink_id, StateComposeType com_type,
                                                     std::uint16_t parent_id) {
    auto sinkIt = m_state_sink_array.find(sink_id);
    if (state_id >= kMaxStates || sinkIt == m_state_sink_array.end() || m_state_array.count(state_id) != 0)
        return nullptr;
    GameStateSink& sink = sinkIt->second;
    std::unique_ptr<StateMachineState> state;
    switch (com_type) {
        case StateComposeType::SCT_NORMAL:
        case StateComposeType::SCT_COMPOSE:
            state = std::make_unique<StateMachineState>(this, state_id, state_name);
            if (!sink.contain_state_id_list) sink.contain_state_id_list.emplace();
            sink.contain_state_id_list->push_back(state_id);
            break;
        // A sub state needs an existing compose parent in the same sink. It is listed with that
        // parent and not in the sink's own list, and since its own type is SCT_SUB it cannot be a
        // parent here, which keeps nesting one level deep.
        case StateComposeType::SCT_SUB: {
            auto parentIt = m_state_array.find(parent_id);
            if (parentIt == m_state_array.end()) return nullptr;
            StateMachineState& parent = *parentIt->second;
            if (parent.m_compose_type != StateComposeType::SCT_COMPOSE || parent.m_sink_id != sink_id) return nullptr;
            state = std::make_unique<StateMachineState>(this, state_id, state_name);
            state->m_parent_state_id = parent_id;
            parent.m_sub_state_id_list.push_back(state_id);
            break;
        }
        default:
            return nullptr;
    }
    state->m_sink_id = sink_id;
    state->m_compose_type = com_type;
    // Taken before the move below, which leaves the local pointer empty.
    StateMachineState* raw = state.get();
    m_state_array[state_id] = std::move(state);
    m_name_2_id[state_name] = state_id;
    m_free_state_id_list.remove(state_id);
    return raw;
}

// The size test expects dense ids from 0: with three states, ids 0 to 2 pass and 3 is refused
// before the map is searched.
StateMachineState* GameStateMachine::FindState(std::uint16_t state_id) {
    if (state_id == kNoId || state_id >= m_state_array.size()) return nullptr;
    auto it = m_state_array.find(state_id);
    return it == m_state_array.end() ? nullptr : it->second.get();
}

GameStateMachine::GameStateSink* GameStateMachine::FindSink(std::uint16_t sink_id) {
    if (sink_id == kNoId || sink_id >= m_state_sink_array.size()) return nullptr;
    auto it = m_state_sink_array.find(sink_id);
    return it == m_state_sink_array.end() ? nullptr : &it->second;
}

GameStateMachine::GameStateSink* GameStateMachine::FindSink(const std::string& name) {
    auto it = m_sink_name_to_id.find(name);
    if (it == m_sink_name_to_id.end()) return nullptr;
    auto s = m_state_sink_array.find(it->second);
    return s == m_state_sink_array.end() ? nullptr : &s->second;
}

std::uint16_t GameStateMachine::GetStateIdFromName(const std::string& name) const {
    auto it = m_name_2_id.find(name);
    return it == m_name_2_id.end() ? kNoId : it->second;
}

std::optional<std::string> GameStateMachine::GetStateNameFromId(std::uint16_t state_id) const {
    auto it = m_state_array.find(state_id);
    if (it == m_state_array.end()) return std::nullopt;
    return it->second->m_state_name;
}

std::uint16_t GameStateMachine::GetSinkIdFromName(const std::string& name) const {
    auto it = m_sink_name_to_id.find(name);
    return it == m_sink_name_to_id.end() ? kNoId : it->second;
}

std::uint16_t GameStateMachine::GetSinkRunState(std::uint16_t sink_id) {
    GameStateSink* sink = FindSink(sink_id);
    return sink == nullptr ? kNoId : sink->cur_state_id;
}

// A sink without a current state holds kNoId, which no state can have, so the name lookup itself
// yields the empty result.
std::optional<std::string> GameStateMachine::GetSinkRunState(const std::string& sink_name) {
    GameStateSink* sink = FindSink(sink_name);
    if (sink == nullptr) return std::nullopt;
    return GetStateNameFromId(sink->cur_state_id);
}

// A sub state counts as active only if the sink is in its parent and the parent's running sub is
// this one. The second test alone would not do, because a compose state keeps m_cur_run_sub after
// it is left.
bool GameStateMachine::IsInState(std::uint16_t state_id) {
    StateMachineState* state = FindState(state_id);
    if (state == nullptr) return false;
    GameStateSink* sink = FindSink(state->m_sink_id);
    if (sink == nullptr) return false;
    if (state->m_compose_type != StateComposeType::SCT_SUB) return sink->cur_state_id == state_id;
    StateMachineState* parent = FindState(state->m_parent_state_id);
    return parent != nullptr && sink->cur_state_id == parent->m_state_id && parent->m_cur_run_sub == state_id;
}

bool GameStateMachine::ChangeStateForce(std::uint16_t state_id) {
    StateMachineState* target = FindState(state_id);
    if (target == nullptr) return false;
    GameStateSink* sink = FindSink(target->m_sink_id);
    if (sink == nullptr) return false;

    // Re-entering runs exit and enter but leaves the sink's current and previous ids alone.
    // Without permission to re-enter, the request changes nothing and returns false.
    if (IsInState(state_id)) {
        if (!target->IsStateReEnter()) return false;
        target->Exit();
        target->Enter();
        return true;
    }

    if (target->m_compose_type != StateComposeType::SCT_SUB) {
        if (StateMachineState* current = FindState(sink->cur_state_id)) current->Exit();
        sink->previous_state_id = sink->cur_state_id;
        // Set before Enter, so an enter callback that asks for another change already finds this
        // state as the current one and exits it properly. For a compose state, Enter also goes
        // down into the sub state that ran last.
        sink->cur_state_id = state_id;
        target->Enter();
        return true;
    }

    StateMachineState* parent = FindState(target->m_parent_state_id);
    if (parent == nullptr) return false;
    // With the parent already active, only the sub states swap; the parent gets neither an exit
    // nor an enter call.
    if (IsInState(parent->m_state_id)) {
        StateMachineState* running = FindState(parent->m_cur_run_sub);
        if (running != nullptr && running != parent) running->Exit();
        parent->m_previous_sub = parent->m_cur_run_sub;
        target->Enter();
        parent->m_cur_run_sub = state_id;
    } else {
        // The target must be recorded before parent->Enter(), which follows m_cur_run_sub
        // downwards and so enters the target too. That is why no separate target->Enter() appears
        // here.
        parent->m_previous_sub = parent->m_cur_run_sub;
        parent->m_cur_run_sub = state_id;
        if (StateMachineState* current = FindState(sink->cur_state_id)) current->Exit();
        parent->Enter();
        sink->previous_state_id = sink->cur_state_id;
        sink->cur_state_id = parent->m_state_id;
    }
    return true;
}

bool GameStateMachine::ChangeStateForce(const std::string& state_name) {
    // An unknown name becomes kNoId, which FindState refuses, so the result is false.
    return ChangeStateForce(GetStateIdFromName(state_name));
}

void GameStateMachine::Update(float elapse_time) {
    // Sinks and states are looked up afresh at each step, so a change that sink 0 makes in sink 1
    // takes effect within the same Update.
    for (std::uint16_t k = 0; k < m_state_sink_array.size(); ++k) {
        GameStateSink* sink = FindSink(k);
        if (sink == nullptr) continue;
        if (StateMachineState* current = FindState(sink->cur_state_id)) current->Excute(elapse_time);
    }
}

}  // namespace wc::StateMachine
