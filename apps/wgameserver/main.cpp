// wgameserver: the test game server. See docs/wgameserver.md.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "apps/wgameserver/GameServer.h"

namespace {

volatile std::sig_atomic_t g_quit = 0;
void OnSignal(int) { g_quit = 1; }

constexpr const char* kUsage =
    "usage: wgameserver [--port N] [--bind ADDR] [--script FILE] [--no-echo] [--events] [--no-control]\n"
    "                   [--cert FILE [--key FILE] [--tls-port N]]\n";
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Event lines come from the I/O thread, answers from the main thread.
std::mutex g_outMu;
void Reply(const std::string& line) {
    std::lock_guard lock(g_outMu);
    std::cout << line << '\n' << std::flush;
}

// One control command; false to quit.
bool Command(wc::GameServer& server, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    if (!(words >> command)) return true;
    if (command == "quit") return false;
    if (command == "list") {
        std::string out = "conns";
        for (auto id : server.Connections()) {
            out += ' ';
            out += std::to_string(id);
        }
        Reply(out);
    } else if (command == "send") {
        std::uint32_t id = 0;
        std::string rest;
        std::vector<std::uint8_t> bytes;
        if (!(words >> id) || !std::getline(words, rest) || !wc::ParseHex(rest, bytes) || bytes.empty())
            Reply("error usage: send ID HEX");
        else
            Reply(server.SendTo(id, bytes) ? "ok" : "error no connection " + std::to_string(id));
    } else if (command == "drop") {
        std::uint32_t id = 0;
        if (!(words >> id))
            Reply("error usage: drop ID");
        else
            Reply(server.Drop(id) ? "ok" : "error no connection " + std::to_string(id));
    } else {
        Reply("error unknown command " + command);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    wc::GameServer::Options options;
    bool events = false;
    bool control = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--port" || arg == "--tls-port") {
            const char* v = value();
            if (!v) return Usage();
            char* end = nullptr;
            const long port = std::strtol(v, &end, 10);
            if (*end != '\0' || port < 0 || port > 65535) return Usage();
            (arg == "--port" ? options.port : options.tlsPort) = static_cast<std::uint16_t>(port);
        } else if (arg == "--cert" || arg == "--key") {
            const char* v = value();
            if (!v) return Usage();
            (arg == "--cert" ? options.certFile : options.keyFile) = v;
        } else if (arg == "--bind") {
            const char* v = value();
            if (!v) return Usage();
            options.bind = v;
        } else if (arg == "--script") {
            const char* v = value();
            std::string error;
            if (!v) return Usage();
            if (!wc::LoadServerScript(v, options, error)) {
                std::fprintf(stderr, "wgameserver: %s\n", error.c_str());
                return 1;
            }
        } else if (arg == "--no-echo") {
            options.echo = false;
        } else if (arg == "--events") {
            events = true;
        } else if (arg == "--no-control") {
            control = false;
        } else {
            return Usage();
        }
    }
    if (options.certFile.empty() && (!options.keyFile.empty() || options.tlsPort != 0)) return Usage();
    wc::GameServer server(options);
    if (events) server.onEvent = [](const std::string& line) { Reply(line); };
    std::string error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "wgameserver: %s\n", error.c_str());
        return 1;
    }
    Reply("port " + std::to_string(server.Port()));
    if (server.TlsPort() != 0) Reply("tls-port " + std::to_string(server.TlsPort()));
    if (control) {
        std::string line;
        while (std::getline(std::cin, line))
            if (!Command(server, line)) break;
    } else {
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        while (!g_quit) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    server.Stop();
    return 0;
}
