/*
 * Carries WebSocket traffic between the game's threads and a shared I/O thread. ConnectByUrl
 * parses the address, builds a plain or TLS client and starts it; the client then resolves,
 * connects, does its handshakes and reads, each step begun by the handler of the one before. What
 * happens on the socket becomes a SocketEvent in one locked queue, and DeliverEvents turns those
 * into OnOpen, OnMessage, OnClose or OnError, which lead to the registered callbacks. Outgoing
 * bytes take the opposite way: Send posts them to the I/O thread, where they wait their turn
 * behind the write in progress.
 */
#include "net/MirelWebSocketConnection.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <type_traits>
#include <utility>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "core/http/HttpClientOptions.h"
#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "net/Protocal.h"
#include "net/WebSocketFrames.h"

namespace wc {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The pointers are weak so that a waiting event keeps neither the connection nor the socket alive.
// Close fills code, Error fills text and Message fills bytes; from tells DeliverEvents which
// socket spoke, since a connection may have dropped that one by then.
struct SocketEvent {
    enum class Kind { Open, Close, Error, Message };
    Kind kind = Kind::Open;
    std::weak_ptr<MirelWebSocketConnection> connection;
    std::weak_ptr<WebSocketClient> from;
    std::int32_t code = 0;
    std::string text;
    std::vector<std::uint8_t> bytes;
};

struct EventQueue {
    std::mutex mu;
    std::deque<SocketEvent> events;
};

// Built on the first call, which C++ guarantees to be free of races between threads.
EventQueue& Events() {
    static EventQueue queue;
    return queue;
}

// Events are appended under the lock and later delivered from the front, so those of one socket
// keep the order in which it posted them.
void PostEvent(SocketEvent event) {
    auto& q = Events();
    std::lock_guard lock(q.mu);
    q.events.push_back(std::move(event));
}

// The one I/O thread shared by every WebSocket connection. It lives until
// the process ends.
class IoThread {
public:
    static IoThread& Get() {
        static IoThread io;
        return io;
    }
    asio::io_context& context() { return ioc_; }
    // stop() makes run() return even with handlers still pending, so exit does not wait for open
    // sockets. The join must come before the members go: the thread still uses ioc_, and
    // destroying a joinable std::thread ends the process.
    ~IoThread() {
        guard_.reset();
        ioc_.stop();
        if (thread_.joinable()) thread_.join();
    }
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

private:
    // The queue is made first so that it outlives the thread.
    IoThread() : queue_(Events()), guard_(asio::make_work_guard(ioc_)), thread_([this] { ioc_.run(); }) {}
    EventQueue& queue_;
    asio::io_context ioc_;
    // Keeps run() from returning while no socket has work pending; without it the thread could end
    // before the first connect.
    asio::executor_work_guard<asio::io_context::executor_type> guard_;
    // Declared last because members are initialised in declaration order: the thread enters
    // ioc_.run() at once, so ioc_ and guard_ must already exist.
    std::thread thread_;
};

struct ParsedUrl {
    std::string host;
    std::string port;
    std::string target;
    bool tls = false;
};

// "ws://host[:port][/path]" or "wss://host[:port][/path]"; the error text on
// failure.
bool ParseUrl(const std::string& url, ParsedUrl& out, std::string& error) {
    // rfind with position 0 can match only at the start of the text, so this is a prefix test. It
    // is case-sensitive, and any other scheme falls through to the error below.
    out.tls = url.rfind("wss://", 0) == 0;
    const std::string scheme = out.tls ? "wss://" : "ws://";
    if (url.rfind(scheme, 0) != 0) {
        error = "not a WebSocket address: " + url;
        return false;
    }
    const std::string rest = url.substr(scheme.size());
    const auto slash = rest.find('/');
    // Without a slash the npos length takes the whole rest, and the target becomes "/". For a rest
    // of "[::1]:8443/play" the authority is "[::1]:8443", the host "::1", the port "8443" and the
    // target "/play".
    const std::string authority = rest.substr(0, slash);
    out.target = slash == std::string::npos ? "/" : rest.substr(slash);
    std::string port;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) {
            error = "bad host in " + url;
            return false;
        }
        // The brackets are dropped because the resolver and ExpectPeer take the bare address.
        out.host = authority.substr(1, close - 1);
        const std::string tail = authority.substr(close + 1);
        if (!tail.empty()) {
            if (tail.front() != ':') {
                error = "bad host in " + url;
                return false;
            }
            port = tail.substr(1);
        }
    } else {
        const auto colon = authority.find(':');
        // Two colons outside brackets mean an unbracketed IPv6 address, where the port could not
        // be told from the last group, so it is refused.
        if (colon != std::string::npos && authority.find(':', colon + 1) != std::string::npos) {
            error = "bad host in " + url;
            return false;
        }
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (out.host.empty()) {
        error = "no host in " + url;
        return false;
    }
    // This also covers a colon with nothing after it, as in "host:/play".
    if (port.empty()) port = out.tls ? "443" : "80";
    // The order of the tests matters: with at most five characters, all of them digits, std::stoi
    // can neither throw nor overflow. "0" and "65536" pass those two tests and fail the range.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) < 1 ||
        std::stoi(port) > 65535) {
        error = "bad port in " + url;
        return false;
    }
    out.port = port;
    return true;
}

}  // namespace

