// The scene's audio components over the null device: clip load states and
// when a source starts, pause and disable, distance attenuation with its
// blend and roll-off, values that are not numbers, and the load type in a
// bundle's audio payload.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/audio/AudioClipData.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/null/NullAudioDevice.h"
#include "engine/core/Debug.h"
#include "tests/engine/EngineFixture.h"
#include "tools/synth/AudioSynth.h"

namespace {

using namespace engine;
using Kind = AudioEvent::Kind;

// A mono 16-bit WAVE of a constant level, `seconds` long at 8 kHz.
std::vector<std::uint8_t> Level(float seconds, float level = 0.5f) {
    // The sample count is cut to a whole number: 0.5 seconds gives 4000 samples and 0.1 seconds
    // about 800, each of the same level.
    return wc::synth::Wave(std::vector<float>(static_cast<std::size_t>(seconds * 8000), level), 1, 8000);
}

// The clip gets the encoded bytes and the facts ProbeWave reads from them, not samples. It
// therefore starts out unloaded, and a test can watch the load happen.
std::shared_ptr<AudioClip> Clip(const std::string& name, float seconds) {
    auto bytes = Level(seconds);
    return std::make_shared<AudioClip>(name, ProbeWave(bytes), bytes);
}

class AudioSourceTest : public enginetest::EngineTest {
protected:
    // The device is installed before the input step that looks it up, since that step runs inside
    // each Frame and reads Current() afresh. The step feeds the device the unscaled frame time, so
    // Frame(0.1) moves the audio clock along with the scene.
    void SetUp() override {
        EngineTest::SetUp();
        AudioDevice::SetCurrent(std::make_unique<NullAudioDevice>());
        loop.SetInputStep([] { AudioDevice::Current()->Update(Time::unscaledDeltaTime()); });
    }
    // The base fixture tears down while the device is still current, and the device goes last.
    // Swapping the two would leave the base teardown running with no current device.
    void TearDown() override {
        EngineTest::TearDown();
        AudioDevice::SetCurrent(nullptr);
    }
    // The cast holds because SetUp installs a NullAudioDevice and the tests here never replace it.
    // After TearDown there is no device to refer to.
    NullAudioDevice& Null() { return static_cast<NullAudioDevice&>(*AudioDevice::Current()); }
    // Counts what was recorded since the start or the last ClearRecord; each comparison adds 0 or
    // 1.
    std::size_t Count(Kind kind) {
        std::size_t n = 0;
        for (auto& e : Null().record()) n += e.kind == kind;
        return n;
    }
    // The object is placed before the component is added, so the source is already at its position
    // when a test first calls Play.
    AudioSource* Source(Vector3 at = {}) {
        GameObject* go = GameObject::Create("source");
        go->transform()->set_position(at);
        return go->AddComponent<AudioSource>();
    }
};

TEST_F(AudioSourceTest, ClipSamplesLoadInTheNextDeviceStepAndTheSourceStartsThen) {
    auto clip = Clip("a", 0.5f);
    EXPECT_EQ(clip->loadState(), AudioDataLoadState::Unloaded);
    AudioSource* s = Source();
    s->set_clip(clip);
    s->Play();
    // Play on an unloaded clip starts the load. The source already reports that it is playing
    // while it waits, although the device has recorded no Play yet.
    EXPECT_EQ(clip->loadState(), AudioDataLoadState::Loading);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(Count(Kind::Play), 0u);
    Frame(0.1);
    EXPECT_EQ(clip->loadState(), AudioDataLoadState::Loaded);
    EXPECT_EQ(Count(Kind::Play), 1u);
    EXPECT_NEAR(AudioClipData::Length(*clip), 0.5f, 1e-4);
    // The null device keeps time: the clip ends after half a second.
    Frame(0.2);
    // The sound started during the first 0.1 s step, so at most 0.3 s of the 0.5 s clip has gone
    // by here. The next two steps add 0.4 s and carry it past the end.
    EXPECT_TRUE(s->isPlaying());
    Frame(0.2);
    Frame(0.2);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(Count(Kind::Finished), 1u);

    AudioClipData::Unload(*clip);
    EXPECT_EQ(clip->loadState(), AudioDataLoadState::Unloaded);
    // Unloading must let go of the decoded samples as well as reset the state.
    EXPECT_EQ(clip->pcm(), nullptr);
}

TEST_F(AudioSourceTest, AClipThatDoesNotDecodeFailsOnceAndPlaysNothing) {
    std::vector<std::string> errors;
    auto id = Debug::AddReceiver([&](const std::string& t, const std::string&, LogType type) {
        if (type == LogType::Error) errors.push_back(t);
    });
    // Three bytes cannot hold a WAVE header, and the empty AudioInfo does not give that away when
    // the clip is made. The failure comes to light in the device step that loads it.
    auto clip = std::make_shared<AudioClip>("noise", AudioInfo{}, std::vector<std::uint8_t>{1, 2, 3});
    AudioSource* s = Source();
    s->set_clip(clip);
    s->Play();
    Frame();
    Frame();
    EXPECT_EQ(clip->loadState(), AudioDataLoadState::Failed);
    EXPECT_FALSE(s->isPlaying());
    // A second Play on a failed clip must neither start nor try the load again. A new attempt
    // would log a second error and break the count of one below.
    s->Play();
    Frame();
    EXPECT_FALSE(s->isPlaying());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("noise"), std::string::npos);
    EXPECT_EQ(Count(Kind::Play), 0u);
    Debug::RemoveReceiver(id);
}

