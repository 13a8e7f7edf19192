/*
 * Drives one mixer voice per source and passes the listener's position to the mixer. Setters store
 * into params_ and Push sends the whole set to a voice in use, so settings made before Play are
 * picked up when StartVoice builds the same set. Play either starts a voice at once or leaves
 * pending_ set, and Update then polls the clip each frame until it can start. A negative voice_
 * means no voice, and the device is looked up again on every call, so its absence turns mixer work
 * into a no-op.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClipData.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {
AudioMixer* Mixer() {
    AudioDevice* d = AudioDevice::Current();
    return d ? &d->mixer() : nullptr;
}
}  // namespace

void AudioListener::Update() {
    if (AudioMixer* m = Mixer(); m && transform()) m->SetListener(transform()->position());
}

void AudioSource::set_clip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    Stop();
    clip_ = std::move(clip);
}

void AudioSource::set_volume(float v) {
    if (!std::isfinite(v)) return;
    params_.volume = std::clamp(v, 0.0f, 1.0f);
    Push();
}
void AudioSource::set_pitch(float p) {
    if (!std::isfinite(p)) return;
    params_.pitch = p;
    Push();
}
void AudioSource::set_loop(bool on) {
    params_.loop = on;
    Push();
}
void AudioSource::set_spatialBlend(float b) {
    params_.spatialBlend = std::clamp(b, 0.0f, 1.0f);
    Push();
}
// A negative or NaN distance becomes 0, since std::max keeps its first argument when the
// comparison is false.
void AudioSource::set_minDistance(float d) {
    params_.minDistance = std::max(0.0f, d);
    Push();
}
void AudioSource::set_maxDistance(float d) {
    params_.maxDistance = std::max(0.0f, d);
    Push();
}
void AudioSource::set_rolloffMode(AudioRolloffMode mode) {
    rolloff_ = mode;
    Push();
}

// Spatial and logarithmic are derived here from the blend and rolloff_, so the copies of those
// flags inside params_ have no effect.
VoiceParams AudioSource::Params() const {
    VoiceParams p = params_;
    p.spatial = p.spatialBlend > 0;
    p.logarithmic = rolloff_ == AudioRolloffMode::Logarithmic;
    if (p.spatial && transform()) p.position = transform()->position();
    return p;
}

void AudioSource::Push() {
    if (voice_ < 0) return;
    if (AudioMixer* m = Mixer()) m->SetParams(voice_, Params());
}

// Clears pending_ before the checks, so a start that fails here is not retried by Update.
// lastPosition_ records what the voice was started with, which lets Update send only later moves.
void AudioSource::StartVoice() {
    pending_ = false;
    AudioMixer* m = Mixer();
    if (!m || !clip_ || clip_->loadState() != AudioDataLoadState::Loaded) return;
    VoiceParams p = Params();
    lastPosition_ = p.position;
    voice_ = m->Play(clip_->pcm(), p);
}

void AudioSource::Play() {
    // Only a paused source that still holds a live voice resumes. One paused while waiting for
    // samples has voice_ at -1, so it falls through to Stop and begins again.
    if (paused_ && voice_ >= 0 && Mixer() && Mixer()->IsPlaying(voice_)) {
        UnPause();
        return;
    }
    Stop();
    if (!clip_ || !isActiveAndEnabled()) return;
    if (clip_->loadState() == AudioDataLoadState::Loaded) {
        StartVoice();
    } else if (AudioClipData::Load(clip_)) {
        pending_ = true;
    }
}

void AudioSource::Pause() {
    if (!isPlaying()) return;
    paused_ = true;
    if (AudioMixer* m = Mixer(); m && voice_ >= 0) m->SetPaused(voice_, true);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    if (AudioMixer* m = Mixer(); m && voice_ >= 0) m->SetPaused(voice_, false);
}

void AudioSource::Stop() {
    pending_ = false;
    paused_ = false;
    if (voice_ < 0) return;
    if (AudioMixer* m = Mixer()) m->Stop(voice_);
    voice_ = -1;
}

bool AudioSource::isPlaying() const {
    if (paused_ || IsDestroyed()) return false;
    if (pending_) return true;
    AudioMixer* m = Mixer();
    return m && voice_ >= 0 && m->IsPlaying(voice_);
}

void AudioSource::Update() {
    // Pausing during the wait keeps pending_ set but skips this branch, so the clip starts on the
    // first Update after UnPause that finds it loaded.
    if (pending_ && !paused_ && clip_) {
        if (clip_->loadState() == AudioDataLoadState::Loaded) StartVoice();
        else if (clip_->loadState() != AudioDataLoadState::Loading) pending_ = false;  // failed or unloaded
        return;
    }
    if (voice_ < 0) return;
    AudioMixer* m = Mixer();
    // Forgetting an ended voice keeps later setters and Stop from acting on its old number.
    if (!m || !m->IsPlaying(voice_)) {
        voice_ = -1;
        paused_ = false;
        return;
    }
    if (params_.spatialBlend > 0 && transform()) {
        Vector3 pos = transform()->position();
        if (!(pos == lastPosition_)) {
            lastPosition_ = pos;
            m->SetPosition(voice_, pos);
        }
    }
}

}  // namespace engine