// The socket of one connection. Everything but IsOpen runs on the I/O
// thread; it reports to its connection only through the event queue, and
// keeps reporting after the connection has forgotten it.
class WebSocketClient {
public:
    virtual ~WebSocketClient() = default;
    virtual void Start() = 0;
    virtual bool IsOpen() const = 0;
    virtual void Send(std::vector<std::uint8_t> bytes) = 0;
    // An open socket closes with the close handshake, which reports a close
    // when it ends; one still connecting is abandoned without a word.
    virtual void Shutdown() = 0;
};

namespace {

using PlainStream = websocket::stream<beast::tcp_stream>;
using TlsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// The client side of TLS for wss: the system's certificate authorities and
// the ones of the setting kTlsCaFile, the peer's certificate always verified
// against the host name (or address) of the address as given.
std::shared_ptr<asio::ssl::context> ClientTlsContext(std::string& error) {
    // Built anew for each TLS connect, so a changed kTlsCaFile takes effect on the next one. A
    // null result carries its reason in error, and ConnectByUrl then gives up before any socket
    // exists.
    auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    ctx->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                     asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    beast::error_code ec;
    ctx->set_default_verify_paths(ec);
    const std::string caFile = kTlsCaFile.Value();
    if (!caFile.empty()) {
        ctx->load_verify_file(caFile, ec);
        if (ec) {
            error = "the certificate authorities of " + caFile + " cannot be read: " + ec.message();
            return nullptr;
        }
    }
    // This makes the handshake fail on a certificate chain that does not verify. The name is
    // matched separately, through the parameters ExpectPeer sets on each stream.
    ctx->set_verify_mode(asio::ssl::verify_peer);
    return ctx;
}

// Names the peer must prove on one TLS stream: the server name sent, and
// the host name or address its certificate must hold.
bool ExpectPeer(SSL* ssl, const std::string& host) {
    // The parameters belong to ssl and must not be freed here. They take effect during the
    // handshake, so this has to run before it.
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    beast::error_code ec;
    // The parse serves only as a test of whether the host is an address. An address is compared
    // with the certificate's IP entries and sent as no server name, because that TLS extension
    // carries DNS names only.
    asio::ip::make_address(host, ec);
    if (!ec) return X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    // A wildcard must fill its whole label: "*.example.com" can match, "ga*.example.com" cannot.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    return X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1 &&
           SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
}

// Each pending handler holds a shared_ptr to the object, so it outlives the connection's own
// reference until the last operation ends. The handlers run one at a time on the single I/O
// thread, which is why the fields other than open_ need neither lock nor atomic. The requires
// clauses leave each stream type with just the constructor that fits it.
template <class Stream>
class WebSocketClientOf : public WebSocketClient, public std::enable_shared_from_this<WebSocketClientOf<Stream>> {
public:
    // Plain stream.
    WebSocketClientOf(std::weak_ptr<MirelWebSocketConnection> owner, ParsedUrl url)
        requires std::is_same_v<Stream, PlainStream>
        : owner_(std::move(owner)),
          url_(std::move(url)),
          resolver_(IoThread::Get().context()),
          ws_(IoThread::Get().context()) {}
    // TLS stream; tls is kept alive as long as the stream.
    WebSocketClientOf(std::weak_ptr<MirelWebSocketConnection> owner, ParsedUrl url,
                      std::shared_ptr<asio::ssl::context> tls)
        requires std::is_same_v<Stream, TlsStream>
        : owner_(std::move(owner)),
          url_(std::move(url)),
          tls_(std::move(tls)),
          resolver_(IoThread::Get().context()),
          ws_(IoThread::Get().context(), *tls_) {}

    // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
    // object.
    void Start() override {
        asio::post(ws_.get_executor(), [self = this->shared_from_this()] { self->Resolve(); });
    }

    bool IsOpen() const override { return open_.load(); }

    void Send(std::vector<std::uint8_t> bytes) override {
        asio::post(ws_.get_executor(), [self = this->shared_from_this(), bytes = std::move(bytes)]() mutable {
            // Tested again here because the socket may have ended, or begun closing, since the
            // caller asked IsOpen. Such bytes are dropped without a report.
            if (!self->open_ || self->closing_) return;
            self->outgoing_.push_back(std::move(bytes));
            // The front entry stays queued while it is being written, so a size of 1 means no
            // write was running. Of three quick sends the first starts the write; the other two
            // only join the queue and are picked up by WriteNext's handler.
            if (self->outgoing_.size() == 1) self->WriteNext();
        });
    }

    void Shutdown() override {
        asio::post(ws_.get_executor(), [self = this->shared_from_this()] {
            if (self->open_) {
                // From here on Send adds nothing, so the queue can only shrink. If it is not empty
                // yet, the handler of the last write calls Close, and messages accepted earlier
                // still go out before the close frame.
                self->closing_ = true;
                if (self->outgoing_.empty()) self->Close();
            } else {
                // The flag is set before the cancel and close, because those make the pending step
                // end with an error, and its handler must find aborted_ set to stay silent.
                self->aborted_ = true;
                self->resolver_.cancel();
                beast::get_lowest_layer(self->ws_).close();
            }
        });
    }

private:
    void Resolve() {
        // Covers a Shutdown whose handler ran before this one.
        if (aborted_) return;
        resolver_.async_resolve(url_.host, url_.port,
                                [self = this->shared_from_this()](beast::error_code ec,
                                                                  tcp::resolver::results_type found) {
                                    if (self->aborted_) return;
                                    if (ec) return self->Fail(ec.message());
                                    self->ConnectTo(found);
                                });
    }

    void ConnectTo(const tcp::resolver::results_type& found) {
        // One deadline for the TCP connect and, on wss, the TLS handshake together: a connect that
        // takes 12 seconds leaves 18 for the handshake. Name resolution comes earlier and is not
        // counted.
        beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(30));
        beast::get_lowest_layer(ws_).async_connect(
            found, [self = this->shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
                if (self->aborted_) return;
                if (ec) return self->Fail(ec.message());
                if constexpr (std::is_same_v<Stream, TlsStream>) self->TlsHandshake();
                else self->Handshake();
            });
    }

