// The web build's WebSocket connections against an echo server made here on
// loopback: connect, echo through the codec, the disconnect events, refused
// and abandoned connects, bad ids, and events held back until the pump.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "core/util/WebGL_Confing.h"
#include "net/NetManager.h"
#include "net/Protocal.h"
#include "net/ProtocalAnalyze.h"
#include "tests/net/NetTestSupport.h"

namespace wc {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Echoes every message back as binary; a message of type 99 makes it close
// the connection with code 4000 instead.
class EchoServer {
public:
    static constexpr std::int32_t kCloseType = 99;

    EchoServer() : acceptor_(ioc_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        Accept();
        thread_ = std::thread([this] { ioc_.run(); });
    }
    ~EchoServer() {
        asio::post(ioc_, [this] {
            acceptor_.close();
            for (auto& weak : sessions_)
                if (auto s = weak.lock()) beast::get_lowest_layer(s->ws).close();
        });
        thread_.join();
    }
    std::uint16_t Port() const { return acceptor_.local_endpoint().port(); }
    int Echoed() const { return echoed_.load(); }

private:
    struct Session {
        explicit Session(tcp::socket socket) : ws(std::move(socket)) {}
        websocket::stream<beast::tcp_stream> ws;
        beast::flat_buffer buffer;
    };

    void Accept() {
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            auto session = std::make_shared<Session>(std::move(socket));
            sessions_.push_back(session);
            session->ws.async_accept([this, session](beast::error_code e) {
                if (!e) Read(session);
            });
            Accept();
        });
    }
    void Read(const std::shared_ptr<Session>& s) {
        s->ws.async_read(s->buffer, [this, s](beast::error_code ec, std::size_t) {
            if (ec) return;
            const auto data = s->buffer.cdata();
            std::int32_t type = 0;
            if (data.size() >= 4) std::memcpy(&type, data.data(), 4);
            if (type == kCloseType) {
                s->ws.async_close(websocket::close_reason(4000), [s](beast::error_code) {});
                return;
            }
            s->ws.binary(true);
            s->ws.async_write(data, [this, s](beast::error_code e, std::size_t) {
                if (e) return;
                s->buffer.consume(s->buffer.size());
                ++echoed_;
                Read(s);
            });
        });
    }

    asio::io_context ioc_;
    tcp::acceptor acceptor_;
    std::vector<std::weak_ptr<Session>> sessions_;
    std::atomic<int> echoed_{0};
    std::thread thread_;
};

class WebSocketTest : public test::NetManagerFixture {
protected:
    WebSocketTest() : NetManagerFixture(true) {}

    // The calls that concern one connection, in order.
    std::vector<std::string> CallsFor(std::int32_t id) {
        std::vector<std::string> out;
        const std::string tail = " " + std::to_string(id);
        for (const auto& c : host_->calls())
            if (c.size() >= tail.size() && c.compare(c.size() - tail.size(), tail.size(), tail) == 0) out.push_back(c);
        return out;
    }
    std::size_t Count(const std::string& call) {
        const auto calls = host_->calls();
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
    }
    bool PumpUntil(const std::string& call, std::size_t times = 1) {
        return test::RunUntil([this] { net_->Update(); }, [&] { return Count(call) >= times; });
    }
    static std::string Connected(std::int32_t id, bool ok) {
        return std::string("OnNetAsyncConnected ") + (ok ? "true " : "false ") + std::to_string(id) + " " +
               std::to_string(id);
    }
    static std::string Disconnected(std::int32_t id) { return "OnNetDisconnect " + std::to_string(id); }
    std::int32_t Connect(std::uint16_t port) {
        const std::int32_t id = net_->ConnectAsyn("127.0.0.1", port, 5000);
        EXPECT_GT(id, 0);
        EXPECT_TRUE(PumpUntil(Connected(id, true)));
        return id;
    }

};

