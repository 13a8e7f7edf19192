#pragma once
// Decoding of audio clips into float samples: RIFF/WAVE PCM (8, 16, 24, 32
// bit integer or 32-bit float) and Ogg Vorbis.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip;

struct PcmBuffer {
    std::string name;
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;  // interleaved, -1..1
    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// Longest clip decoded (frames at its rate): 20 minutes at 48 kHz.
inline constexpr std::size_t kMaxDecodedFrames = 48000ull * 60 * 20;

// False with `error` naming the clip when the bytes are not a WAV or Ogg
// Vorbis file we read, or are damaged.
bool DecodeAudio(std::span<const std::uint8_t> bytes, const std::string& name, PcmBuffer& out, std::string& error);
// The clip decoded, or null with one error line naming it (it plays silence).
std::shared_ptr<const PcmBuffer> DecodeClip(const AudioClip& clip);

}  // namespace engine