    void TlsHandshake() {
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            // The expected name must be in place before the handshake starts, since the
            // certificate is checked during it.
            if (!ExpectPeer(ws_.next_layer().native_handle(), url_.host))
                return Fail("the host name " + url_.host + " cannot be checked");
            ws_.next_layer().async_handshake(asio::ssl::stream_base::client,
                                             [self = this->shared_from_this()](beast::error_code ec) {
                                                 if (self->aborted_) return;
                                                 if (ec) return self->Fail(ec.message());
                                                 self->Handshake();
                                             });
        }
    }

    void Handshake() {
        // The WebSocket layer brings its own timeouts, set on the next line. Left running, the
        // deadline from ConnectTo would cut off an established connection 30 seconds after the
        // connect began.
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        ConfigureGameWebSocket(ws_);
        ws_.async_handshake(url_.host + ":" + url_.port, url_.target,
                            [self = this->shared_from_this()](beast::error_code ec) {
                                if (self->aborted_) return;
                                if (ec) return self->Fail(ec.message());
                                // Set before the event is posted, so that a Send made from the
                                // connect callback already finds the socket open. Posting Open
                                // before the first Read also puts it ahead of any message in the
                                // queue.
                                self->open_ = true;
                                SocketEvent event;
                                event.kind = SocketEvent::Kind::Open;
                                self->Post(std::move(event));
                                self->Read();
                            });
    }

    void Read() {
        // Completes once per whole message, however many frames it came in. The handler starts the
        // next read itself, so there is one read at a time and incoming_ has a single user.
        ws_.async_read(incoming_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            // Fail closes the TCP socket, which ends a read still pending with an error; that
            // second ending must not be reported.
            if (self->finished_) return;
            if (ec == websocket::error::closed) return self->Closed();
            if (ec) return self->Fail(ec.message());
            SocketEvent event;
            event.kind = SocketEvent::Kind::Message;
            const auto data = self->incoming_.cdata();
            const auto* begin = static_cast<const std::uint8_t*>(data.data());
            // Copied out, because incoming_ is emptied and reused for the next message. Without
            // the consume below, the next message would be appended to this one.
            event.bytes.assign(begin, begin + data.size());
            self->incoming_.consume(self->incoming_.size());
            self->Post(std::move(event));
            self->Read();
        });
    }

    void WriteNext() {
        // The buffer only points at the front entry, so that entry must stay until the handler
        // pops it. Send may append meanwhile: push_back on a deque does not move existing
        // elements.
        ws_.async_write(asio::buffer(outgoing_.front()),
                        [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                            if (self->finished_) return;
                            if (ec) return self->Fail(ec.message());
                            self->outgoing_.pop_front();
                            if (!self->outgoing_.empty()) self->WriteNext();
                            else if (self->closing_) self->Close();
                        });
    }

    void Close() {
        // The pending read may notice the end of the handshake as well. Whichever handler runs
        // first reports it, and finished_ stops the other.
        ws_.async_close(websocket::close_code::normal, [self = this->shared_from_this()](beast::error_code ec) {
            if (self->finished_) return;
            if (ec) return self->Fail(ec.message());
            self->Closed();
        });
    }

    void Closed() {
        if (finished_) return;
        finished_ = true;
        open_ = false;
        SocketEvent event;
        event.kind = SocketEvent::Kind::Close;
        // A peer that closes with 1000 gives 1000. A close that carried no code leaves 0 here and
        // is reported as 1005, the protocol's number for "no status received".
        event.code = ws_.reason().code != 0 ? static_cast<std::int32_t>(ws_.reason().code)
                                            : static_cast<std::int32_t>(websocket::close_code::no_status);
        Post(std::move(event));
    }

    // Shares finished_ with Closed, so a socket reports one ending at most, either a close or an
    // error. Closing the lowest layer afterwards skips the close handshake and makes operations
    // still pending return.
    void Fail(const std::string& message) {
        if (finished_) return;
        finished_ = true;
        open_ = false;
        SocketEvent event;
        event.kind = SocketEvent::Kind::Error;
        event.text = message;
        Post(std::move(event));
        beast::get_lowest_layer(ws_).close();
    }

    void Post(SocketEvent event) {
        event.connection = owner_;
        event.from = std::weak_ptr<WebSocketClient>(this->shared_from_this());
        PostEvent(std::move(event));
    }

    // Weak, because the connection owns this socket through mSocket. It is only copied into events
    // here, and DeliverEvents is what locks it.
    std::weak_ptr<MirelWebSocketConnection> owner_;
    ParsedUrl url_;
    // Null for a plain stream. It must stay declared before ws_, which is built from *tls_.
    std::shared_ptr<asio::ssl::context> tls_;
    tcp::resolver resolver_;
    Stream ws_;
    beast::flat_buffer incoming_;
    // Unsent messages in order; the front one is being written.
    std::deque<std::vector<std::uint8_t>> outgoing_;
    // True from the end of the WebSocket handshake until Closed or Fail. Atomic because IsOpen
    // reads it from the caller's thread.
    std::atomic<bool> open_{false};
    // closing_ marks a shutdown asked for while open, which still reports its end; aborted_ marks
    // one asked for at any other time, which silences the connect steps; finished_ means the final
    // event has been posted.
    bool closing_ = false;
    bool aborted_ = false;
    bool finished_ = false;
};

}  // namespace

