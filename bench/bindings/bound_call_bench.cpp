// A bound method `int Add(int, int)` and a bound integer property, each
// called 1000 times from a script loop, next to the plain way of doing the
// same work on the raw C API in the same run: a userdata with its own
// metatable, `luaL_checkudata` + `lua_tointeger` + `lua_pushinteger`.
//
// Every pair runs twice: first before the process has started any thread,
// then after one was started and joined (as in the client, which always has
// threads), because reference counts and locks cost more from then on.
// Compare Bound*/N with Raw*/N of the same N; Paired*/N runs the two in
// turns and reports their "ratio" (bound over raw), which holds on a busy
// machine too.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "bench/support/Paired.h"
#include "bindings/Binding.h"
#include "script/BridgeLog.h"
#include "script/LuaState.h"

namespace {

using namespace wc;
using namespace wc::bind;

struct Adder {
    int value = 3;
    int Add(int a, int b) { return a + b + value; }
};

constexpr const char* kRawMeta = "RawAdder";
constexpr const char* kRawPropMeta = "RawAdderProps";

Adder* RawSelf(lua_State* L, const char* meta) { return *static_cast<Adder**>(luaL_checkudata(L, 1, meta)); }

int RawAdd(lua_State* L) {
    Adder* a = RawSelf(L, kRawMeta);
    lua_pushinteger(L, a->Add(static_cast<int>(lua_tointeger(L, 2)), static_cast<int>(lua_tointeger(L, 3))));
    return 1;
}

// Properties the plain way: __index and __newindex functions that name the key.
int RawIndex(lua_State* L) {
    Adder* a = RawSelf(L, kRawPropMeta);
    const char* key = lua_tostring(L, 2);
    if (key && std::strcmp(key, "value") == 0) {
        lua_pushinteger(L, a->value);
        return 1;
    }
    return 0;
}

int RawNewIndex(lua_State* L) {
    Adder* a = RawSelf(L, kRawPropMeta);
    const char* key = lua_tostring(L, 2);
    if (key && std::strcmp(key, "value") == 0) a->value = static_cast<int>(lua_tointeger(L, 3));
    return 0;
}

std::shared_ptr<Adder> NewAdder() { return std::make_shared<Adder>(); }

struct Host {
    LuaState state;
    lua_State* L = state.L;
    Adder raw;
    Host() {
        BridgeLog::sink = [](bool, int, const std::string&) {};
        LuaType::Declare<Adder>("Adder");
        state.BeginModule(nullptr);
        Register(state, ClassReg{LuaType::Of<Adder>(), LuaType::Root(), "Adder", false,
                                 {
                                     Fn<Adder, "Add", &Adder::Add>(),
                                     Ctor<Adder, &NewAdder>(),
                                     Var<Adder, "value", &Adder::value>(),
                                 }});
        state.EndModule();
        // Methods: the metatable's __index is the method table.
        *static_cast<Adder**>(lua_newuserdata(L, sizeof(Adder*))) = &raw;
        luaL_newmetatable(L, kRawMeta);
        lua_newtable(L);
        lua_pushcfunction(L, RawAdd);
        lua_setfield(L, -2, "Add");
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "raw");
        *static_cast<Adder**>(lua_newuserdata(L, sizeof(Adder*))) = &raw;
        luaL_newmetatable(L, kRawPropMeta);
        lua_pushcfunction(L, RawIndex);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, RawNewIndex);
        lua_setfield(L, -2, "__newindex");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "rawprops");
        if (luaL_dostring(L, "bound = Adder.New()") != 0) std::abort();
        lua_settop(L, 0);
    }
    // A compiled loop of 1000 statements over `o` (the bound or the raw object).
    int Loop(const char* object, const std::string& statement) {
        std::string code = std::string("local o = ") + object +
                           " local v = 0 return function() for i = 1, 1000 do " + statement + " end return v end";
        if (luaL_loadstring(L, code.c_str()) != 0) std::abort();
        lua_call(L, 0, 1);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    void Run(int ref) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
};

Host& TheHost() {
    static Host h;
    return h;
}

void StartAThreadIfAsked(benchmark::State& st) {
    if (st.range(0) != 0) {
        static bool started = [] {
            std::thread([] {}).join();
            return true;
        }();
        benchmark::DoNotOptimize(started);
    }
}

void RunLoop(benchmark::State& st, const char* object, const char* statement) {
    StartAThreadIfAsked(st);
    Host& h = TheHost();
    int ref = h.Loop(object, statement);
    for (auto _ : st) h.Run(ref);
    st.SetItemsProcessed(st.iterations() * 1000);
    luaL_unref(h.L, LUA_REGISTRYINDEX, ref);
}

// The bound and the raw loop in turns: "ratio" is bound over raw.
void RunPaired(benchmark::State& st, const char* statement, const char* rawObject) {
    StartAThreadIfAsked(st);
    Host& h = TheHost();
    int bound = h.Loop("bound", statement);
    int raw = h.Loop(rawObject, statement);
    wcbench::Paired(st, 1000, [&] { h.Run(bound); }, [&] { h.Run(raw); });
    luaL_unref(h.L, LUA_REGISTRYINDEX, bound);
    luaL_unref(h.L, LUA_REGISTRYINDEX, raw);
}

void BM_BoundCallIntInt(benchmark::State& st) { RunLoop(st, "bound", "v = o:Add(i, 2)"); }
void BM_RawCallIntInt(benchmark::State& st) { RunLoop(st, "raw", "v = o:Add(i, 2)"); }
void BM_BoundPropertyRead(benchmark::State& st) { RunLoop(st, "bound", "v = o.value"); }
void BM_RawPropertyRead(benchmark::State& st) { RunLoop(st, "rawprops", "v = o.value"); }
void BM_BoundPropertyWrite(benchmark::State& st) { RunLoop(st, "bound", "o.value = i"); }
void BM_RawPropertyWrite(benchmark::State& st) { RunLoop(st, "rawprops", "o.value = i"); }
void BM_PairedCallIntInt(benchmark::State& st) { RunPaired(st, "v = o:Add(i, 2)", "raw"); }
void BM_PairedPropertyRead(benchmark::State& st) { RunPaired(st, "v = o.value", "rawprops"); }
void BM_PairedPropertyWrite(benchmark::State& st) { RunPaired(st, "o.value = i", "rawprops"); }

// Without a thread first, then with one: the order of registration is the
// order of the run.
#define WC_PAIR(arg)                         \
    BENCHMARK(BM_BoundCallIntInt)->Arg(arg);     \
    BENCHMARK(BM_RawCallIntInt)->Arg(arg);       \
    BENCHMARK(BM_BoundPropertyRead)->Arg(arg);   \
    BENCHMARK(BM_RawPropertyRead)->Arg(arg);     \
    BENCHMARK(BM_BoundPropertyWrite)->Arg(arg);  \
    BENCHMARK(BM_RawPropertyWrite)->Arg(arg);    \
    BENCHMARK(BM_PairedCallIntInt)->Arg(arg);    \
    BENCHMARK(BM_PairedPropertyRead)->Arg(arg);  \
    BENCHMARK(BM_PairedPropertyWrite)->Arg(arg)
WC_PAIR(0);
WC_PAIR(1);

}  // namespace
