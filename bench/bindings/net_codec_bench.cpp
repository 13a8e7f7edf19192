// A typical message (type plus 8 mixed fields) written and read from a
// script through the bound codec, next to the same codec calls through a
// bare C function registered beside it, in the same run: the price of the
// binding's checks and failure frame.
#include <benchmark/benchmark.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "bindings/LuaBinder.h"
#include "net/Protocal.h"
#include "script/BridgeLog.h"
#include "script/LuaState.h"

namespace {

using namespace wc;

int RawWriteBegin(lua_State* L) {
    lua_pushnumber(L, Protocal::WriteBegin(static_cast<std::uint32_t>(lua_tonumber(L, 1))));
    return 1;
}
int RawWriteFMT(lua_State* L) {
    const char* fmt = lua_tostring(L, 1);
    lua_pushnumber(L, Protocal::WriteFMT(fmt ? fmt : "", L));
    return 1;
}
int RawReadFMT(lua_State* L) {
    const char* fmt = lua_tostring(L, 1);
    return Protocal::ReadFMT(fmt ? fmt : "", L);
}

constexpr const char* kScript = R"(
function bound_write() Protocal.WriteBegin(7) return Protocal.WriteFMT("iIhHcCfd", -1, 2, -3, 4, -5, 6, 7.5, 8.25) end
function raw_write() RawWriteBegin(7) return RawWriteFMT("iIhHcCfd", -1, 2, -3, 4, -5, 6, 7.5, 8.25) end
function bound_read() Protocal.g_read_msg_length = 4 local a, b, c, d, e, f, g, h = Protocal.ReadFMT("iIhHcCfd") return h end
function raw_read() Protocal.g_read_msg_length = 4 local a, b, c, d, e, f, g, h = RawReadFMT("iIhHcCfd") return h end
)";

struct Host {
    LuaState state;
    lua_State* L = state.L;
    Host() {
        BridgeLog::sink = [](bool, int, const std::string&) {};
        LuaBinder::Bind(state);
        lua_register(L, "RawWriteBegin", RawWriteBegin);
        lua_register(L, "RawWriteFMT", RawWriteFMT);
        lua_register(L, "RawReadFMT", RawReadFMT);
        if (luaL_dostring(L, kScript) != 0) lua_pop(L, 1);
        // The message the readers read: the one the writers build.
        Call("bound_write");
        std::copy(Protocal::g_write_msg.begin(), Protocal::g_write_msg.begin() + Protocal::g_cur_write_length,
                  Protocal::g_read_msg.begin());
    }
    ~Host() { BridgeLog::sink = nullptr; }
    void Call(const char* fn) {
        lua_getglobal(L, fn);
        lua_pcall(L, 0, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
};

void Run(benchmark::State& s, const char* fn) {
    Host h;
    for (auto _ : s) h.Call(fn);
    s.SetItemsProcessed(s.iterations());
}

void BM_BoundWriteMessage(benchmark::State& s) { Run(s, "bound_write"); }
void BM_RawWriteMessage(benchmark::State& s) { Run(s, "raw_write"); }
void BM_BoundReadMessage(benchmark::State& s) { Run(s, "bound_read"); }
void BM_RawReadMessage(benchmark::State& s) { Run(s, "raw_read"); }

BENCHMARK(BM_BoundWriteMessage);
BENCHMARK(BM_RawWriteMessage);
BENCHMARK(BM_BoundReadMessage);
BENCHMARK(BM_RawReadMessage);

}  // namespace

BENCHMARK_MAIN();
