/*
 * Serves game clients over framed TCP and, when a certificate is given, over WebSocket with TLS,
 * answering messages by rules from the options: greetings, echoes, fixed replies by type, and
 * drops. One thread runs all socket work and owns the connections; the public methods post a task
 * to it and wait for the result, so no locks are needed. A message goes from a connection's read
 * loop to OnFrame, and the answers go back through Queue, which keeps one write under way at a
 * time. The script must be loaded into the options before the server is built, and onEvent set
 * before Start, which copies it.
 */
#include "apps/wgameserver/GameServer.h"

#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "native/net/Framing.h"

namespace wc {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using error_code = boost::system::error_code;

// The type is the frame's first four bytes in the machine's own byte order: 01 02 00 00 gives 1 +
// 2 * 256 = 513 on a little-endian machine. The bytes a shorter frame lacks count as zero, and
// memcpy avoids an unaligned read.
std::uint32_t TypeOf(std::span<const std::uint8_t> frame) {
    std::uint32_t type = 0;
    std::memcpy(&type, frame.data(), std::min<std::size_t>(4, frame.size()));
    return type;
}

}  // namespace

// While the thread runs, conns, order, handshaking and the sockets are touched on that thread
// alone. The running flag and the two port numbers belong to the caller's side and are not read by
// the socket handlers.
struct GameServer::Impl {
    // One game connection, framed or over WebSocket. Every call runs on the
    // I/O thread.
    struct Peer : std::enable_shared_from_this<Peer> {
        explicit Peer(Impl& o) : owner(o) {}
        virtual ~Peer() = default;
        virtual void Queue(std::span<const std::uint8_t> payload) = 0;
        virtual void Close(const std::string& reason) = 0;
        Impl& owner;
        // Stays 0 until Register gives out an id; the ids start at 1.
        std::uint32_t id = 0;
        // Set by the first close and not cleared again. Handlers still pending at that moment run
        // later and look at it before going on.
        bool closed = false;
    };

    // Our framing over TCP.
    struct Conn : Peer {
        Conn(Impl& o, asio::ip::tcp::socket s) : Peer(o), socket(std::move(s)) {}
        asio::ip::tcp::socket socket;
        // True from the start of an async_write until its handler runs.
        bool writing = false;
        native::FrameReader reader;
        // Framed bytes wait in pending while inflight is being sent. They are separate because
        // asio refers to the buffer's memory during a write, and appending to that vector could
        // move it.
        std::vector<std::uint8_t> pending;
        std::vector<std::uint8_t> inflight;
        std::array<std::uint8_t, 64 * 1024> chunk{};

        void Queue(std::span<const std::uint8_t> payload) override {
            if (closed) return;
            // Counts the bytes waiting in pending plus the new payload, but not those in inflight.
            // With a limit of 1000 and 900 bytes waiting, a payload of 200 makes 1100 and closes
            // the connection, so a client that stops reading cannot make the queue grow without
            // end.
            if (pending.size() + payload.size() > owner.options.maxQueued) {
                Close("the peer reads nothing: its queue passes " + std::to_string(owner.options.maxQueued) +
                      " bytes");
                return;
            }
            // A payload the framing refuses is left out, and the connection goes on.
            if (!native::AppendFrame(pending, payload)) return;
            WriteNext();
        }
        // Sends everything queued so far as one write, then calls itself from the handler until
        // nothing is left. Writes on one socket must not overlap, or their bytes could mix, so a
        // call during a write returns at once; three frames queued meanwhile leave together in the
        // next one.
        void WriteNext() {
            if (closed || writing || pending.empty()) return;
            inflight.clear();
            inflight.swap(pending);
            writing = true;
            // The handler's copy of self keeps the connection and its buffers alive until the
            // write ends, even if Forget has dropped the map's reference by then.
            auto self = std::static_pointer_cast<Conn>(shared_from_this());
            asio::async_write(socket, asio::buffer(inflight), [self](const error_code& ec, std::size_t) {
                self->writing = false;
                if (ec) {
                    self->Close(ec.message());
                    return;
                }
                self->WriteNext();
            });
        }
        // Each completed read is handed to the frame reader, whole frames are taken out until it
        // needs more bytes, and then the next read starts. One read may hold several frames or
        // just a part of one.
        void Read() {
            auto self = std::static_pointer_cast<Conn>(shared_from_this());
            socket.async_read_some(asio::buffer(chunk), [self](const error_code& ec, std::size_t n) {
                // Closing the socket completes a pending read with an error; that close has
                // already been reported, so nothing is left to do.
                if (self->closed) return;
                if (ec) {
                    self->Close(ec == asio::error::eof ? "closed by the peer" : ec.message());
                    return;
                }
                self->reader.Append(std::span<const std::uint8_t>(self->chunk.data(), n));
                std::span<const std::uint8_t> frame;
                for (;;) {
                    const auto status = self->reader.Next(frame);
                    if (status == native::FrameReader::Status::NeedMore) break;
                    if (status == native::FrameReader::Status::Error) {
                        self->Close(self->reader.ErrorText());
                        return;
                    }
                    if (!self->owner.OnFrame(*self, frame)) return;
                }
                self->Read();
            });
        }
        void Close(const std::string& reason) override {
            if (closed) return;
            // Set before anything else, so a further call returns at once and the close event is
            // sent once. Forget comes last because it removes the map's reference to this object.
            closed = true;
            error_code ignored;
            socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
            owner.Forget(id, reason);
        }
    };

