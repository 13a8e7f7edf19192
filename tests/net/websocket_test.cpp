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

#include "apps/wgameserver/GameServer.h"
#include "core/http/HttpClientOptions.h"
#include "core/settings/Settings.h"
#include "core/util/WebGL_Confing.h"
#include "net/NetManager.h"
#include "net/Protocal.h"
#include "net/ProtocalAnalyze.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/ServerProcess.h"
#include "tests/support/TestCertificates.h"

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
    // Compared with the first four bytes of a message, where the codec puts the type. A test that
    // sends this type gets a close and no echo.
    static constexpr std::int32_t kCloseType = 99;

    // Port 0 lets the system pick a free one. The first accept is queued before the thread starts,
    // because run() returns at once when there is no work.
    EchoServer() : acceptor_(ioc_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        Accept();
        thread_ = std::thread([this] { ioc_.run(); });
    }
    ~EchoServer() {
        // The sockets belong to the server thread, so they are closed there. Closing makes the
        // pending accept and reads end with an error, their handlers start nothing new, run() runs
        // out of work and the join returns.
        asio::post(ioc_, [this] {
            acceptor_.close();
            for (auto& weak : sessions_)
                if (auto s = weak.lock()) beast::get_lowest_layer(s->ws).close();
        });
        thread_.join();
    }
    std::uint16_t Port() const { return acceptor_.local_endpoint().port(); }
    // Counts echoes whose write has completed, which does not yet mean that the client has read
    // them. Atomic because the test thread reads it.
    int Echoed() const { return echoed_.load(); }

private:
    // Kept alive by the handlers that capture it: when a read, write or close ends without
    // starting another step, the last reference goes and the connection with it.
    struct Session {
        explicit Session(tcp::socket socket) : ws(std::move(socket)) {}
        websocket::stream<beast::tcp_stream> ws;
        beast::flat_buffer buffer;
    };

    // Keeps one accept pending by queuing the next from its own handler. An error, such as the
    // close in the destructor, ends the chain.
    void Accept() {
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            auto session = std::make_shared<Session>(std::move(socket));
            sessions_.push_back(session);
            session->ws.async_accept([this, session](beast::error_code e) {
                if (!e) Read(session);
            });
            // Queued without waiting for the handshake above, so a slow client does not hold up
            // the next one.
            Accept();
        });
    }
    // One turn of the echo loop: read a message, write it back, empty the buffer, read again. The
    // steps follow one another, so the buffer is not read into while a write still uses it.
    void Read(const std::shared_ptr<Session>& s) {
        s->ws.async_read(s->buffer, [this, s](beast::error_code ec, std::size_t) {
            if (ec) return;
            const auto data = s->buffer.cdata();
            // A message shorter than four bytes keeps type 0 and is echoed like the rest.
            std::int32_t type = 0;
            if (data.size() >= 4) std::memcpy(&type, data.data(), 4);
            if (type == kCloseType) {
                s->ws.async_close(websocket::close_reason(4000), [s](beast::error_code) {});
                return;
            }
            s->ws.binary(true);
            s->ws.async_write(data, [this, s](beast::error_code e, std::size_t) {
                if (e) return;
                // This has to wait for the write, since data points into the buffer. Without it
                // the next read would append to the old bytes and the echo would hold both
                // messages.
                s->buffer.consume(s->buffer.size());
                ++echoed_;
                Read(s);
            });
        });
    }

    asio::io_context ioc_;
    tcp::acceptor acceptor_;
    // Weak, so that this list does not keep finished connections alive; the destructor skips those
    // that are gone. Used only on the server thread.
    std::vector<std::weak_ptr<Session>> sessions_;
    std::atomic<int> echoed_{0};
    std::thread thread_;
};

// Tests the network manager through the calls its host records as text lines, each ending in the
// connection's id. The tests compare those lines, so both the events and their order are checked.
class WebSocketTest : public test::NetManagerFixture {
protected:
    WebSocketTest() : NetManagerFixture(true) {}

