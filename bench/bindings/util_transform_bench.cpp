// Util's transform reads and writes from a script loop over 10,000 objects
// (one frame's worth), next to the same reads and writes through plain C API
// functions in the same run: they read the object id, find the object,
// call the transform and push or read the numbers, with no argument checks.
// "ratio" is Util over raw (aim: at most 1.15).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "bench/support/Paired.h"
#include "bindings/LuaBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "native/kuvra/kuvra.h"
#include "script/BridgeLog.h"
#include "script/LuaStack.h"
#include "script/LuaState.h"
#include "script/ObjectTranslator.h"

namespace {

using namespace wc;

// Times one frame of transform reads and writes from a script, through Util and through plain
// functions registered as RawUtil. A single Lua state holds the transforms of all the objects in
// one global table. The same script text is compiled for each library, so the two loops differ
// only in the functions they call, and both move the same objects.
constexpr int kObjects = 10000;

engine::Transform* RawTransform(lua_State* L) {
    HostObject o;
    const int id = native::kuvra_rawnetobj(L, 1);
    if (id == -1 || !LuaState::GetTranslator(L)->objects.TryGetValue(id, o)) return nullptr;
    // The cast does not check the type, so these functions may only be given transforms, as the
    // script's table does. A destroyed transform is treated like a missing one.
    auto* t = static_cast<engine::Transform*>(o.engineObject());
    return t && !t->IsDestroyed() ? t : nullptr;
}
int RawGetTransformPos(lua_State* L) {
    engine::Vector3 p;
    // With no transform, p keeps its default value and three numbers are still pushed.
    if (engine::Transform* t = RawTransform(L)) p = t->position();
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    lua_pushnumber(L, p.z);
    return 3;
}
int RawSetTransformPos(lua_State* L) {
    // lua_tonumber gives 0 for a value that is not a number and raises no error.
    if (engine::Transform* t = RawTransform(L))
        t->set_position({static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)),
                         static_cast<float>(lua_tonumber(L, 4))});
    return 0;
}
int RawGetTransformLocalScale(lua_State* L) {
    engine::Vector3 s;
    if (engine::Transform* t = RawTransform(L)) s = t->localScale();
    lua_pushnumber(L, s.x);
    lua_pushnumber(L, s.y);
    lua_pushnumber(L, s.z);
    return 3;
}
// The frame script passes back the scale it has just read. A float passes through a Lua double
// unchanged, so the value written equals the value read.
int RawSetTransformLocalScale(lua_State* L) {
    if (engine::Transform* t = RawTransform(L))
        t->set_localScale({static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)),
                           static_cast<float>(lua_tonumber(L, 4))});
    return 0;
}

struct Host {
    LuaState state;
    lua_State* L = state.L;
    std::vector<engine::GameObject*> objects;
    Host() {
        BridgeLog::sink = [](bool, int, const std::string&) {};
        LuaBinder::Bind(state);
        const luaL_Reg raw[] = {{"GetTransformPos", RawGetTransformPos},
                                {"SetTransformPos", RawSetTransformPos},
                                {"GetTransformLocalScale", RawGetTransformLocalScale},
                                {"SetTransformLocalScale", RawSetTransformLocalScale},
                                {nullptr, nullptr}};
        luaL_register(L, "RawUtil", raw);
        // luaL_register leaves the library table on the stack; this drops it before the transforms
        // table is built.
        lua_settop(L, 0);
        lua_createtable(L, kObjects, 0);
        for (int i = 0; i < kObjects; ++i) {
            objects.push_back(engine::GameObject::Create("o" + std::to_string(i)));
            LuaStack::Push(L, objects.back()->transform());
            // Lua arrays start at 1, so object 0 goes to slot 1 and the script's loop from 1 to
            // #ts meets every object. The call also pops the transform, leaving the table on top.
            lua_rawseti(L, -2, i + 1);
        }
        lua_setglobal(L, "transforms");
    }
    // One frame: every object's position read and moved, its scale read and
    // written back, through the library `lib`.
    int Frame(const char* lib) {
        // The library name is pasted in and cached in the local U. Each run adds 1 to x, so three
        // runs move an object by 3.
        const std::string code = std::string("local U = ") + lib +
                                 " local ts = transforms return function() for i = 1, #ts do local t = ts[i] "
                                 "local x, y, z = U.GetTransformPos(t) U.SetTransformPos(t, x + 1, y, z) "
                                 "local a, b, c = U.GetTransformLocalScale(t) U.SetTransformLocalScale(t, a, b, c) "
                                 "end end";
        if (luaL_loadstring(L, code.c_str()) != 0) std::abort();
        lua_call(L, 0, 1);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    void Run(int ref) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_call(L, 0, 0);
    }
};

Host& TheHost() {
    static Host h;
    return h;
}

void BM_UtilTransformFrame(benchmark::State& st) {
    Host& h = TheHost();
    // Both loops are compiled before any timing starts.
    const int util = h.Frame("Util"), raw = h.Frame("RawUtil");
    // One item is one object, which means four library calls.
    wcbench::Paired(st, kObjects, [&] { h.Run(util); }, [&] { h.Run(raw); });
    luaL_unref(h.L, LUA_REGISTRYINDEX, util);
    luaL_unref(h.L, LUA_REGISTRYINDEX, raw);
}
BENCHMARK(BM_UtilTransformFrame)->Unit(benchmark::kMillisecond);

}  // namespace
