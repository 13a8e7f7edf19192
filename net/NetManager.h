#pragma once
// The scripts' network facade over our networking library: one network
// handle, connections by net id, events delivered only inside Update.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/MirelWebSocketConnection.h"
#include "net/NetInterface.h"

namespace wc {

class NetManager {
public:
    // Turns a host name into its addresses as text, in the resolver's order.
    using Resolver = std::function<std::vector<std::string>(const std::string& host, std::string& error)>;
    using SendFunction = std::function<bool(std::uint32_t netid, const std::uint8_t* data, std::int32_t len)>;

    static NetManager* GetInstance();

    void OnInit();
    void Start();
    void Update();
    void SetFrameDealCount(std::int32_t count);
    // Starts connecting; the net id, or -1. `time_out` is in milliseconds.
    std::int32_t ConnectAsyn(const std::string& IP, std::uint16_t port, std::uint64_t time_out);
    std::int32_t ConnectAsynByWithDns(const std::string& IP, std::uint16_t port, std::uint64_t time_out);
    // Callable from the heartbeat thread as well as the main thread.
    bool Send(std::uint32_t netid, const std::uint8_t* data, std::int32_t len);
    void Disconnect(std::uint32_t netid);
    void Stop();
    void OnDestroy();
    std::string GetErrorCode();

    // Installed before any thread sends; tests put in their own.
    struct Hooks {
        // The system resolver by default.
        Resolver resolver;  // [optional]
        // Empty: the library's send (the web build's connection).
        SendFunction send;  // [optional]
    };
    static Hooks hooks;

    std::int32_t m_net_manager = 0;
    std::int32_t login_async_handle = -1;
    std::uint32_t m_net_id = 0;
    bool is_login_in_async_connect = true;
    // Web build: the connection with id n at index n - 1; never shrinks, so
    // ids are never reused.
    std::vector<std::shared_ptr<MirelWebSocketConnection>> mWebSocketConnections;

private:
    // Web build: the heartbeat thread's sends read the list while the main
    // thread may add to it.
    std::shared_ptr<MirelWebSocketConnection> WebSocketConnection(std::uint32_t netid);
    std::mutex mWebSocketMutex;
};

}  // namespace wc
