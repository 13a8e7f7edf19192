// The two hot paths of the bridge, each next to the same call written on the
// raw Lua C API in the same run:
//  - host -> script: a call with two numbers and one result;
//  - script -> host: a bound method called from a script loop.
#include <benchmark/benchmark.h>

#include "bench/support/Paired.h"
#include "script/BridgeLog.h"
#include "script/LuaFunction.h"
#include "script/LuaStack.h"
#include "script/LuaState.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

const char kAdd[] = "function add(a, b) return a + b end";

void HostToScript_Raw(benchmark::State& st) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, kAdd);
    lua_getglobal(L, "add");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    double sum = 0;
    for (auto _ : st) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, 1.0);
        lua_pushnumber(L, 2.0);
        if (lua_pcall(L, 2, 1, 0) == 0) sum += lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    benchmark::DoNotOptimize(sum);
    lua_close(L);
}
BENCHMARK(HostToScript_Raw);

void HostToScript_Bridge(benchmark::State& st) {
    wc::BridgeLog::sink = [](bool, int, const std::string&) {};
    wc::LuaState state;
    state.DoString(kAdd, "bench");
    wc::LuaFunctionPtr add = state.GetFunction("add");
    double sum = 0;
    for (auto _ : st) sum += add->Invoke<double>(1.0, 2.0);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(HostToScript_Bridge);

// n raw calls of the function at ref: lua_rawgeti + pushes + lua_pcall +
// lua_tonumber; the sum of the results.
double RawCalls(lua_State* L, int ref, int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, 1.0);
        lua_pushnumber(L, 2.0);
        if (lua_pcall(L, 2, 1, 0) == 0) sum += lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    return sum;
}

// The two in turns on one state: "ratio" is the bridge's time over the raw
// API's (lua_rawgeti + pushes + lua_pcall + lua_tonumber).
void HostToScript_Paired(benchmark::State& st) {
    wc::BridgeLog::sink = [](bool, int, const std::string&) {};
    wc::LuaState state;
    state.DoString(kAdd, "bench");
    wc::LuaFunctionPtr add = state.GetFunction("add");
    lua_State* L = state.L;
    lua_getglobal(L, "add");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    constexpr int kCalls = 1000;
    double sum = 0;
    wcbench::Paired(
        st, kCalls,
        [&] {
            for (int i = 0; i < kCalls; ++i) sum += add->Invoke<double>(1.0, 2.0);
        },
        [&] { sum += RawCalls(L, ref, kCalls); });
    benchmark::DoNotOptimize(sum);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}
BENCHMARK(HostToScript_Paired);

// What the handler alone costs: the raw call with the same traceback handler
// pushed from the registry, against the raw call without one.
void HostToScript_RawHandlerPaired(benchmark::State& st) {
    wc::LuaState state;
    state.DoString(kAdd, "bench");
    lua_State* L = state.L;
    lua_getglobal(L, "add");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    const int handler = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, 0);
    constexpr int kCalls = 1000;
    double sum = 0;
    wcbench::Paired(
        st, kCalls,
        [&] {
            for (int i = 0; i < kCalls; ++i) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
                lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
                lua_pushnumber(L, 1.0);
                lua_pushnumber(L, 2.0);
                if (lua_pcall(L, 2, 1, -4) == 0) sum += lua_tonumber(L, -1);
                lua_settop(L, -3);
            }
        },
        [&] { sum += RawCalls(L, ref, kCalls); });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(HostToScript_RawHandlerPaired);


struct Calc {
    double bias = 0;
    double Add(double a, double b) const { return a + b + bias; }
};

const char kLoop[] = R"(
function loop(obj, n)
  local s = 0
  for i = 1, n do s = s + obj:Add(i, 2) end
  return s
end
)";
constexpr int kCallsPerIteration = 1000;

int RawAdd(lua_State* L) {
    auto* c = *static_cast<Calc**>(lua_touserdata(L, 1));
    lua_pushnumber(L, c->Add(lua_tonumber(L, 2), lua_tonumber(L, 3)));
    return 1;
}

void ScriptToHost_Raw(benchmark::State& st) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    Calc calc;
    *static_cast<Calc**>(lua_newuserdata(L, sizeof(Calc*))) = &calc;
    lua_newtable(L);  // metatable
    lua_newtable(L);  // methods
    lua_pushcfunction(L, RawAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "obj");
    luaL_dostring(L, kLoop);
    for (auto _ : st) {
        lua_getglobal(L, "loop");
        lua_getglobal(L, "obj");
        lua_pushnumber(L, kCallsPerIteration);
        lua_pcall(L, 2, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    st.SetItemsProcessed(st.iterations() * kCallsPerIteration);
    lua_close(L);
}
BENCHMARK(ScriptToHost_Raw);

int BridgeAdd(lua_State* L) {
    const Calc* c = wc::LuaStack::CheckSelf<Calc>(L, 1);
    double a = wc::LuaStack::CheckNumber(L, 2), b = wc::LuaStack::CheckNumber(L, 3);
    lua_pushnumber(L, c ? c->Add(a, b) : 0);
    return 1;
}

void ScriptToHost_Bridge(benchmark::State& st) {
    wc::BridgeLog::sink = [](bool, int, const std::string&) {};
    wc::LuaState state;
    state.BeginModule(nullptr);
    state.BeginClass<Calc>("Calc");
    state.RegFunction("Add", wc::LuaStack::Guard<BridgeAdd>);
    state.EndClass();
    state.EndModule();
    auto calc = std::make_shared<Calc>();
    wc::LuaStack::Push(state.L, calc);
    lua_setglobal(state.L, "obj");
    state.DoString(kLoop, "bench");
    lua_State* L = state.L;
    for (auto _ : st) {
        lua_getglobal(L, "loop");
        lua_getglobal(L, "obj");
        lua_pushnumber(L, kCallsPerIteration);
        lua_pcall(L, 2, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    st.SetItemsProcessed(st.iterations() * kCallsPerIteration);
}
BENCHMARK(ScriptToHost_Bridge);

// string.gsub with a replacement function as game scripts have it (checked
// for room on the C stack before it calls back) against the engine's own
// gsub it wraps, in turns on one state.
void GsubCallback_GuardedPaired(benchmark::State& st) {
    wc::BridgeLog::sink = [](bool, int, const std::string&) {};
    wc::LuaState state;
    state.DoString(R"(
        guarded = string.gsub
        local _, original = debug.getupvalue(string.gsub, 2)
        plain = original
        local function keep(c) return c end
        function run(gsub, n)
            local s = 0
            for i = 1, n do
                local _, count = gsub("hello world", "o", keep)
                s = s + count
            end
            return s
        end
    )",
                   "bench");
    lua_State* L = state.L;
    constexpr int kCalls = 1000;
    double sum = 0;
    auto run = [&](const char* which) {
        lua_getglobal(L, "run");
        lua_getglobal(L, which);
        lua_pushnumber(L, kCalls);
        if (lua_pcall(L, 2, 1, 0) == 0) sum += lua_tonumber(L, -1);
        lua_settop(L, 0);
    };
    lua_getglobal(L, "plain");
    if (!lua_isfunction(L, -1)) st.SkipWithError("the engine's gsub is not reachable");
    lua_settop(L, 0);
    wcbench::Paired(st, kCalls, [&] { run("guarded"); }, [&] { run("plain"); });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(GsubCallback_GuardedPaired);

}  // namespace
