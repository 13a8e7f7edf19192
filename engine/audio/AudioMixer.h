#pragma once
// Our mixer: one music track (loop, fade in and out, cross-fade to the next)
// and a fixed set of voices, each with its own volume, pitch (playback rate)
// and, for 3D voices, a position attenuated by its distance to the listener
// (full volume up to minDistance, falling linearly to silence at
// maxDistance). A request beyond the voice limit is refused and reported.
// Fades advance with Update (the frame clock); Mix renders samples for a
// device (from its audio thread; the mixer locks itself).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/AudioDecode.h"
#include "engine/core/Math.h"

namespace engine {

struct VoiceParams {
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool spatial = false;  // attenuated by distance
    Vector3 position;
    float minDistance = 1;
    float maxDistance = 500;
    // How much of the distance attenuation applies (0: none, 1: all).
    float spatialBlend = 1;
    // Roll-off beyond minDistance: linear to silence at maxDistance, or
    // minDistance / distance (silent beyond maxDistance).
    bool logarithmic = false;
};

// What the mixer did, as devices and tests see it.
struct AudioEvent {
    enum class Kind { Play, Refused, Stop, Finished, MusicStart, MusicStop, MusicGain };
    AudioEvent() = default;
    AudioEvent(Kind k, int v, std::string c, float g) : kind(k), voice(v), clip(std::move(c)), value(g) {}
    Kind kind = Kind::Play;
    int voice = -1;       // voice id; -1 for music
    std::string clip;
    float value = 0;      // gain (MusicGain: the music's fade gain; Play: the voice's gain)
    bool spatial = false;  // Play: a positional voice, at position
    Vector3 position;
    float pitch = 1;       // Play: the playback rate
    bool loop = false;     // Play
};

class AudioMixer {
public:
    static constexpr int kDefaultVoices = 32;
    explicit AudioMixer(int voices = kDefaultVoices);

    // Voice id, or -1 (a refused event) when every voice is busy or the
    // clip is null (silence).
    int Play(std::shared_ptr<const PcmBuffer> clip, const VoiceParams& params = {});
    void Stop(int voice);
    void SetVolume(int voice, float volume);
    void SetPitch(int voice, float pitch);
    void SetPosition(int voice, Vector3 position);
    // Replaces every parameter of a playing voice (a source's settings).
    void SetParams(int voice, const VoiceParams& params);
    // A paused voice keeps its place and is not heard; it still counts as
    // playing (busy).
    void SetPaused(int voice, bool paused);
    bool IsPlaying(int voice) const;
    int voicesInUse() const;
    int voiceLimit() const { return static_cast<int>(voices_.size()); }

    // Starts the music, fading in over `fadeIn` seconds; music already
    // playing fades out over the same time meanwhile.
    void PlayMusic(std::shared_ptr<const PcmBuffer> clip, bool loop, float volume = 1, float fadeIn = 0);
    void StopMusic(float fadeOut = 0);
    float musicGain() const;  // the fade's current gain (0..1) of the current track
    bool musicPlaying() const;

    void SetListener(Vector3 position) { std::lock_guard<std::mutex> g(lock_); listener_ = position; }
    void SetMasterVolume(float v) { std::lock_guard<std::mutex> g(lock_); master_ = v; }

    // Advances the fades by `seconds` (unscaled frame time).
    void Update(float seconds);
    // Moves every unpaused voice on by `seconds` of playback without
    // rendering samples (a device that hears nothing keeps time with it);
    // voices that end are reported at the next Update.
    void Advance(float seconds);
    // Renders `frames` interleaved stereo frames at `rate` into out (added
    // onto zero).
    void Mix(float* out, int frames, int rate);

    void SetListenerCallback(std::function<void(const AudioEvent&)> callback) { events_ = std::move(callback); }

private:
    struct Voice {
        std::shared_ptr<const PcmBuffer> clip;
        VoiceParams params;
        double cursor = 0;  // frames into the clip
        std::uint32_t generation = 0;
        bool active = false;
        bool paused = false;
    };
    struct Track {
        std::shared_ptr<const PcmBuffer> clip;
        bool loop = false;
        float volume = 1;
        float gain = 0, target = 0, rate = 0;  // fade: gain moves towards target at rate per second
        double cursor = 0;
        bool active = false;
    };
    float Attenuation(const VoiceParams& p) const;
    static bool MixOne(const PcmBuffer& clip, double& cursor, double step, bool loop, float gl, float gr, float* out,
                       int frames);
    void Emit(AudioEvent e);

    mutable std::mutex lock_;
    std::vector<Voice> voices_;
    Track music_, fading_;  // the current track and the one fading out
    Vector3 listener_;
    float master_ = 1;
    std::function<void(const AudioEvent&)> events_;
    std::vector<AudioEvent> finished_;  // from the audio thread, reported at Update
};

}  // namespace engine
