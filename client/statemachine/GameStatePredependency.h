#pragma once
// The two enumerations of the state machine and the base class of listener
// objects that a state calls on enter, per update and on quit.
#include <cstdint>

namespace wc::StateMachine {

class StateMachineState;

// "No state, no sink, no parent" in every id field.
inline constexpr std::uint16_t kNoId = 0xFFFF;
inline constexpr std::uint16_t kMaxStates = 64;
inline constexpr std::uint16_t kMaxSinks = 16;

class GameStatePredependency {
public:
    enum class StateComposeType : int {
        SCT_NORMAL = 0,
        SCT_SUB = 1,
        SCT_COMPOSE = 2,
    };

    enum class StateCallbackType : int {
        CALLT_NONE = 0,
        CALLT_MULIT_FUNC_OBJ = 1,
        CALLT_FUNC_IN_TABLE = 2,
        CALLT_C_LISTNER = 3,
    };

    // A listener object; every operation is empty in the base.
    class IGameStateListner {
    public:
        virtual ~IGameStateListner() = default;
        virtual void OnStateEnter(StateMachineState* pCurState) { (void)pCurState; }
        virtual void OnStateQuit(StateMachineState* pCurState) { (void)pCurState; }
        virtual void OnStateUpdate(StateMachineState* pCurState, float elapseTime) {
            (void)pCurState;
            (void)elapseTime;
        }
        // Called when the state drops this listener.
        virtual void Free() {}
    };
};

using StateComposeType = GameStatePredependency::StateComposeType;
using StateCallbackType = GameStatePredependency::StateCallbackType;
using IGameStateListner = GameStatePredependency::IGameStateListner;

}  // namespace wc::StateMachine
