// The per-frame cost of the hot-update controller: stepping the current
// state through the machine, next to calling the same listener directly.
#include <benchmark/benchmark.h>

#include <string>

#include "client/statemachine/GameStateMachine.h"

namespace {

using namespace wc::StateMachine;

class Counting : public IGameStateListner {
public:
    void OnStateUpdate(StateMachineState*, float dt) override { total += dt; }
    float total = 0;
};

// Baseline: the listener called by hand.
void BM_ListenerDirect(benchmark::State& st) {
    Counting l;
    for (auto _ : st) {
        l.OnStateUpdate(nullptr, 0.016f);
        benchmark::DoNotOptimize(l.total);
    }
}
BENCHMARK(BM_ListenerDirect);

// One frame of a machine shaped like the update's: one sink, seven states.
void BM_MachineUpdateOneSink(benchmark::State& st) {
    GameStateMachine m;
    m.CreateSink("update_main");
    Counting l;
    for (int i = 0; i < 7; ++i) m.CreateNormalState(std::string("S").append(std::to_string(i)), "update_main")->SetCallbackAsCListner(&l);
    m.ChangeStateForce("S2");
    for (auto _ : st) {
        m.Update(0.016f);
        benchmark::DoNotOptimize(l.total);
    }
}
BENCHMARK(BM_MachineUpdateOneSink);

// Every sink in use, each with a current state.
void BM_MachineUpdateSixteenSinks(benchmark::State& st) {
    GameStateMachine m;
    Counting l;
    for (int k = 0; k < kMaxSinks; ++k) {
        const std::string sink = std::string("sink").append(std::to_string(k));
        m.CreateSink(sink);
        m.CreateNormalState(std::string("S").append(std::to_string(k)), sink)->SetCallbackAsCListner(&l);
        m.ChangeStateForce(std::string("S").append(std::to_string(k)));
    }
    for (auto _ : st) {
        m.Update(0.016f);
        benchmark::DoNotOptimize(l.total);
    }
}
BENCHMARK(BM_MachineUpdateSixteenSinks);

}  // namespace
