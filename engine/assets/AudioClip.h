#pragma once
// An audio clip delivered in a bundle: the encoded file and, for PCM WAVE
// files, its channel count, frequency and sample count (frames per channel).
// Its load type says how the content wants it played (decoded once on load,
// or streamed from its bundle, which the player then keeps loaded); its load
// state is that of its decoded samples, which engine/audio loads and
// unloads (a clip that fails to decode stays Failed and plays silence).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Asset.h"

namespace engine {

struct PcmBuffer;

enum class AudioClipLoadType : std::uint8_t { DecompressOnLoad = 0, Streaming = 1 };
enum class AudioDataLoadState : std::uint8_t { Unloaded = 0, Loading = 1, Loaded = 2, Failed = 3 };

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
    AudioClip(std::string name, AudioInfo info, std::vector<std::uint8_t> data,
              AudioClipLoadType loadType = AudioClipLoadType::DecompressOnLoad)
        : Asset(AssetType::AudioClip, std::move(name)), info_(info), data_(std::move(data)), loadType_(loadType) {}
    AudioEncoding encoding() const { return info_.encoding; }
    int channels() const { return info_.channels; }
    int frequency() const { return info_.frequency; }
    std::uint32_t samples() const { return info_.samples; }
    float length() const { return info_.frequency > 0 ? static_cast<float>(info_.samples) / info_.frequency : 0.0f; }
    const std::vector<std::uint8_t>& data() const { return data_; }
    AudioClipLoadType loadType() const { return loadType_; }

    // The decoded samples; null unless the state is Loaded. Written by the
    // audio data loader (engine/audio/AudioClipData.h).
    AudioDataLoadState loadState() const { return state_; }
    const std::shared_ptr<const PcmBuffer>& pcm() const { return pcm_; }
    void SetLoadState(AudioDataLoadState state, std::shared_ptr<const PcmBuffer> pcm = nullptr) {
        state_ = state;
        pcm_ = std::move(pcm);
    }

private:
    AudioInfo info_;
    std::vector<std::uint8_t> data_;
    AudioClipLoadType loadType_ = AudioClipLoadType::DecompressOnLoad;
    AudioDataLoadState state_ = AudioDataLoadState::Unloaded;
    std::shared_ptr<const PcmBuffer> pcm_;
};

}  // namespace engine
