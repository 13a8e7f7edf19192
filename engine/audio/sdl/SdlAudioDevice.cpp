/*
 * Opens an SDL output whose callback pulls samples from the mixer, and falls back to the null
 * device when that fails. The factory creates the object on the heap before Open, because SDL
 * keeps its address as callback data. From then on the callback runs on SDL's thread until the
 * destructor closes the device.
 */
#include "engine/audio/sdl/SdlAudioDevice.h"

#include <SDL2/SDL.h>

#include "engine/audio/null/NullAudioDevice.h"
#include "engine/core/Debug.h"

namespace engine {
namespace {

class SdlAudioDevice final : public AudioDevice {
public:
    bool Open(std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no audio output: ") + SDL_GetError();
            return false;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudioDevice::Callback;
        want.userdata = this;
        // The final 0 allows no format changes, so SDL converts for the hardware itself and
        // Callback can rely on stereo floats.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            error = std::string("no audio output: ") + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        // SDL opens devices paused; rate_ is set before unpausing because the callback reads it.
        rate_ = have.freq;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    ~SdlAudioDevice() override {
        // Closing comes first, while the base's mixer still exists for a running callback. After a
        // failed Open device_ is 0, and the subsystem is not quit a second time.
        if (device_) {
            SDL_CloseAudioDevice(device_);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    std::string name() const override { return "sdl"; }

private:
    static void Callback(void* self, Uint8* stream, int bytes) {
        auto* d = static_cast<SdlAudioDevice*>(self);
        // A stereo frame is 8 bytes, so a buffer of 8192 bytes asks for 1024 frames.
        d->mixer_.Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * 2), d->rate_);
    }
    SDL_AudioDeviceID device_ = 0;
    int rate_ = 48000;
};

}  // namespace

std::unique_ptr<AudioDevice> CreateSdlAudioDevice(std::string& error) {
    auto d = std::make_unique<SdlAudioDevice>();
    if (!d->Open(error)) return nullptr;
    return d;
}

std::unique_ptr<AudioDevice> CreateAudioDeviceOrNull() {
    std::string error;
    if (auto d = CreateSdlAudioDevice(error)) return d;
    Debug::LogWarning(error + "; sounds go to the null audio device");
    return std::make_unique<NullAudioDevice>();
}

}  // namespace engine