    // One binary WebSocket message per game message, over TLS. It becomes a
    // connection (an id, the accept event, the greeting) once both
    // handshakes have passed; a client that refuses the certificate leaves
    // no trace.
    struct WssConn : Peer {
        WssConn(Impl& o, asio::ip::tcp::socket s, asio::ssl::context& tls) : Peer(o), ws(std::move(s), tls) {}
        websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws;
        beast::flat_buffer buffer;
        // The front message is the one being written and stays here until its write ends. Adding
        // to the back of a deque does not move the elements already in it, so the buffer handed to
        // asio stays valid.
        std::deque<std::vector<std::uint8_t>> outgoing;
        // Payload bytes of all messages in outgoing, the one being written included.
        std::size_t queued = 0;

        // Runs the TLS handshake, then the WebSocket handshake, then registers the connection and
        // starts reading. A failure at either step goes to Abandon.
        void Start() {
            auto self = std::static_pointer_cast<WssConn>(shared_from_this());
            // A client that connects and then stays silent fails the TLS handshake after ten
            // seconds instead of holding its socket for good.
            beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(10));
            ws.next_layer().async_handshake(asio::ssl::stream_base::server, [self](const error_code& ec) {
                if (ec || self->closed) return self->Abandon();
                // From here the WebSocket stream keeps its own timeouts; the socket's timer must
                // be off, or it would cut the connection in the middle of play.
                beast::get_lowest_layer(self->ws).expires_never();
                self->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
                // The same limit SendTo puts on a payload; a longer message makes the read fail
                // and closes the connection.
                self->ws.read_message_max(native::kMaxFrameLength);
                self->ws.binary(true);
                self->ws.async_accept([self](const error_code& e) {
                    if (e || self->closed) return self->Abandon();
                    // Moves from one list to the other, so that Stop finds the connection in one
                    // place. Register comes before the first read, so the accept event precedes
                    // any received message.
                    self->owner.handshaking.erase(self);
                    self->owner.Register(self);
                    self->Read();
                });
            });
        }
        // Ends a connection that has no id yet, so no event is sent. It may run twice, once from
        // Stop and again from the handshake handler that the close wakes; the second erase then
        // finds nothing.
        void Abandon() {
            closed = true;
            beast::get_lowest_layer(ws).close();
            owner.handshaking.erase(std::static_pointer_cast<WssConn>(shared_from_this()));
        }
        void Queue(std::span<const std::uint8_t> payload) override {
            if (closed) return;
            if (queued + payload.size() > owner.options.maxQueued) {
                Close("the peer reads nothing: its queue passes " + std::to_string(owner.options.maxQueued) +
                      " bytes");
                return;
            }
            outgoing.emplace_back(payload.begin(), payload.end());
            queued += payload.size();
            // A size of 1 means that nothing was being written before this message, so the chain
            // must be started. With more, the handler of the running write picks the message up.
            if (outgoing.size() == 1) WriteNext();
        }
        // Sends the front message; the stream allows one write at a time, so the next starts from
        // the handler, after the finished one has been taken off the queue and its bytes off the
        // count.
        void WriteNext() {
            auto self = std::static_pointer_cast<WssConn>(shared_from_this());
            ws.async_write(asio::buffer(outgoing.front()), [self](const error_code& ec, std::size_t) {
                if (self->closed) return;
                if (ec) return self->Close(ec.message());
                self->queued -= self->outgoing.front().size();
                self->outgoing.pop_front();
                if (!self->outgoing.empty()) self->WriteNext();
            });
        }
        void Read() {
            auto self = std::static_pointer_cast<WssConn>(shared_from_this());
            ws.async_read(buffer, [self](const error_code& ec, std::size_t) {
                if (self->closed) return;
                if (ec) return self->Close(ec == websocket::error::closed ? "closed by the peer" : ec.message());
                const auto data = self->buffer.cdata();
                const auto* begin = static_cast<const std::uint8_t*>(data.data());
                const std::vector<std::uint8_t> frame(begin, begin + data.size());
                // async_read appends to the buffer, so without this the next frame would begin
                // with the bytes of this one. The frame was copied out first because consuming
                // gives up its memory.
                self->buffer.consume(self->buffer.size());
                if (!self->owner.OnFrame(*self, frame)) return;
                self->Read();
            });
        }
        // Closes the TCP socket without a WebSocket close frame, so the client sees a broken
        // connection and not an orderly end.
        void Close(const std::string& reason) override {
            if (closed) return;
            closed = true;
            beast::get_lowest_layer(ws).close();
            owner.Forget(id, reason);
        }
    };

    explicit Impl(Options o)
        : options(std::move(o)), acceptor(io), tlsAcceptor(io), tls(asio::ssl::context::tls_server) {}

    // A connection that is ready: its id, the accept event, the greeting.
    void Register(const std::shared_ptr<Peer>& peer) {
        // The connection is entered in both lists before the event and the greeting, because a
        // greeting that passes the queue limit closes it at once, and Forget must then find it.
        peer->id = nextId++;
        conns.emplace(peer->id, peer);
        order.push_back(peer->id);
        if (onEvent) onEvent("accept " + std::to_string(peer->id));
        for (const auto& msg : options.onConnect) peer->Queue(msg);
    }

    // False when the frame closed the connection.
    bool OnFrame(Peer& conn, std::span<const std::uint8_t> frame) {
        const std::uint32_t type = TypeOf(frame);
        if (onEvent) onEvent("recv " + std::to_string(conn.id) + " " + std::to_string(type) + " " +
                             std::to_string(frame.size()));
        // A drop wins over the other rules: a type listed here gets neither echo nor reply, though
        // its arrival has been reported.
        if (options.dropOnType.count(type)) {
            conn.Close("dropped on message type " + std::to_string(type));
            return false;
        }
        // The echo goes out ahead of the scripted replies, and those follow in the order they were
        // loaded.
        if (options.echo) conn.Queue(frame);
        auto it = options.onType.find(type);
        if (it != options.onType.end())
            for (const auto& msg : it->second) conn.Queue(msg);
        return true;
    }

    // Takes the connection out of both lists before the event is sent. Ids are unique, so the
    // search stops at the first match.
    void Forget(std::uint32_t id, const std::string& reason) {
        conns.erase(id);
        for (auto it = order.begin(); it != order.end(); ++it)
            if (*it == id) {
                order.erase(it);
                break;
            }
        if (onEvent) onEvent("close " + std::to_string(id) + " " + reason);
    }

    // Accepts on `a` until it closes; each socket goes to onSocket.
    template <class OnSocket> void AcceptOn(asio::ip::tcp::acceptor& a, OnSocket onSocket) {
        a.async_accept([this, &a, onSocket](const error_code& ec, asio::ip::tcp::socket socket) {
            if (ec) {
                // A closed acceptor ends the chain, which Stop relies on. Other errors, such as a
                // client that left before it was accepted, concern one attempt, and accepting goes
                // on.
                if (ec == asio::error::operation_aborted || !a.is_open()) return;
                AcceptOn(a, onSocket);
                return;
            }
            error_code ignored;
            // Sends small messages at once instead of gathering them. A failure would affect
            // timing alone, so it is ignored.
            socket.set_option(asio::ip::tcp::no_delay(true), ignored);
            onSocket(std::move(socket));
            AcceptOn(a, onSocket);
        });
    }

    void Accept() {
        AcceptOn(acceptor, [this](asio::ip::tcp::socket socket) {
            auto conn = std::make_shared<Conn>(*this, std::move(socket));
            Register(conn);
            conn->Read();
        });
    }

    void AcceptTls() {
        AcceptOn(tlsAcceptor, [this](asio::ip::tcp::socket socket) {
            auto conn = std::make_shared<WssConn>(*this, std::move(socket), tls);
            // Keeps the connection where Stop can reach it while it has no id.
            handshaking.insert(conn);
            conn->Start();
        });
    }

    // Opens, binds and listens; the error text on failure.
    static bool Listen(asio::ip::tcp::acceptor& a, const asio::ip::tcp::endpoint& endpoint, std::string& error) {
        // Each step runs only if those before it passed, so ec keeps the first failure. Its text
        // is saved before the close, which overwrites ec, and closing lets a later attempt open
        // the acceptor again.
        error_code ec;
        a.open(endpoint.protocol(), ec);
        if (!ec) a.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
        if (!ec) a.bind(endpoint, ec);
        if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            error = ec.message();
            a.close(ec);
            return false;
        }
        return true;
    }

    // Runs `fn` on the I/O thread and waits for its result.
    template <class F> auto OnIo(F fn) -> decltype(fn()) {
        // Blocks the caller until the I/O thread has run the task; an exception from fn comes out
        // of get() here. It needs a running I/O thread, and calling it on that thread would wait
        // forever for itself.
        std::packaged_task<decltype(fn())()> task(std::move(fn));
        auto result = task.get_future();
        asio::post(io, [&task] { task(); });
        return result.get();
    }

    Options options;
    // Declared before the acceptors, which are built on it, so it is also destroyed after them.
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor;
    asio::ip::tcp::acceptor tlsAcceptor;
    asio::ssl::context tls;
    std::thread thread;
    bool running = false;
    std::uint16_t port = 0;
    std::uint16_t tlsPort = 0;
    std::uint32_t nextId = 1;
    std::unordered_map<std::uint32_t, std::shared_ptr<Peer>> conns;
    std::set<std::shared_ptr<WssConn>> handshaking;
    // The ids in the order of acceptance, which the unordered map does not keep; Connections
    // returns this list.
    std::vector<std::uint32_t> order;
    std::function<void(const std::string&)> onEvent;
};

