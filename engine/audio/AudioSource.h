#pragma once
// The scene's audio components over the current device's mixer.
//
// AudioListener: where the ears are; its object's position is the mixer's
// listener, set every frame (the last listener updated wins).
//
// AudioSource: plays one clip at a time on one mixer voice. Play starts the
// clip from its beginning (a paused source goes on where it was); a clip
// whose samples are not loaded yet is asked for and starts in the first
// frame they are (isPlaying is true meanwhile); a Failed clip plays nothing.
// A source that is disabled, or whose object is inactive, plays nothing and
// stops what it played. Spatial blend 0 is flat; towards 1 the voice is
// attenuated by its distance to the listener (minimum and maximum distance,
// linear or logarithmic roll-off). The doppler level is kept for the content
// (the mixer applies no doppler shift). Without an audio device nothing
// plays.
#include <memory>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Behaviour {
public:
    void Update() override;
};

// Base of the audio components the scripts see.
class AudioBehaviour : public Behaviour {};

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1 };

class AudioSource : public AudioBehaviour {
public:
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A different clip stops the source first.
    void set_clip(std::shared_ptr<AudioClip> clip);
    float volume() const { return params_.volume; }
    void set_volume(float v);
    float pitch() const { return params_.pitch; }
    void set_pitch(float p);
    bool loop() const { return params_.loop; }
    void set_loop(bool on);
    float spatialBlend() const { return params_.spatialBlend; }
    void set_spatialBlend(float b);
    float minDistance() const { return params_.minDistance; }
    void set_minDistance(float d);
    float maxDistance() const { return params_.maxDistance; }
    void set_maxDistance(float d);
    AudioRolloffMode rolloffMode() const { return rolloff_; }
    void set_rolloffMode(AudioRolloffMode mode);
    float dopplerLevel() const { return doppler_; }
    void set_dopplerLevel(float level) { doppler_ = level; }

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    // Playing, or waiting for its samples to start; false while paused.
    bool isPlaying() const;
    // The mixer voice (-1: none), for tests and tools.
    int voice() const { return voice_; }

    void Update() override;
    void OnDisable() override { Stop(); }
    void OnDestroy() override { Stop(); }

private:
    VoiceParams Params() const;
    void Push();
    void StartVoice();

    std::shared_ptr<AudioClip> clip_;
    VoiceParams params_{1, 1, false, false, {}, 1, 500, 0, true};
    AudioRolloffMode rolloff_ = AudioRolloffMode::Logarithmic;
    float doppler_ = 1;
    int voice_ = -1;
    bool pending_ = false;  // waiting for the clip's samples
    bool paused_ = false;
    Vector3 lastPosition_;
};

}  // namespace engine
