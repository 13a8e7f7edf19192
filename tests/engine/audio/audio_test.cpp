// Decoding WAV and Ogg Vorbis (and refusing what is neither), the null
// device's record of music fades and the voice limit, pitch and distance.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioDecode.h"
#include "engine/audio/null/NullAudioDevice.h"
#include "engine/core/Debug.h"
#include "tools/synth/AudioSynth.h"

namespace {

using namespace engine;
using Kind = AudioEvent::Kind;

// A WAVE file of `frames` frames of a 440 Hz sine at half scale.
std::vector<std::uint8_t> Wave(int channels, int rate, int bits, int frames) {
    // The arguments change order between the two calls: Sine takes frames, rate, scale and
    // channels, while Wave takes channels, rate and bits.
    return wc::synth::Wave(wc::synth::Sine(440, frames, rate, 0.5, channels), channels, rate, bits);
}

// An Ogg Vorbis file of a mono sine, made with the reference encoder.
std::vector<std::uint8_t> Vorbis(int rate, int frames) {
    return wc::synth::Vorbis(wc::synth::Sine(440, frames, rate), rate);
}

// A failed decode is reported but does not stop the test, so the caller still gets a buffer,
// though not a usable one. The name passed here is the one that device events later show as their
// clip.
std::shared_ptr<const PcmBuffer> Decoded(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    auto pcm = std::make_shared<PcmBuffer>();
    std::string error;
    EXPECT_TRUE(DecodeAudio(bytes, name, *pcm, error)) << error;
    return pcm;
}

// The largest absolute sample, so negative half waves count too. An empty buffer gives 0.
float Peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

TEST(AudioDecode, WaveAndVorbis) {
    auto stereo = Decoded(Wave(2, 22050, 16, 2205), "stereo");
    EXPECT_EQ(stereo->channels, 2);
    EXPECT_EQ(stereo->rate, 22050);
    // Frames are counted per channel: 2205 frames of stereo are 4410 samples.
    EXPECT_EQ(stereo->frames(), 2205u);
    EXPECT_NEAR(Peak(stereo->samples), 0.5f, 0.01f);
    auto mono8 = Decoded(Wave(1, 8000, 8, 800), "mono8");
    EXPECT_EQ(mono8->frames(), 800u);
    // Eight bits give steps of about 1/128, so the tolerance is wider than for 16 bits. Vorbis is
    // lossy, and its peak gets a wider one still.
    EXPECT_NEAR(Peak(mono8->samples), 0.5f, 0.02f);
    auto ogg = Decoded(Vorbis(16000, 8000), "ogg");
    EXPECT_EQ(ogg->channels, 1);
    EXPECT_EQ(ogg->rate, 16000);
    EXPECT_NEAR(static_cast<double>(ogg->frames()), 8000, 50);
    EXPECT_NEAR(Peak(ogg->samples), 0.5f, 0.1f);
}

TEST(AudioDecode, WhatDoesNotDecodeIsRefusedAndPlaysSilence) {
    auto wave = Wave(1, 8000, 16, 100);
    auto noData = wave;
    const char junk[] = "junk";
    // In a plain WAVE header the id of the data chunk sits at byte 36. Renaming it leaves a valid
    // RIFF file with a format chunk but no data to find.
    for (std::size_t i = 0; i < 4; ++i) noData.at(36 + i) = static_cast<std::uint8_t>(junk[i]);
    auto adpcm = wave;
    // Byte 20 is the low byte of the format tag, where 1 means PCM. With 2 the file is still well
    // formed but its samples are compressed.
    adpcm[20] = 2;
    auto oggCut = Vorbis(16000, 4000);
    // Sixty bytes keep the Ogg signature but not the whole set of Vorbis headers, so the file is
    // recognised and then fails to open.
    oggCut.resize(60);
    struct Case { const char* name; std::vector<std::uint8_t> bytes; const char* why; };
    const Case cases[] = {
        {"empty", {}, "RIFF/WAVE"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "RIFF/WAVE"},
        {"no data chunk", noData, "format or data"},
        {"compressed wave", adpcm, "PCM"},
        {"cut ogg", oggCut, "Ogg Vorbis"},
    };
    for (const auto& c : cases) {
        PcmBuffer out;
        // The rate is a marker: a refused decode must leave the output as it was, so it has to be
        // 1 afterwards.
        out.rate = 1;
        std::string error;
        EXPECT_FALSE(DecodeAudio(c.bytes, c.name, out, error)) << c.name;
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(out.rate, 1);
    }
    std::vector<std::string> lines;
    auto id = Debug::AddReceiver([&](const std::string& t, const std::string&, LogType) { lines.push_back(t); });
    AudioClip bad("broken_clip", {}, {1, 2, 3});
    // DecodeClip reports failure by a null result and one log line that names the clip.
    EXPECT_EQ(DecodeClip(bad), nullptr);
    // The receiver writes into a local vector, so it is removed before the assertion below can
    // leave the test early.
    Debug::RemoveReceiver(id);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("broken_clip"), std::string::npos);
    NullAudioDevice device;
    // Playing a null buffer is allowed and gives -1 with a Refused event, so the result of a
    // failed decode can be handed straight to Play.
    EXPECT_EQ(device.mixer().Play(nullptr), -1);
    EXPECT_EQ(device.record().back().kind, Kind::Refused);
}

