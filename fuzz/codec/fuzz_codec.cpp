// Reads by format over any received message. Input: one byte with the
// format's length, the format, then the message; a second byte steers the
// read position so reads near the end of the buffer are tried too.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/Protocal.h"
#include "core/log/ZLog.h"
#include "net/ProtocalAnalyze.h"
#include "fuzz/codec/CodecFuzzState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    lua_State* L = codecfuzz::State();
    const std::size_t fmtLength = data[0] % 32;
    const std::uint8_t where = data[1];
    if (size < 2 + fmtLength) return 0;
    const std::string fmt(reinterpret_cast<const char*>(data + 2), fmtLength);
    const std::uint8_t* msg = data + 2 + fmtLength;
    const auto length = static_cast<std::int32_t>(size - 2 - fmtLength);
    wc::ProtocalAnalyze::onNetRecv = [&](std::int32_t, std::int32_t) {
        if (where >= 0xF0) wc::Protocal::g_read_msg_length = wc::Protocal::kBufferSize - (where - 0xF0);
        lua_settop(L, 0);
        const std::int32_t pushed = wc::Protocal::ReadFMT(fmt, L);
        if (pushed != lua_gettop(L)) std::abort();
        const auto pos = wc::Protocal::g_read_msg_length;
        if (pos < 0 || pos > wc::Protocal::kBufferSize) std::abort();
        (void)wc::Protocal::ReadUlong();
        (void)wc::Protocal::ReadString(where);
        lua_settop(L, 0);
    };
    wc::ProtocalAnalyze::OnRecv(1, msg, length);
    return 0;
}
