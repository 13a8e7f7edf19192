/*
 * Plays sounds on a fixed set of voices and music on two tracks, one current and one fading out.
 * Play and PlayMusic fill these in, and their cursors are moved on by Mix, which renders samples,
 * or for voices alone by Advance, which only keeps time. Voices and music that run out are queued
 * in finished_, and Update reports them along with the music's fades. lock_ guards this state;
 * events are emitted after it is released, because it is not recursive and a callback may call the
 * mixer again.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioMixer::AudioMixer(int voices) : voices_(static_cast<std::size_t>(std::max(1, voices))) {}

void AudioMixer::Emit(AudioEvent e) {
    if (events_) events_(e);
}

namespace {
// What a script or a bundle sends may be anything: a volume or pitch that is
// not a number must not reach the samples.
float SaneVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 8.0f) : 0.0f; }
// The lower limit keeps the playback step above zero, so a voice that does not loop reaches its
// end.
float SanePitch(float p) { return std::isfinite(p) ? std::clamp(p, 0.05f, 8.0f) : 1.0f; }
VoiceParams Sane(VoiceParams p) {
    p.volume = SaneVolume(p.volume);
    p.pitch = SanePitch(p.pitch);
    if (!std::isfinite(p.spatialBlend)) p.spatialBlend = 1;
    return p;
}
}  // namespace

// Reads listener_, so the caller holds lock_. With distances 10 and 110, a voice 35 away gets 1 -
// 25 / 100 = 0.75 linearly, or 10 / 35 = 0.29 with the logarithmic roll-off. Testing minDistance
// first and maxDistance <= minDistance next keeps the linear division away from zero. A distance
// that is not finite counts as silent.
float AudioMixer::Attenuation(const VoiceParams& p) const {
    if (!p.spatial) return 1;
    Vector3 d = p.position - listener_;
    float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    float a;
    if (!std::isfinite(dist)) a = 0;
    else if (dist <= p.minDistance) a = 1;
    else if (dist >= p.maxDistance || p.maxDistance <= p.minDistance) a = 0;
    else if (p.logarithmic) a = p.minDistance > 0 ? p.minDistance / dist : 0;
    else a = 1 - (dist - p.minDistance) / (p.maxDistance - p.minDistance);
    // Mixes the plain and the attenuated gain: a blend of 0.5 with a = 0.75 gives 0.5 + 0.375 =
    // 0.875.
    float blend = std::clamp(p.spatialBlend, 0.0f, 1.0f);
    return (1 - blend) + blend * a;
}

int AudioMixer::Play(std::shared_ptr<const PcmBuffer> clip, const VoiceParams& params) {
    std::unique_lock<std::mutex> g(lock_);
    // Copied now because clip is moved into the voice below, and the events still need the name.
    std::string name = clip ? clip->name : std::string();
    if (!clip || clip->frames() == 0) {
        g.unlock();
        Emit({AudioEvent::Kind::Refused, -1, name, 0});
        return -1;
    }
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = voices_[i];
        if (v.active) continue;
        v.clip = std::move(clip);
        v.params = Sane(params);
        v.cursor = 0;
        v.active = true;
        v.paused = false;
        ++v.generation;
        // The slot sits in the low 8 bits and 15 bits of the generation above it: slot 3 in
        // generation 2 is 3 + 512 = 515. The result fits in 23 bits, so it cannot be negative and
        // be taken for -1.
        int id = static_cast<int>(i) | static_cast<int>((v.generation & 0x7FFFu) << 8);
        float gain = v.params.volume * Attenuation(v.params);
        g.unlock();
        AudioEvent e(AudioEvent::Kind::Play, id, name, gain);
        e.spatial = v.params.spatial;
        e.position = v.params.position;
        e.pitch = v.params.pitch;
        e.loop = v.params.loop;
        Emit(std::move(e));
        return id;
    }
    g.unlock();
    Emit({AudioEvent::Kind::Refused, -1, name, 0});
    return -1;
}

namespace {
// Voice ids carry their slot and a generation, so an old id never touches a
// voice reused since.
std::size_t Slot(int id) { return static_cast<std::size_t>(id & 0xFF); }
std::uint32_t Generation(int id) { return static_cast<std::uint32_t>(id >> 8) & 0x7FFFu; }
}  // namespace

// An id that is out of range, already ended or from an earlier use of the slot is ignored without
// an event.
void AudioMixer::Stop(int id) {
    std::unique_lock<std::mutex> g(lock_);
    if (id < 0 || Slot(id) >= voices_.size()) return;
    Voice& v = voices_[Slot(id)];
    if (!v.active || (v.generation & 0x7FFFu) != Generation(id)) return;
    std::string name = v.clip->name;
    v.active = false;
    v.clip.reset();
    g.unlock();
    Emit({AudioEvent::Kind::Stop, id, name, 0});
}

// Declares g and v in the calling method, so the lock lasts until that method returns and v is the
// voice the id names. The last return has no semicolon; the caller's ends it.
#define WC_VOICE_OR_RETURN(id)                                                             \
    std::lock_guard<std::mutex> g(lock_);                                                  \
    if (id < 0 || Slot(id) >= voices_.size()) return;                                      \
    Voice& v = voices_[Slot(id)];                                                          \
    if (!v.active || (v.generation & 0x7FFFu) != Generation(id)) return

void AudioMixer::SetVolume(int id, float volume) {
    WC_VOICE_OR_RETURN(id);
    v.params.volume = SaneVolume(volume);
}
void AudioMixer::SetPitch(int id, float pitch) {
    WC_VOICE_OR_RETURN(id);
    v.params.pitch = SanePitch(pitch);
}
void AudioMixer::SetPosition(int id, Vector3 position) {
    WC_VOICE_OR_RETURN(id);
    v.params.position = position;
}
// The cursor is kept, so the voice plays on from its place with the new settings.
void AudioMixer::SetParams(int id, const VoiceParams& params) {
    WC_VOICE_OR_RETURN(id);
    v.params = Sane(params);
}
void AudioMixer::SetPaused(int id, bool paused) {
    WC_VOICE_OR_RETURN(id);
    v.paused = paused;
}
#undef WC_VOICE_OR_RETURN

bool AudioMixer::IsPlaying(int id) const {
    std::lock_guard<std::mutex> g(lock_);
    if (id < 0 || Slot(id) >= voices_.size()) return false;
    const Voice& v = voices_[Slot(id)];
    return v.active && (v.generation & 0x7FFFu) == Generation(id);
}

int AudioMixer::voicesInUse() const {
    std::lock_guard<std::mutex> g(lock_);
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

void AudioMixer::PlayMusic(std::shared_ptr<const PcmBuffer> clip, bool loop, float volume, float fadeIn) {
    std::unique_lock<std::mutex> g(lock_);
    std::string name = clip ? clip->name : std::string();
    if (music_.active) {
        // The copy takes the cursor and current gain along, so the old track plays on without a
        // jump. There is one fading slot: a track still fading out there is cut off.
        fading_ = music_;
        fading_.target = 0;
        // Reaches silence in fadeIn seconds from wherever the gain stands: 0.5 over 2 seconds
        // falls by 0.25 per second. Without a fade the huge rate ends it at the next Update with
        // time in it.
        fading_.rate = fadeIn > 0 ? fading_.gain / fadeIn : 1e9f;
    }
    music_ = Track{};
    if (!clip || clip->frames() == 0) {
        g.unlock();
        Emit({AudioEvent::Kind::Refused, -1, name, 0});
        return;
    }
    music_.clip = std::move(clip);
    music_.loop = loop;
    music_.volume = volume;
    music_.active = true;
    music_.target = 1;
    music_.gain = fadeIn > 0 ? 0 : 1;
    music_.rate = fadeIn > 0 ? 1 / fadeIn : 0;
    g.unlock();
    Emit({AudioEvent::Kind::MusicStart, -1, name, music_.gain});
}

void AudioMixer::StopMusic(float fadeOut) {
    std::unique_lock<std::mutex> g(lock_);
    if (!music_.active) return;
    std::string name = music_.clip->name;
    // Only sets the fade going; Update lowers the gain, clears the track at 0 and reports
    // MusicStop then.
    if (fadeOut > 0) {
        music_.target = 0;
        music_.rate = music_.gain / fadeOut;
        return;
    }
    music_ = Track{};
    g.unlock();
    Emit({AudioEvent::Kind::MusicStop, -1, name, 0});
}

float AudioMixer::musicGain() const {
    std::lock_guard<std::mutex> g(lock_);
    return music_.active ? music_.gain : 0;
}

bool AudioMixer::musicPlaying() const {
    std::lock_guard<std::mutex> g(lock_);
    return music_.active;
}

void AudioMixer::Advance(float seconds) {
    // Written this way round so that NaN is turned away too.
    if (!(seconds > 0)) return;
    std::lock_guard<std::mutex> g(lock_);
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = voices_[i];
        if (!v.active || v.paused) continue;
        const auto n = static_cast<double>(v.clip->frames());
        // Counted in the clip's own frames: 0.5 seconds at 48000 and pitch 2 moves 48000 frames.
        v.cursor += static_cast<double>(seconds) * v.clip->rate * v.params.pitch;
        if (v.cursor < n) continue;
        if (v.params.loop) {
            // Keeps the overshoot, even over several rounds: 250 in a clip of 100 frames goes to
            // 50. Play refuses empty clips, so n is not 0.
            v.cursor = std::fmod(v.cursor, n);
            continue;
        }
        int id = static_cast<int>(i) | static_cast<int>((v.generation & 0x7FFFu) << 8);
        finished_.push_back({AudioEvent::Kind::Finished, id, v.clip->name, 0});
        v.active = false;
        v.clip.reset();
    }
}

void AudioMixer::Update(float seconds) {
    std::vector<AudioEvent> out;
    {
        std::lock_guard<std::mutex> g(lock_);
        out.swap(finished_);
        auto step = [seconds](Track& t) {
            if (!t.active || t.gain == t.target) return;
            float d = t.rate * seconds;
            // Stops at the target instead of passing it: 0.9 plus a step of 0.3 gives 1. The tests
            // on the gain below rely on this.
            t.gain = t.gain < t.target ? std::min(t.target, t.gain + d) : std::max(t.target, t.gain - d);
        };
        step(fading_);
        // The replaced track ends without an event; only the current one reports MusicStop.
        if (fading_.active && fading_.gain <= 0) fading_ = Track{};
        float before = music_.gain;
        step(music_);
        if (music_.active && music_.target == 0 && music_.gain <= 0) {
            out.push_back({AudioEvent::Kind::MusicStop, -1, music_.clip->name, 0});
            music_ = Track{};
        } else if (music_.active && music_.gain != before) {
            out.push_back({AudioEvent::Kind::MusicGain, -1, music_.clip->name, music_.gain});
        }
    }
    for (auto& e : out) Emit(e);
}

// Adds onto out and moves the caller's cursor, so the next block carries on from there. Returns
// false once a clip that does not loop has run out, leaving the remaining frames as they were. The
// end is tested before a frame is rendered, so a clip that ends exactly with the block is reported
// by the next call.
bool AudioMixer::MixOne(const PcmBuffer& clip, double& cursor, double step, bool loop, float gl, float gr,
                        float* out, int frames) {
    const std::size_t n = clip.frames();
    const int ch = clip.channels;
    for (int f = 0; f < frames; ++f) {
        if (cursor >= static_cast<double>(n)) {
            if (!loop) return false;
            cursor = std::fmod(cursor, static_cast<double>(n));
        }
        auto i = static_cast<std::size_t>(cursor);
        float t = static_cast<float>(cursor - static_cast<double>(i));
        // The neighbour to blend with: past the last frame a loop takes frame 0, which joins the
        // ends smoothly, and other clips hold their last frame.
        std::size_t j = i + 1 < n ? i + 1 : (loop ? 0 : i);
        float l0 = clip.samples[i * ch], l1 = clip.samples[j * ch];
        // Mono goes to both sides; of clips with more than two channels the first two are heard.
        float r0 = ch > 1 ? clip.samples[i * ch + 1] : l0, r1 = ch > 1 ? clip.samples[j * ch + 1] : l1;
        // Linear interpolation: at cursor 2.25 the output is three quarters of frame 2 and one
        // quarter of frame 3.
        out[f * 2] += (l0 + (l1 - l0) * t) * gl;
        out[f * 2 + 1] += (r0 + (r1 - r0) * t) * gr;
        cursor += step;
    }
    return true;
}

void AudioMixer::Mix(float* out, int frames, int rate) {
    std::fill(out, out + frames * 2, 0.0f);
    if (rate <= 0) return;
    std::lock_guard<std::mutex> g(lock_);
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = voices_[i];
        if (!v.active || v.paused) continue;
        float gain = v.params.volume * Attenuation(v.params) * master_;
        // Clip frames per output frame, which also converts the rate: a 24000 clip on a 48000
        // device at pitch 1 steps by 0.5.
        double step = static_cast<double>(v.clip->rate) / rate * v.params.pitch;
        if (!MixOne(*v.clip, v.cursor, step, v.params.loop, gain, gain, out, frames)) {
            int id = static_cast<int>(i) | static_cast<int>((v.generation & 0x7FFFu) << 8);
            // Queued rather than emitted, so the callback runs from Update and not on the audio
            // thread.
            finished_.push_back({AudioEvent::Kind::Finished, id, v.clip->name, 0});
            v.active = false;
            v.clip.reset();
        }
    }
    for (Track* t : {&fading_, &music_}) {
        if (!t->active) continue;
        float gain = t->volume * t->gain * master_;
        double step = static_cast<double>(t->clip->rate) / rate;
        if (!MixOne(*t->clip, t->cursor, step, t->loop, gain, gain, out, frames)) {
            if (t == &music_) finished_.push_back({AudioEvent::Kind::MusicStop, -1, t->clip->name, 0});
            *t = Track{};
        }
    }
    // Voices and music are summed without a limit, so the total is brought into range once at the
    // end.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
