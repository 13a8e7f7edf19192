/*
 * Reports binding failures as script log lines at level 1 and returns normally. The type checks
 * build their text in luaL_typerror, which passes it on through luaL_argerror, and then give a
 * zero or false in place of the value.
 */
#include "script/LuaDLL.h"

#include "script/BridgeLog.h"
#include "script/LuaException.h"

extern "C" {
#include <lauxlib.h>
}

namespace wc {

int LuaDLL::luaL_throw(lua_State*, const std::string& message) {
    BridgeLog::LuaLog(1, message);
    return 0;
}

int LuaDLL::luaL_argerror(lua_State*, int, const std::string& message) {
    BridgeLog::LuaLog(1, message);
    return 0;
}

int LuaDLL::luaL_typerror(lua_State* L, int pos, const std::string& expected, const char* got) {
    // A missing argument reads "no value", while an explicit nil gives "number expected, got nil".
    std::string actual = got ? got : (lua_type(L, pos) == LUA_TNONE ? "no value" : luaL_typename(L, pos));
    return luaL_argerror(L, pos, FormatText("{0} expected, got {1}", expected, actual));
}

int LuaDLL::kuvraL_exception(lua_State*, const std::exception& e, const char* message) {
    const auto* le = dynamic_cast<const LuaException*>(&e);
    std::string stack = le ? le->StackTrace() : std::string();
    BridgeLog::LuaLog(1, FormatText("{0}:\n{1}", message ? message : e.what(), stack));
    return 0;
}

double LuaDLL::luaL_checknumber(lua_State* L, int pos) {
    // The string "12" passes here and is returned as 12.
    if (!lua_isnumber(L, pos)) {
        luaL_typerror(L, pos, "number");
        return 0;
    }
    return lua_tonumber(L, pos);
}

bool LuaDLL::luaL_checkboolean(lua_State* L, int pos) {
    // No truthiness conversion: nil or 1 is logged as a type error and gives false.
    if (lua_type(L, pos) != LUA_TBOOLEAN) {
        luaL_typerror(L, pos, "boolean");
        return false;
    }
    return lua_toboolean(L, pos) != 0;
}

}  // namespace wc
