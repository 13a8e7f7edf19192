// Input: a byte steering the length the connection reports (the message's
// own, shorter, longer, negative), a byte with the format's length, the
// format, then the message. Every read stays inside the message, a message
// too short for its type is dropped, and the script sees what was pushed.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/log/ZLog.h"
#include "net/Protocal.h"
#include "net/ProtocalAnalyze.h"
#include "fuzz/codec/CodecFuzzState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    lua_State* L = codecfuzz::State();
    const std::uint8_t steer = data[0];
    const std::size_t fmtLength = data[1] % 48;
    if (size < 2 + fmtLength) return 0;
    const std::string fmt(reinterpret_cast<const char*>(data + 2), fmtLength);
    const std::vector<std::uint8_t> msg(data + 2 + fmtLength, data + size);
    std::int32_t length = static_cast<std::int32_t>(msg.size());
    if (steer % 4 == 1) length -= steer / 4;
    if (steer % 4 == 2) length += steer / 4;
    if (steer % 4 == 3) length = -static_cast<std::int32_t>(steer);
    bool called = false;
    wc::ProtocalAnalyze::onNetRecv = [&](std::int32_t, std::int32_t) {
        called = true;
        const auto end = wc::Protocal::m_read_msg_end;
        if (end < 4 || end > length) std::abort();
        lua_settop(L, 0);
        const std::int32_t pushed = wc::Protocal::ReadFMT(fmt, L);
        if (pushed != lua_gettop(L)) std::abort();
        const auto pos = wc::Protocal::g_read_msg_length;
        if (pos < 4 || pos > end) std::abort();
        lua_settop(L, 0);
    };
    wc::ProtocalAnalyze::OnWebSocketRecv(3, msg, length);
    const bool deliverable = length >= 4 && static_cast<std::size_t>(length) <= msg.size() &&
                             length <= wc::Protocal::kBufferSize;
    if (called != deliverable) std::abort();
    return 0;
}
