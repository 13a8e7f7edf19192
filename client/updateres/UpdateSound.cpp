/*
 * Routes update-screen music to an installed player, or to a static recorder that logs each
 * request while none is set.
 */
#include "client/updateres/UpdateSound.h"

#include "engine/assets/AudioClip.h"

namespace wc {

namespace {
std::shared_ptr<IUpdateSound>& Current() {
    static std::shared_ptr<IUpdateSound> current;
    return current;
}
}  // namespace

void RecordingUpdateSound::PlayBGMusic(const std::shared_ptr<engine::AudioClip>& clip, bool loop, float vol) {
    Played p;
    // Kept apart from the name, which is empty for a null clip and for an unnamed one.
    p.hadClip = clip != nullptr;
    if (clip) p.clip = clip->name();
    p.loop = loop;
    p.vol = vol;
    played.push_back(p);
}

RecordingUpdateSound& DefaultUpdateSound() {
    static RecordingUpdateSound player;
    return player;
}

// Fetch it anew per use: SetUpdateSound may destroy the player behind an earlier reference.
IUpdateSound& UpdateSound() { return Current() ? *Current() : DefaultUpdateSound(); }

void SetUpdateSound(std::shared_ptr<IUpdateSound> player) { Current() = std::move(player); }

}  // namespace wc