    // The calls that concern one connection, in order.
    std::vector<std::string> CallsFor(std::int32_t id) {
        std::vector<std::string> out;
        // The leading space keeps id 3 from matching a line that ends in 13.
        const std::string tail = " " + std::to_string(id);
        for (const auto& c : host_->calls())
            if (c.size() >= tail.size() && c.compare(c.size() - tail.size(), tail.size(), tail) == 0) out.push_back(c);
        return out;
    }
    std::size_t Count(const std::string& call) {
        const auto calls = host_->calls();
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
    }
    // Pumps the manager until the call has been recorded the given number of times. The count
    // covers the whole test, so times = 2 includes one that was recorded before this wait.
    bool PumpUntil(const std::string& call, std::size_t times = 1) {
        return test::RunUntil([this] { net_->Update(); }, [&] { return Count(call) >= times; });
    }
    static std::string Connected(std::int32_t id, bool ok) {
        // The id appears twice because the event passes the handle and the net id, which are equal
        // here.
        return std::string("OnNetAsyncConnected ") + (ok ? "true " : "false ") + std::to_string(id) + " " +
               std::to_string(id);
    }
    static std::string Disconnected(std::int32_t id) { return "OnNetDisconnect " + std::to_string(id); }
    // For connects that must succeed: it returns only after the connected event has been pumped,
    // so the caller may send at once.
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
    // The fields must be read in the order they were written, and during the receive call, while
    // the message is the current one.
    host_->onRecv = [&](std::int32_t type, std::int32_t) {
        EXPECT_EQ(type, 77);
        fields.push_back(*Protocal::ReadInt());
        fields.push_back(*Protocal::ReadDouble());
        fields.push_back(*Protocal::ReadUshort());
    };
    Protocal::WriteBegin(77);
    // 65535 is the largest unsigned 16-bit value; read back as signed it would be -1. All three
    // values are exact as doubles, so they can be compared for equality.
    const std::vector<ProtocalValue> values{-5.0, 0.5, 65535.0};
    ASSERT_EQ(Protocal::WriteFmt("idH", values), 3);
    Protocal::Send(static_cast<std::uint32_t>(id));
    ASSERT_TRUE(PumpUntil("OnNetRecv 77 " + std::to_string(id)));
    EXPECT_EQ(fields, (std::vector<double>{-5, 0.5, 65535}));

    // The explicit disconnect reports at once; the close it starts reports
    // again when the socket has closed.
    net_->Disconnect(static_cast<std::uint32_t>(id));
    // No pump has run since the call, so this report came from Disconnect itself.
    EXPECT_EQ(Count(Disconnected(id)), 1u);
    ASSERT_TRUE(PumpUntil(Disconnected(id), 2));
    EXPECT_EQ(CallsFor(id), (std::vector<std::string>{Connected(id, true), "OnNetRecv 77 " + std::to_string(id),
                                                      Disconnected(id), Disconnected(id)}));
    // After the close the id is still known but has no socket, so sending returns false and logs
    // the "no socket" line checked below.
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
    // No fields follow, so the message is just the four type bytes.
    Protocal::WriteBegin(EchoServer::kCloseType);
    Protocal::Send(static_cast<std::uint32_t>(id));
    ASSERT_TRUE(PumpUntil(Disconnected(id)));
    // A close by the server gives one disconnect, where an explicit Disconnect gives two, and the
    // message that asked for it is not echoed.
    EXPECT_EQ(CallsFor(id), (std::vector<std::string>{Connected(id, true), Disconnected(id)}));
    EXPECT_NE(console.Take().find("[KeyPath] websoket: OnClose:4000"), std::string::npos);
}

