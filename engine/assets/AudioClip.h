#pragma once
// An audio clip delivered in a bundle: the encoded file and, for PCM WAVE
// files, its channel count, frequency and sample count (frames per channel).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Asset.h"

namespace engine {

enum class AudioEncoding : std::uint8_t { PcmWave = 0, Other = 1 };

struct AudioInfo {
    AudioEncoding encoding = AudioEncoding::Other;
    int channels = 0;
    int frequency = 0;
    std::uint32_t samples = 0;
};

// Reads the format of a RIFF/WAVE PCM file; Other with zero counts when the
// bytes are not one.
AudioInfo ProbeWave(std::span<const std::uint8_t> bytes);

class AudioClip : public Asset {
public:
    AudioClip(std::string name, AudioInfo info, std::vector<std::uint8_t> data)
        : Asset(AssetType::AudioClip, std::move(name)), info_(info), data_(std::move(data)) {}
    AudioEncoding encoding() const { return info_.encoding; }
    int channels() const { return info_.channels; }
    int frequency() const { return info_.frequency; }
    std::uint32_t samples() const { return info_.samples; }
    float length() const { return info_.frequency > 0 ? static_cast<float>(info_.samples) / info_.frequency : 0.0f; }
    const std::vector<std::uint8_t>& data() const { return data_; }

private:
    AudioInfo info_;
    std::vector<std::uint8_t> data_;
};

}  // namespace engine
