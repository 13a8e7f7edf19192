// Connections through our networking library against the test game server
// on loopback: connect and disconnect events, echoes, the pump, limits.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio.hpp>

#include <atomic>
#include <mutex>
#include <memory>
#include <set>
#include <thread>

#include "apps/wgameserver/GameServer.h"
#include "core/util/WebGL_Confing.h"
#include "native/net/Framing.h"
#include "native/net/NetworkLibrary.h"
#include "net/NetManager.h"
#include "net/Protocal.h"
#include "net/ProtocalAnalyze.h"
#include "tests/net/NetTestSupport.h"

namespace wc {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives the tests a NetManager in net_ and a recording host in host_. Nothing reaches the host
// until net_->Update() runs, so a test starts an action, pumps until the expected line is in
// host_->calls(), and then checks the rest.
class ConnectionTest : public test::NetManagerFixture {
protected:
    ConnectionTest() : NetManagerFixture(false) {}
    // Stops the network before the base fixture takes its parts down. The frame count is set back
    // through a free function, outside net_, because one test lowers it to 2 and later tests would
    // inherit that.
    void TearDown() override {
        net_->Stop();
        native::NetworkManager_SetFrameDealCount(0);
        NetManagerFixture::TearDown();
    }

    // Uses EXPECT because ASSERT cannot return from a function with a result; after a failed start
    // the caller still gets the object. The server lives as long as the returned pointer, and
    // callers ask it for its port.
    std::unique_ptr<GameServer> StartServer(GameServer::Options options = {}) {
        auto server = std::make_unique<GameServer>(std::move(options));
        std::string error;
        EXPECT_TRUE(server->Start(error)) << error;
        return server;
    }

