// wcontent --root DIR --port N [--host ADDR] [--config-path P]
//          [--config-json FILE] [--config-lua FILE] [--remote-version N]
//          [--faults "key=value&..."]
// Serves DIR until it is interrupted; prints "port N" once it listens.
// wcontent keygen PREFIX
//          Makes an update signing key pair: PREFIX.key (private, 0600) and
//          PREFIX.pub (the public key the client's packaged folder holds).
// wcontent publish --from PACKAGED --to NEW --out SERVED --key FILE ...
//          Lays out the served folder of a hot update (Publish.cpp).
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

#include "apps/common/Cli.h"
#include "apps/wcontent/ContentServer.h"
#include "apps/wcontent/Publish.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

constexpr const char* kUsage =
    "usage: wcontent --root DIR --port N [--host ADDR] [--config-path P] [--config-json FILE]\n"
    "                [--config-lua FILE] [--remote-version N] [--faults \"key=value&...\"]\n"
    "       wcontent keygen PREFIX\n";

int Keygen(const std::string& prefix) {
    std::string error;
    if (!wc::MakeKeyPair(prefix, error)) {
        std::fprintf(stderr, "wcontent keygen: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %s.key and %s.pub\n", prefix.c_str(), prefix.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // publish reads its own options (Publish.cpp).
    if (argc > 1 && std::string(argv[1]) == "publish") return wc::PublishCommand(argc - 1, argv + 1);
    CLI::App app{"The local content server: serves DIR over HTTP with byte ranges and the configuration reply\n"
                 "(docs/wcontent.md); prints \"port N\" once it listens and serves until interrupted.",
                 "wcontent"};
    wc::cli::Prepare(app, std::string(kUsage) + wc::kPublishUsage);
    wc::ContentServer::Options options;
    std::string faults;
    auto* root = app.add_option("--root", options.root, "the folder served")->type_name("DIR");
    auto* port = app.add_option("--port", options.port, "the port (0: any free one)")
                     ->type_name("N")
                     ->check(wc::cli::WholeNumber(0, 65535));
    app.add_option("--host", options.host, "the address to listen on (default 127.0.0.1)")->type_name("ADDR");
    app.add_option("--config-path", options.configPath, "the path of the configuration reply (default /config)")
        ->type_name("P");
    app.add_option("--config-json", options.configJsonFile,
                   "the reply's JSON part (default: DIR/config.json or a default)")
        ->type_name("FILE");
    app.add_option("--config-lua", options.configLuaFile,
                   "the reply's script part (default: DIR/config.lua or a default)")
        ->type_name("FILE");
    app.add_option("--remote-version", options.remoteVersion, "the version the default script part names (default 1)")
        ->type_name("N");
    app.add_option("--faults", faults, "fault switches for tests, \"key=value&...\"")->type_name("LIST");
    std::string prefix;
    auto* keygen = app.add_subcommand("keygen", "make an update signing key pair: PREFIX.key (private, mode 0600)\n"
                                                 "and PREFIX.pub (the public key the client's packaged folder holds)");
    keygen->add_option("PREFIX", prefix, "the key files' path without .key or .pub")->required();
    if (auto code = wc::cli::Parse(app, argc, argv)) return *code;
    if (keygen->parsed()) return Keygen(prefix);
    if (root->count() == 0) return wc::cli::UsageFault(app, "needs --root");
    if (port->count() == 0) return wc::cli::UsageFault(app, "needs --port");
    if (const std::string error = wc::ContentServer::RootError(options.root); !error.empty()) {
        std::fprintf(stderr, "wcontent: %s\n", error.c_str());
        return 2;
    }

    wc::ContentServer server(options);
    if (!faults.empty()) {
        wc::ContentServer::Faults f;
        std::string error;
        if (!wc::ContentServer::ParseFaults(faults, f, error)) {
            std::fprintf(stderr, "wcontent: %s\n", error.c_str());
            return 2;
        }
        server.SetFaults(f);
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (!server.Start()) {
        std::fprintf(stderr, "wcontent: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    std::printf("port %d\n", server.Port());
    std::fflush(stdout);
    while (!g_stop) ::usleep(100 * 1000);
    server.Stop();
    return 0;
}
