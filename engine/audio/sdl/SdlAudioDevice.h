#pragma once
// Plays the mixer through SDL2 audio (48 kHz stereo float, mixed on SDL's
// audio thread).
#include <memory>
#include <string>

#include "engine/audio/AudioDevice.h"

namespace engine {

// The SDL device, or null with `error` when there is no audio output.
std::unique_ptr<AudioDevice> CreateSdlAudioDevice(std::string& error);
// The SDL device, else the null device with one warning saying why.
std::unique_ptr<AudioDevice> CreateAudioDeviceOrNull();

}  // namespace engine
