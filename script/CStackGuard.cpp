#include "script/CStackGuard.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <lua.hpp>

namespace wc {

namespace {

constexpr const char* kTooDeep = "C stack overflow (callbacks nested too deep through C functions)";

// The lowest address this thread's calls may reach before a guarded call is
// refused: the stack's end plus room for the error to be raised, handled and
// traced back (a quarter of the stack, between 64 KiB and 1 MiB). Zero when
// the stack's extent is unknown (nothing is refused then).
std::uintptr_t FindStackFloor() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* low = nullptr;
    std::size_t size = 0;
    const int rc = pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    if (rc != 0 || !low || size == 0) return 0;
    const std::size_t room = std::clamp<std::size_t>(size / 4, std::size_t{64} << 10, std::size_t{1} << 20);
    return reinterpret_cast<std::uintptr_t>(low) + std::min(room, size / 2);
}

std::uintptr_t StackFloor() {
    thread_local const std::uintptr_t floor = FindStackFloor();
    return floor;
}

// Raises the script error when the C stack is nearly used up.
int CheckRoom(lua_State* L) {
    if (CStackHasRoom()) return 0;
    luaL_where(L, 2);
    lua_pushstring(L, kTooDeep);
    lua_concat(L, 2);
    return lua_error(L);
}

// The guards are script functions that check and then tail-call the
// original: no extra entry into the engine from C, so a guarded call costs
// little more than the plain one. The check runs where the original would.
constexpr const char kGuards[] = R"(
local room, gsub, resume, wrap = ...
local type = type
if gsub then string.gsub = function(s, pattern, repl, n) room() return gsub(s, pattern, repl, n) end end
if resume then coroutine.resume = function(co, ...) room() return resume(co, ...) end end
if wrap then
    coroutine.wrap = function(f)
        if type(f) ~= "function" then return wrap(f) end
        local run = wrap(f)
        return function(...) room() return run(...) end
    end
end
)";

void PushField(lua_State* L, const char* table, const char* name) {
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) lua_getfield(L, -1, name);
    else lua_pushnil(L);
    lua_remove(L, -2);
}

}  // namespace

bool CStackHasRoom() {
    // The frame's own address: a local's may live on a sanitizer's side stack.
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const std::uintptr_t floor = StackFloor();
    return floor == 0 || here > floor;
}

void GuardCStackReentry(lua_State* L) {
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, kGuards, sizeof(kGuards) - 1, "=cstackguard") != 0) {
        lua_settop(L, top);
        return;
    }
    lua_pushcfunction(L, CheckRoom);
    PushField(L, "string", "gsub");
    PushField(L, "coroutine", "resume");
    PushField(L, "coroutine", "wrap");
    lua_pcall(L, 4, 0, 0);
    lua_settop(L, top);
}

}  // namespace wc
