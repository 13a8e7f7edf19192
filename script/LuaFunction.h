#pragma once
// A host-side handle to a script function, called through protected calls:
// a script error is logged (message and traceback) and never reaches the
// caller. Calls are re-entrant: a nested call of the same handle keeps its
// own frame.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "script/BridgeLog.h"
#include "script/LuaBaseRef.h"
#include "script/LuaStack.h"
#include "script/LuaState.h"
#include "script/LuaValue.h"

namespace wc {

class LuaFunction : public LuaBaseRef {
public:
    using LuaBaseRef::LuaBaseRef;

    struct FuncData {
        int oldTop;
        int stackPos;
    };

    // No arguments, no results.
    void Call();
    // Arguments as host values; the results, or nullopt when there are none.
    // After a script error the one result is the error text.
    std::optional<LuaValues> Call(const LuaValues& args);
    std::optional<LuaValues> LazyCall(const LuaValues& args) { return Call(args); }
    // Typed arguments, no results.
    template <class... A>
        requires(sizeof...(A) > 0)
    void Call(const A&... args) {
        BeginPCall();
        (PushGeneric(args), ...);
        PCall();
        EndPCall();
    }
    // The first result converted to R (R{} when it cannot be). Runs as one
    // protected call with one result and no frame bookkeeping: a nested call
    // of the same handle from inside keeps its own frame as usual.
    template <class R, class... A> R Invoke(const A&... args) {
        if (luaState == nullptr) throw LuaException("LuaFunction has been disposed");
        lua_State* L = luaState->L;
        // The handler sits below the function and its arguments; after the
        // call exactly one value (the result or the error) lies above it, so
        // both are addressed from the top and no height is read.
        constexpr int kArgs = static_cast<int>(sizeof...(A));
        luaState->PushCallee(reference);
        (LuaStack::Push(L, args), ...);
        if (lua_pcall(L, kArgs, 1, -(kArgs + 2)) != 0) [[unlikely]] {
            const char* msg = lua_tostring(L, -1);
            BridgeLog::LuaLog(1, msg ? msg : "(error object is not a string)");
            lua_settop(L, -3);
            return R{};
        }
        R r{};
        if constexpr (std::is_floating_point_v<R>) {
            // A number result read in place; only a zero needs the type test.
            const lua_Number d = lua_tonumber(L, -1);
            if (d != 0 || lua_isnumber(L, -1)) [[likely]]
                r = static_cast<R>(d);
            else
                r = ReadResult<R>(L);
        } else {
            r = ReadResult<R>(L);
        }
        lua_settop(L, -3);
        return r;
    }

    // Call steps for callers that push their own arguments.
    void BeginPCall();
    void Push(std::string_view text);
    void PushArgs(const LuaValues* args);
    template <class T> void PushGeneric(const T& value) {
        LuaStack::Push(State(), value);
        ++argCount;
    }
    void PCall();
    // Reads the next result as R; a result that does not convert is logged
    // and gives R{}.
    template <class R> R CheckValue() {
        lua_State* L = State();
        int pos = stackPos++;
        if (pos > lua_gettop(L)) return R{};
        try {
            return LuaStack::Check<R>(L, pos);
        } catch (const std::exception& e) {
            BridgeLog::LuaLog(1, e.what());
            return R{};
        }
    }
    void EndPCall();

    int oldTop = -1;
    int argCount = 0;
    int stackPos = -1;
    std::vector<FuncData> stack;

private:
    lua_State* State() const;
    // The result on top converted by the stack layer's checked reads; a
    // failed conversion is logged and gives R{}.
    template <class R> static R ReadResult(lua_State* L) {
        try {
            return LuaStack::Check<R>(L, lua_gettop(L));
        } catch (const std::exception& e) {
            BridgeLog::LuaLog(1, e.what());
            return R{};
        }
    }
};

}  // namespace wc
