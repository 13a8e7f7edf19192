// The demo's screen as a frame cost: the client started on the demo game
// (samples/demo) with the offscreen OpenGL device until its screen is up,
// then that screen's draws, frozen, drawn frame after frame with every frame
// finished (glFinish), against the same draws on a second device whose
// programs write one constant colour (same geometry, blending and targets),
// frame by frame in turns. "fragment_share" is the part of the frame the
// fragment work takes, by wall time and by process CPU time (the software
// rasterizer's threads included).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <vector>

#include "apps/wclient/HostSlots.h"
#include "client/ClientBoot.h"
#include "core/log/ZLog.h"
#include "engine/app/Application.h"
#include "engine/assets/EngineComponents.h"
#include "engine/audio/null/NullAudioDevice.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/Graphics.h"
#include "engine/render/gl/GlDevice.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "ui/builtin/BuiltinResources.h"
#include "ui/toolkit/UILoader.h"

namespace {

constexpr int kWarmFrames = 120;  // the demo's screen is up well before

double ProcessCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

struct DemoScreen {
    engine::TestClock clock;
    engine::FrameLoop loop;
    engine::RenderDevice* device = nullptr;
    std::unique_ptr<engine::RenderDevice> constant;
    engine::RenderQueue queue;
    std::vector<engine::Camera> cameras;
    int width = 0, height = 0;
    std::string error;

    DemoScreen() {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path writable = fs::temp_directory_path() / ("wc-demo-bench-" + std::to_string(::getpid()));
        fs::create_directories(writable, ec);
        // The writable folder (its log and stored settings) goes with the process.
        static const fs::path folder = writable;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        });
        engine::Application::streamingAssetsPath = WC_DEMO_PACKAGED;
        engine::Application::dataPath = WC_DEMO_PACKAGED;
        engine::Application::persistentDataPath = writable.string();
        engine::Debug::SetConsoleEcho(false);
        engine::gl::GlDeviceOptions o;
        o.width = engine::Graphics::screenWidth();
        o.height = engine::Graphics::screenHeight();
        auto dev = engine::gl::CreateGlDevice(o, error);
        if (!dev) return;
        device = dev.get();
        engine::RenderDevice::SetCurrent(std::move(dev));
        engine::AudioDevice::SetCurrent(std::make_unique<engine::NullAudioDevice>());
        engine::Time::SetClock(&clock);
        engine::Time::Reset();
        engine::GameObject* camera = engine::GameObject::Create("Main Camera");
        camera->set_tag("MainCamera");
        engine::GameObject* main = engine::GameObject::Create("GameMain");
        engine::RegisterEngineComponents();
        wc::RegisterWidgetToolkit();
        wc::InstallBuiltinResources();
        wc::ResCommon::BindResDelegate();
        loop.SetInputStep([] { engine::Input::BeginFrame(); });
        loop.SetRenderStep([this] { engine::Graphics::Render(loop.framesRun()); });
        wc::RegisterHostSlots();
        wc::InstallClient(main);
        // The last warm frame's draws and cameras are the screen measured.
        engine::Graphics::SetFrameObserver(
            [this](const engine::RenderQueue& frame, const std::vector<const engine::Camera*>& cams) {
                queue = frame;
                cameras.clear();
                for (const engine::Camera* c : cams) cameras.push_back(*c);
            });
        for (int i = 0; i < kWarmFrames; ++i) {
            clock.Advance(1.0 / 60);
            loop.RunFrame();
        }
        engine::Graphics::SetFrameObserver(nullptr);
        width = device->screenWidth();
        height = device->screenHeight();
        o.constantFragment = true;
        constant = engine::gl::CreateGlDevice(o, error);
        if (queue.size() == 0) error = "the demo drew nothing";
    }
};

DemoScreen& Demo() {
    static DemoScreen* demo = new DemoScreen;  // the client stays up until exit
    return *demo;
}

void BM_DemoScreenFrame(benchmark::State& state) {
    DemoScreen& d = Demo();
    if (!d.device || !d.constant || !d.error.empty())
        return state.SkipWithError(("no demo screen: " + d.error).c_str());
    std::vector<const engine::Camera*> cams;
    for (const engine::Camera& c : d.cameras) cams.push_back(&c);
    std::int64_t frame = 1000000;
    auto draw = [&](engine::RenderDevice& device) {
        engine::RenderFrame(device, ++frame, cams, d.queue, d.width, d.height);
        glFinish();  // the device's context is current after its frame
    };
    using Clock = std::chrono::steady_clock;
    double wall[2] = {}, cpu[2] = {};
    long runs = 0;
    draw(*d.device);
    draw(*d.constant);
    for (auto _ : state) {
        // Turns alternate which goes first, so neither gains from following.
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (turn + runs) % 2;  // 0: the demo's programs, 1: constant colour
            const auto t0 = Clock::now();
            const double c0 = ProcessCpuNs();
            draw(which == 0 ? *d.device : *d.constant);
            cpu[which] += ProcessCpuNs() - c0;
            wall[which] += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        }
        ++runs;
    }
    const double n = static_cast<double>(runs);
    state.counters["frame_ms"] = wall[0] / n / 1e6;
    state.counters["constant_ms"] = wall[1] / n / 1e6;
    state.counters["frame_cpu_ms"] = cpu[0] / n / 1e6;
    state.counters["constant_cpu_ms"] = cpu[1] / n / 1e6;
    state.counters["fragment_share"] = wall[0] > 0 ? (wall[0] - wall[1]) / wall[0] : 0;
    state.counters["fragment_cpu_share"] = cpu[0] > 0 ? (cpu[0] - cpu[1]) / cpu[0] : 0;
    state.counters["draws"] = static_cast<double>(d.queue.size());
}
BENCHMARK(BM_DemoScreenFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
