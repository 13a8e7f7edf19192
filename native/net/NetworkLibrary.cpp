/*
 * Runs framed TCP connections on a background asio thread and reports their outcomes to callbacks
 * on the caller's thread. The exported functions resolve an integer handle to a Network, which
 * posts work to its io_context; the Connection objects do that work on the I/O thread and push
 * events into a queue that Update drains. One mutex per network guards the connection map, the
 * event queue, the callbacks and the error text. Start must come before Connect, and results show
 * up only if the host keeps calling Update.
 */
#include "native/net/NetworkLibrary.h"

#include <asio.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "native/net/Framing.h"

namespace native {
namespace {

// Shared by all networks. Relaxed access is enough because no other data is published through it.
std::atomic<std::int32_t> g_frameDealCount{0};

// One queued outcome, filled on the I/O thread and read in Update. Only Connect events use ok, ip
// and port there, and only Recv events use data.
struct Event {
    enum class Kind { Connect, Recv, Disconnect };
    Kind kind = Kind::Recv;
    bool ok = false;
    std::uint32_t netId = 0;
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    std::vector<std::uint8_t> data;
};

class Network;

// One TCP connection. Everything but construction and the `closed` flag is
// touched on the I/O thread only.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Network& net, asio::io_context& io, std::uint32_t id, asio::ip::address_v4 address, std::uint16_t port)
        : net_(net), socket_(io), timer_(io), id_(id), address_(address), port_(port) {}

    void Start(std::uint64_t timeOutMs);
    void QueueWrite(const std::vector<std::uint8_t>& frame);
    // Closes the socket; with `notify` the script side hears of it.
    void Close(const std::string& reason, bool notify);

    // Acquire pairs with the release stores in Close and FailConnect, because Send reads the flag
    // from a caller's thread.
    bool IsClosed() const { return closed_.load(std::memory_order_acquire); }

private:
    void OnConnected(const asio::error_code& ec);
    void FailConnect(const std::string& reason);
    void ReadMore();
    void WriteNext();
    void Push(Event::Kind kind, bool ok, std::vector<std::uint8_t> data = {});

    Network& net_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer timer_;
    std::uint32_t id_;
    asio::ip::address_v4 address_;
    std::uint16_t port_;
    std::atomic<bool> closed_{false};
    bool connected_ = false;
    bool writing_ = false;
    FrameReader reader_;
    // Frames wait here while a connect or an earlier write is in progress. inflight_ is the buffer
    // handed to asio and must not change until that write completes, hence two buffers.
    std::vector<std::uint8_t> pending_;
    std::vector<std::uint8_t> inflight_;
    std::array<std::uint8_t, 64 * 1024> chunk_{};
};

class Network {
public:
    // A std::thread that is still joinable at destruction ends the process, so the I/O thread is
    // joined first. Stop does nothing if it has already run.
    ~Network() { Stop(); }

    void Register(NetAcceptCallback accept, NetRecvCallback recv, NetDisconnectCallback disconnect,
                  NetConnectCallback connect) {
        std::lock_guard lock(mu_);
        accept_ = accept;
        recv_ = recv;
        disconnect_ = disconnect;
        connect_ = connect;
    }

    void Start() {
        std::lock_guard lock(mu_);
        if (running_) return;
        running_ = true;
        // After an earlier Stop the context is left in its stopped state, and run() would return
        // at once without this restart. The work guard then keeps run() going while no connection
        // exists.
        io_.restart();
        work_.emplace(asio::make_work_guard(io_));
        thread_ = std::thread([this] { Run(); });
    }

    // Takes the connections out under the lock, closes them on the I/O thread, then waits for that
    // thread to finish. The join happens without the lock because Close calls Forget, which takes
    // the same mutex; holding it here would deadlock.
    void Stop() {
        std::vector<std::shared_ptr<Connection>> open;
        {
            std::lock_guard lock(mu_);
            if (!running_) return;
            running_ = false;
            for (auto& [id, conn] : conns_) open.push_back(conn);
            conns_.clear();
            events_.clear();
        }
        asio::post(io_, [open] {
            for (const auto& conn : open) conn->Close("", false);
        });
        // With the guard gone, run() returns once the posted close and the cancelled operations
        // have finished.
        work_.reset();
        if (thread_.joinable()) thread_.join();
        // Connections may have queued events between the first clear and their close, so the queue
        // is emptied again now that the thread has ended.
        std::lock_guard lock(mu_);
        events_.clear();
    }

