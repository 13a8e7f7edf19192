#pragma once
// The sound manager on the null audio device, with sound bundles made in
// memory from small synthesized clips. Bundle loads finish in the frame
// after they start unless a test holds them; completions arrive in the
// batch service's late update, one per frame, as in the client.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/AssetCodec.h"
#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioClipData.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/null/NullAudioDevice.h"
#include "sound/SoundRequest.h"
#include "sound/soundManager.h"
#include "tests/resource/bundle/BundleFixture.h"
#include "tools/synth/AudioSynth.h"

namespace soundtest {

using engine::AudioEvent;
using wc::BatchManager;
using wc::WWWLoader;
using Kind = engine::AudioEvent::Kind;

// A mono 16-bit WAVE file of a 440 Hz tone, `seconds` long at 8 kHz.
inline std::vector<std::uint8_t> Tone(float seconds) {
    return wc::synth::Wave(wc::synth::Sine(440, static_cast<int>(seconds * 8000), 8000, 0.25), 1, 8000);
}

// A bundle holding one audio clip.
inline std::vector<std::uint8_t> ClipBundle(const std::string& bundleName, const std::string& clipName,
                                            std::vector<std::uint8_t> file, engine::AudioClipLoadType type) {
    engine::BundleContents c;
    c.name = bundleName;
    auto info = engine::ProbeWave(file);
    c.entries.push_back({clipName, engine::AssetType::AudioClip,
                         engine::EncodeAudio(engine::AudioClip(clipName, info, std::move(file), type))});
    c.mainAsset = 0;
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(engine::WriteBundle(c, out, error)) << error;
    return out;
}

class SoundTest : public bundletest::BundleTest {
protected:
    void SetUp() override {
        bundletest::BundleTest::SetUp();
        engine::AudioDevice::SetCurrent(std::make_unique<engine::NullAudioDevice>());
        loop.SetInputStep([] { engine::AudioDevice::Current()->Update(engine::Time::unscaledDeltaTime()); });
        WWWLoader::Backend().loadAsync = [this](wc::BundleSource s) {
            auto p = std::make_shared<wc::PendingBundleLoad>();
            loads.started.push_back(s.url);
            if (held.count(s.url)) {
                loads.pending[s.url] = p;
                return p;
            }
            Serve(s.url, *p);
            return p;
        };
        WWWLoader::Backend().load = [this](const wc::BundleSource& s) {
            wc::PendingBundleLoad p;
            Serve(s.url, p);
            return p.bundle;
        };
        wc::Util::sound_path = "sound";
    }
    void TearDown() override {
        wc::soundManager::DestroyInstance();
        engine::AudioDevice::SetCurrent(nullptr);
        bundletest::BundleTest::TearDown();
    }

    void Serve(const std::string& url, wc::PendingBundleLoad& p) {
        auto it = bundles.find(url);
        if (it != bundles.end()) p.bundle = engine::AssetBundle::LoadFromMemory(it->second, url);
        p.isDone = true;
    }
    // Lets a held load finish now.
    void Release(const std::string& url) {
        held.erase(url);
        auto it = loads.pending.find(url);
        ASSERT_NE(it, loads.pending.end()) << url;
        auto p = it->second;
        loads.pending.erase(it);
        Serve(url, *p);
    }

    // The bundle of sound `name` ("sound/{name}.mirel3d") with a clip of
    // that many seconds, or of the given file bytes.
    std::string AddSound(const std::string& name, float seconds = 1,
                         engine::AudioClipLoadType type = engine::AudioClipLoadType::DecompressOnLoad,
                         const std::string& folder = "sound") {
        return AddFile(name, Tone(seconds), type, folder);
    }
    std::string AddFile(const std::string& name, std::vector<std::uint8_t> file,
                        engine::AudioClipLoadType type = engine::AudioClipLoadType::DecompressOnLoad,
                        const std::string& folder = "sound") {
        std::string url = wc::SoundBundlePath(folder, name);
        Writable(url, "x");
        bundles[url] = ClipBundle(url, wc::AssetNameOf(name), std::move(file), type);
        return url;
    }

    engine::NullAudioDevice& Null() { return static_cast<engine::NullAudioDevice&>(*engine::AudioDevice::Current()); }
    wc::soundManager& Sound() { return wc::soundManager::GetInstance(); }
    // Play events of a clip in the device's record.
    std::vector<AudioEvent> Plays(const std::string& clip = {}) {
        std::vector<AudioEvent> out;
        for (auto& e : Null().record())
            if (e.kind == Kind::Play && (clip.empty() || e.clip == clip)) out.push_back(e);
        return out;
    }
    // Frames of `seconds` each.
    void Run(int frames, double seconds = 0.016) {
        for (int i = 0; i < frames; ++i) {
            clock.Advance(seconds);
            loop.RunFrame();
            BatchManager::instance().OnLateUpdate();
        }
    }
    // The clip of a channel ("" for none).
    std::string ClipOn(engine::AudioSource* s) { return s && s->clip() ? s->clip()->name() : std::string(); }

    std::map<std::string, std::vector<std::uint8_t>> bundles;
    std::set<std::string> held;
};

}  // namespace soundtest
