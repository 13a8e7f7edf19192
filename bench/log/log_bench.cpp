// Lines per second the logger writes to its file, from one thread and from
// eight at once; each line is handed to the operating system before the call
// returns. Baselines in the same run: a bare write(2) of a line of the same
// length, and the line built without any sink.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "core/log/ZLog.h"
#include "engine/app/Application.h"

namespace {

namespace fs = std::filesystem;

fs::path gFolder;
std::once_flag gOnce;

void OpenLogOnce() {
    std::call_once(gOnce, [] {
        gFolder = fs::temp_directory_path() / ("log_bench_" + std::to_string(::getpid()));
        fs::remove_all(gFolder);
        fs::create_directories(gFolder);
        engine::Application::persistentDataPath = gFolder.string();
        wc::ZLog::OpenLog();
        wc::ZLog::m_out_to_console = false;
        std::atexit([] {
            wc::ZLog::ResetState();
            std::error_code ec;
            fs::remove_all(gFolder, ec);
        });
    });
}

void BM_LogLineToFile(benchmark::State& state) {
    OpenLogOnce();
    int i = 0;
    for (auto _ : state) {
        wc::ZLog::Log("download {0} finished: {1} bytes in {2:N2} s", "res/ui/main_atlas.bundle", 1048576 + i, 0.25);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("lines");
}
BENCHMARK(BM_LogLineToFile);
BENCHMARK(BM_LogLineToFile)->Threads(8)->UseRealTime();

void BM_LiteralLineToFile(benchmark::State& state) {
    OpenLogOnce();
    for (auto _ : state) wc::ZLog::Log("frame loop started without arguments");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiteralLineToFile);

// Baseline: the system call alone, one line of about the same length per call.
void BM_BareWrite(benchmark::State& state) {
    OpenLogOnce();
    int fd = ::open((gFolder / "bare.txt").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const std::string line(110, 'x');
    for (auto _ : state) benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareWrite);

// Baseline: formatting the same message with no sink at all.
void BM_FormatOnly(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        auto s = wc::FormatText("download {0} finished: {1} bytes in {2:N2} s", "res/ui/main_atlas.bundle", 1048576 + i, 0.25);
        benchmark::DoNotOptimize(s);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatOnly);

}  // namespace