    // Moves due events into a local batch under the lock and calls back after releasing it, so a
    // callback may itself call Send, Connect or Disconnect without deadlocking.
    void Update() {
        std::vector<Event> batch;
        NetRecvCallback recv;
        NetDisconnectCallback disconnect;
        NetConnectCallback connect;
        {
            std::lock_guard lock(mu_);
            recv = recv_;
            disconnect = disconnect_;
            connect = connect_;
            const std::int32_t limit = g_frameDealCount.load(std::memory_order_relaxed);
            std::int32_t messages = 0;
            while (!events_.empty()) {
                if (events_.front().kind == Event::Kind::Recv) {
                    // Stopping at the first message over the limit keeps the order, since later
                    // events wait behind it. With a limit of 2 and the queue connect, recv, recv,
                    // disconnect, recv, the first four are delivered and the last recv stays for
                    // the next call.
                    if (limit > 0 && messages == limit) break;
                    ++messages;
                }
                batch.push_back(std::move(events_.front()));
                events_.pop_front();
            }
        }
        for (const Event& e : batch) {
            switch (e.kind) {
            case Event::Kind::Connect:
                if (connect) connect(e.ok, static_cast<std::int32_t>(e.netId), e.netId, e.ip, e.port);
                break;
            case Event::Kind::Recv:
                if (recv) recv(e.netId, e.data.data(), static_cast<std::int32_t>(e.data.size()));
                break;
            case Event::Kind::Disconnect:
                if (disconnect) disconnect(e.netId);
                break;
            }
        }
    }

    bool Connect(const char* ip, std::uint16_t port, std::int32_t* netId, std::uint64_t timeOutMs) {
        if (!ip || !netId) return false;
        asio::error_code ec;
        const auto address = asio::ip::make_address_v4(ip, ec);
        std::lock_guard lock(mu_);
        if (ec) {
            lastError_ = std::string("not a dotted IPv4 address: ") + ip;
            return false;
        }
        if (!running_) {
            lastError_ = "the network is not started";
            return false;
        }
        // Stop does not reset the counter, so a restarted network goes on with new ids instead of
        // starting over at 1.
        const std::uint32_t id = nextId_++;
        auto conn = std::make_shared<Connection>(*this, io_, id, address, port);
        // The map entry and the posted start share one lock with the running_ check, so Stop
        // either finds this connection in the map or has already made Connect fail.
        conns_.emplace(id, conn);
        *netId = static_cast<std::int32_t>(id);
        asio::post(io_, [conn, timeOutMs] { conn->Start(timeOutMs); });
        return true;
    }

    // Builds the frame before taking the lock to keep the copy outside it. True means queued, not
    // delivered: a connection that is still connecting accepts the message and holds it until the
    // connect succeeds, and a later close discards what is unsent.
    bool Send(std::uint32_t netId, const std::uint8_t* data, std::int32_t length) {
        if (!data || length <= 0 || static_cast<std::uint32_t>(length) > kMaxFrameLength) {
            SetError("a message of " + std::to_string(length) + " bytes cannot be sent");
            return false;
        }
        std::vector<std::uint8_t> frame;
        frame.reserve(kFrameHeaderSize + static_cast<std::size_t>(length));
        AppendFrame(frame, std::span<const std::uint8_t>(data, static_cast<std::size_t>(length)));
        std::lock_guard lock(mu_);
        auto it = conns_.find(netId);
        if (it == conns_.end() || it->second->IsClosed()) {
            lastError_ = "no open connection " + std::to_string(netId);
            return false;
        }
        // Posted under the lock, so a Stop that follows sees the write queued
        // before its own close.
        asio::post(io_, [conn = it->second, frame = std::move(frame)] { conn->QueueWrite(frame); });
        return true;
    }

    // The entry stays in the map until Close runs on the I/O thread and calls Forget. An unknown
    // id is ignored.
    void Disconnect(std::uint32_t netId) {
        std::lock_guard lock(mu_);
        auto it = conns_.find(netId);
        if (it == conns_.end()) return;
        asio::post(io_, [conn = it->second] { conn->Close("closed by the host", true); });
    }

    const char* ErrorString(std::int32_t* length) {
        std::lock_guard lock(mu_);
        // The caller gets a pointer into this separate copy, so an error set meanwhile by the I/O
        // thread cannot change the text being read.
        returnedError_ = lastError_;
        if (length) *length = static_cast<std::int32_t>(returnedError_.size());
        return returnedError_.c_str();
    }

