#include "engine/audio/null/NullAudioDevice.h"

namespace engine {

NullAudioDevice::NullAudioDevice() {
    mixer_.SetListenerCallback([this](const AudioEvent& e) { record_.push_back(e); });
}

std::vector<float> NullAudioDevice::Render(int frames, int rate) {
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
void AudioDevice::SetCurrent(std::unique_ptr<AudioDevice> device) { CurrentDevice() = std::move(device); }

}  // namespace engine
