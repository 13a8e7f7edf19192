#pragma once
// The background music of the update screen. The sound manager joins later;
// until then the default player plays nothing and remembers what it was
// asked to play.
#include <memory>
#include <string>
#include <vector>

namespace engine {
class AudioClip;
}

namespace wc {

class IUpdateSound {
public:
    virtual ~IUpdateSound() = default;
    // clip may be null: the caller did not find it.
    virtual void PlayBGMusic(const std::shared_ptr<engine::AudioClip>& clip, bool loop, float vol) = 0;
};

class RecordingUpdateSound : public IUpdateSound {
public:
    struct Played {
        std::string clip;  // empty when there was no clip
        bool hadClip = false;
        bool loop = false;
        float vol = 0;
    };
    void PlayBGMusic(const std::shared_ptr<engine::AudioClip>& clip, bool loop, float vol) override;
    std::vector<Played> played;
};

// The player in use; the recording one until another is set.
IUpdateSound& UpdateSound();
// Replaces the player; null brings the recording one back.
void SetUpdateSound(std::shared_ptr<IUpdateSound> player);
// The recording player (what would have played).
RecordingUpdateSound& DefaultUpdateSound();

}  // namespace wc
