/*
 * Records every mixer event in memory, formats events as text, and holds the process's current
 * audio device. The constructor hooks the mixer's callback, so events reach record_ first and then
 * the optional echo. Render pulls samples from the same mixer on request.
 */
#include "engine/audio/null/NullAudioDevice.h"

#include <cstdio>

namespace engine {

NullAudioDevice::NullAudioDevice() {
    mixer_.SetListenerCallback([this](const AudioEvent& e) {
        record_.push_back(e);
        if (echo_) echo_(e);
    });
}

std::string DescribeAudioEvent(const AudioEvent& e) {
    // Indexed by the numeric value of kind, so the names must stay in the order of the
    // enumerators.
    static const char* const kinds[] = {"play", "refused", "stop", "finished", "music start", "music stop", "music gain"};
    char buf[160];
    std::string out = kinds[static_cast<int>(e.kind)];
    out += ' ';
    out += e.clip.empty() ? std::string("(no clip)") : e.clip;
    if (e.voice >= 0) out += " voice " + std::to_string(e.voice);
    // Only these kinds print value as a gain; a stop of clip hit on voice 3 reads "stop hit voice
    // 3".
    if (e.kind == AudioEvent::Kind::Play || e.kind == AudioEvent::Kind::MusicGain ||
        e.kind == AudioEvent::Kind::MusicStart) {
        std::snprintf(buf, sizeof buf, " gain %.2f", static_cast<double>(e.value));
        out += buf;
    }
    if (e.kind == AudioEvent::Kind::Play) {
        std::snprintf(buf, sizeof buf, " pitch %.2f", static_cast<double>(e.pitch));
        out += buf;
        if (e.loop) out += " loop";
        if (e.spatial) {
            std::snprintf(buf, sizeof buf, " at (%g, %g, %g)", static_cast<double>(e.position.x),
                          static_cast<double>(e.position.y), static_cast<double>(e.position.z));
            out += buf;
        }
    }
    return out;
}

std::vector<float> NullAudioDevice::Render(int frames, int rate) {
    // Two floats per stereo frame, zeroed before mixing: 480 frames give 960 values.
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    mixer_.Mix(out.data(), frames, rate);
    return out;
}

namespace {
std::unique_ptr<AudioDevice>& CurrentDevice() {
    static std::unique_ptr<AudioDevice> d;
    return d;
}
}  // namespace

AudioDevice* AudioDevice::Current() { return CurrentDevice().get(); }
// The previous device is destroyed by the assignment, so pointers obtained earlier from Current
// must not be kept across this call.
void AudioDevice::SetCurrent(std::unique_ptr<AudioDevice> device) { CurrentDevice() = std::move(device); }

}  // namespace engine
