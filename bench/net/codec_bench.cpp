// Encoding and decoding a typical message (type plus 8 mixed fields, 45
// bytes) next to a plain copy of the same bytes and next to the bare C-API
// forms: a writer that takes the same fields from the Lua stack and a reader
// that pushes them, each written for this one format (Bare*).
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/support/Paired.h"
#include "core/log/ZLog.h"
#include "net/Protocal.h"
#include "net/ProtocalAnalyze.h"

namespace {

// Field sizes are 4, 4, 2, 2, 1, 8, 4 and 16 bytes, 41 in all, and the 4-byte type makes 45.
// PushFields, BareEncode, BareDecode and the host values below follow this order and must change
// with it.
constexpr const char* kFormat = "iIhHCdfs16";

struct Lua {
    Lua() : L(luaL_newstate()) {}
    ~Lua() { lua_close(L); }
    lua_State* L;
};

// Clears the stack, then puts the format in slot 1 and the eight values in slots 2 to 9, the slots
// BareEncode reads. Several values need their exact type: 4000000000 is too large for a signed
// 32-bit field, 60000 for a signed 16-bit one and 200 for a signed byte.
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

// The message of kFormat with PushFields' values, the stack left empty.
std::vector<std::uint8_t> EncodedMessage(lua_State* L) {
    PushFields(L);
    wc::Protocal::WriteBegin(1001);
    wc::Protocal::WriteFMT(kFormat, L);
    // The write buffer is shared by all encodes, so the message is copied out, up to the length
    // written, before another one can overwrite it.
    std::vector<std::uint8_t> msg(wc::Protocal::g_write_msg.begin(),
                                  wc::Protocal::g_write_msg.begin() + wc::Protocal::g_cur_write_length);
    lua_settop(L, 0);
    return msg;
}

// Encodes a real message to get its length, so the plain copy keeps the codec's size if the format
// changes.
std::size_t MessageLength() {
    Lua lua;
    return EncodedMessage(lua.L).size();
}

void BM_Memcpy(benchmark::State& state) {
    const std::size_t n = MessageLength();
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
    // The fields are pushed once and encoded in every iteration, which needs WriteFMT to leave
    // them on the stack.
    PushFields(lua.L);
    for (auto _ : state) {
        wc::Protocal::WriteBegin(1001);
        benchmark::DoNotOptimize(wc::Protocal::WriteFMT(kFormat, lua.L));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * wc::Protocal::g_cur_write_length);
}
BENCHMARK(BM_EncodeFromLua);

// The fields of kFormat taken from the stack with the plain C API, stored
// after the type.
template <class T> void Put(std::uint8_t*& p, T v) {
    // Copied bytewise because fields are packed without padding: after the type, the double starts
    // at offset 17, which is not aligned for it. The width written is that of T, so the cast at
    // each call decides where all later fields land.
    std::memcpy(p, &v, sizeof v);
    p += sizeof v;
}
void BareEncode(lua_State* L, std::uint8_t* msg) {
    std::uint8_t* p = msg + 4;  // after the type
    Put(p, static_cast<std::int32_t>(lua_tointeger(L, 2)));
    // The step through a 64-bit integer keeps the conversion defined for negative numbers too: -1
    // becomes 4294967295, whereas a negative double cast straight to unsigned is undefined.
    Put(p, static_cast<std::uint32_t>(static_cast<std::int64_t>(lua_tonumber(L, 3))));
    Put(p, static_cast<std::int16_t>(lua_tointeger(L, 4)));
    Put(p, static_cast<std::uint16_t>(lua_tointeger(L, 5)));
    Put(p, static_cast<std::uint8_t>(lua_tointeger(L, 6)));
    Put(p, lua_tonumber(L, 7));
    Put(p, static_cast<float>(lua_tonumber(L, 8)));
    std::size_t n = 0;
    const char* text = lua_tolstring(L, 9, &n);
    // The field is 16 bytes whatever the text's length. "player name" has 11 characters and leaves
    // 5 zeros; a text of 16 or more fills the field and has no closing zero.
    std::memset(p, 0, 16);
    std::memcpy(p, text, std::min<std::size_t>(n, 16));
}

void BM_BareEncodeFromLua(benchmark::State& state) {
    Lua lua;
    PushFields(lua.L);
    // The same message start as the codec's, then the fields.
    for (auto _ : state) {
        wc::Protocal::WriteBegin(1001);
        // Fills the buffer behind the type without moving g_cur_write_length, so that length does
        // not describe the bare message.
        BareEncode(lua.L, wc::Protocal::g_write_msg.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareEncodeFromLua);

template <class T> T Take(const std::uint8_t*& p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}
// Reads the fields in the order BareEncode stored them, each Take moving p on, so the pushes
// cannot be reordered. It does not check the length: msg must hold all 45 bytes. Like a Lua C
// function it returns the number of values pushed, and the caller has to clear them.
int BareDecode(lua_State* L, const std::uint8_t* msg) {
    const std::uint8_t* p = msg + 4;
    lua_checkstack(L, 8);
    lua_pushnumber(L, Take<std::int32_t>(p));
    lua_pushnumber(L, Take<std::uint32_t>(p));
    lua_pushnumber(L, Take<std::int16_t>(p));
    lua_pushnumber(L, Take<std::uint16_t>(p));
    lua_pushnumber(L, Take<std::uint8_t>(p));
    lua_pushnumber(L, Take<double>(p));
    lua_pushnumber(L, Take<float>(p));
    // The limit of 16 covers a text that fills the field and so has no closing zero; a shorter one
    // ends at its first zero.
    lua_pushlstring(L, reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 16));
    return 8;
}

void BM_BareDecodeToLua(benchmark::State& state) {
    Lua lua;
    const std::vector<std::uint8_t> msg = EncodedMessage(lua.L);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BareDecode(lua.L, msg.data()));
        lua_settop(lua.L, 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareDecodeToLua);

// Codec and bare form in turns, 1000 messages each: "ratio" is codec over bare.
void BM_PairedEncode(benchmark::State& state) {
    Lua lua;
    PushFields(lua.L);
    constexpr int kMessages = 1000;
    wcbench::Paired(
        state, kMessages,
        [&] {
            for (int i = 0; i < kMessages; ++i) {
                wc::Protocal::WriteBegin(1001);
                benchmark::DoNotOptimize(wc::Protocal::WriteFMT(kFormat, lua.L));
            }
        },
        [&] {
            for (int i = 0; i < kMessages; ++i) {
                wc::Protocal::WriteBegin(1001);
                BareEncode(lua.L, wc::Protocal::g_write_msg.data());
                benchmark::ClobberMemory();
            }
        });
}
BENCHMARK(BM_PairedEncode);

void BM_PairedDecode(benchmark::State& state) {
    Lua lua;
    const std::vector<std::uint8_t> msg = EncodedMessage(lua.L);
    // With no callback set, the one OnRecv below only makes the message current for the reader,
    // and the loops can decode it again and again.
    wc::ProtocalAnalyze::onNetRecv = {};
    wc::ProtocalAnalyze::OnRecv(1, msg.data(), static_cast<std::int32_t>(msg.size()));
    constexpr int kMessages = 1000;
    wcbench::Paired(
        state, kMessages,
        [&] {
            for (int i = 0; i < kMessages; ++i) {
                // Sets the reading position back to just behind the 4-byte type. Without it, the
                // second ReadFMT would go on from where the first one stopped.
                wc::Protocal::g_read_msg_length = 4;
                benchmark::DoNotOptimize(wc::Protocal::ReadFMT(kFormat, lua.L));
                lua_settop(lua.L, 0);
            }
        },
        [&] {
            for (int i = 0; i < kMessages; ++i) {
                benchmark::DoNotOptimize(BareDecode(lua.L, msg.data()));
                // Both sides drop their eight results after each message, or the Lua stack would
                // grow through the whole turn.
                lua_settop(lua.L, 0);
            }
        });
}
BENCHMARK(BM_PairedDecode);

void BM_EncodeFromHostValues(benchmark::State& state) {
    // The same values as PushFields, without the format and with every number as a double. They
    // are built once, so the loop measures encoding alone.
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
    const std::vector<std::uint8_t> msg = EncodedMessage(lua.L);
    wc::ProtocalAnalyze::onNetRecv = {};
    wc::ProtocalAnalyze::OnRecv(1, msg.data(), static_cast<std::int32_t>(msg.size()));
    for (auto _ : state) {
        // Rewinds to the first field, as the message was received only once, before the loop.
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
    const std::vector<std::uint8_t> msg = EncodedMessage(lua.L);
    // Decodes inside OnRecv, the way a receiver would. No position is set here, so each OnRecv has
    // to leave the reader behind the type.
    wc::ProtocalAnalyze::onNetRecv = [&](std::int32_t, std::int32_t) {
        benchmark::DoNotOptimize(wc::Protocal::ReadFMT(kFormat, lua.L));
        lua_settop(lua.L, 0);
    };
    for (auto _ : state) wc::ProtocalAnalyze::OnRecv(1, msg.data(), static_cast<std::int32_t>(msg.size()));
    // The callback refers to the local Lua state and must be gone before that state is closed.
    wc::ProtocalAnalyze::onNetRecv = {};
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiveAndDecode);

}  // namespace