    // Called by connections on the I/O thread.
    void PushEvent(Event e) {
        std::lock_guard lock(mu_);
        events_.push_back(std::move(e));
    }
    void Forget(std::uint32_t id) {
        std::lock_guard lock(mu_);
        conns_.erase(id);
    }
    // Takes the non-recursive mutex, so code that already holds it, as in Connect and Send,
    // assigns lastError_ directly.
    void SetError(std::string text) {
        std::lock_guard lock(mu_);
        lastError_ = std::move(text);
    }

private:
    // An exception thrown by a handler leaves run(). Its text is recorded and run() is entered
    // again, so the other connections go on; a normal return means no work is left.
    void Run() {
        for (;;) {
            try {
                io_.run();
                return;
            } catch (const std::exception& e) {
                SetError(e.what());
            }
        }
    }

    // Declared first and therefore destroyed last, after the connections whose sockets and timers
    // use it.
    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::thread thread_;
    std::mutex mu_;
    bool running_ = false;
    std::unordered_map<std::uint32_t, std::shared_ptr<Connection>> conns_;
    std::deque<Event> events_;
    std::uint32_t nextId_ = 1;
    std::string lastError_;
    std::string returnedError_;
    NetAcceptCallback accept_ = nullptr;
    NetRecvCallback recv_ = nullptr;
    NetDisconnectCallback disconnect_ = nullptr;
    NetConnectCallback connect_ = nullptr;
};

void Connection::Start(std::uint64_t timeOutMs) {
    if (IsClosed()) return;
    // Each pending handler holds this shared pointer, which keeps the connection alive after
    // Forget has dropped the map's reference.
    auto self = shared_from_this();
    if (timeOutMs > 0) {
        timer_.expires_after(std::chrono::milliseconds(timeOutMs));
        timer_.async_wait([self, timeOutMs](const asio::error_code& ec) {
            // The timer may have expired with its handler already queued when the connect
            // succeeds. Cancelling is too late then, so connected_ is checked as well.
            if (!ec && !self->connected_)
                self->FailConnect("connect timed out after " + std::to_string(timeOutMs) + " ms");
        });
    }
    socket_.async_connect(asio::ip::tcp::endpoint(address_, port_),
                          [self](const asio::error_code& ec) { self->OnConnected(ec); });
}

void Connection::OnConnected(const asio::error_code& ec) {
    if (IsClosed()) return;
    if (ec) {
        FailConnect(ec.message());
        return;
    }
    connected_ = true;
    timer_.cancel();
    asio::error_code ignored;
    // Turns off Nagle's delay so small messages leave at once. A failure here is ignored because
    // the connection still works without it.
    socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
    Push(Event::Kind::Connect, true);
    ReadMore();
    // Sends the frames that QueueWrite held back during the connect.
    WriteNext();
}

// Reports a failed connect event with no disconnect event after it, unlike Close with notify set.
void Connection::FailConnect(const std::string& reason) {
    if (IsClosed()) return;
    closed_.store(true, std::memory_order_release);
    net_.SetError(reason);
    asio::error_code ignored;
    socket_.close(ignored);
    timer_.cancel();
    Push(Event::Kind::Connect, false);
    net_.Forget(id_);
}

void Connection::Close(const std::string& reason, bool notify) {
    if (IsClosed()) return;
    // Set before the socket is closed, so the handlers that closing aborts see the flag and return
    // without reporting a second end.
    closed_.store(true, std::memory_order_release);
    if (!reason.empty()) net_.SetError(reason);
    asio::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    // A timer left pending would count as work and hold up the join in Stop until it expired.
    timer_.cancel();
    if (notify) {
        if (!connected_) Push(Event::Kind::Connect, false);
        Push(Event::Kind::Disconnect, false);
    }
    net_.Forget(id_);
}

void Connection::QueueWrite(const std::vector<std::uint8_t>& frame) {
    if (IsClosed()) return;
    pending_.insert(pending_.end(), frame.begin(), frame.end());
    if (connected_ && !writing_) WriteNext();
}

// Keeps at most one write running, since overlapping async_write calls could mix their bytes on
// the stream. If frames of 10 and 20 bytes are queued during a write, its completion sends them
// together as 30 bytes.
void Connection::WriteNext() {
    if (IsClosed() || writing_ || pending_.empty()) return;
    // Everything queued so far goes out in one write.
    inflight_.clear();
    inflight_.swap(pending_);
    writing_ = true;
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(inflight_), [self](const asio::error_code& ec, std::size_t) {
        self->writing_ = false;
        if (self->IsClosed()) return;
        if (ec) {
            self->Close(ec.message(), true);
            return;
        }
        self->WriteNext();
    });
}

