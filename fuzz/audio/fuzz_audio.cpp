// The clip decoders (RIFF/WAVE and Ogg Vorbis) on any bytes: either a clear
// refusal, or samples within -1..1 of a sane format and length.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "engine/audio/AudioDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::PcmBuffer pcm;
    std::string error;
    if (!engine::DecodeAudio(std::span<const std::uint8_t>(data, size), "fuzz", pcm, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (pcm.channels < 1 || pcm.channels > 8 || pcm.rate < 1 || pcm.frames() > engine::kMaxDecodedFrames) std::abort();
    if (pcm.samples.size() % static_cast<std::size_t>(pcm.channels) != 0) std::abort();
    for (float s : pcm.samples)
        if (!(s >= -1.0f && s <= 1.0f)) std::abort();
    return 0;
}
