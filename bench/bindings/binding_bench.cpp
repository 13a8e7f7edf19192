// Bound method calls and a property read from a script, each next to the
// same work through a hand-written raw C API function registered in the same
// class table, in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "bindings/Binding.h"
#include "native/kuvra/kuvra.h"
#include "script/BridgeLog.h"
#include "script/LuaState.h"
#include "script/ObjectTranslator.h"

namespace {

using namespace wc;
using namespace wc::bind;

// Times script calls to bound methods and reads of a bound property next to hand-written functions
// doing the same work. One class carries both forms in its table, and one script object made from
// it serves all the benchmarks. Each benchmark compiles its loop once, keeps it in the Lua
// registry and times only the runs, so a pair differs in how the call gets from script to C++.
struct Counter {
    double total = 0;
    float value = 1.5f;
    void Tick() { total += 1; }
    void Add(double a, double b, double c) { total += a + b + c; }
};

// The raw forms: read the object id, find the object, call, push.
Counter* RawSelf(lua_State* L) {
    HostObject o;
    int id = native::kuvra_rawnetobj(L, 1);
    // Null covers both an argument without an object id and an id the translator does not know, so
    // callers test the result before using it.
    if (id == -1 || !LuaState::GetTranslator(L)->objects.TryGetValue(id, o)) return nullptr;
    return o.As<Counter>();
}
int RawTick(lua_State* L) {
    if (Counter* c = RawSelf(L)) c->Tick();
    return 0;
}
int RawAdd(lua_State* L) {
    Counter* c = RawSelf(L);
    // c:RawAdd(1, 2, 3) puts the object at index 1, so the numbers sit at 2 to 4.
    if (c) c->Add(luaL_checknumber(L, 2), luaL_checknumber(L, 3), luaL_checknumber(L, 4));
    return 0;
}
int RawValue(lua_State* L) {
    Counter* c = RawSelf(L);
    // A missing object reads as 0, so one value is pushed in either case, as the return of 1
    // promises.
    lua_pushnumber(L, c ? c->value : 0);
    return 1;
}
std::shared_ptr<Counter> NewCounter() { return std::make_shared<Counter>(); }

struct Host {
    LuaState state;
    // Members are built in declaration order, so state must stay above this line.
    lua_State* L = state.L;
    Host() {
        BridgeLog::sink = [](bool, int, const std::string&) {};
        LuaType::Declare<Counter>("Counter");
        state.BeginModule(nullptr);
        Register(state, ClassReg{LuaType::Of<Counter>(), LuaType::Root(), "Counter", false,
                                 {
                                     Fn<Counter, "Tick", &Counter::Tick>(),
                                     Fn<Counter, "Add", &Counter::Add>(),
                                     Entry{"RawTick", &RawTick},
                                     Entry{"RawAdd", &RawAdd},
                                     Ctor<Counter, &NewCounter>(),
                                     Var<Counter, "value", &Counter::value>(),
                                     Entry{"rawValue", nullptr, &RawValue, nullptr, true},
                                 }});
        state.EndModule();
        luaL_dostring(L, "c = Counter.New()");
    }
    // A compiled loop of 1000 script statements.
    int Loop(const std::string& statement) {
        // c and v are locals of the outer chunk, so the inner function reaches them as upvalues
        // and spends no time on global lookups.
        std::string code = "local c = c local v return function() for i = 1, 1000 do " + statement + " end end";
        luaL_loadstring(L, code.c_str());
        lua_call(L, 0, 1);
        // luaL_ref pops the function and returns its registry key, which the caller must release
        // with luaL_unref.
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

void RunLoop(benchmark::State& st, const char* statement) {
    Host& h = TheHost();
    int ref = h.Loop(statement);
    for (auto _ : st) h.Run(ref);
    // One iteration runs the statement 1000 times; this factor must match the bound in Loop for
    // the rate to be per statement.
    st.SetItemsProcessed(st.iterations() * 1000);
    luaL_unref(h.L, LUA_REGISTRYINDEX, ref);
}

void BM_BoundNoArgs(benchmark::State& st) { RunLoop(st, "c:Tick()"); }
void BM_RawNoArgs(benchmark::State& st) { RunLoop(st, "c:RawTick()"); }
void BM_BoundThreeNumbers(benchmark::State& st) { RunLoop(st, "c:Add(1, 2, 3)"); }
void BM_RawThreeNumbers(benchmark::State& st) { RunLoop(st, "c:RawAdd(1, 2, 3)"); }
void BM_BoundPropertyRead(benchmark::State& st) { RunLoop(st, "v = c.value"); }
void BM_RawPropertyRead(benchmark::State& st) { RunLoop(st, "v = c.rawValue"); }

BENCHMARK(BM_BoundNoArgs);
BENCHMARK(BM_RawNoArgs);
BENCHMARK(BM_BoundThreeNumbers);
BENCHMARK(BM_RawThreeNumbers);
BENCHMARK(BM_BoundPropertyRead);
BENCHMARK(BM_RawPropertyRead);

}  // namespace
