#include "script/DataChunk.h"

#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
}

namespace wc {
namespace {

constexpr int kHookEvery = 1000;

// What one run may still take; the allocator and the hook find it through
// the allocator's user data.
struct Run {
    lua_Alloc alloc = nullptr;
    void* ud = nullptr;
    long long room = 0;   // bytes the run may still add
    long long churn = 0;  // bytes it may still allocate in all (a string grown in a loop copies itself)
    int steps = 0;
    int maxSteps = 0;
};
Run* g_run = nullptr;  // main thread only, like the states it guards

void* BoundedAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* run = static_cast<Run*>(ud);
    const long long more = static_cast<long long>(nsize) - static_cast<long long>(ptr ? osize : 0);
    // Growth past the bound fails as Lua's own out-of-memory error; frees and
    // shrinks always go through.
    if (nsize != 0 && more > 0 && (more > run->room || more > run->churn)) return nullptr;
    void* out = run->alloc(run->ud, ptr, osize, nsize);
    if (out != nullptr || nsize == 0) {
        run->room -= more;
        if (more > 0) run->churn -= more;
    }
    return out;
}

void StepHook(lua_State* L, lua_Debug*) {
    if (g_run != nullptr && ++g_run->steps > g_run->maxSteps) luaL_error(L, "the data chunk runs too long");
}

// The string metatable's __index (the string library) goes while a data
// chunk runs and comes back after.
class StringMethodsClosed {
public:
    explicit StringMethodsClosed(lua_State* L) : L_(L) {
        lua_pushliteral(L_, "");
        if (lua_getmetatable(L_, -1)) {
            lua_getfield(L_, -1, "__index");
            ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);
            lua_newtable(L_);
            lua_setfield(L_, -2, "__index");
            lua_pop(L_, 1);
            open_ = true;
        }
        lua_pop(L_, 1);
    }
    ~StringMethodsClosed() {
        if (!open_) return;
        lua_pushliteral(L_, "");
        lua_getmetatable(L_, -1);
        lua_rawgeti(L_, LUA_REGISTRYINDEX, ref_);
        lua_setfield(L_, -2, "__index");
        lua_pop(L_, 2);
        luaL_unref(L_, LUA_REGISTRYINDEX, ref_);
    }
    StringMethodsClosed(const StringMethodsClosed&) = delete;
    StringMethodsClosed& operator=(const StringMethodsClosed&) = delete;

private:
    lua_State* L_;
    int ref_ = LUA_NOREF;
    bool open_ = false;
};

std::string Message(lua_State* L, const char* otherwise) {
    const char* s = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
    return s ? std::string(s) : std::string(otherwise);
}

}  // namespace

bool RunDataChunk(lua_State* L, std::string_view text, const char* name, int env, std::string& error,
                  const DataChunkLimits& limits) {
    if (env < 0 && env > LUA_REGISTRYINDEX) env = lua_gettop(L) + env + 1;
    const int top = lua_gettop(L);
    if (!text.empty() && text[0] == LUA_SIGNATURE[0]) {
        error = "not a text chunk";
        return false;
    }
    if (luaL_loadbuffer(L, text.data(), text.size(), name) != 0) {
        error = Message(L, "the chunk does not load");
        lua_settop(L, top);
        return false;
    }
    lua_pushvalue(L, env);
    lua_setfenv(L, -2);
    // Interpreted, so the count hook sees every instruction.
    luaJIT_setmode(L, -1, LUAJIT_MODE_ALLFUNC | LUAJIT_MODE_OFF);

    Run run;
    run.alloc = lua_getallocf(L, &run.ud);
    run.room = static_cast<long long>(limits.memory + 8 * text.size());
    run.churn = 16 * run.room;
    run.maxSteps = limits.instructions / kHookEvery;
    Run* outer = g_run;
    g_run = &run;
    const lua_Hook oldHook = lua_gethook(L);
    const int oldMask = lua_gethookmask(L);
    const int oldCount = lua_gethookcount(L);
    int rc;
    {
        StringMethodsClosed closed(L);
        lua_setallocf(L, BoundedAlloc, &run);
        lua_sethook(L, StepHook, LUA_MASKCOUNT, kHookEvery);
        rc = lua_pcall(L, 0, 0, 0);
        lua_sethook(L, oldHook, oldMask, oldCount);
        lua_setallocf(L, run.alloc, run.ud);
    }
    g_run = outer;
    if (rc != 0) {
        error = rc == LUA_ERRMEM ? std::string("the data chunk takes too much memory") : Message(L, "the chunk failed");
        lua_settop(L, top);
        return false;
    }
    lua_settop(L, top);
    return true;
}

}  // namespace wc