    // Compares whole lines, so "OnNetRecv 7 1" is not found in "OnNetRecv 77 1". The list is not
    // cleared here, so an event from earlier in the test counts as seen.
    bool Saw(const std::string& call) {
        for (const auto& c : host_->calls())
            if (c == call) return true;
        return false;
    }
    bool PumpUntilSeen(const std::string& call) {
        return test::RunUntil([this] { net_->Update(); }, [&] { return Saw(call); });
    }
    // A positive id only means that the attempt has begun; the outcome arrives later as an event
    // that carries the id twice. The id is returned even when an expectation fails.
    std::int32_t Connect(std::uint16_t port) {
        const std::int32_t id = net_->ConnectAsyn("127.0.0.1", port, 5000);
        EXPECT_GT(id, 0);
        const std::string ok = "OnNetAsyncConnected true " + std::to_string(id) + " " + std::to_string(id);
        EXPECT_TRUE(PumpUntilSeen(ok));
        return id;
    }

};

TEST_F(ConnectionTest, ConnectSendEchoAndServerDrop) {
    auto server = StartServer();
    // Capturing starts before Connect so that the connect lines checked at the end are included.
    test::ConsoleLines console;
    const std::int32_t id = Connect(server->Port());

    std::vector<double> fields;
    // The fields must be read inside the callback and in the order they were written, since each
    // read continues where the last one stopped.
    host_->onRecv = [&](std::int32_t type, std::int32_t) {
        EXPECT_EQ(type, 77);
        fields.push_back(*Protocal::ReadInt());
        fields.push_back(*Protocal::ReadDouble());
        fields.push_back(*Protocal::ReadUshort());
    };
    Protocal::WriteBegin(77);
    const std::vector<ProtocalValue> values{-5.0, 0.5, 65535.0};
    // The format has one letter per value, matching the int, double and ushort reads above, and
    // the result is the number of values written. 65535 is the largest value a ushort holds.
    ASSERT_EQ(Protocal::WriteFmt("idH", values), 3);
    Protocal::Send(static_cast<std::uint32_t>(id));
    ASSERT_TRUE(PumpUntilSeen("OnNetRecv 77 " + std::to_string(id)));
    EXPECT_EQ(fields, (std::vector<double>{-5, 0.5, 65535}));

    ASSERT_EQ(server->Connections().size(), 1u);
    EXPECT_TRUE(server->Drop(server->Connections()[0]));
    ASSERT_TRUE(PumpUntilSeen("OnNetDisconnect " + std::to_string(id)));
    const std::string log = console.Take();
    EXPECT_NE(log.find("ProtocalAnalyze OnConnect handle :" + std::to_string(id) + " is_suc : True net_id:" +
                       std::to_string(id) + " ip:127.0.0.1 port:" + std::to_string(server->Port())),
              std::string::npos);
    EXPECT_NE(log.find("[KeyPath] Connect IP ip[127.0.0.1] ipType[InterNetwork] isIPV6[False]"), std::string::npos);
    EXPECT_NE(log.find("ProtocalAnalyze OnDisconnect"), std::string::npos);
    EXPECT_NE(log.find("OnDisconnect ErrorCode connection closed by the peer"), std::string::npos);
    // The id is dead once the disconnect has been reported, so a send on it must return false. The
    // four bytes are a message that consists of type 1 alone.
    EXPECT_FALSE(net_->Send(static_cast<std::uint32_t>(id), Bytes{1, 0, 0, 0}.data(), 4));
}

TEST_F(ConnectionTest, EventsArriveOnlyInsideThePumpOnItsThread) {
    GameServer::Options options;
    // Two messages of type 1 and 2, little-endian, which the server sends as soon as a client
    // connects.
    options.onConnect = {{1, 0, 0, 0}, {2, 0, 0, 0}};
    auto server = StartServer(options);
    bool inPump = false;
    bool outside = false;
    const auto pumpThread = std::this_thread::get_id();
    // Records a violation if a message is delivered while Update() is not running, or on a thread
    // other than the one that pumps.
    host_->onRecv = [&](std::int32_t, std::int32_t) {
        if (!inPump || std::this_thread::get_id() != pumpThread) outside = true;
    };
    const std::int32_t id = net_->ConnectAsyn("127.0.0.1", server->Port(), 0);
    ASSERT_GT(id, 0);
    // Type 2 is the last message sent, so once it is seen the connect event and both messages must
    // be in the list, in that order.
    ASSERT_TRUE(test::RunUntil(
        [&] {
            inPump = true;
            net_->Update();
            inPump = false;
        },
        [&] { return Saw("OnNetRecv 2 " + std::to_string(id)); }));
    EXPECT_FALSE(outside);
    const auto calls = host_->calls();
    ASSERT_EQ(calls.size(), 3u);
    // rfind with position 0 tests only the start of the line, so this is a prefix check.
    EXPECT_EQ(calls[0].rfind("OnNetAsyncConnected true", 0), 0u);
    EXPECT_EQ(calls[1], "OnNetRecv 1 " + std::to_string(id));
}

TEST_F(ConnectionTest, RefusedConnectReportsFailureOnly) {
    // The server is started just to obtain a port and is destroyed at the end of the block, which
    // leaves that port with no listener.
    std::uint16_t port = 0;
    {
        auto server = StartServer();
        port = server->Port();
    }
    const std::int32_t id = net_->ConnectAsyn("127.0.0.1", port, 5000);
    ASSERT_GT(id, 0);
    const std::string failed = "OnNetAsyncConnected false " + std::to_string(id) + " " + std::to_string(id);
    ASSERT_TRUE(PumpUntilSeen(failed));
    // The extra pumps give a stray disconnect event the chance to show up; the list must still
    // hold the single failure line.
    for (int i = 0; i < 5; ++i) net_->Update();
    EXPECT_EQ(host_->calls(), std::vector<std::string>{failed});
    EXPECT_FALSE(net_->GetErrorCode().empty());
}

TEST_F(ConnectionTest, HostDisconnectIsReportedAndEndsSends) {
    auto server = StartServer();
    const std::int32_t id = Connect(server->Port());
    net_->Disconnect(static_cast<std::uint32_t>(id));
    ASSERT_TRUE(PumpUntilSeen("OnNetDisconnect " + std::to_string(id)));
    EXPECT_FALSE(net_->Send(static_cast<std::uint32_t>(id), Bytes{1, 0, 0, 0}.data(), 4));
    // The server notices the close on its own, without the client's pump, so the step function is
    // empty and this merely waits.
    EXPECT_TRUE(test::RunUntil([] {}, [&] { return server->Connections().empty(); }));
}

TEST_F(ConnectionTest, FrameOverTheLimitClosesTheConnection) {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    const auto port = acceptor.local_endpoint().port();
    std::thread peer([&] {
        asio::ip::tcp::socket s(io);
        acceptor.accept(s);
        // A frame is a 4-byte little-endian length and then the body. The first has length 4 and
        // holds type 9. The second announces 0x00020001, which is 131073, one more than the limit,
        // and sends just three body bytes, so it has to be refused on its length alone.
        const std::uint8_t frames[] = {4, 0, 0, 0, 9, 0, 0, 0, 0x01, 0x00, 0x02, 0x00, 1, 2, 3};
        asio::write(s, asio::buffer(frames));
        std::uint8_t sink[16];
        asio::error_code ec;
        // Keeps the peer's socket open, so that the disconnect comes from the client's limit and
        // not from the peer leaving. The error code takes the result of the close, which would
        // otherwise be thrown.
        s.read_some(asio::buffer(sink), ec);  // until the client closes
    });
    test::ConsoleLines console;
    const std::int32_t id = Connect(port);
    ASSERT_TRUE(PumpUntilSeen("OnNetDisconnect " + std::to_string(id)));
    peer.join();
    // The good frame ahead of the oversized one must still be delivered.
    EXPECT_TRUE(Saw("OnNetRecv 9 " + std::to_string(id)));
    EXPECT_NE(console.Take().find("OnDisconnect ErrorCode frame length 131073 is over the limit 131072"),
              std::string::npos);
}

// The test server bounds what waits for a peer that never reads: past the
// bound the connection is closed instead of the queue growing.
TEST_F(ConnectionTest, ServerClosesAPeerThatNeverReads) {
    GameServer::Options options;
    // 256 * 1024 is 262144, the figure looked for in the event text below.
    options.maxQueued = 256 * 1024;
    std::mutex lock;
    std::vector<std::string> events;
    // Built by hand instead of through StartServer, because onEvent has to be in place before
    // Start. The mutex is needed since events are added while the test thread searches them.
    auto server = std::make_unique<GameServer>(options);
    server->onEvent = [&](const std::string& e) {
        std::lock_guard<std::mutex> g(lock);
        events.push_back(e);
    };
    std::string error;
    ASSERT_TRUE(server->Start(error)) << error;
    auto closed = [&] {
        std::lock_guard<std::mutex> g(lock);
        for (const auto& e : events)
            if (e.find("its queue passes 262144 bytes") != std::string::npos) return true;
        return false;
    };
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    s.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), server->Port()));
    Bytes frames;
    ASSERT_TRUE(native::AppendFrame(frames, Bytes(60000, 7)));
    // Echoes pile up while this peer only writes; at most 64 MB are sent.
    for (int i = 0; i < 1100 && !closed(); ++i) {
        // Once the server has closed the connection the write fails. Taking the error code turns
        // that into the end of the loop instead of an exception.
        asio::error_code ec;
        asio::write(s, asio::buffer(frames), ec);
        if (ec) break;
    }
    EXPECT_TRUE(test::RunUntil([] {}, closed));
    server->Stop();
}

