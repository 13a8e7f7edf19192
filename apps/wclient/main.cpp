// wclient: the client. Starts the engine on the device the options choose
// (the recording device by default, offscreen GL for a screenshot, a window),
// puts the entry component on "GameMain" and a "MainCamera"-tagged object
// into the scene, and runs frames until the frame limit, the scripts or a
// signal end it.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/common/Cli.h"
#include "apps/wclient/DrawList.h"
#include "apps/wclient/HostSlots.h"
#include "apps/wclient/Options.h"
#include "apps/wclient/PackagedCheck.h"
#include "bindings/ApiReference.h"
#include "bindings/ScriptRunner.h"
#include "client/ClientBoot.h"
#include "client/update/UpdateControllerEx.h"
#include "client/reload/ScriptStartup.h"
#include "core/helpers/PrefabLightmapData.h"
#include "core/log/ZLog.h"
#include "core/util/FolderLock.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "native/activity/HostActivity.h"
#include "platform/PlayerPrefs.h"
#include "engine/app/Application.h"
#include "engine/assets/EngineComponents.h"
#include "engine/skeletal/SkeletonComponents.h"
#include "model/KovelEventHandler.h"
#include "engine/skeletal/SkeletonComponents.h"
#include "engine/core/GameObject.h"
#include "engine/audio/null/NullAudioDevice.h"
#include "engine/audio/sdl/SdlAudioDevice.h"
#include "engine/input/Input.h"
#include "engine/input/InputReplay.h"
#include "engine/input/sdl/SdlInput.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screenshot.h"
#include "engine/render/gl/GlDevice.h"
#include "engine/render/recording/RecordingDevice.h"
#include "resource/bundle/ResCommon.h"
#include "ui/builtin/BuiltinResources.h"
#include "ui/toolkit/UILoader.h"
#include "engine/time/Time.h"

#ifndef WC_DEFAULT_PACKAGED
#define WC_DEFAULT_PACKAGED "packaged"
#endif

