/*
 * Gives the game one set of network calls and routes them by WebGL_Confing::IsWebglRuntime, either
 * to MirelWebSocketConnection objects or to the native library. The native calls work on
 * m_net_manager, which OnInit sets up before Start registers the handlers and starts the library.
 * Both ways report connects and disconnects to the same ProtocalAnalyze handlers, while received
 * data has a separate handler for each. A connect returns an id or -1, and that id is what Send
 * and Disconnect take.
 */
#include "net/NetManager.h"

#include <netdb.h>
#include <sys/socket.h>

#include <asio/ip/address.hpp>

#include "core/log/ZLog.h"
#include "core/util/WebGL_Confing.h"
#include "native/net/NetworkLibrary.h"
#include "net/NetManaInterface.h"
#include "net/ProtocalAnalyze.h"

namespace wc {
namespace {

// Lists the host's IPv4 and IPv6 addresses as numeric text, in the order the system gives them.
// The stream hint avoids getting the same address once per socket type. An address that cannot be
// written as text is skipped, so the list can be empty with no error set; ConnectAsyn supplies its
// own wording for that case.
std::vector<std::string> SystemResolve(const std::string& host, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
    std::vector<std::string> out;
    if (rc != 0) {
        error = gai_strerror(rc);
        return out;
    }
    for (addrinfo* a = list; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
            out.emplace_back(text);
    }
    freeaddrinfo(list);
    return out;
}

}  // namespace

// ConnectAsyn resolves names through the resolver hook. A send hook, when set, takes over Send
// before either way is chosen.
NetManager::Hooks NetManager::hooks = {SystemResolve, {}};


NetManager* NetManager::GetInstance() {
    // Never deleted, so the instance stays valid for code that runs while the process exits.
    static auto* instance = new NetManager();
    return instance;
}

void NetManager::OnInit() {
    ZLog::Log("NetManager Init");
    if (WebGL_Confing::IsWebglRuntime) return;
    m_net_manager = native::NetworkManager_Init(&m_net_manager);
}

void NetManager::Start() {
    ZLog::Log("NetManager Start");
    if (WebGL_Confing::IsWebglRuntime) return;
    // The library calls the message layer's handlers itself.
    native::NetworkManager_RegisterCallback(&m_net_manager, &ProtocalAnalyze::OnAccept, &ProtocalAnalyze::OnRecv,
                                            &ProtocalAnalyze::OnDisconnect, &ProtocalAnalyze::OnConnect);
    native::NetworkManager_Start(&m_net_manager);
}

void NetManager::Update() {
    // The web build's socket events wait in a queue for this call, so that
    // they, too, reach the scripts on the main thread.
    if (WebGL_Confing::IsWebglRuntime) return MirelWebSocketConnection::DeliverEvents();
    native::NetworkManager_Update(&m_net_manager);
}

void NetManager::SetFrameDealCount(std::int32_t count) {
    if (WebGL_Confing::IsWebglRuntime) return;
    ZLog::Log("[keypath] NetManager.SetFrameDelaCount    {0}", count);
    native::NetworkManager_SetFrameDealCount(count);
}

std::int32_t NetManager::ConnectAsyn(const std::string& IP, std::uint16_t port, std::uint64_t time_out) {
    if (WebGL_Confing::IsWebglRuntime) {
        std::shared_ptr<MirelWebSocketConnection> connection;
        {
            std::lock_guard lock(mWebSocketMutex);
            // The id and the list entry are made under one lock so that they stay in step: the
            // connection with id 1 sits at index 0, id 2 at index 1. WebSocketConnection finds
            // connections by that rule, so entries must not be removed or reordered.
            connection = std::make_shared<MirelWebSocketConnection>(++m_net_id);
            mWebSocketConnections.push_back(connection);
        }
        MirelWebSocketConnection::RegisterCallback(&ProtocalAnalyze::OnWebSocketRecv, &ProtocalAnalyze::OnDisconnect,
                                                   &ProtocalAnalyze::OnConnect);
        // A connection that cannot even start keeps its id; the script gets
        // -1 in place of the error the connect would raise.
        if (!connection->Connect(IP, port, time_out)) return -1;
        const auto id = static_cast<std::int32_t>(connection->mNetID);
        ZLog::Log("ConnectAsyn: {0}, IP: {1}, port: {2}", id, IP, port);
        return id;
    }
    std::int32_t netId = -1;
    std::string address;
    asio::error_code ec;
    // An address literal skips name resolution; a parse error here only means that IP holds a
    // name.
    const auto literal = asio::ip::make_address(IP, ec);
    if (!ec) {
        address = literal.to_string();
    } else {
        std::string error;
        const auto found = hooks.resolver ? hooks.resolver(IP, error) : std::vector<std::string>();
        if (found.empty()) {
            if (error.empty()) error = "no address for " + IP;
            ZLog::LogError("[keypath] ConnectAsyn Exception: {0} ", error);
            return -1;
        }
        address = found.front();
    }
    // Parsed again because the text may come from the resolver hook, and its family decides what
    // follows.
    const auto parsed = asio::ip::make_address(address, ec);
    if (ec) {
        ZLog::LogError("[keypath] ConnectAsyn Exception: {0} ", ec.message());
        return -1;
    }
    const bool v6 = parsed.is_v6();
    ZLog::Log("[KeyPath] Connect IP ip[{0}] ipType[{1}] isIPV6[{2}]", address, v6 ? "InterNetworkV6" : "InterNetwork",
              v6);
    // Only the first address found is considered, so an IPv6 literal or an IPv6 first result ends
    // here and the native connect gets IPv4 alone.
    if (v6) return -1;
    if (!native::NetworkManager_ConnectAsynByDotted(&m_net_manager, address.c_str(), port, &netId, time_out)) {
        ZLog::Log("[KeyPath] NetManaInterface.NetworkManager_ConnectAsynByDotted False");
        // Discards whatever the failed call may have stored in netId.
        netId = -1;
    }
    return netId;
}

std::int32_t NetManager::ConnectAsynByWithDns(const std::string&, std::uint16_t, std::uint64_t) { return -1; }

bool NetManager::Send(std::uint32_t netid, const std::uint8_t* data, std::int32_t len) {
    if (hooks.send) return hooks.send(netid, data, len);
    if (WebGL_Confing::IsWebglRuntime) {
        if (const auto connection = WebSocketConnection(netid)) return connection->Send(data, len);
        ZLog::LogWarning("Send Protocal NetID Error, netid = {0}", netid);
        return false;
    }
    return native::NetworkManager_Send(&m_net_manager, netid, data, len);
}

void NetManager::Disconnect(std::uint32_t netid) {
    if (WebGL_Confing::IsWebglRuntime) {
        {
            // The lock has a block of its own because WebSocketConnection below locks the same
            // mutex again.
            std::lock_guard lock(mWebSocketMutex);
            if (mWebSocketConnections.empty()) return;
        }
        if (const auto connection = WebSocketConnection(netid)) return connection->Disconnect();
        ZLog::Log("断开连接netid错误，应该没影响");
        return;
    }
    native::NetworkManager_Disconnect(&m_net_manager, netid);
}

std::shared_ptr<MirelWebSocketConnection> NetManager::WebSocketConnection(std::uint32_t netid) {
    std::lock_guard lock(mWebSocketMutex);
    // Ids start at 1. Without the first test, id 0 would wrap around in the unsigned subtraction
    // below and index far outside the list.
    if (netid < 1 || netid > mWebSocketConnections.size()) return nullptr;
    // Returns a shared copy, so the caller can use the connection after the lock is released.
    return mWebSocketConnections[netid - 1];
}

void NetManager::Stop() {
    if (WebGL_Confing::IsWebglRuntime) return;
    native::NetworkManager_Stop(&m_net_manager);
}

void NetManager::OnDestroy() {
    ZLog::Log("NetManager ondestroy");
    Disconnect(m_net_id);
    Stop();
}

std::string NetManager::GetErrorCode() {
    if (WebGL_Confing::IsWebglRuntime) return "webgl no errorcode";
    return NetManaInterface::GetErrorString(&m_net_manager);
}

}  // namespace wc
