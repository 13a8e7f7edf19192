// wcontent --root DIR --port N [--host ADDR] [--config-path P]
//          [--config-json FILE] [--config-lua FILE] [--remote-version N]
//          [--faults "key=value&..."]
// Serves DIR until it is interrupted; prints "port N" once it listens.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "apps/wcontent/ContentServer.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

constexpr const char* kUsage =
    "usage: wcontent --root DIR --port N [--host ADDR] [--config-path P] [--config-json FILE]\n"
    "                [--config-lua FILE] [--remote-version N] [--faults \"key=value&...\"]\n";
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    wc::ContentServer::Options options;
    bool havePort = false;
    std::string faults;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kUsage, stdout);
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
