#include "net/ProtocalAnalyze.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "core/log/ZLog.h"
#include "net/NetManager.h"
#include "net/Protocal.h"

namespace wc {

NetRecvFunction ProtocalAnalyze::onNetRecv;

void ProtocalAnalyze::Init() {}

void ProtocalAnalyze::RegisterRecvCallback() {
    onNetRecv = NetScriptHost::hooks.GetLuaFunction("OnNetRecv");
}

void ProtocalAnalyze::OnRecv(std::uint32_t netid, const std::uint8_t* msg, std::int32_t length) {
    auto& buf = Protocal::g_read_msg;
    // The length comes from outside: refuse what cannot be a message rather
    // than copy past either end.
    if (length < 0 || length > Protocal::kBufferSize || static_cast<std::size_t>(length) > buf.size() ||
        (length > 0 && !msg)) {
        ZLog::LogError("ProtocalAnalyze OnRecv refuses a message of {0} bytes from net id {1}", length, netid);
        return;
    }
    if (length < 4) {
        ZLog::LogError("ProtocalAnalyze OnRecv drops a message of {0} bytes from net id {1}: too short for its type",
                       length, netid);
        return;
    }
    const auto used = static_cast<std::size_t>(
        std::clamp<std::int64_t>(Protocal::g_read_msg_length, 0, static_cast<std::int64_t>(buf.size())));
    std::memset(buf.data(), 0, used);
    std::memcpy(buf.data(), msg, static_cast<std::size_t>(length));
    Protocal::m_read_msg_end = length;
    RecLogic(netid);
}

void ProtocalAnalyze::OnWebSocketRecv(std::uint32_t netid, const std::vector<std::uint8_t>& msg, std::int32_t length) {
    if (length < 0 || static_cast<std::size_t>(length) > msg.size()) {
        ZLog::LogError("ProtocalAnalyze OnRecv refuses a message of {0} bytes from net id {1}", length, netid);
        return;
    }
    OnRecv(netid, msg.data(), length);
}

void ProtocalAnalyze::RecLogic(std::uint32_t netid) {
    const auto& buf = Protocal::g_read_msg;
    std::int32_t type = 0;
    if (buf.size() >= 4) std::memcpy(&type, buf.data(), 4);
    Protocal::g_read_msg_type = type;
    Protocal::g_read_msg_length = 4;
    Protocal::m_align_string_fmt.clear();
    if (onNetRecv) onNetRecv(type, static_cast<std::int32_t>(netid));
    Protocal::m_align_string_fmt.clear();
}

void ProtocalAnalyze::OnConnect(bool is_suc, std::int32_t handle, std::uint32_t net_id, std::uint32_t ip,
                                std::uint16_t port) {
    const std::string dotted = std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
                               std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF);
    ZLog::Log("ProtocalAnalyze OnConnect handle :{0} is_suc : {1} net_id:{2} ip:{3} port:{4}", handle, is_suc, net_id,
              dotted, port);
    const std::array<NetScriptArg, 3> args{NetScriptArg(is_suc), NetScriptArg(std::int64_t{handle}),
                                           NetScriptArg(static_cast<std::int64_t>(net_id))};
    NetScriptHost::hooks.CallLuaFunction("OnNetAsyncConnected", args);
}

void ProtocalAnalyze::OnDisconnect(std::uint32_t netid) {
    ZLog::Log("ProtocalAnalyze OnDisconnect");
    ZLog::LogWarning("OnDisconnect ErrorCode {0}", NetManager::GetInstance()->GetErrorCode());
    const std::array<NetScriptArg, 1> args{NetScriptArg(static_cast<std::int64_t>(netid))};
    NetScriptHost::hooks.CallLuaFunction("OnNetDisconnect", args);
}

void ProtocalAnalyze::OnAccept() { ZLog::Log("ProtocalAnalyze OnAccept"); }

}  // namespace wc
