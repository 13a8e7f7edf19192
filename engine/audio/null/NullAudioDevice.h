#pragma once
// The device of tests and headless runs: nothing is heard; every event of
// the mixer (plays, refusals past the voice limit, stops, music starts,
// fade steps and stops) is kept in order, and Render mixes on demand so
// tests can look at samples too.
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

class NullAudioDevice : public AudioDevice {
public:
    NullAudioDevice();
    std::string name() const override { return "null"; }
    // Keeps time: voices move on by the frame's time and end when their
    // clip does, as they would on a real output.
    void Update(float seconds) override {
        mixer_.Advance(seconds);
        AudioDevice::Update(seconds);
    }
    const std::vector<AudioEvent>& record() const { return record_; }
    // Also hands every event to `echo` as it is recorded (a headless run
    // writes them to its log).
    void SetEcho(std::function<void(const AudioEvent&)> echo) { echo_ = std::move(echo); }
    void ClearRecord() { record_.clear(); }
    // Mixes `frames` stereo frames at `rate`, as a real device's thread would.
    std::vector<float> Render(int frames, int rate = 48000);

private:
    std::vector<AudioEvent> record_;
    std::function<void(const AudioEvent&)> echo_;
};

// One line for an event: "play hit voice 256 gain 0.50 pitch 1.00 loop at (1, 0, 0)".
std::string DescribeAudioEvent(const AudioEvent& e);

}  // namespace engine
