#pragma once
// The logging forms of the native failure calls, for the binding layer's
// calling convention: a failure in a bound function is written to the log at
// level 1 and the call goes on; nothing here raises a Lua error.
#include <exception>
#include <string>

#include "script/LuaStack.h"

namespace wc {

struct LuaDLL {
    // Logs the message; returns 0.
    static int luaL_throw(lua_State* L, const std::string& message);
    static int luaL_error(lua_State* L, const std::string& message) { return luaL_throw(L, message); }
    // Logs only the message; returns 0.
    static int luaL_argerror(lua_State* L, int pos, const std::string& message);
    // Logs "{1} expected, got {2}" (got: the given text, else the Lua type
    // name at pos); returns 0.
    static int luaL_typerror(lua_State* L, int pos, const std::string& expected, const char* got = nullptr);
    // Logs "{0}:\n{1}" with the message (or the exception's) and the stack
    // text (empty for host exceptions); returns 0.
    static int kuvraL_exception(lua_State* L, const std::exception& e, const char* message = nullptr);
    // The number at pos (numeric strings count); else logs the type error and gives 0.
    static double luaL_checknumber(lua_State* L, int pos);
    // The boolean at pos; else logs the type error and gives false.
    static bool luaL_checkboolean(lua_State* L, int pos);
};

// A stack check in the logging form: a failed check is logged at level 1 and
// gives T{} (0, false, null), so the bound member is still called.
template <class T> T CheckOrDefault(lua_State* L, int pos) {
    try {
        return LuaStack::Check<T>(L, pos);
    } catch (const std::exception& e) {
        LuaDLL::luaL_throw(L, e.what());
        return T{};
    }
}

}  // namespace wc