GameServer::GameServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// The thread must be joined before it is destroyed, or the program would be terminated.
GameServer::~GameServer() { Stop(); }

// Checks the address, the certificate and the ports in turn, and starts the thread once all have
// passed. On a failure it returns false with the reason and leaves no port open.
bool GameServer::Start(std::string& error) {
    if (impl_->running) return true;
    error_code ec;
    const auto address = asio::ip::make_address(impl_->options.bind, ec);
    if (ec) {
        error = "bad bind address " + impl_->options.bind;
        return false;
    }
    const bool withTls = !impl_->options.certFile.empty();
    if (withTls) {
        auto& tls = impl_->tls;
        // Leaves TLS 1.2 and newer.
        tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                        asio::ssl::context::no_tlsv1_1);
        tls.use_certificate_chain_file(impl_->options.certFile, ec);
        if (ec) {
            error = "cannot read the certificate " + impl_->options.certFile + ": " + ec.message();
            return false;
        }
        // With no key file named, the private key is taken from the certificate file, as one PEM
        // file can hold both.
        tls.use_private_key_file(impl_->options.keyFile.empty() ? impl_->options.certFile : impl_->options.keyFile,
                                 asio::ssl::context::pem, ec);
        if (ec) {
            error = "cannot read the private key " + impl_->options.keyFile + ": " + ec.message();
            return false;
        }
    }
    if (!Impl::Listen(impl_->acceptor, asio::ip::tcp::endpoint(address, impl_->options.port), error)) return false;
    if (withTls &&
        !Impl::Listen(impl_->tlsAcceptor, asio::ip::tcp::endpoint(address, impl_->options.tlsPort), error)) {
        // The plain port is already listening and must be given back, since the start as a whole
        // has failed.
        impl_->acceptor.close(ec);
        return false;
    }
    // Asks the socket for its port, because with port 0 in the options the system has chosen one.
    impl_->port = impl_->acceptor.local_endpoint().port();
    if (withTls) impl_->tlsPort = impl_->tlsAcceptor.local_endpoint().port();
    // The copy is called on the I/O thread. A callback must not call Connections, SendTo, Drop or
    // Stop, as each waits for that same thread.
    impl_->onEvent = onEvent;
    // Accepting is set up before the thread starts: io.run() returns as soon as it has no work,
    // and the pending accept is what keeps it running.
    impl_->Accept();
    if (withTls) impl_->AcceptTls();
    impl_->running = true;
    impl_->thread = std::thread([this] { impl_->io.run(); });
    return true;
}