namespace {

void OnSignal(int) { engine::FrameLoop::RequestQuit(); }

int Run(const wc::ClientOptions& opt, const std::shared_ptr<engine::InputReplay>& replay) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(opt.packaged, ec)) {
        std::fprintf(stderr, "wclient: packaged folder %s not found\n", opt.packaged.c_str());
        return 1;
    }
    fs::create_directories(opt.writable, ec);
    if (!fs::is_directory(opt.writable, ec)) {
        std::fprintf(stderr, "wclient: cannot make the writable folder %s\n", opt.writable.c_str());
        return 1;
    }
    engine::Application::streamingAssetsPath = fs::absolute(opt.packaged, ec).lexically_normal().string();
    engine::Application::dataPath = engine::Application::streamingAssetsPath;
    engine::Application::persistentDataPath = fs::absolute(opt.writable, ec).lexically_normal().string();
    // One client per writable folder: two would write the same database and
    // files together. Taken before the log opens, held until the process ends.
    wc::FolderLock folderLock;
    long holder = 0;
    std::string lockError;
    switch (folderLock.Acquire(engine::Application::persistentDataPath, holder, lockError)) {
        case wc::FolderLock::Result::Taken: break;
        case wc::FolderLock::Result::Held:
            if (holder > 0) {
                std::fprintf(stderr, "wclient: the writable folder %s is in use by the client with process id %ld\n",
                             engine::Application::persistentDataPath.c_str(), holder);
            } else {
                std::fprintf(stderr,
                             "wclient: the writable folder %s is in use by another client (its process id cannot be "
                             "told)\n",
                             engine::Application::persistentDataPath.c_str());
            }
            return 1;
        case wc::FolderLock::Result::Failed:
            std::fprintf(stderr, "wclient: cannot lock the writable folder: %s\n", lockError.c_str());
            return 1;
    }
    wc::ZLog::OpenLog();
    for (const std::string& line : wc::MissingPackagedFiles(engine::Application::streamingAssetsPath,
                                                            wc::Util::GetResPlatform()))
        wc::ZLog::LogError("{0}", line);
    native::HostActivity::LoadHostSettings();

    // The drawing device: a window when asked for, offscreen when a
    // screenshot is, else the recording device (nothing to show).
    bool drawing = false;
    if (opt.window || !opt.screenshot.empty()) {
        engine::gl::GlDeviceOptions device;
        device.window = opt.window;
        device.width = engine::Graphics::screenWidth();
        device.height = engine::Graphics::screenHeight();
        engine::RenderDevice::SetCurrent(engine::gl::CreateDeviceOrFallback(device, drawing));
    } else {
        engine::RenderDevice::SetCurrent(std::make_unique<engine::RecordingDevice>());
    }
    std::printf("wclient: drawing with the %s device\n", engine::RenderDevice::Current()->name().c_str());
    // Sound is heard only with a window; headless runs record it.
    if (opt.window) {
        engine::AudioDevice::SetCurrent(engine::CreateAudioDeviceOrNull());
    } else {
        auto null = std::make_unique<engine::NullAudioDevice>();
        // Voices start and end all the time: the log file keeps them, the
        // console shows them from the debug level on.
        null->SetEcho([](const engine::AudioEvent& e) {
            wc::ZLog::EngineLog(5, "audio: " + engine::DescribeAudioEvent(e));
        });
        engine::AudioDevice::SetCurrent(std::move(null));
    }

    // A closed terminal (SIGHUP) ends the session like any other stop: the
    // quit path saves what the game stored.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnSignal);

    engine::Time::Reset();
    engine::FrameLoop loop;
    engine::GameObject* camera = engine::GameObject::Create("Main Camera");
    camera->set_tag("MainCamera");
    engine::Object::DontDestroyOnLoad(camera);
    engine::GameObject* main = engine::GameObject::Create("GameMain");
    engine::Object::DontDestroyOnLoad(main);
    engine::RegisterEngineComponents();
    engine::skeletal::RegisterSkeletalComponents();
    wc::RegisterKovelEventHandler();
    wc::RegisterWidgetToolkit();
    wc::PrefabLightmapData::Register();
    wc::InstallBuiltinResources();
    wc::ResCommon::BindResDelegate();
    if (replay) {
        wc::ScriptStartup::onScriptsStarted = [replay] {
            if (!replay->started()) replay->Start(engine::Time::realtimeSinceStartup());
        };
    }
    loop.SetInputStep([replay] {
        engine::SdlInput::Pump();
        if (replay) replay->Pump(engine::Time::realtimeSinceStartup());
        engine::Input::BeginFrame();
        engine::AudioDevice::Current()->Update(engine::Time::unscaledDeltaTime());
    });
    std::vector<wc::DrawListEntry> lastDraws;
    if (!opt.drawList.empty()) wc::KeepDrawList(lastDraws);
    loop.SetRenderStep([&loop] { engine::Graphics::Render(loop.framesRun()); });
    wc::RegisterHostSlots();
    wc::InstallClient(main);

    wc::ZLog::Log("wclient: packaged {0}, writable {1}", engine::Application::streamingAssetsPath,
                  engine::Application::persistentDataPath);
    std::printf("wclient: running\n");
    std::fflush(stdout);

    using clock = std::chrono::steady_clock;
    const auto frameTime = std::chrono::microseconds(16667);
    auto next = clock::now();
    while (!engine::FrameLoop::quitRequested() && !loop.hasQuit()) {
        if (opt.frames && loop.framesRun() >= *opt.frames) break;
        loop.RunFrame();
        // The frame rate the game asks for (the idle sleep lowers it).
        const int fps = engine::Application::targetFrameRate;
        next += fps > 0 ? std::chrono::duration_cast<clock::duration>(std::chrono::microseconds(1000000 / fps))
                        : clock::duration(frameTime);
        auto now = clock::now();
        if (next > now) {
            std::this_thread::sleep_until(next);
        } else {
            next = now;  // running late: do not try to catch up
        }
    }
    if (!opt.drawList.empty()) {
        std::string error;
        if (!wc::WriteDrawList(opt.drawList, lastDraws, error)) std::fprintf(stderr, "wclient: %s\n", error.c_str());
    }
    int status = 0;
    if (!opt.screenshot.empty()) {
        std::string error;
        if (!drawing) {
            std::printf("wclient: no drawing device; no screenshot written to %s\n", opt.screenshot.c_str());
            status = 1;
        } else if (!engine::WriteScreenshot(*engine::RenderDevice::Current(), opt.screenshot, error)) {
            std::printf("wclient: no screenshot written to %s: %s\n", opt.screenshot.c_str(), error.c_str());
            status = 1;
        } else {
            std::printf("wclient: screenshot written to %s\n", opt.screenshot.c_str());
        }
    }
    // A script error line or an update that ended in its error state.
    const bool failed = wc::ZLog::m_script_errors.load() > 0 || wc::UpdateControllerEx::GetInstance().IsUpdateError();
    if (opt.exitOnError && failed && status == 0) {
        std::fprintf(stderr, "wclient: exit 3: %ld script error lines%s\n", wc::ZLog::m_script_errors.load(),
                     wc::UpdateControllerEx::GetInstance().IsUpdateError() ? ", the update failed" : "");
        status = 3;
    }
    loop.Quit();
    wc::ShutdownHostSlots();
    // What the game stored without saving (toggles, fields, saved options)
    // would otherwise be lost with the process.
    wc::PlayerPrefs::SaveIfChanged();
    engine::Graphics::Reset();
    engine::RenderDevice::SetCurrent(nullptr);
    engine::AudioDevice::SetCurrent(nullptr);
    std::printf("wclient: %lld frames; log folder %s\n", static_cast<long long>(loop.framesRun()),
                engine::Application::persistentDataPath.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"The client: runs the game of the packaged folder (by default the demo built with it).", "wclient"};
    wc::cli::Prepare(app, wc::ClientUsage());
    wc::ClientOptions options;
    options.packaged = WC_DEFAULT_PACKAGED;
    options.writable = wc::DefaultWritableFolder();
    wc::AddClientOptions(app, options);
    if (auto code = wc::cli::Parse(app, argc, argv)) return *code;
    if (!options.api.empty()) {
        std::string error;
        if (!wc::WriteApiReference(options.api, error)) {
            std::fprintf(stderr, "wclient: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    engine::Graphics::SetScreenSize(options.width, options.height);
    wc::ZLog::m_console_level = options.logLevel;
    wc::ZLog::m_hold_repeats = true;
    // A replay is read whole before anything runs; a bad line refuses it.
    std::shared_ptr<engine::InputReplay> replay;
    if (!options.input.empty()) {
        replay = std::make_shared<engine::InputReplay>();
        std::string error;
        if (!replay->Load(options.input, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }
    if (!options.script.empty()) {
        // A developer runs one file from a terminal: logging opens as the
        // client opens it (level names, the lines on the console), and with
        // a writable folder the log files go there as well.
        std::string writable;
        if (options.writableGiven) {
            namespace fs = std::filesystem;
            std::error_code ec;
            fs::create_directories(options.writable, ec);
            writable = fs::absolute(options.writable, ec).lexically_normal().string();
            engine::Application::persistentDataPath = writable;
        }
        wc::ZLog::m_out_to_console = true;
        wc::ZLog::OpenLog();
        // This is the device build: its networking is the device path.
        wc::WebGL_Confing::IsWebglRuntime = false;
        if (options.packagedGiven) {
            std::error_code ec;
            engine::Application::streamingAssetsPath =
                std::filesystem::absolute(options.packaged, ec).lexically_normal().string();
            native::HostActivity::LoadHostSettings();
        }
        engine::RegisterEngineComponents();
    engine::skeletal::RegisterSkeletalComponents();
    wc::RegisterKovelEventHandler();
        wc::RegisterWidgetToolkit();
        wc::PrefabLightmapData::Register();
        wc::InstallBuiltinResources();
        wc::ResCommon::BindResDelegate();
        return wc::RunScriptFile(options.script, writable);
    }
    return Run(options, replay);
}
