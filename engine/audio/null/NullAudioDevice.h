#pragma once
// The device of tests and headless runs: nothing is heard; every event of
// the mixer (plays, refusals past the voice limit, stops, music starts,
// fade steps and stops) is kept in order, and Render mixes on demand so
// tests can look at samples too.
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

class NullAudioDevice : public AudioDevice {
public:
    NullAudioDevice();
    std::string name() const override { return "null"; }
    const std::vector<AudioEvent>& record() const { return record_; }
    void ClearRecord() { record_.clear(); }
    // Mixes `frames` stereo frames at `rate`, as a real device's thread would.
    std::vector<float> Render(int frames, int rate = 48000);

private:
    std::vector<AudioEvent> record_;
};

}  // namespace engine
