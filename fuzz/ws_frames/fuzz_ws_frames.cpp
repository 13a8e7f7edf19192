// The game client's WebSocket frame reader fed a server's bytes after a good
// opening handshake. Input: one byte choosing how many bytes each read of
// the socket returns (0: all there is), then everything the server sends.
// Every message delivered fits the game-message buffer, and the reader
// always ends (an error or the close) once the bytes run out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include "net/Protocal.h"
#include "net/WebSocketFrames.h"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

using Socket = websocket::stream<beast::test::stream&>;

// The server's answer to the request the client wrote into `server`.
std::string Accept(beast::test::stream& server) {
    const std::string request(server.str());
    const std::string field = "Sec-WebSocket-Key: ";
    const auto at = request.find(field);
    if (at == std::string::npos) std::abort();
    const auto end = request.find("\r\n", at);
    const std::string key = request.substr(at + field.size(), end - at - field.size());
    websocket::detail::sec_ws_accept_type accept;
    websocket::detail::make_sec_ws_accept(accept, key);
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           std::string(accept.data(), accept.size()) + "\r\n\r\n";
}

struct Reader {
    Socket& ws;
    beast::flat_buffer buffer;
    bool ended = false;

    void Next() {
        ws.async_read(buffer, [this](beast::error_code ec, std::size_t bytes) {
            if (ec) {
                ended = true;
                return;
            }
            if (bytes > static_cast<std::size_t>(wc::Protocal::kBufferSize) ||
                buffer.size() > static_cast<std::size_t>(wc::Protocal::kBufferSize))
                std::abort();
            buffer.consume(buffer.size());
            Next();
        });
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    boost::asio::io_context ioc;
    beast::test::stream client(ioc), server(ioc);
    client.connect(server);
    // Reads of 1, 17, 33, ... 4065 bytes: short ones cut headers anywhere,
    // longer ones keep large inputs quick.
    if (data[0] != 0) client.read_size(1 + (static_cast<std::size_t>(data[0]) - 1) * 16);
    Socket ws(client);
    wc::ConfigureGameWebSocket(ws);
    Reader reader{ws};
    bool open = false;
    ws.async_handshake("127.0.0.1:1", "/", [&](beast::error_code ec) {
        open = !ec;
        if (open) reader.Next();
    });
    ioc.poll();  // the request is written; the client waits for the answer
    client.append(Accept(server));
    client.append(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    server.close();
    ioc.run();
    if (!open || !reader.ended) std::abort();
    return 0;
}