void GameServer::Stop() {
    // Makes a second call harmless, such as the destructor's after an explicit Stop.
    if (!impl_->running) return;
    impl_->running = false;
    impl_->OnIo([this] {
        error_code ignored;
        impl_->acceptor.close(ignored);
        impl_->tlsAcceptor.close(ignored);
        // Close erases from the map through Forget, so the loop walks a copy; erasing from the map
        // under the loop would break its iterator. The same holds for handshaking and Abandon.
        auto conns = impl_->conns;
        for (auto& [id, conn] : conns) conn->Close("server stops");
        auto handshaking = impl_->handshaking;
        for (auto& conn : handshaking) conn->Abandon();
        return 0;
    });
    // With the acceptors and sockets closed, their last handlers run, io.run() is left without
    // work and returns, and the join can end.
    impl_->thread.join();
}

std::uint16_t GameServer::Port() const { return impl_->port; }
std::uint16_t GameServer::TlsPort() const { return impl_->tlsPort; }

std::vector<std::uint32_t> GameServer::Connections() {
    // Without the I/O thread a posted task would not run and the wait would not end, so this and
    // the next two methods answer directly when the server is stopped.
    if (!impl_->running) return {};
    return impl_->OnIo([this] { return impl_->order; });
}

// True means that the connection existed and the payload was handed to its queue, not that the
// client has received it; the queue limit may even have closed the connection.
bool GameServer::SendTo(std::uint32_t id, std::span<const std::uint8_t> payload) {
    if (!impl_->running || payload.empty() || payload.size() > native::kMaxFrameLength) return false;
    std::vector<std::uint8_t> copy(payload.begin(), payload.end());
    return impl_->OnIo([this, id, &copy] {
        auto it = impl_->conns.find(id);
        if (it == impl_->conns.end()) return false;
        it->second->Queue(copy);
        return true;
    });
}