TEST_F(WebSocketTest, RefusedConnectReportsFailureThenDisconnect) {
    std::uint16_t port = 0;
    {
        // Binding and releasing a port gives a number on which nothing listens any more, so the
        // connect is refused.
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
    // The system completes TCP connections for a listening socket even though accept is not called
    // here, so the client gets as far as its handshake and waits.
    tcp::acceptor silent(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const std::int32_t id = net_->ConnectAsyn("127.0.0.1", silent.local_endpoint().port(), 5000);
    ASSERT_GT(id, 0);
    net_->Disconnect(static_cast<std::uint32_t>(id));
    const std::vector<std::string> expected{Connected(id, false), Disconnected(id)};
    // Both events are there before any Update, so Disconnect reports them itself, the failed
    // connect first.
    EXPECT_EQ(CallsFor(id), expected);
    // Twenty more pumps, about 1 ms apart, give a late open or a second disconnect time to appear.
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
        // Marks a receive call that comes outside Update or on another thread. Connect below pumps
        // without setting inPump, which is harmless because no message has been sent by then.
        if (!inPump || std::this_thread::get_id() != pumpThread) outside = true;
    };
    const std::int32_t id = Connect(server.Port());
    for (std::int32_t type : {5, 6}) {
        Protocal::WriteBegin(type);
        Protocal::Send(static_cast<std::uint32_t>(id));
    }
    // The step is empty on purpose: the server echoes both messages while nothing is pumped, and
    // the next check shows that neither has reached the host.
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
    // Closed here so that both disconnects are handled while the locals used by the receive
    // function still exist.
    net_->Disconnect(static_cast<std::uint32_t>(id));
    ASSERT_TRUE(PumpUntil(Disconnected(id), 2));
}

TEST_F(WebSocketTest, IdsAreNeverReusedAndBadIdsAreRefused) {
    EchoServer server;
    const std::int32_t first = Connect(server.Port());
    const std::int32_t second = Connect(server.Port());
    EXPECT_EQ(second, first + 1);

    // A wss address is taken whole; one that cannot be used is refused at
    // once. The id it took stays used.
    test::ConsoleLines console;
    // Port 99999 is above 65535. The 8080 argument plays no part, since the address brings its own
    // port.
    EXPECT_EQ(net_->ConnectAsyn("wss://127.0.0.1:99999/game", 8080, 0), -1);
    const std::int32_t third = Connect(server.Port());
    // The refused address used up an id. If first is 1 and second 2, it took 3 and this connection
    // gets 4.
    EXPECT_EQ(third, second + 2);
    // One entry for each id handed out, the refused one included, so an id can be looked up by its
    // number.
    EXPECT_EQ(net_->mWebSocketConnections.size(), static_cast<std::size_t>(third));

    const std::vector<std::uint8_t> bytes{1, 0, 0, 0};
    struct Case {
        std::uint32_t id;
        bool ok;
    };
    // Zero, one past the last id, the id of the refused address, and a live one; only the last may
    // send.
    for (const Case& c : {Case{0, false}, Case{static_cast<std::uint32_t>(third) + 1, false},
                          Case{static_cast<std::uint32_t>(second + 1), false}, Case{static_cast<std::uint32_t>(first), true}})
        EXPECT_EQ(net_->Send(c.id, bytes.data(), 4), c.ok) << c.id;
    // An unknown id is not an error for the caller: it just leaves the message checked below.
    net_->Disconnect(static_cast<std::uint32_t>(third) + 7);

    const std::string log = console.Take();
    EXPECT_NE(log.find("[keypath] websoket: WebSocketConnect Exception:bad port in wss://127.0.0.1:99999/game"),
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

// wss: the game server's TLS listener with a certificate made here. The
// client trusts the test authority through the setting; a certificate it
// cannot chain to that authority, or one for another name, ends the
// connect with an error before any game data moves.
TEST_F(WebSocketTest, WssRoundTripWithTheTestServerAndRefusedCertificates) {
    // One certificate and one address to connect to, with the outcome expected for the pair.
    struct Case {
        const char* name;
        bool selfSigned;
        const char* names;  // the server certificate's names
        const char* host;   // of the address
        bool connects;
    };
    // The first two differ only in the host asked for. Each of the others breaks one condition:
    // the signer, the name, or the kind of name, as a certificate for the DNS name localhost does
    // not cover the address 127.0.0.1.
    const Case cases[] = {
        {"trusted_by_name", false, "DNS:localhost,IP:127.0.0.1", "localhost", true},
        {"trusted_by_address", false, "DNS:localhost,IP:127.0.0.1", "127.0.0.1", true},
        {"self_signed", true, "DNS:localhost,IP:127.0.0.1", "localhost", false},
        {"other_name", false, "DNS:game.example", "localhost", false},
        {"name_given_address_asked", false, "DNS:localhost", "127.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wctest::TestCertificates certs(c.selfSigned, c.names);
        // Set before the connect, which has to find the authority of this case's certificate.
        Settings::Set(kTlsCaFile.Key(), certs.CaFile());
        GameServer::Options options;
        options.certFile = certs.CertFile();
        options.keyFile = certs.KeyFile();
        options.onConnect.push_back({42, 0, 0, 0});  // a greeting of type 42 to every connection
        // The server reports events from its own threads, so the list needs a lock. Both are
        // declared before the server and so outlive it.
        std::mutex eventsMu;
        std::vector<std::string> events;
        GameServer server(options);
        // Installed before Start so that the first accept is not missed.
        server.onEvent = [&](const std::string& line) {
            std::lock_guard lock(eventsMu);
            events.push_back(line);
        };
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
        ASSERT_NE(server.TlsPort(), 0);
        test::ConsoleLines console;
        const std::string address = std::string("wss://") + c.host + ":" + std::to_string(server.TlsPort()) + "/game";
        const std::int32_t id = net_->ConnectAsyn(address, 8080, 5000);
        ASSERT_GT(id, 0);
        if (c.connects) {
            ASSERT_TRUE(PumpUntil(Connected(id, true))) << console.Take();
            ASSERT_TRUE(PumpUntil("OnNetRecv 42 " + std::to_string(id)));
            Protocal::WriteBegin(77);
            Protocal::Send(static_cast<std::uint32_t>(id));
            ASSERT_TRUE(PumpUntil("OnNetRecv 77 " + std::to_string(id)));
            net_->Disconnect(static_cast<std::uint32_t>(id));
            ASSERT_TRUE(PumpUntil(Disconnected(id), 2));
            // The server may still be adding a line for the disconnect, so the list is read under
            // the lock, and only its first two entries are fixed.
            std::lock_guard lock(eventsMu);
            ASSERT_GE(events.size(), 2u);
            EXPECT_EQ(events[0], "accept 1");
            EXPECT_EQ(events[1].rfind("recv 1 77 ", 0), 0u) << events[1];
        } else {
            ASSERT_TRUE(PumpUntil(Disconnected(id))) << console.Take();
            EXPECT_EQ(CallsFor(id), (std::vector<std::string>{Connected(id, false), Disconnected(id)}));
            EXPECT_NE(console.Take().find("[KeyPath] websoket: OnError:"), std::string::npos);
            // The server lists no connection and has logged no accept, so the connect ended before
            // the game side saw it.
            EXPECT_TRUE(server.Connections().empty());
            std::lock_guard lock(eventsMu);
            // The message after the check is evaluated only when it fails, and then the list has a
            // first element.
            EXPECT_TRUE(events.empty()) << events.front();
        }
        // The next case brings its own server and certificates, so this one's listener and
        // authority setting are removed first.
        server.Stop();
        Settings::Reset();
    }
}

// Without the setting only the system's authorities count: the test
// authority's certificate is refused.
TEST_F(WebSocketTest, WssTrustsOnlyTheSystemAuthoritiesWithoutTheSetting) {
    wctest::TestCertificates certs;
    GameServer::Options options;
    options.certFile = certs.CertFile();
    options.keyFile = certs.KeyFile();
    GameServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    // The address uses the name localhost and the setting is left unset, so trust in the authority
    // is what this connect depends on.
    const std::int32_t id =
        net_->ConnectAsyn("wss://localhost:" + std::to_string(server.TlsPort()) + "/", 8080, 5000);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(PumpUntil(Disconnected(id)));
    EXPECT_EQ(CallsFor(id), (std::vector<std::string>{Connected(id, false), Disconnected(id)}));
    EXPECT_TRUE(server.Connections().empty());
}

// The program's TLS listener: its port on the line after "port N", and the
// control commands reach a wss connection like any other.
TEST_F(WebSocketTest, WssThroughTheServerProgramAndItsControlCommands) {
    wctest::TestCertificates certs;
    Settings::Set(kTlsCaFile.Key(), certs.CaFile());
    test::ServerProcess server({"--cert", certs.CertFile(), "--key", certs.KeyFile()});
    ASSERT_TRUE(server.Running());
    ASSERT_GT(server.Port(), 0);
    // Port() has to take its line first, because both come from the same output in a fixed order.
    const std::string tlsLine = server.ReadLine();
    ASSERT_EQ(tlsLine.rfind("tls-port ", 0), 0u) << tlsLine;
    // The prefix "tls-port " is nine characters long; the rest of the line is the number.
    const std::int32_t id = net_->ConnectAsyn("wss://localhost:" + tlsLine.substr(9), 8080, 5000);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(PumpUntil(Connected(id, true)));
    Protocal::WriteBegin(5);
    Protocal::Send(static_cast<std::uint32_t>(id));
    ASSERT_TRUE(PumpUntil("OnNetRecv 5 " + std::to_string(id)));
    // The 1 is the server's own number for the connection, which the commands below use; it is
    // separate from the client's id.
    EXPECT_EQ(server.Command("list"), "conns 1");
    // The bytes are given in hex with the lowest first, so 09000000 is a message of type 9 without
    // fields.
    EXPECT_EQ(server.Command("send 1 09000000"), "ok");
    ASSERT_TRUE(PumpUntil("OnNetRecv 9 " + std::to_string(id)));
    EXPECT_EQ(server.Command("drop 1"), "ok");
    // The drop comes from the server, so one disconnect is enough to wait for.
    ASSERT_TRUE(PumpUntil(Disconnected(id)));
    Settings::Reset();
}

}  // namespace
}  // namespace wc