// Shared by all connections, which is why each call passes mNetID. A null callback is skipped.
NetInterface::DelegateConnect MirelWebSocketConnection::mConnectCallback = nullptr;
NetInterface::DelegateDisconnect MirelWebSocketConnection::mDisconnectCallback = nullptr;
NetInterface::DelegateWebSocketRecv MirelWebSocketConnection::mRecvCallback = nullptr;

MirelWebSocketConnection::MirelWebSocketConnection(std::uint32_t netId) : mNetID(netId) {}

MirelWebSocketConnection::~MirelWebSocketConnection() {
    // The client lives on in its own handlers until it has closed. Its last events then find no
    // connection to lock and are skipped.
    if (mSocket) mSocket->Shutdown();
}

void MirelWebSocketConnection::RegisterCallback(NetInterface::DelegateWebSocketRecv recv,
                                                NetInterface::DelegateDisconnect disconnect,
                                                NetInterface::DelegateConnect connect) {
    mRecvCallback = recv;
    mDisconnectCallback = disconnect;
    mConnectCallback = connect;
}

bool MirelWebSocketConnection::Connect(const std::string& host, std::int32_t port, std::uint64_t timeOut) {
    ZLog::Log("[KeyPath] websoket: WebSokcet Connect");
    mIp = host;
    mPort = port;
    const std::string url = host.rfind("wss", 0) == 0 ? host : FormatText("ws://{0}:{1}", host, port);
    return ConnectByUrl(url, timeOut);
}

bool MirelWebSocketConnection::ConnectByUrl(const std::string& url, std::uint64_t) {
    // While this is set, Disconnect reports a failed connect. The early returns clear it again, so
    // a connect that could not start is told by the false result alone, without a callback.
    mDoConnecting = true;
    ParsedUrl parsed;
    std::string error;
    if (!ParseUrl(url, parsed, error)) {
        mDoConnecting = false;
        ZLog::LogError("[keypath] websoket: WebSocketConnect Exception:{0}", error);
        return false;
    }
    std::shared_ptr<WebSocketClient> socket;
    if (parsed.tls) {
        auto tls = ClientTlsContext(error);
        if (!tls) {
            mDoConnecting = false;
            ZLog::LogError("[keypath] websoket: WebSocketConnect Exception:{0}", error);
            return false;
        }
        // weak_from_this gives an empty pointer unless a shared_ptr owns the connection, and
        // events would then have nowhere to go. NetManager creates its connections with
        // make_shared.
        socket = std::make_shared<WebSocketClientOf<TlsStream>>(weak_from_this(), std::move(parsed), std::move(tls));
    } else {
        socket = std::make_shared<WebSocketClientOf<PlainStream>>(weak_from_this(), std::move(parsed));
    }
    {
        std::lock_guard lock(mSocketMutex);
        // Stored before Start, so that the Open event finds this socket to be the current one.
        // True below means only that the attempt has begun; its outcome arrives as an event.
        mSocket = socket;
    }
    socket->Start();
    return true;
}

bool MirelWebSocketConnection::Send(const std::uint8_t* data, std::int32_t len) {
    // A length of 0 is accepted even with null data and sends an empty message.
    if (len < 0 || (len > 0 && !data)) {
        ZLog::Log("[keypath] WebSocket Send Exception:{0}", FormatText("bad length {0}", len));
        return false;
    }
    std::shared_ptr<WebSocketClient> socket;
    {
        std::lock_guard lock(mSocketMutex);
        // The copy keeps the client alive if Disconnect empties mSocket meanwhile, and the lock
        // need not be held during the calls below.
        socket = mSocket;
    }
    if (!socket) {
        ZLog::Log("[keypath] WebSocket Send Exception:{0}", "no socket");
        return false;
    }
    if (!socket->IsOpen()) {
        ZLog::Log("[keypath] WebSocket Send Exception:{0}", "the socket is not open");
        return false;
    }
    // The bytes are copied, so the caller may reuse its buffer at once. True means handed to the
    // I/O thread, not sent.
    socket->Send(std::vector<std::uint8_t>(data, data + len));
    return true;
}