bool GameServer::Drop(std::uint32_t id) {
    if (!impl_->running) return false;
    return impl_->OnIo([this, id] {
        auto it = impl_->conns.find(id);
        if (it == impl_->conns.end()) return false;
        it->second->Close("dropped on command");
        return true;
    });
}

// Blanks are skipped wherever they stand, even inside a pair: "1 2" is the one byte 1 * 16 + 2 =
// 18. Empty text gives true with no bytes, so callers that need some must check. On false, out may
// hold the bytes read up to the bad character.
bool ParseHex(const std::string& text, std::vector<std::uint8_t>& out) {
    out.clear();
    // The first digit of a pair while it waits for the second; -1 when none waits.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t') continue;
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return false;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    // A digit left waiting means an odd number of digits, which is refused.
    return high < 0;
}

// Adds the script's rules to what options already holds. Reading stops at the first bad line with
// false, and the rules from the lines before it stay in options.
bool LoadServerScript(const std::string& path, GameServer::Options& options, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines and comments are skipped, so the number in the error is the
        // line's place in the file.
        ++number;
        std::istringstream words(line);
        std::string command;
        if (!(words >> command) || command[0] == '#') continue;
        std::string rest;
        std::uint32_t type = 0;
        std::vector<std::uint8_t> bytes;
        bool ok = true;
        if (command == "on-connect") {
            std::getline(words, rest);
            ok = ParseHex(rest, bytes) && !bytes.empty();
            if (ok) options.onConnect.push_back(bytes);
        } else if (command == "on-type") {
            // The type is a decimal number, compared later with what TypeOf finds. On a
            // little-endian machine, "on-type 513 0a 0b" answers a frame starting 01 02 00 00 with
            // the two bytes 0A 0B. Further lines for the same type add replies, sent in file
            // order.
            ok = static_cast<bool>(words >> type);
            std::getline(words, rest);
            ok = ok && ParseHex(rest, bytes) && !bytes.empty();
            if (ok) options.onType[type].push_back(bytes);
        } else if (command == "drop-on-type") {
            ok = static_cast<bool>(words >> type);
            if (ok) options.dropOnType.insert(type);
        } else {
            // An unknown command is an error, so a misspelt rule is reported instead of passing
            // unnoticed.
            ok = false;
        }
        if (!ok) {
            error = path + ":" + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}

}  // namespace wc
