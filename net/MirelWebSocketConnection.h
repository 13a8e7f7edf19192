#pragma once
// One WebSocket connection of the web build: one binary WebSocket message per
// game message. A "wss://" address goes over TLS: the server's certificate
// must chain to the system's authorities (or those of the setting
// "tls.ca_file") and name the address's host. The socket runs on a shared I/O thread; its open, close,
// error and message events wait in a locked queue until the main thread
// drains them inside NetManager::Update.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/NetInterface.h"

namespace wc {

class WebSocketClient;

class MirelWebSocketConnection : public std::enable_shared_from_this<MirelWebSocketConnection> {
public:
    explicit MirelWebSocketConnection(std::uint32_t netId);
    ~MirelWebSocketConnection();
    MirelWebSocketConnection(const MirelWebSocketConnection&) = delete;
    MirelWebSocketConnection& operator=(const MirelWebSocketConnection&) = delete;

    static void RegisterCallback(NetInterface::DelegateWebSocketRecv recv, NetInterface::DelegateDisconnect disconnect,
                                 NetInterface::DelegateConnect connect);
    // False when the connection could not even be started (logged); the
    // connection object stays, so its id stays used.
    bool Connect(const std::string& host, std::int32_t port, std::uint64_t timeOut);
    bool ConnectByUrl(const std::string& url, std::uint64_t timeOut);
    // Main thread or heartbeat thread.
    bool Send(const std::uint8_t* data, std::int32_t len);
    void Disconnect();

    // Delivers every queued socket event; main thread only.
    static void DeliverEvents();

    std::uint32_t mNetID = 0;
    std::string mIp;
    std::int32_t mPort = 0;
    std::string mTag = "[KeyPath ZLNetwork]";
    bool mDoConnecting = false;
    bool mIsConnected = false;

    static NetInterface::DelegateConnect mConnectCallback;
    static NetInterface::DelegateDisconnect mDisconnectCallback;
    static NetInterface::DelegateWebSocketRecv mRecvCallback;

private:
    friend class WebSocketClient;
    void OnOpen();
    void OnClose(std::int32_t code);
    void OnError(const std::string& message);
    void OnMessage(const std::vector<std::uint8_t>& bytes);
    bool IsCurrent(const std::shared_ptr<WebSocketClient>& socket) const;

    // Guards mSocket: Send may run on the heartbeat thread.
    mutable std::mutex mSocketMutex;
    std::shared_ptr<WebSocketClient> mSocket;
};

}  // namespace wc
