#pragma once
// The audio device interface. A device owns the mixer and feeds it to its
// output: sdl/ plays it through SDL2 audio, null/ records what would play
// (tests and headless runs).
#include <memory>
#include <string>

#include "engine/audio/AudioClipData.h"
#include "engine/audio/AudioMixer.h"

namespace engine {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual std::string name() const = 0;
    AudioMixer& mixer() { return mixer_; }
    // Once per frame with the unscaled frame time: clips asked for are
    // decoded, then the mixer's fades and reports move on.
    virtual void Update(float seconds) {
        AudioClipData::Step();
        mixer_.Update(seconds);
    }

    // The device sounds play through; null until the host sets one.
    static AudioDevice* Current();
    static void SetCurrent(std::unique_ptr<AudioDevice> device);

protected:
    AudioMixer mixer_;
};

}  // namespace engine
