// Round trips through the test game server on loopback: every connection
// sends one message and waits for its echo, with 1 and with 100 connections.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/wgameserver/GameServer.h"
#include "core/log/ZLog.h"
#include "net/NetManager.h"
#include "net/ProtocalAnalyze.h"
#include "script/CoreBootstrap.h"
#include "script/LuaScriptMgr.h"

namespace {

// The scripts count the echoes and the connections through two host
// functions, as a game's receive function would hand them on.
struct CountingHost {
    // Replaces any existing script manager with one that loads its start script from memory. The
    // path and buffer hooks are set before GetInstance creates the new manager, and the two host
    // functions are registered before Start runs the script.
    CountingHost() {
        wc::LuaScriptMgr::DestroyInstance();
        wc::LuaScriptMgr::LuaPath([](const std::string& name) { return name; });
        wc::LuaScriptMgr::LuaGetBuf([](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
            // Only the start script is served; any other name is reported as not found. The two
            // functions follow the bootstrap text, so they take the place of earlier ones with the
            // same names.
            if (name != "core/global.lua") return std::nullopt;
            const std::string text = std::string(wc::kCoreBootstrap) +
                                     "function OnNetRecv() bench_received() end\n"
                                     "function OnNetAsyncConnected() bench_connected() end\n";
            return std::vector<std::uint8_t>(text.begin(), text.end());
        });
        wc::LuaScriptMgr& mgr = wc::LuaScriptMgr::GetInstance();
        // Lua takes plain function pointers, which cannot capture, so the callbacks find their
        // host through this static. Only one host can therefore exist at a time.
        current = this;
        lua_register(mgr.GetL(), "bench_received", [](lua_State*) {
            ++current->received;
            return 0;
        });
        lua_register(mgr.GetL(), "bench_connected", [](lua_State*) {
            ++current->connected;
            return 0;
        });
        mgr.Start();
    }
    ~CountingHost() {
        // From here on a callback would go through a null pointer, so the network must be stopped
        // before the host is destroyed.
        current = nullptr;
        wc::LuaScriptMgr::DestroyInstance();
    }
    static inline CountingHost* current = nullptr;
    // Plain counters, not atomic: the callbacks have to run on the thread that reads them. They
    // are never reset, so waiting code compares against a target.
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
    auto host = std::make_unique<CountingHost>();
    wc::ProtocalAnalyze::RegisterRecvCallback();
    auto* net = wc::NetManager::GetInstance();
    net->OnInit();
    net->Start();
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < connections; ++i)
        ids.push_back(static_cast<std::uint32_t>(net->ConnectAsyn("127.0.0.1", server.Port(), 5000)));
    // The connections complete through Update, so it is called until each has been counted;
    // yielding lets other threads run in between.
    while (host->connected < connections) {
        net->Update();
        std::this_thread::yield();
    }
    // A typical message: type plus 8 mixed fields, 49 bytes.
    const std::vector<std::uint8_t> msg(49, 3);
    for (auto _ : state) {
        // The target builds on the running total: with 100 connections and 300 echoes so far it is
        // 400. All messages are sent before any echo is awaited, and the count does not tell which
        // connection answered.
        const std::int64_t target = host->received + connections;
        for (auto id : ids) net->Send(id, msg.data(), static_cast<std::int32_t>(msg.size()));
        while (host->received < target) {
            net->Update();
            // Checked again after Update, so that the last echo ends the iteration without giving
            // up the processor first.
            if (host->received < target) std::this_thread::yield();
        }
    }
    state.SetItemsProcessed(state.iterations() * connections);
    // The client stops and the receive callback is cleared before the host goes, since both lead
    // to its counters.
    net->Stop();
    wc::ProtocalAnalyze::onNetRecv = {};
    host.reset();
    server.Stop();
    wc::ZLog::m_out_to_console = true;
}
// Measured in wall-clock time, because a round trip is largely waiting, which this thread's
// processor time would not show.
BENCHMARK(BM_RoundTrip)->Arg(1)->Arg(100)->UseRealTime();

}  // namespace
