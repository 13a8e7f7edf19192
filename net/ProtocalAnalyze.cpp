#include "net/ProtocalAnalyze.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "core/log/ZLog.h"
#include "net/NetManager.h"
#include "net/Protocal.h"
#include "script/BridgeLog.h"
#include "script/LuaScriptMgr.h"
#include "script/LuaValue.h"

namespace wc {
namespace {

// Ids go to the scripts as numbers, never as 64-bit integer objects: the
// scripts compare them with ==.
LuaValue Id(std::int64_t id) { return LuaValue(static_cast<double>(id)); }

// Calls the global script function `name`; a missing one is the script
// manager's to log, a failing one is logged here and the pump goes on.
template <class... A> void CallScripts(const std::string& name, A&&... args) {
    if (!LuaScriptMgr::mInstance) return;
    try {
        LuaScriptMgr::GetInstance().CallLuaFunction(name, std::forward<A>(args)...);
    } catch (const std::exception& e) {
        BridgeLog::LuaLog(1, e.what());
    }
}

}  // namespace

NetRecvFunction ProtocalAnalyze::onNetRecv;

void ProtocalAnalyze::Init() {}

void ProtocalAnalyze::RegisterRecvCallback() {
    onNetRecv = {};
    if (!LuaScriptMgr::mInstance) return;
    LuaFunctionPtr f;
    try {
        f = LuaScriptMgr::GetInstance().GetLuaFunction("OnNetRecv");
    } catch (const std::exception&) {
        return;  // the script manager's exception has logged the miss
    }
    if (IsNull(f)) return;
    onNetRecv = [f](std::int32_t type, std::int32_t netId) {
        // A handle of a state that has gone since reads as null.
        if (IsNull(f)) return;
        try {
            f->Call(type, netId);
        } catch (const std::exception& e) {
            BridgeLog::LuaLog(1, e.what());
        }
    };
}

NetRecvFunction ProtocalAnalyze::CallByName(std::string name) {
    return [name = std::move(name)](std::int32_t type, std::int32_t netId) { CallScripts(name, Id(type), Id(netId)); };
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
    CallScripts("OnNetAsyncConnected", LuaValue(is_suc), Id(handle), Id(net_id));
}

void ProtocalAnalyze::OnDisconnect(std::uint32_t netid) {
    ZLog::Log("ProtocalAnalyze OnDisconnect");
    ZLog::LogWarning("OnDisconnect ErrorCode {0}", NetManager::GetInstance()->GetErrorCode());
    CallScripts("OnNetDisconnect", Id(netid));
}

void ProtocalAnalyze::OnAccept() { ZLog::Log("ProtocalAnalyze OnAccept"); }

}  // namespace wc
