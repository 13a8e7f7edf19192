// Any bytes as a sound file: the WAVE probe and the decoder agree or refuse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const engine::AudioInfo info = engine::ProbeWave({data, size});
    if (info.encoding == engine::AudioEncoding::Other && (info.channels != 0 || info.samples != 0)) std::abort();
    engine::PcmBuffer pcm;
    std::string error;
    if (!engine::DecodeAudio({data, size}, "fuzz.wav", pcm, error) && error.empty()) std::abort();
    return 0;
}