void Connection::ReadMore() {
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(chunk_), [self](const asio::error_code& ec, std::size_t n) {
        if (self->IsClosed()) return;
        if (ec) {
            self->Close(ec == asio::error::eof ? std::string("connection closed by the peer") : ec.message(), true);
            return;
        }
        self->reader_.Append(std::span<const std::uint8_t>(self->chunk_.data(), n));
        std::span<const std::uint8_t> frame;
        // One read may hold several frames or only part of one, so frames are taken until the
        // reader needs more. Frames ahead of a broken length are still queued before the close.
        for (;;) {
            const auto status = self->reader_.Next(frame);
            if (status == FrameReader::Status::NeedMore) break;
            if (status == FrameReader::Status::Error) {
                self->Close(self->reader_.ErrorText(), true);
                return;
            }
            // The body is copied because the view points into the reader's buffer, which the next
            // Append changes.
            self->Push(Event::Kind::Recv, true, std::vector<std::uint8_t>(frame.begin(), frame.end()));
        }
        self->ReadMore();
    });
}

void Connection::Push(Event::Kind kind, bool ok, std::vector<std::uint8_t> data) {
    Event e;
    e.kind = kind;
    e.ok = ok;
    e.netId = id_;
    e.ip = address_.to_uint();
    e.port = port_;
    e.data = std::move(data);
    net_.PushEvent(std::move(e));
}

std::mutex g_networksMu;
std::vector<std::unique_ptr<Network>>& Networks() {
    // Never freed, so exit does not destroy networks. Entries are never removed either, and
    // unique_ptr keeps each Network in place when the vector grows, which lets Find return a
    // pointer that outlives its lock.
    static auto* list = new std::vector<std::unique_ptr<Network>>();
    return *list;
}

Network* Find(const std::int32_t* handle) {
    if (!handle) return nullptr;
    std::lock_guard lock(g_networksMu);
    auto& list = Networks();
    const std::int32_t h = *handle;
    // Handles are positions counted from 1: with two networks, 1 and 2 map to entries 0 and 1,
    // while 0 or 3 gives null.
    if (h < 1 || static_cast<std::size_t>(h) > list.size()) return nullptr;
    return list[static_cast<std::size_t>(h - 1)].get();
}

}  // namespace

std::int32_t NetworkManager_Init(std::int32_t* handle) {
    std::lock_guard lock(g_networksMu);
    auto& list = Networks();
    list.push_back(std::make_unique<Network>());
    const auto h = static_cast<std::int32_t>(list.size());
    if (handle) *handle = h;
    return h;
}

void NetworkManager_RegisterCallback(std::int32_t* handle, NetAcceptCallback accept, NetRecvCallback recv,
                                     NetDisconnectCallback disconnect, NetConnectCallback connect) {
    if (auto* n = Find(handle)) n->Register(accept, recv, disconnect, connect);
}

void NetworkManager_Start(std::int32_t* handle) {
    if (auto* n = Find(handle)) n->Start();
}

void NetworkManager_Update(std::int32_t* handle) {
    if (auto* n = Find(handle)) n->Update();
}

void NetworkManager_Stop(std::int32_t* handle) {
    if (auto* n = Find(handle)) n->Stop();
}

bool NetworkManager_ConnectAsynByDotted(std::int32_t* handle, const char* ip, std::uint16_t port,
                                        std::int32_t* netId, std::uint64_t timeOut) {
    auto* n = Find(handle);
    return n && n->Connect(ip, port, netId, timeOut);
}

bool NetworkManager_Send(std::int32_t* handle, std::uint32_t netId, const std::uint8_t* data, std::int32_t length) {
    auto* n = Find(handle);
    return n && n->Send(netId, data, length);
}

void NetworkManager_Disconnect(std::int32_t* handle, std::uint32_t netId) {
    if (auto* n = Find(handle)) n->Disconnect(netId);
}

void NetworkManager_SetFrameDealCount(std::int32_t count) { g_frameDealCount.store(count, std::memory_order_relaxed); }

const char* NetworkManager_GetErrorString(std::int32_t* handle, std::int32_t* length) {
    // An unknown handle yields an empty text and length 0 rather than null.
    if (auto* n = Find(handle)) return n->ErrorString(length);
    if (length) *length = 0;
    return "";
}

}  // namespace native
