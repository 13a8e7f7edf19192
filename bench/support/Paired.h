#pragma once
// A measure and its baseline taken in turns, batch by batch, inside one
// benchmark: both meet the same machine load, so their ratio holds even on a
// busy machine. Reports the nanoseconds per operation of each ("ns",
// "base_ns") and "ratio" = ns / base_ns; the benchmark's own time covers both.
#include <benchmark/benchmark.h>

#include <chrono>

namespace wcbench {

template <class Measure, class Base>
void Paired(benchmark::State& state, long opsPerRun, Measure&& measure, Base&& base) {
    using Clock = std::chrono::steady_clock;
    double measured = 0, baseline = 0;
    long runs = 0;
    // Warm both before timing.
    measure();
    base();
    for (auto _ : state) {
        // Turns alternate which goes first, so neither gains from following.
        const bool measureFirst = (runs & 1) == 0;
        auto t0 = Clock::now();
        if (measureFirst) measure();
        else base();
        auto t1 = Clock::now();
        if (measureFirst) base();
        else measure();
        auto t2 = Clock::now();
        const double first = std::chrono::duration<double, std::nano>(t1 - t0).count();
        const double second = std::chrono::duration<double, std::nano>(t2 - t1).count();
        measured += measureFirst ? first : second;
        baseline += measureFirst ? second : first;
        ++runs;
    }
    const double ops = static_cast<double>(runs) * static_cast<double>(opsPerRun);
    state.counters["ns"] = measured / ops;
    state.counters["base_ns"] = baseline / ops;
    state.counters["ratio"] = baseline > 0 ? measured / baseline : 0;
}

}  // namespace wcbench