TEST(NullAudio, MusicFadesInCrossFadesAndFadesOut) {
    NullAudioDevice device;
    AudioMixer& m = device.mixer();
    auto a = Decoded(Wave(1, 8000, 16, 8000), "theme_a");
    auto b = Decoded(Wave(1, 8000, 16, 8000), "theme_b");
    m.PlayMusic(a, true, 1, 1.0f);
    // The fade lasts 1 s, so each 0.25 s step adds 0.25. There are five steps but four gain
    // events: once the gain reaches 1, the fifth step has no change to record.
    for (int i = 0; i < 5; ++i) device.Update(0.25f);
    std::vector<float> gains;
    for (const auto& e : device.record())
        if (e.kind == Kind::MusicGain) gains.push_back(e.value);
    EXPECT_EQ(gains, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // The start is recorded by PlayMusic itself at gain 0, before the first Update.
    EXPECT_EQ(device.record().front().kind, Kind::MusicStart);
    EXPECT_FLOAT_EQ(device.record().front().value, 0);

    // The next track fades in while the first fades out: both are heard.
    device.ClearRecord();
    m.PlayMusic(b, true, 1, 0.5f);
    device.Update(0.25f);
    EXPECT_FLOAT_EQ(m.musicGain(), 0.5f);
    // The new track alone would peak at about 0.25, its 0.5 level times the 0.5 gain. A peak above
    // 0.3 therefore needs the old track in the mix as well.
    EXPECT_GT(Peak(device.Render(400, 8000)), 0.3f);
    // This second step completes the 0.5 s cross-fade, so the stop below acts on the second track
    // alone.
    device.Update(0.25f);

    device.ClearRecord();
    m.StopMusic(0.5f);
    device.Update(0.25f);
    device.Update(0.25f);
    // The fade-out takes two steps. The first records gain 0.5; the second reaches zero and is
    // recorded as MusicStop in place of a gain event.
    ASSERT_EQ(device.record().size(), 2u);
    EXPECT_EQ(device.record()[0].kind, Kind::MusicGain);
    EXPECT_FLOAT_EQ(device.record()[0].value, 0.5f);
    EXPECT_EQ(device.record()[1].kind, Kind::MusicStop);
    EXPECT_EQ(device.record()[1].clip, "theme_b");
    EXPECT_FALSE(m.musicPlaying());
    EXPECT_EQ(Peak(device.Render(400, 8000)), 0.0f);
}

TEST(NullAudio, VoiceLimitRefusesAndReusedVoicesIgnoreOldIds) {
    NullAudioDevice device;
    AudioMixer& m = device.mixer();
    ASSERT_GE(m.voiceLimit(), 16);
    auto clip = Decoded(Wave(1, 8000, 16, 800), "click");
    std::vector<int> ids;
    // Nothing is rendered or updated in this loop, so no voice can finish and free its place
    // before the limit is reached.
    for (int i = 0; i < m.voiceLimit(); ++i) ids.push_back(m.Play(clip));
    for (int id : ids) EXPECT_GE(id, 0);
    EXPECT_EQ(m.Play(clip), -1);
    EXPECT_EQ(device.record().back().kind, Kind::Refused);
    EXPECT_EQ(m.voicesInUse(), m.voiceLimit());
    m.Stop(ids[3]);
    int again = m.Play(clip);
    EXPECT_GE(again, 0);
    // The new voice can only have taken the place just freed, as the others are still in use. Its
    // id must differ all the same, or the old id would control the new voice.
    EXPECT_NE(again, ids[3]);
    m.Stop(ids[3]);  // the old id: the new voice plays on
    EXPECT_TRUE(m.IsPlaying(again));
    int plays = 0, refused = 0;
    for (const auto& e : device.record()) plays += e.kind == Kind::Play, refused += e.kind == Kind::Refused;
    // One Play for each voice up to the limit plus the one that reused a place; the refused call
    // does not count as a Play.
    EXPECT_EQ(plays, m.voiceLimit() + 1);
    EXPECT_EQ(refused, 1);
}

TEST(NullAudio, PitchVolumeAndDistance) {
    NullAudioDevice device;
    AudioMixer& m = device.mixer();
    auto clip = Decoded(Wave(1, 8000, 16, 800), "tone");
    // Twice the pitch: done after half the clip's frames.
    VoiceParams fast;
    fast.pitch = 2;
    int id = m.Play(clip, fast);
    // At pitch 2 the 800 frames are used up after 400 rendered ones, and frame 401 goes past the
    // end.
    device.Render(401, 8000);
    // No time passes in this step, yet it is enough for the device to notice the ended voice and
    // record Finished.
    device.Update(0);
    EXPECT_FALSE(m.IsPlaying(id));
    EXPECT_EQ(device.record().back().kind, Kind::Finished);

    // Per-voice volume and 3D attenuation: half way between min and max
    // distance is half as loud.
    VoiceParams nearby;
    nearby.spatial = true;
    nearby.position = {0.5f, 0, 0};
    nearby.minDistance = 1;
    nearby.maxDistance = 11;
    int a = m.Play(clip, nearby);
    // At distance 0.5 the voice is inside the minimum of 1 and so at full gain. The 200 frames
    // span about eleven periods of the tone, enough for a steady peak. The four renders from here
    // use 800 frames, exactly the clip's length.
    float full = Peak(device.Render(200, 8000));
    // The linear gain at distance 6 is (11 - 6) / (11 - 1) = 0.5.
    m.SetPosition(a, {6, 0, 0});
    float half = Peak(device.Render(200, 8000));
    EXPECT_NEAR(half / full, 0.5f, 0.05f);
    m.SetVolume(a, 0.5f);
    // Volume and attenuation multiply: 0.5 * 0.5 = 0.25 of the full peak.
    EXPECT_NEAR(Peak(device.Render(200, 8000)) / full, 0.25f, 0.05f);
    m.SetPosition(a, {20, 0, 0});
    // The clip still has its last 200 frames to give, so this silence comes from the distance, not
    // from the voice having ended.
    EXPECT_EQ(Peak(device.Render(200, 8000)), 0.0f);
}

}  // namespace
