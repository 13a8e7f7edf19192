// Round trips through the test game server on loopback: every connection
// sends one message and waits for its echo, with 1 and with 100 connections.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/wgameserver/GameServer.h"
#include "core/log/ZLog.h"
#include "net/NetManager.h"
#include "net/NetScriptHost.h"
#include "net/ProtocalAnalyze.h"

namespace {

struct CountingHost {
    wc::NetScriptHost::Hooks Hooks() {
        return {[this](const std::string&) -> wc::NetRecvFunction {
                    return [this](std::int32_t, std::int32_t) { ++received; };
                },
                [this](const std::string& name, std::span<const wc::NetScriptArg>) {
                    if (name == "OnNetAsyncConnected") ++connected;
                },
                [] { return std::string(); }};
    }
    std::int64_t received = 0;
    int connected = 0;
};

void BM_RoundTrip(benchmark::State& state) {
    const int connections = static_cast<int>(state.range(0));
    wc::ZLog::m_out_to_console = false;
    wc::GameServer server({});
    std::string error;
    if (!server.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto host = std::make_shared<CountingHost>();
    wc::NetScriptHost::hooks = host->Hooks();
    wc::ProtocalAnalyze::RegisterRecvCallback();
    auto* net = wc::NetManager::GetInstance();
    net->OnInit();
    net->Start();
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < connections; ++i)
        ids.push_back(static_cast<std::uint32_t>(net->ConnectAsyn("127.0.0.1", server.Port(), 5000)));
    while (host->connected < connections) {
        net->Update();
        std::this_thread::yield();
    }
    // A typical message: type plus 8 mixed fields, 49 bytes.
    const std::vector<std::uint8_t> msg(49, 3);
    for (auto _ : state) {
        const std::int64_t target = host->received + connections;
        for (auto id : ids) net->Send(id, msg.data(), static_cast<std::int32_t>(msg.size()));
        while (host->received < target) {
            net->Update();
            if (host->received < target) std::this_thread::yield();
        }
    }
    state.SetItemsProcessed(state.iterations() * connections);
    net->Stop();
    wc::NetScriptHost::hooks = wc::NetScriptHost::Defaults();
    wc::ProtocalAnalyze::onNetRecv = {};
    server.Stop();
    wc::ZLog::m_out_to_console = true;
}
BENCHMARK(BM_RoundTrip)->Arg(1)->Arg(100)->UseRealTime();

}  // namespace
