// The HTTP layer on loopback: 200 small GETs in flight through HttpAccessor
// next to the curl program fetching the same addresses with --parallel in
// the same run, and the cost of one frame while 200 transfers wait for
// their answers (against an empty frame).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "core/settings/Settings.h"
#include "core/http/HttpClientOptions.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"
#include "net/HttpAccessor.h"
#include "tests/support/HttpTestServer.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRequests = 200;

wctest::HttpTestServer& Server() {
    static std::unique_ptr<wctest::HttpTestServer> server = [] {
        auto s = std::make_unique<wctest::HttpTestServer>([](const wctest::HttpTestRequest& req) {
            wctest::HttpTestResponse r{200, "small answer body"};
            if (req.Path() == "/idle") r.delayMs = 600000;
            return r;
        });
        s->SetRecording(false);
        s->Start();
        return s;
    }();
    return *server;
}

std::string Address(int i) { return Server().Url("/s?i=" + std::to_string(i)); }

void Frame() {
    engine::Time::BeginFrame();
    engine::Tasks::ResumeFrame();
}

// range(0): the per-host connection limit of the layer.
void BM_HttpAccessor_200Gets(benchmark::State& state) {
    wc::Settings::Set(wc::kHttpMaxHostConnections.Key(), std::to_string(state.range(0)));
    auto& http = wc::HttpAccessor::GetInstance();
    http.ResetForTests();
    Server();
    for (auto _ : state) {
        int answered = 0;
        for (int i = 0; i < kRequests; ++i)
            http.StartRequestGetEx(Address(i), [&answered](const wc::HttpRequestResult&) { ++answered; }, 10000, 1, {}, {});
        while (answered < kRequests) {
            http.WaitForActivity(1);
            Frame();
        }
        if (http.Busy()) Frame();
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

// The same addresses with the curl program, kRequests at once.
void BM_CurlParallel_200Gets(benchmark::State& state) {
    std::random_device rd;
    const fs::path cfg = fs::temp_directory_path() / ("wc_http_bench_" + std::to_string(rd()) + ".cfg");
    {
        std::ofstream out(cfg);
        for (int i = 0; i < kRequests; ++i) out << "url = \"" << Address(i) << "\"\noutput = \"/dev/null\"\n";
    }
    const std::string cmd = "curl -s -S --no-progress-meter --fail --noproxy '*' --parallel --parallel-immediate --parallel-max " +
                            std::to_string(state.range(0)) + " -K " + cfg.string() + " > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
    fs::remove(cfg);
    state.SetItemsProcessed(state.iterations() * kRequests);
}

// One frame with no transfer: the baseline of the next one.
void BM_Frame_NoTransfers(benchmark::State& state) {
    wc::HttpAccessor::GetInstance().ResetForTests();
    for (auto _ : state) Frame();
}

// One frame while kRequests transfers wait for answers that do not come.
void BM_Frame_200IdleTransfers(benchmark::State& state) {
    wc::Settings::Set(wc::kHttpMaxHostConnections.Key(), "200");
    auto& http = wc::HttpAccessor::GetInstance();
    http.ResetForTests();
    for (int i = 0; i < kRequests; ++i) http.StartRequestGetEx(Server().Url("/idle"), {}, 0, 1, {}, {});
    for (int i = 0; i < 50; ++i) {  // let every connection open and send
        http.WaitForActivity(5);
        Frame();
    }
    for (auto _ : state) Frame();
    state.counters["in_flight"] = static_cast<double>(http.InFlight());
    http.ResetForTests();
}

BENCHMARK(BM_HttpAccessor_200Gets)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlParallel_200Gets)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Frame_NoTransfers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_200IdleTransfers)->Unit(benchmark::kMicrosecond);

}  // namespace
