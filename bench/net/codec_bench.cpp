// Encoding and decoding a typical message (type plus 8 mixed fields) next to
// a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstring>
#include <vector>

#include "core/log/ZLog.h"
#include "net/Protocal.h"
#include "net/ProtocalAnalyze.h"

namespace {

constexpr const char* kFormat = "iIhHCdfs16";

struct Lua {
    Lua() : L(luaL_newstate()) {}
    ~Lua() { lua_close(L); }
    lua_State* L;
};

void PushFields(lua_State* L) {
    lua_settop(L, 0);
    lua_pushstring(L, kFormat);
    lua_pushnumber(L, -123456);
    lua_pushnumber(L, 4000000000.0);
    lua_pushnumber(L, -300);
    lua_pushnumber(L, 60000);
    lua_pushnumber(L, 200);
    lua_pushnumber(L, 3.25);
    lua_pushnumber(L, 0.5);
    lua_pushstring(L, "player name");
}

std::int32_t MessageLength() {
    Lua lua;
    PushFields(lua.L);
    wc::Protocal::WriteBegin(1001);
    wc::Protocal::WriteFMT(kFormat, lua.L);
    return wc::Protocal::g_cur_write_length;
}

void BM_Memcpy(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(MessageLength());
    std::vector<std::uint8_t> from(n, 7), to(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        std::memcpy(to.data(), from.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_Memcpy);

void BM_EncodeFromLua(benchmark::State& state) {
    Lua lua;
    PushFields(lua.L);
    for (auto _ : state) {
        wc::Protocal::WriteBegin(1001);
        benchmark::DoNotOptimize(wc::Protocal::WriteFMT(kFormat, lua.L));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * wc::Protocal::g_cur_write_length);
}
BENCHMARK(BM_EncodeFromLua);

void BM_EncodeFromHostValues(benchmark::State& state) {
    const std::vector<wc::ProtocalValue> values{-123456.0, 4000000000.0, -300.0, 60000.0, 200.0, 3.25, 0.5,
                                                std::string("player name")};
    for (auto _ : state) {
        wc::Protocal::WriteBegin(1001);
        benchmark::DoNotOptimize(wc::Protocal::WriteFmt(kFormat, values));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeFromHostValues);

void BM_DecodeToLua(benchmark::State& state) {
    Lua lua;
    PushFields(lua.L);
    wc::Protocal::WriteBegin(1001);
    wc::Protocal::WriteFMT(kFormat, lua.L);
    const std::vector<std::uint8_t> msg(wc::Protocal::g_write_msg.begin(),
                                        wc::Protocal::g_write_msg.begin() + wc::Protocal::g_cur_write_length);
    lua_settop(lua.L, 0);
    wc::ProtocalAnalyze::onNetRecv = {};
    wc::ProtocalAnalyze::OnRecv(1, msg.data(), static_cast<std::int32_t>(msg.size()));
    for (auto _ : state) {
        wc::Protocal::g_read_msg_length = 4;
        benchmark::DoNotOptimize(wc::Protocal::ReadFMT(kFormat, lua.L));
        lua_settop(lua.L, 0);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(msg.size()));
}
BENCHMARK(BM_DecodeToLua);

void BM_ReceiveAndDecode(benchmark::State& state) {
    Lua lua;
    PushFields(lua.L);
    wc::Protocal::WriteBegin(1001);
    wc::Protocal::WriteFMT(kFormat, lua.L);
    const std::vector<std::uint8_t> msg(wc::Protocal::g_write_msg.begin(),
                                        wc::Protocal::g_write_msg.begin() + wc::Protocal::g_cur_write_length);
    lua_settop(lua.L, 0);
    wc::ProtocalAnalyze::onNetRecv = [&](std::int32_t, std::int32_t) {
        benchmark::DoNotOptimize(wc::Protocal::ReadFMT(kFormat, lua.L));
        lua_settop(lua.L, 0);
    };
    for (auto _ : state) wc::ProtocalAnalyze::OnRecv(1, msg.data(), static_cast<std::int32_t>(msg.size()));
    wc::ProtocalAnalyze::onNetRecv = {};
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiveAndDecode);

}  // namespace
