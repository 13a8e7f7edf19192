// wgameserver: the test game server. See docs/wgameserver.md.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "apps/common/Cli.h"
#include "apps/wgameserver/GameServer.h"

namespace {

// Runs a test game server from the command line. Options and script files fill one Options value,
// the server starts, and its real ports are printed before any command is read. The main thread
// then either takes commands from standard input until "quit" or end of input, or waits for a
// signal when --no-control is given; both paths end in Stop. Event lines arrive on the I/O thread
// while answers come from the main thread, so both go through Reply and its mutex.
volatile std::sig_atomic_t g_quit = 0;
void OnSignal(int) { g_quit = 1; }

constexpr const char* kUsage =
    "usage: wgameserver [--port N] [--bind ADDR] [--script FILE] [--no-echo] [--events] [--no-control]\n"
    "                   [--cert FILE [--key FILE] [--tls-port N]]\n";

// Event lines come from the I/O thread, answers from the main thread.
std::mutex g_outMu;
// Holding the lock across the write and the flush keeps an event line from landing inside an
// answer. The flush matters when output is a pipe: the reader sees "port N" at once, not when the
// buffer fills.
void Reply(const std::string& line) {
    std::lock_guard lock(g_outMu);
    std::cout << line << '\n' << std::flush;
}

// One control command; false to quit.
bool Command(wc::GameServer& server, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    // A blank line gets no answer and keeps the loop going.
    if (!(words >> command)) return true;
    if (command == "quit") return false;
    if (command == "list") {
        // With connections 1 and 3 open this gives "conns 1 3"; with none, just "conns".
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
        // For "send 3 0a0B ff" the id is 3 and rest is " 0a0B ff", which ParseHex turns into three
        // bytes. "send 3" alone fails in getline, and a lone space after the 3 yields no bytes, so
        // an empty payload is refused either way.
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
    CLI::App app{"The test game server (docs/wgameserver.md): prints \"port N\" once it listens, then reads control\n"
                 "commands (list, send ID HEX, drop ID, quit) on standard input unless --no-control.",
                 "wgameserver"};
    wc::cli::Prepare(app, kUsage);
    wc::GameServer::Options options;
    bool events = false;
    bool noEcho = false;
    bool noControl = false;
    std::vector<std::string> scripts;
    const auto port = wc::cli::WholeNumber(0, 65535);
    app.add_option("--port", options.port, "the plain listener's port (0: any free one)")->type_name("N")->check(port);
    app.add_option("--bind", options.bind, "the address to listen on")->type_name("ADDR");
    app.add_option("--script", scripts,
                   "scripted messages: on-connect HEX, on-type TYPE HEX, drop-on-type TYPE\n"
                   "(given again: each file adds its lines)")
        ->type_name("FILE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_flag("--no-echo", noEcho, "do not echo frames back");
    app.add_flag("--events", events, "print a line for each connection, frame and close");
    app.add_flag("--no-control", noControl, "no commands on standard input; run until a signal");
    auto* cert = app.add_option("--cert", options.certFile, "the TLS listener's certificate (PEM)")->type_name("FILE");
    app.add_option("--key", options.keyFile, "its private key (default: in the certificate file)")
        ->type_name("FILE")
        ->needs(cert);
    app.add_option("--tls-port", options.tlsPort, "the TLS listener's port (0: any free one)")
        ->type_name("N")
        ->check(port);
    if (auto code = wc::cli::Parse(app, argc, argv)) return *code;
    // "--tls-port 0" alone was always taken as no TLS listener.
    if (options.certFile.empty() && options.tlsPort != 0) return wc::cli::UsageFault(app, "--tls-port requires --cert");
    options.echo = !noEcho;
    const bool control = !noControl;
    // The files are read in the order given into the same options, and the first bad one ends the
    // run before the server starts.
    for (const std::string& script : scripts) {
        std::string error;
        if (!wc::LoadServerScript(script, options, error)) {
            std::fprintf(stderr, "wgameserver: %s\n", error.c_str());
            return 1;
        }
    }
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
        // Handlers are installed only in this mode; with control on, the signals keep their
        // default effect. The handler just sets a flag, since little else is allowed inside one,
        // and the loop looks at it about every 100 ms.
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        while (!g_quit) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    server.Stop();
    return 0;
}
