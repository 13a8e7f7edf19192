// An error storm: 100,000 error lines from 8 threads (12,500 each) written to
// the log files, with the diagnostics sink as the logger's alert hook (list
// and upload on) against the same lines with no sink, in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/log/ZLog.h"
#include "diagnostics/StatHelper.h"
#include "engine/app/Application.h"

namespace {

namespace fs = std::filesystem;

fs::path LogFolder() {
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("wc_error_sink_bench_" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

void OpenLogs() {
    wc::ZLog::ResetState();
    wc::ZLog::consoleSink = [](wc::ZLog::ConsoleChannel, std::string_view) {};
    engine::Application::persistentDataPath = LogFolder().string();
    wc::ZLog::OpenLog();
    wc::ZLog::m_out_to_console = false;
}

void Storm(benchmark::State& state, bool sink) {
    if (state.thread_index() == 0) {
        OpenLogs();
        wc::StatHelper::ResetStatics();
        wc::StatHelper::SetNeedShowErrorWindow(true);
        wc::StatHelper::m_upload_lua_error = true;
        wc::ZLog::alertWindow = sink ? wc::ZLog::AlertWindow(&wc::StatHelper::AlertWindowHook) : nullptr;
    }
    const int thread = state.thread_index();
    int i = 0;
    for (auto _ : state) {
        // A storm repeats a few hundred distinct texts.
        wc::ZLog::LogError("storm: request {0} failed on worker {1}, attempt {2}", i % 64, thread, i % 3);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        wc::ZLog::alertWindow = nullptr;
        wc::ZLog::ResetState();
        std::error_code ec;
        fs::remove_all(LogFolder(), ec);
        fs::create_directories(LogFolder(), ec);
    }
}

void BM_ErrorStormSinkOff(benchmark::State& state) { Storm(state, false); }
void BM_ErrorStormSink(benchmark::State& state) { Storm(state, true); }

BENCHMARK(BM_ErrorStormSinkOff)->Threads(8)->Iterations(12500)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_ErrorStormSink)->Threads(8)->Iterations(12500)->UseRealTime()->Repetitions(3);

}  // namespace