TEST_F(AudioSourceTest, PauseKeepsThePlaceDisableStops) {
    auto clip = Clip("a", 1);
    AudioSource* s = Source();
    s->set_clip(clip);
    s->Play();
    Frame(0.1);
    Frame(0.5);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    Frame(2);  // paused time does not count
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    // Before the pause 0.5 s had played, or 0.6 s if the starting step counts, so 0.3 s more stays
    // under the clip's one second. The next 0.3 s goes over it. Had the 2 s pause counted, the
    // source would already have finished.
    Frame(0.3);
    EXPECT_TRUE(s->isPlaying());
    Frame(0.3);
    EXPECT_FALSE(s->isPlaying());

    s->Play();
    Frame(0.1);
    ASSERT_TRUE(s->isPlaying());
    s->set_enabled(false);
    EXPECT_FALSE(s->isPlaying());
    // Disabling must also give the mixer voice back, not just change what the source reports.
    EXPECT_EQ(Null().mixer().voicesInUse(), 0);
    // Play on a disabled source is ignored; it does not wait for the source to be enabled.
    s->Play();
    EXPECT_FALSE(s->isPlaying());
}

// One row of the attenuation table. The gain is the expected result for a minimum distance of 2
// and a maximum of 10, which the test sets on each source.
struct DistanceCase {
    float blend;
    AudioRolloffMode mode;
    float distance;
    float gain;
};

TEST_F(AudioSourceTest, DistanceAttenuationFollowsBlendAndRolloff) {
    GameObject* ears = GameObject::Create("ears");
    ears->AddComponent<AudioListener>();
    const DistanceCase cases[] = {
        {0, AudioRolloffMode::Linear, 50, 1},          // flat
        {1, AudioRolloffMode::Linear, 1, 1},           // inside the minimum
        {1, AudioRolloffMode::Linear, 6, 0.5f},        // half way from 2 to 10
        {1, AudioRolloffMode::Linear, 12, 0},          // beyond the maximum
        {0.5f, AudioRolloffMode::Linear, 12, 0.5f},    // half of the attenuation
        {1, AudioRolloffMode::Logarithmic, 4, 0.5f},   // minimum / distance
    };
    auto clip = Clip("a", 5);
    for (const auto& c : cases) {
        // The listener stands at x = 100, not at the origin, so a gain worked out from the
        // source's own position would be wrong. For distance 6 the source is at x = 106 and the
        // linear gain is (10 - 6) / (10 - 2) = 0.5.
        ears->transform()->set_position({100, 0, 0});
        AudioSource* s = Source({100 + c.distance, 0, 0});
        s->set_clip(clip);
        // The blend mixes the flat gain 1 with the attenuated one: at blend 0.5 beyond the
        // maximum, 0.5 * 1 + 0.5 * 0 = 0.5.
        s->set_spatialBlend(c.blend);
        s->set_rolloffMode(c.mode);
        s->set_minDistance(2);
        s->set_maxDistance(10);
        s->set_loop(true);
        s->Play();
        // This frame lets the clip load, which the first case needs because the cases share one
        // clip. The record is then cleared and Play called again, so that exactly one Play event
        // is left to look at.
        Frame(0.05);
        Null().ClearRecord();
        s->Play();
        ASSERT_EQ(Count(Kind::Play), 1u);
        // The event's value is the gain the voice started with. The assertion above guarantees
        // that the search finds an event, so the iterator can be read.
        auto it = std::find_if(Null().record().begin(), Null().record().end(),
                               [](const AudioEvent& e) { return e.kind == Kind::Play; });
        EXPECT_NEAR(it->value, c.gain, 1e-4) << c.blend << " " << c.distance;
        // The source loops, so it is removed at once; otherwise it would still be sounding in the
        // next case.
        Object::DestroyImmediate(s->gameObject());
    }
}