TEST_F(WebSocketTest, EchoThroughTheCodecThenExplicitDisconnectReportsTwice) {
    EchoServer server;
    test::ConsoleLines console;
    const std::uint32_t before = net_->m_net_id;
    const std::int32_t id = Connect(server.Port());
    EXPECT_EQ(static_cast<std::uint32_t>(id), before + 1);
    EXPECT_EQ(net_->m_net_id, before + 1);

    std::vector<double> fields;
    host_->onRecv = [&](std::int32_t type, std::int32_t) {
        EXPECT_EQ(type, 77);
        fields.push_back(*Protocal::ReadInt());
        fields.push_back(*Protocal::ReadDouble());
        fields.push_back(*Protocal::ReadUshort());
    };
    Protocal::WriteBegin(77);
    const std::vector<ProtocalValue> values{-5.0, 0.5, 65535.0};
    ASSERT_EQ(Protocal::WriteFmt("idH", values), 3);
    Protocal::Send(static_cast<std::uint32_t>(id));
    ASSERT_TRUE(PumpUntil("OnNetRecv 77 " + std::to_string(id)));
    EXPECT_EQ(fields, (std::vector<double>{-5, 0.5, 65535}));

    // The explicit disconnect reports at once; the close it starts reports
    // again when the socket has closed.
    net_->Disconnect(static_cast<std::uint32_t>(id));
    EXPECT_EQ(Count(Disconnected(id)), 1u);
    ASSERT_TRUE(PumpUntil(Disconnected(id), 2));
    EXPECT_EQ(CallsFor(id), (std::vector<std::string>{Connected(id, true), "OnNetRecv 77 " + std::to_string(id),
                                                      Disconnected(id), Disconnected(id)}));
    EXPECT_FALSE(net_->Send(static_cast<std::uint32_t>(id), std::vector<std::uint8_t>{1, 0, 0, 0}.data(), 4));

    const std::string log = console.Take();
    const std::string port = std::to_string(server.Port());
    for (const std::string& line :
         {std::string("[KeyPath] websoket: WebSokcet Connect"),
          "ConnectAsyn: " + std::to_string(id) + ", IP: 127.0.0.1, port: " + port,
          "[KeyPath] websoket: WebSokcet OnOpen netid: " + std::to_string(id) + ", ip: 127.0.0.1, port: " + port,
          "ProtocalAnalyze OnConnect handle :" + std::to_string(id) + " is_suc : True net_id:" + std::to_string(id) +
              " ip:0.0.0.0 port:" + port,
          std::string("[keypath] websoket: WebSokcet Disconnect"), std::string("[KeyPath] websoket: OnClose:1000"),
          std::string("OnDisconnect ErrorCode webgl no errorcode"),
          std::string("[keypath] WebSocket Send Exception:no socket")})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(WebSocketTest, ServerCloseReportsItsCodeAndOneDisconnect) {
    EchoServer server;
    test::ConsoleLines console;
    const std::int32_t id = Connect(server.Port());
    Protocal::WriteBegin(EchoServer::kCloseType);
    Protocal::Send(static_cast<std::uint32_t>(id));
    ASSERT_TRUE(PumpUntil(Disconnected(id)));
    EXPECT_EQ(CallsFor(id), (std::vector<std::string>{Connected(id, true), Disconnected(id)}));
    EXPECT_NE(console.Take().find("[KeyPath] websoket: OnClose:4000"), std::string::npos);
}

TEST_F(WebSocketTest, RefusedConnectReportsFailureThenDisconnect) {
    std::uint16_t port = 0;
    {
        asio::io_context ioc;
        tcp::acceptor probe(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        port = probe.local_endpoint().port();
    }
    test::ConsoleLines console;
    const std::int32_t id = net_->ConnectAsyn("127.0.0.1", port, 5000);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(PumpUntil(Disconnected(id)));
    EXPECT_EQ(CallsFor(id), (std::vector<std::string>{Connected(id, false), Disconnected(id)}));
    EXPECT_NE(console.Take().find("[KeyPath] websoket: OnError:"), std::string::npos);
}

TEST_F(WebSocketTest, DisconnectWhileConnectingFailsTheConnectFirstAndNeverOpens) {
    // Takes the TCP connection but never answers the WebSocket handshake.
    asio::io_context ioc;
    tcp::acceptor silent(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const std::int32_t id = net_->ConnectAsyn("127.0.0.1", silent.local_endpoint().port(), 5000);
    ASSERT_GT(id, 0);
    net_->Disconnect(static_cast<std::uint32_t>(id));
    const std::vector<std::string> expected{Connected(id, false), Disconnected(id)};
    EXPECT_EQ(CallsFor(id), expected);
    for (int i = 0; i < 20; ++i) {
        net_->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(CallsFor(id), expected);
}

TEST_F(WebSocketTest, EventsWaitForThePumpOnItsThread) {
    EchoServer server;
    const auto pumpThread = std::this_thread::get_id();
    bool inPump = false;
    bool outside = false;
    host_->onRecv = [&](std::int32_t, std::int32_t) {
        if (!inPump || std::this_thread::get_id() != pumpThread) outside = true;
    };
    const std::int32_t id = Connect(server.Port());
    for (std::int32_t type : {5, 6}) {
        Protocal::WriteBegin(type);
        Protocal::Send(static_cast<std::uint32_t>(id));
    }
    ASSERT_TRUE(test::RunUntil([] {}, [&] { return server.Echoed() == 2; }));
    EXPECT_EQ(CallsFor(id), (std::vector<std::string>{Connected(id, true)}));
    ASSERT_TRUE(test::RunUntil(
        [&] {
            inPump = true;
            net_->Update();
            inPump = false;
        },
        [&] { return Count("OnNetRecv 6 " + std::to_string(id)) == 1; }));
    EXPECT_FALSE(outside);
    EXPECT_EQ(CallsFor(id), (std::vector<std::string>{Connected(id, true), "OnNetRecv 5 " + std::to_string(id),
                                                      "OnNetRecv 6 " + std::to_string(id)}));
    net_->Disconnect(static_cast<std::uint32_t>(id));
    ASSERT_TRUE(PumpUntil(Disconnected(id), 2));
}

TEST_F(WebSocketTest, IdsAreNeverReusedAndBadIdsAreRefused) {
    EchoServer server;
    const std::int32_t first = Connect(server.Port());
    const std::int32_t second = Connect(server.Port());
    EXPECT_EQ(second, first + 1);

    // A wss address is taken whole and refused here: TLS is not set up. The
    // id it took stays used.
    test::ConsoleLines console;
    EXPECT_EQ(net_->ConnectAsyn("wss://127.0.0.1:1/game", 8080, 0), -1);
    const std::int32_t third = Connect(server.Port());
    EXPECT_EQ(third, second + 2);
    EXPECT_EQ(net_->mWebSocketConnections.size(), static_cast<std::size_t>(third));

    const std::vector<std::uint8_t> bytes{1, 0, 0, 0};
    struct Case {
        std::uint32_t id;
        bool ok;
    };
    for (const Case& c : {Case{0, false}, Case{static_cast<std::uint32_t>(third) + 1, false},
                          Case{static_cast<std::uint32_t>(second + 1), false}, Case{static_cast<std::uint32_t>(first), true}})
        EXPECT_EQ(net_->Send(c.id, bytes.data(), 4), c.ok) << c.id;
    net_->Disconnect(static_cast<std::uint32_t>(third) + 7);

    const std::string log = console.Take();
    EXPECT_NE(log.find("[keypath] websoket: WebSocketConnect Exception:wss addresses are not supported"),
              std::string::npos);
    EXPECT_NE(log.find("Send Protocal NetID Error, netid = 0"), std::string::npos);
    EXPECT_NE(log.find("Send Protocal NetID Error, netid = " + std::to_string(third + 1)), std::string::npos);
    EXPECT_NE(log.find("断开连接netid错误，应该没影响"), std::string::npos);
    EXPECT_EQ(net_->GetErrorCode(), "webgl no errorcode");

    for (const std::int32_t id : {first, second, third}) {
        net_->Disconnect(static_cast<std::uint32_t>(id));
        ASSERT_TRUE(PumpUntil(Disconnected(id), 2));
    }
}

}  // namespace
}  // namespace wc