TEST_F(ConnectionTest, ConnectTimeOutIsInMilliseconds) {
    // A listener whose backlog is full leaves further connects hanging.
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io);
    const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
    acceptor.open(endpoint.protocol());
    acceptor.bind(endpoint);
    // Nothing calls accept on this listener, so connections stay in its queue, which is asked to
    // be as short as possible.
    acceptor.listen(0);
    const auto port = acceptor.local_endpoint().port();
    std::vector<int> filling;
    // These sockets use up the queue. They are non-blocking, so a connect that cannot complete
    // does not hang the test, and they stay open to the end to keep their places.
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        filling.push_back(fd);
    }
    // With 150 taken as seconds the wait would run for minutes; the error text below confirms the
    // unit.
    const std::int32_t id = net_->ConnectAsyn("127.0.0.1", port, 150);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(PumpUntilSeen("OnNetAsyncConnected false " + std::to_string(id) + " " + std::to_string(id)));
    EXPECT_EQ(net_->GetErrorCode(), "connect timed out after 150 ms");
    for (int fd : filling) ::close(fd);
}

TEST_F(ConnectionTest, FrameDealCountLimitsMessagesPerPump) {
    GameServer::Options options;
    // Seven messages with a limit of two need at least four pumps, for example 2, 2, 2 and 1.
    for (std::uint8_t t = 1; t <= 7; ++t) options.onConnect.push_back({t, 0, 0, 0});
    auto server = StartServer(options);
    net_->SetFrameDealCount(2);
    int total = 0;
    int most = 0;
    host_->onRecv = [&](std::int32_t, std::int32_t) { ++total; };
    ASSERT_GT(net_->ConnectAsyn("127.0.0.1", server->Port(), 0), 0);
    ASSERT_TRUE(test::RunUntil(
        [&] {
            const int before = total;
            net_->Update();
            // The growth of total across one Update() is the number delivered by that pump. The
            // largest must equal 2, so the limit has to be reached as well as kept.
            most = std::max(most, total - before);
        },
        [&] { return total == 7; }));
    EXPECT_EQ(most, 2);
}

