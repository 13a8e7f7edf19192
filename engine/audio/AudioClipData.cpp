/*
 * Queues decode requests for clips and carries them out later in a batch. Load marks a clip
 * Loading and adds a weak reference to a shared list; Step takes the whole list and decodes the
 * clips that are still alive and still Loading. The clip's own load state decides, so being listed
 * is not enough to be decoded.
 */
#include "engine/audio/AudioClipData.h"

#include <vector>

#include "engine/audio/AudioDecode.h"

namespace engine::AudioClipData {
namespace {
std::vector<std::weak_ptr<AudioClip>>& Pending() {
    static std::vector<std::weak_ptr<AudioClip>> list;
    return list;
}
}  // namespace

bool Load(const std::shared_ptr<AudioClip>& clip) {
    if (!clip) return false;
    switch (clip->loadState()) {
        case AudioDataLoadState::Loaded:
        case AudioDataLoadState::Loading: return true;
        case AudioDataLoadState::Failed: return false;
        case AudioDataLoadState::Unloaded: break;
    }
    clip->SetLoadState(AudioDataLoadState::Loading);
    Pending().push_back(clip);
    return true;
}

void Unload(AudioClip& clip) {
    if (clip.loadState() == AudioDataLoadState::Failed) return;
    // A waiting request of this clip finds it Unloaded at Step and is skipped.
    clip.SetLoadState(AudioDataLoadState::Unloaded);
}

std::size_t Step() {
    std::vector<std::weak_ptr<AudioClip>> now;
    now.swap(Pending());
    std::size_t decoded = 0;
    for (auto& weak : now) {
        auto clip = weak.lock();
        // A clip loaded, unloaded and loaded again before Step is listed twice: the first entry
        // settles its state and the second is skipped here.
        if (!clip || clip->loadState() != AudioDataLoadState::Loading) continue;
        std::shared_ptr<const PcmBuffer> pcm = DecodeClip(*clip);
        // Must be worked out before pcm is moved from in the call below.
        const auto state = pcm ? AudioDataLoadState::Loaded : AudioDataLoadState::Failed;
        clip->SetLoadState(state, std::move(pcm));
        ++decoded;
    }
    return decoded;
}

std::size_t PendingCount() { return Pending().size(); }

float Length(const AudioClip& clip) {
    const auto& pcm = clip.pcm();
    if (pcm && pcm->rate > 0) return static_cast<float>(pcm->frames()) / static_cast<float>(pcm->rate);
    return clip.length();
}

}  // namespace engine::AudioClipData
