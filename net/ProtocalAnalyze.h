#pragma once
// The receive side of the codec and the connection events: every call here
// comes from inside the per-frame network pump, on the main thread. They go
// to the scripts through the script manager's current state; while there is
// none, nothing is called.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wc {

// The receive function: (message type, connection id).
using NetRecvFunction = std::function<void(std::int32_t, std::int32_t)>;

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

    // A receive function that looks `name` up at every call, for a host whose
    // scripts define it while they already run (one file run on its own).
    static NetRecvFunction CallByName(std::string name);

    static NetRecvFunction onNetRecv;
};

}  // namespace wc