TEST_F(ConnectionTest, SendsFromSeveralThreadsArriveWhole) {
    auto server = StartServer();
    const std::int32_t id = Connect(server->Port());
    // Holds pairs of sender and sequence number. A repeated message would not add to the size, so
    // the final count of 4 * 50 = 200 means that each message arrived at least once.
    std::set<std::pair<std::int32_t, std::int32_t>> seen;
    host_->onRecv = [&](std::int32_t type, std::int32_t) {
        const auto n = Protocal::ReadInt();
        const auto pad = Protocal::ReadString(500);
        // The padding is 500 copies of the sender's own letter, 'a' for type 0 up to 'd' for type
        // 3. Bytes mixed in from another thread's message would break the comparison and leave
        // that pair out.
        if (n && pad && *pad == std::string(500, static_cast<char>('a' + type))) seen.emplace(type, *n);
    };
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([this, t, id] {
            for (int i = 0; i < kEach; ++i) {
                // Type and sequence number are little-endian ints whose values fit in the lowest
                // byte, as i stays below 50. With the padding a message is 4 + 4 + 500 = 508
                // bytes.
                Bytes msg = {static_cast<std::uint8_t>(t), 0, 0, 0, static_cast<std::uint8_t>(i), 0, 0, 0};
                msg.insert(msg.end(), 500, static_cast<std::uint8_t>('a' + t));
                EXPECT_TRUE(net_->Send(static_cast<std::uint32_t>(id), msg.data(), static_cast<std::int32_t>(msg.size())));
            }
        });
    }
    for (auto& s : senders) s.join();
    ASSERT_TRUE(test::RunUntil([this] { net_->Update(); }, [&] { return seen.size() == kThreads * kEach; }));
}

TEST_F(ConnectionTest, AddressesAndResolving) {
    // The resolver hook is shared by all NetManager users, and the replacement below refers to
    // loop variables, so the saved one must be restored after the loop.
    const auto saved = NetManager::hooks.resolver;
    struct Case {
        const char* host;
        std::vector<std::string> resolved;
        const char* logged;
        bool error;
    };
    // The literal "::1" has no resolver result, so asking the resolver would produce an error;
    // expecting none shows that literals skip it. For "game.example" the first of the two
    // addresses decides the type, so IPv6 is logged. Only the last case fails in resolving, yet
    // all three are expected to return -1.
    const Case cases[] = {
        {"::1", {}, "[KeyPath] Connect IP ip[::1] ipType[InterNetworkV6] isIPV6[True]", false},
        {"game.example", {"::1", "127.0.0.1"}, "ipType[InterNetworkV6] isIPV6[True]", false},
        {"nowhere.example", {}, "[keypath] ConnectAsyn Exception: ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        NetManager::hooks.resolver = [&](const std::string&, std::string& error) {
            if (c.resolved.empty()) error = "no such host";
            return c.resolved;
        };
        test::ErrorLines errors;
        test::ConsoleLines console;
        EXPECT_EQ(net_->ConnectAsyn(c.host, 1, 0), -1);
        EXPECT_NE(console.Take().find(c.logged), std::string::npos);
        EXPECT_EQ(errors.Contains("[keypath] ConnectAsyn Exception: no such host "), c.error);
    }
    NetManager::hooks.resolver = saved;
    // Attempts that returned -1 have no id, and pumping afterwards must not bring an event for
    // them.
    for (int i = 0; i < 3; ++i) net_->Update();
    EXPECT_TRUE(host_->calls().empty());
}

TEST_F(ConnectionTest, StopEndsConnectionsSilentlyAndStartWorksAgain) {
    auto server = StartServer();
    const std::int32_t id = Connect(server->Port());
    net_->Stop();
    // Counted after Stop(), so the check is that the next pump adds no late disconnect event for
    // the connection just ended.
    const auto before = host_->calls().size();
    net_->Update();
    EXPECT_EQ(host_->calls().size(), before);
    EXPECT_FALSE(net_->Send(static_cast<std::uint32_t>(id), Bytes{1, 0, 0, 0}.data(), 4));

    test::ConsoleLines console;
    // While the network is stopped a connect is refused at once with -1, although the server is
    // still listening.
    EXPECT_EQ(net_->ConnectAsyn("127.0.0.1", server->Port(), 0), -1);
    EXPECT_NE(console.Take().find("[KeyPath] NetManaInterface.NetworkManager_ConnectAsynByDotted False"),
              std::string::npos);
    net_->Start();
    // The list still holds the first connection's success line, so only a new id makes this wait
    // prove a new connection; the last check confirms that the ids differ.
    const std::int32_t again = Connect(server->Port());
    EXPECT_NE(again, id);
}

}  // namespace
}  // namespace wc
