#include "apps/wgameserver/GameServer.h"

#include <asio.hpp>

#include <array>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "native/net/Framing.h"

namespace wc {

namespace {

std::uint32_t TypeOf(std::span<const std::uint8_t> frame) {
    std::uint32_t type = 0;
    std::memcpy(&type, frame.data(), std::min<std::size_t>(4, frame.size()));
    return type;
}

}  // namespace

struct GameServer::Impl {
    struct Conn : std::enable_shared_from_this<Conn> {
        Conn(Impl& o, asio::ip::tcp::socket s, std::uint32_t i) : owner(o), socket(std::move(s)), id(i) {}
        Impl& owner;
        asio::ip::tcp::socket socket;
        std::uint32_t id;
        bool closed = false;
        bool writing = false;
        native::FrameReader reader;
        std::vector<std::uint8_t> pending;
        std::vector<std::uint8_t> inflight;
        std::array<std::uint8_t, 64 * 1024> chunk{};

        void Queue(std::span<const std::uint8_t> payload) {
            if (closed) return;
            if (pending.size() + payload.size() > owner.options.maxQueued) {
                Close("the peer reads nothing: its queue passes " + std::to_string(owner.options.maxQueued) +
                      " bytes");
                return;
            }
            if (!native::AppendFrame(pending, payload)) return;
            WriteNext();
        }
        void WriteNext() {
            if (closed || writing || pending.empty()) return;
            inflight.clear();
            inflight.swap(pending);
            writing = true;
            auto self = shared_from_this();
            asio::async_write(socket, asio::buffer(inflight), [self](const asio::error_code& ec, std::size_t) {
                self->writing = false;
                if (ec) {
                    self->Close(ec.message());
                    return;
                }
                self->WriteNext();
            });
        }
        void Read() {
            auto self = shared_from_this();
            socket.async_read_some(asio::buffer(chunk), [self](const asio::error_code& ec, std::size_t n) {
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
        void Close(const std::string& reason) {
            if (closed) return;
            closed = true;
            asio::error_code ignored;
            socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
            owner.Forget(id, reason);
        }
    };

    explicit Impl(Options o) : options(std::move(o)), acceptor(io) {}

    // False when the frame closed the connection.
    bool OnFrame(Conn& conn, std::span<const std::uint8_t> frame) {
        const std::uint32_t type = TypeOf(frame);
        if (onEvent) onEvent("recv " + std::to_string(conn.id) + " " + std::to_string(type) + " " +
                             std::to_string(frame.size()));
        if (options.dropOnType.count(type)) {
            conn.Close("dropped on message type " + std::to_string(type));
            return false;
        }
        if (options.echo) conn.Queue(frame);
        auto it = options.onType.find(type);
        if (it != options.onType.end())
            for (const auto& msg : it->second) conn.Queue(msg);
        return true;
    }

    void Forget(std::uint32_t id, const std::string& reason) {
        conns.erase(id);
        for (auto it = order.begin(); it != order.end(); ++it)
            if (*it == id) {
                order.erase(it);
                break;
            }
        if (onEvent) onEvent("close " + std::to_string(id) + " " + reason);
    }

    void Accept() {
        acceptor.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
            if (ec) {
                if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
                Accept();
                return;
            }
            asio::error_code ignored;
            socket.set_option(asio::ip::tcp::no_delay(true), ignored);
            const std::uint32_t id = nextId++;
            auto conn = std::make_shared<Conn>(*this, std::move(socket), id);
            conns.emplace(id, conn);
            order.push_back(id);
            if (onEvent) onEvent("accept " + std::to_string(id));
            for (const auto& msg : options.onConnect) conn->Queue(msg);
            conn->Read();
            Accept();
        });
    }

    // Runs `fn` on the I/O thread and waits for its result.
    template <class F> auto OnIo(F fn) -> decltype(fn()) {
        std::packaged_task<decltype(fn())()> task(std::move(fn));
        auto result = task.get_future();
        asio::post(io, [&task] { task(); });
        return result.get();
    }

    Options options;
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor;
    std::thread thread;
    bool running = false;
    std::uint16_t port = 0;
    std::uint32_t nextId = 1;
    std::unordered_map<std::uint32_t, std::shared_ptr<Conn>> conns;
    std::vector<std::uint32_t> order;
    std::function<void(const std::string&)> onEvent;
};

GameServer::GameServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

GameServer::~GameServer() { Stop(); }

bool GameServer::Start(std::string& error) {
    if (impl_->running) return true;
    asio::error_code ec;
    const auto address = asio::ip::make_address(impl_->options.bind, ec);
    if (ec) {
        error = "bad bind address " + impl_->options.bind;
        return false;
    }
    const asio::ip::tcp::endpoint endpoint(address, impl_->options.port);
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = ec.message();
        acceptor.close(ec);
        return false;
    }
    impl_->port = acceptor.local_endpoint().port();
    impl_->onEvent = onEvent;
    impl_->Accept();
    impl_->running = true;
    impl_->thread = std::thread([this] { impl_->io.run(); });
    return true;
}

void GameServer::Stop() {
    if (!impl_->running) return;
    impl_->running = false;
    impl_->OnIo([this] {
        asio::error_code ignored;
        impl_->acceptor.close(ignored);
        auto conns = impl_->conns;
        for (auto& [id, conn] : conns) conn->Close("server stops");
        return 0;
    });
    impl_->thread.join();
}

std::uint16_t GameServer::Port() const { return impl_->port; }

std::vector<std::uint32_t> GameServer::Connections() {
    if (!impl_->running) return {};
    return impl_->OnIo([this] { return impl_->order; });
}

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

bool ParseHex(const std::string& text, std::vector<std::uint8_t>& out) {
    out.clear();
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
    return high < 0;
}

bool LoadServerScript(const std::string& path, GameServer::Options& options, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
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
            ok = static_cast<bool>(words >> type);
            std::getline(words, rest);
            ok = ok && ParseHex(rest, bytes) && !bytes.empty();
            if (ok) options.onType[type].push_back(bytes);
        } else if (command == "drop-on-type") {
            ok = static_cast<bool>(words >> type);
            if (ok) options.dropOnType.insert(type);
        } else {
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
