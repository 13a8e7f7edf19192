#pragma once
// The test game server: accepts game connections with our framing (and,
// with a certificate, WebSocket connections over TLS: one binary message per
// game message), echoes every message, sends scripted messages and drops
// connections on command.
// All socket work runs on one I/O thread; the control calls may come from
// any other thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace wc {

class GameServer {
public:
    struct Options {
        std::string bind = "127.0.0.1";
        std::uint16_t port = 0;  // 0: any free port
        bool echo = true;
        // Sent to every new connection, in order.
        std::vector<std::vector<std::uint8_t>> onConnect;
        // Sent after a message of that type arrives (after its echo).
        std::map<std::uint32_t, std::vector<std::vector<std::uint8_t>>> onType;
        // A message of one of these types closes its connection (no echo).
        std::set<std::uint32_t> dropOnType;
        // Bytes that may wait to be sent to one peer; a peer that reads
        // none of them while they pile up past this is closed.
        std::size_t maxQueued = 16u << 20;
        // The TLS listener for "wss" connections is on when certFile (a PEM
        // certificate chain) is set; keyFile holds its private key (empty:
        // in certFile). tlsPort 0: any free port.
        std::string certFile;
        std::string keyFile;
        std::uint16_t tlsPort = 0;
    };

    explicit GameServer(Options options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    bool Start(std::string& error);
    void Stop();
    std::uint16_t Port() const;
    // The TLS listener's port; 0 when it is off.
    std::uint16_t TlsPort() const;

    // Open connections in the order they were accepted.
    std::vector<std::uint32_t> Connections();
    bool SendTo(std::uint32_t id, std::span<const std::uint8_t> payload);
    bool Drop(std::uint32_t id);

    // Event lines ("accept 1", "recv 1 7 10", "close 1 <reason>"), called on
    // the I/O thread. Set before Start.
    std::function<void(const std::string&)> onEvent;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads a script of scripted messages into `options`. Lines:
//   on-connect HEX        on-type TYPE HEX        drop-on-type TYPE
// Blank lines and lines starting with '#' are skipped.
bool LoadServerScript(const std::string& path, GameServer::Options& options, std::string& error);
// "0a0B ff" -> bytes; spaces are skipped. False on an odd count or a bad digit.
bool ParseHex(const std::string& text, std::vector<std::uint8_t>& out);

}  // namespace wc
