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
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "apps/wcontent/ContentServer.h"
#include "apps/wcontent/Publish.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

constexpr const char* kUsage =
    "usage: wcontent --root DIR --port N [--host ADDR] [--config-path P] [--config-json FILE]\n"
    "                [--config-lua FILE] [--remote-version N] [--faults \"key=value&...\"]\n"
    "       wcontent keygen PREFIX\n";
int Usage() {
    std::fputs(kUsage, stderr);
    std::fputs(wc::kPublishUsage, stderr);
    return 2;
}

int Keygen(int argc, char** argv) {
    if (argc != 3) return Usage();
    std::string error;
    if (!wc::MakeKeyPair(argv[2], error)) {
        std::fprintf(stderr, "wcontent keygen: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %s.key and %s.pub\n", argv[2], argv[2]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "keygen") return Keygen(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "publish") return wc::PublishCommand(argc - 1, argv + 1);
    wc::ContentServer::Options options;
    bool havePort = false;
    std::string faults;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs(wc::kPublishUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc) return Usage();
        std::string v = argv[++i];
        if (a == "--root") {
            options.root = v;
        } else if (a == "--port") {
            char* end = nullptr;
            long p = std::strtol(v.c_str(), &end, 10);
            if (*end != '\0' || p < 0 || p > 65535) return Usage();
            options.port = static_cast<int>(p);
            havePort = true;
        } else if (a == "--host") {
            options.host = v;
        } else if (a == "--config-path") {
            options.configPath = v;
        } else if (a == "--config-json") {
            options.configJsonFile = v;
        } else if (a == "--config-lua") {
            options.configLuaFile = v;
        } else if (a == "--remote-version") {
            options.remoteVersion = std::atoi(v.c_str());
        } else if (a == "--faults") {
            faults = v;
        } else {
            return Usage();
        }
    }
    if (options.root.empty() || !havePort) return Usage();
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