void MirelWebSocketConnection::Disconnect() {
    ZLog::Log("[keypath] websoket: WebSokcet Disconnect");
    const auto port = static_cast<std::uint16_t>(mPort);
    // A connect still in progress is reported as failed first, and the disconnect callback follows
    // below, so one failed attempt triggers both.
    if (mDoConnecting && mConnectCallback)
        mConnectCallback(false, static_cast<std::int32_t>(mNetID), mNetID, 0, port);
    mDoConnecting = false;
    mIsConnected = false;
    std::shared_ptr<WebSocketClient> socket;
    {
        std::lock_guard lock(mSocketMutex);
        // Leaves mSocket null, so a repeated Disconnect or the destructor does not shut the same
        // socket down again. From now on IsCurrent rejects it, and its queued messages are
        // dropped.
        socket.swap(mSocket);
    }
    if (socket) socket->Shutdown();
    if (mDisconnectCallback) mDisconnectCallback(mNetID);
}

bool MirelWebSocketConnection::IsCurrent(const std::shared_ptr<WebSocketClient>& socket) const {
    std::lock_guard lock(mSocketMutex);
    // Null is never current, not even while mSocket is null too; an event whose socket is already
    // gone therefore does not match a disconnected connection.
    return socket && socket == mSocket;
}

void MirelWebSocketConnection::OnOpen() {
    ZLog::Log("[KeyPath] websoket: WebSokcet OnOpen netid: {0}, ip: {1}, port: {2}", mNetID, mIp, mPort);
    // Cleared before the callback, so that a Disconnect made inside it does not also report a
    // failed connect.
    mDoConnecting = false;
    mIsConnected = true;
    if (mConnectCallback)
        mConnectCallback(true, static_cast<std::int32_t>(mNetID), mNetID, 0, static_cast<std::uint16_t>(mPort));
}

void MirelWebSocketConnection::OnClose(std::int32_t code) {
    ZLog::Log("[KeyPath] websoket: OnClose:{0}", code);
    // The code ends in the log; the disconnect callback receives only the id.
    Disconnect();
}

void MirelWebSocketConnection::OnError(const std::string& message) {
    ZLog::Log("[KeyPath] websoket: OnError:{0}", message);
    Disconnect();
}

void MirelWebSocketConnection::OnMessage(const std::vector<std::uint8_t>& bytes) {
    // The bytes belong to the event being delivered, so the reference is good only for the length
    // of the call.
    if (mRecvCallback) mRecvCallback(mNetID, bytes, static_cast<std::int32_t>(bytes.size()));
}

void MirelWebSocketConnection::DeliverEvents() {
    std::deque<SocketEvent> events;
    {
        auto& q = Events();
        std::lock_guard lock(q.mu);
        // Taking the whole batch at once keeps the lock short and lets the callbacks run without
        // it, so they may connect or send freely. Events posted meanwhile wait for the next call.
        events.swap(q.events);
    }
    for (const auto& event : events) {
        // Holds the connection for this one event, even if a callback lets go of it.
        const auto connection = event.connection.lock();
        if (!connection) continue;
        switch (event.kind) {
            // A forgotten socket's opening and messages no longer concern
            // the connection; its close and errors still run the disconnect.
            case SocketEvent::Kind::Open:
                if (connection->IsCurrent(event.from.lock())) connection->OnOpen();
                break;
            case SocketEvent::Kind::Message:
                // Asked anew for each event: if the callback for one message disconnects, the
                // messages behind it in the same batch are dropped.
                if (connection->IsCurrent(event.from.lock())) connection->OnMessage(event.bytes);
                break;
            case SocketEvent::Kind::Close:
                connection->OnClose(event.code);
                break;
            case SocketEvent::Kind::Error:
                connection->OnError(event.text);
                break;
        }
    }
}

}  // namespace wc
