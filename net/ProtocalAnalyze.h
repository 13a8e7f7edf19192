#pragma once
// The receive side of the codec and the connection events: every call here
// comes from inside the per-frame network pump, on the main thread.
#include <cstdint>
#include <vector>

#include "net/NetScriptHost.h"

namespace wc {

class ProtocalAnalyze {
public:
    static void Init();
    // Takes the script function "OnNetRecv"; called once the scripts have started.
    static void RegisterRecvCallback();
    static void OnRecv(std::uint32_t netid, const std::uint8_t* msg, std::int32_t length);
    static void OnWebSocketRecv(std::uint32_t netid, const std::vector<std::uint8_t>& msg, std::int32_t length);
    // Hands the message in the read buffer to the scripts.
    static void RecLogic(std::uint32_t netid);
    static void OnConnect(bool is_suc, std::int32_t handle, std::uint32_t net_id, std::uint32_t ip, std::uint16_t port);
    static void OnDisconnect(std::uint32_t netid);
    static void OnAccept();

    static NetRecvFunction onNetRecv;
};

}  // namespace wc