TEST_F(AudioSourceTest, VolumesAndPitchesThatAreNotNumbersNeverReachTheSamples) {
    auto clip = Clip("a", 1);
    AudioSource* s = Source();
    s->set_clip(clip);
    s->set_volume(0.5f);
    // A refused value leaves the earlier one in place: the volume stays at 0.5 and the pitch at
    // its initial 1.
    s->set_volume(std::nanf(""));
    s->set_pitch(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(s->volume(), 0.5f);
    EXPECT_FLOAT_EQ(s->pitch(), 1);
    s->Play();
    // The clip's samples exist only after a device step, and the direct mixer call below needs
    // them from pcm().
    Frame(0.05);
    // Straight to the mixer too.
    VoiceParams bad;
    bad.volume = std::nanf("");
    bad.pitch = std::nanf("");
    bad.spatial = true;
    bad.position = {std::nanf(""), 0, 0};
    int v = Null().mixer().Play(clip->pcm(), bad);
    ASSERT_GE(v, 0);
    Null().mixer().SetPitch(v, -std::numeric_limits<float>::infinity());
    // One NaN in a gain, pitch or position would spread into the mixed sum, so each rendered
    // sample is checked while both voices are active.
    for (float x : Null().Render(512, 8000)) ASSERT_TRUE(std::isfinite(x));
    Frame(0.5);
}

TEST(AudioPayload, LoadTypeRoundTripsAndAnUnknownOneIsRefused) {
    auto bytes = Level(0.1f);
    for (auto type : {AudioClipLoadType::DecompressOnLoad, AudioClipLoadType::Streaming}) {
        auto payload = EncodeAudio(AudioClip("c", ProbeWave(bytes), bytes, type));
        DecodeContext ctx;
        std::string error;
        auto asset = DecodeAsset({"c", AssetType::AudioClip, payload}, ctx, error);
        auto clip = std::dynamic_pointer_cast<AudioClip>(asset);
        // The cast gives null both for a failed decode and for an asset of another type; the error
        // text tells which it was.
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_EQ(clip->loadType(), type);
        EXPECT_EQ(clip->data(), bytes);
    }
    auto payload = EncodeAudio(AudioClip("c", ProbeWave(bytes), bytes, AudioClipLoadType::Streaming));
    // The load type is the last byte of the payload, so overwriting it leaves the audio bytes
    // before it intact and brings out the load type error alone.
    payload.back() = 7;
    DecodeContext ctx;
    std::string error;
    EXPECT_EQ(DecodeAsset({"c", AssetType::AudioClip, payload}, ctx, error), nullptr);
    EXPECT_EQ(error, "audio load type 7 unknown");
    // A payload with a byte too many is refused as well. Just the null result is checked here, not
    // the message.
    payload.push_back(0);
    EXPECT_EQ(DecodeAsset({"c", AssetType::AudioClip, payload}, ctx, error), nullptr);
}

}  // namespace
