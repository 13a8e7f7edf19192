/*
 * Holds host callbacks as Lua userdata, each block carrying a HostObject built in place. A
 * metatable kept in the registry under the LuaType address marks the type: pushing attaches it and
 * reading compares against it, so both need the same type pointer.
 */
#include "bindings/DelegateValue.h"

#include <new>

#include "script/LuaStack.h"
#include "ui/toolkit/BrimText.h"

namespace wc::bind::delegate_detail {
namespace {

HostObject* Slot(lua_State* L, int pos) { return static_cast<HostObject*>(lua_touserdata(L, pos)); }

int Collect(lua_State* L) {
    // Lua frees the block without running C++ destructors, so the HostObject is ended here.
    if (HostObject* o = Slot(L, 1)) o->~HostObject();
    return 0;
}

int ToText(lua_State* L) {
    lua_pushstring(L, lua_tostring(L, lua_upvalueindex(1)));
    return 1;
}

}  // namespace

std::string Utf16ToUtf8(const std::u16string& s) { return BrimText::ToUtf8(s); }
std::u16string Utf8ToUtf16(std::string_view s) { return BrimText::FromUtf8(s); }

void PushDelegateMeta(lua_State* L, const LuaType* type, lua_CFunction call) {
    lua_pushlightuserdata(L, const_cast<LuaType*>(type));
    lua_rawget(L, LUA_REGISTRYINDEX);
    // An existing table stays on the stack as the result, so `call` counts only on a type's first
    // push.
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_createtable(L, 0, 4);
    lua_pushcfunction(L, call);
    lua_setfield(L, -2, "__call");
    lua_pushcfunction(L, &Collect);
    lua_setfield(L, -2, "__gc");
    lua_pushstring(L, type ? type->fullName.c_str() : "callback");
    lua_pushcclosure(L, &ToText, 1);
    lua_setfield(L, -2, "__tostring");
    lua_pushlightuserdata(L, const_cast<LuaType*>(type));
    // rawset pops this copy, leaving the table itself on top for the caller.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

const HostObject* ToDelegateValue(lua_State* L, int pos, const LuaType* type) {
    if (lua_type(L, pos) != LUA_TUSERDATA || !lua_getmetatable(L, pos)) return nullptr;
    lua_pushlightuserdata(L, const_cast<LuaType*>(type));
    lua_rawget(L, LUA_REGISTRYINDEX);
    // For a type never pushed the registry gives nil, which equals no metatable.
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same ? Slot(L, pos) : nullptr;
}

void PushDelegateValue(lua_State* L, HostObject obj, const LuaType* type, lua_CFunction call) {
    void* mem = lua_newuserdata(L, sizeof(HostObject));
    // Built before the metatable goes on, so __gc never meets raw memory.
    new (mem) HostObject(std::move(obj));
    PushDelegateMeta(L, type, call);
    lua_setmetatable(L, -2);
}

void LogNotCallback(lua_State* L, int pos, const LuaType* type) {
    BridgeLog::LogError("{0} expected, got {1}", type ? type->fullName : std::string("callback"),
                        std::string(luaL_typename(L, pos)));
}

LuaFunctionPtr FunctionAt(lua_State* L, int pos) { return LuaStack::ToLuaFunction(L, pos); }

}  // namespace wc::bind::delegate_detail
