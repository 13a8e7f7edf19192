// One global-function call by dotted name per frame, next to calling a held
// handle, through the script manager.
#include <benchmark/benchmark.h>

#include "script/BridgeLog.h"
#include "script/LuaScriptMgr.h"

namespace {

wc::LuaScriptMgr& Manager() {
    static bool ready = [] {
        wc::BridgeLog::sink = [](bool, int, const std::string&) {};
        wc::LuaScriptMgr::GetInstance().DoString(
            "Game = { Frame = { tick = function(dt) ticks = (ticks or 0) + dt end } }");
        return true;
    }();
    (void)ready;
    return wc::LuaScriptMgr::GetInstance();
}

void BM_CallByDottedName(benchmark::State& state) {
    auto& mgr = Manager();
    for (auto _ : state) mgr.CallLuaFunction("Game.Frame.tick", 0.016f);
}

void BM_CallHeldHandle(benchmark::State& state) {
    auto& mgr = Manager();
    auto f = mgr.GetLuaFunction("Game.Frame.tick");
    for (auto _ : state) f->Call(0.016f);
}

BENCHMARK(BM_CallHeldHandle);
BENCHMARK(BM_CallByDottedName);

}  // namespace
