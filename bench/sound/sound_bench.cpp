// The sound manager's per-frame and per-request costs on the null device.
//   BM_PlainSourceLoop200: a plain loop over 200 positional sources asking
//     each whether it plays (the baseline of the steps).
//   BM_Audio3DSteps200: one frame of the steps of 200 living positional
//     sounds (every tenth not playing, so repeats are checked).
//   BM_DirectStart1000: 1,000 starts of the ten channels directly (clip,
//     loop, volume, pitch, play), the baseline of the requests.
//   BM_PlaySoundCached1000: 1,000 PlaySound calls of a cached clip on the
//     same channels.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/audio/AudioClipData.h"
#include "engine/audio/null/NullAudioDevice.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "resource/ResService.h"
#include "resource/bundle/BatchManager.h"
#include "sound/Audio3D.h"
#include "sound/SoundRequest.h"
#include "sound/soundManager.h"
#include "tools/synth/AudioSynth.h"

namespace {

namespace fs = std::filesystem;

// The sample count is seconds times 8000, cut to a whole number: 0.05 s gives 400 samples and 1 s
// gives 8000.
std::vector<std::uint8_t> Tone(float seconds) {
    return wc::synth::Wave(wc::synth::Sine(440, static_cast<int>(seconds * 8000), 8000, 0.25), 1, 8000);
}

// The sound manager with "click" cached and 200 positional sounds loaded,
// in a fresh writable folder, on the null device.
struct World {
    engine::FrameLoop loop;
    // Neither vector owns what it points to. Both are filled in one pass, so sources[i] belongs to
    // sounds[i].
    std::vector<wc::Audio3D*> sounds;
    std::vector<engine::AudioSource*> sources;

    // The process id keeps runs at the same time out of each other's folders. As a member
    // initializer it is set before the constructor body uses it.
    fs::path w = fs::temp_directory_path() / ("wc-bench-sound-" + std::to_string(::getpid()));

    ~World() {
        // The error_code overload reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the process.
        std::error_code ec;
        fs::remove_all(w, ec);
    }
    World() {
        fs::remove_all(w);
        fs::create_directories(w);
        engine::Application::persistentDataPath = w.string();
        engine::Application::streamingAssetsPath = (w / "packaged").string();
        wc::WebGL_Confing::IsWebglRuntime = false;
        wc::Util::Initpath();
        wc::ResService::GetInstance().BResReadOutSide = true;
        for (const char* name : {"click", "step"}) {
            engine::BundleContents c;
            c.name = name;
            // Chosen by first letter: "click" lasts 0.05 s and "step" 1 s.
            auto wave = Tone(name[0] == 'c' ? 0.05f : 1.0f);
            c.entries.push_back({name, engine::AssetType::AudioClip,
                                 engine::EncodeAudio(engine::AudioClip(name, engine::ProbeWave(wave), wave))});
            c.mainAsset = 0;
            std::vector<std::uint8_t> bytes;
            std::string error;
            if (!engine::WriteBundle(c, bytes, error)) std::abort();
            // Joining a path that starts with a slash would replace w instead of extending it, so
            // the bundle path has to be relative here.
            fs::path file = w / wc::Util::StripFirstSplash(wc::SoundBundlePath("sound", name));
            fs::create_directories(file.parent_path());
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before a sound is requested.
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
        }
        auto device = std::make_unique<engine::NullAudioDevice>();
        engine::AudioDevice::SetCurrent(std::move(device));
        // Playback advances by a fixed 0.016 s a step, however long the frame really took. The
        // step dereferences the current device, so one is installed first.
        loop.SetInputStep([] { engine::AudioDevice::Current()->Update(0.016f); });
        auto& sound = wc::soundManager::GetInstance();
        sound.PlaySound("click", false, 1, 0);
        // Sounds 0, 10, 20 up to 190 pass 0.5 as the last argument, 20 of the 200; the rest pass
        // 0.
        for (int i = 0; i < 200; ++i)
            sound.Play3DSound("step", {static_cast<float>(i), 0, 0}, 300, 1, i % 10 == 0 ? 0.5f : 0.0f);
        // Runs frames until no bundle work or clip data is pending. The cap of 400 keeps a stuck
        // load from hanging the run; the check after the collection decides whether setup
        // succeeded.
        for (int f = 0; f < 400 && (wc::BatchManager::instance().HasWorkInFlight() || engine::AudioClipData::PendingCount());
             ++f)
            Frame();
        for (int f = 0; f < 4; ++f) Frame();
        for (auto* t : engine::FindObjectsOfType<wc::Audio3D>()) {
            sounds.push_back(t);
            sources.push_back(t->audioSource.get());
        }
        // Abort works in release builds too, where an assert may be compiled out, so no benchmark
        // runs on a partial set of sounds.
        if (sounds.size() != 200 || !sound.CachedClip("click")) std::abort();
    }
    // Used in setup alone: the timed loops never call it, so they leave out the cost of the loop
    // and of loading.
    void Frame() {
        loop.RunFrame();
        wc::BatchManager::instance().OnLateUpdate();
    }
};

// Built on the first call and shared by the benchmarks, each of which calls it before its timed
// loop, so setup is not measured. The folder is removed when the static is destroyed at exit.
World& TheWorld() {
    static World w;
    return w;
}

void BM_PlainSourceLoop200(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        int playing = 0;
        for (engine::AudioSource* s : w.sources) playing += s->isPlaying();
        benchmark::DoNotOptimize(playing);
    }
}
BENCHMARK(BM_PlainSourceLoop200);

void BM_Audio3DSteps200(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        // Called directly rather than through a frame, so only the sounds' own step is timed.
        for (wc::Audio3D* a : w.sounds) a->Update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Audio3DSteps200);

void BM_DirectStart1000(benchmark::State& state) {
    // Needed for its setup, which caches "click" and installs the null device used below.
    World& w = TheWorld();
    auto& sound = wc::soundManager::GetInstance();
    // Looked up once outside the loop, so the baseline does not pay for finding the clip.
    auto clip = sound.CachedClip("click");
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // Cycles through channels 0 to 9, so each is restarted 100 times per iteration.
            engine::AudioSource* s = sound.channel(i % 10);
            s->set_clip(clip);
            s->set_loop(false);
            s->set_volume(0.5f);
            s->set_pitch(1);
            s->Play();
        }
        // Keeps the device's record from growing with the iteration count. It is timed here and in
        // the PlaySound benchmark alike, and the cast relies on the device World installed.
        static_cast<engine::NullAudioDevice*>(engine::AudioDevice::Current())->ClearRecord();
    }
    (void)w;
}
BENCHMARK(BM_DirectStart1000);

void BM_PlaySoundCached1000(benchmark::State& state) {
    World& w = TheWorld();
    auto& sound = wc::soundManager::GetInstance();
    for (auto _ : state) {
        // Same clip, loop flag, volume and channel order as the direct starts, so the difference
        // is the cost of going through the manager.
        for (int i = 0; i < 1000; ++i) sound.PlaySound("click", false, 0.5f, i % 10);
        static_cast<engine::NullAudioDevice*>(engine::AudioDevice::Current())->ClearRecord();
    }
    (void)w;
}
BENCHMARK(BM_PlaySoundCached1000);

}  // namespace
