#pragma once
// Loading and unloading of clips' decoded samples. A load request moves an
// unloaded clip to Loading; the samples are decoded at the next Step (the
// audio device's Update runs it once per frame), so the clip reads as Loading
// for the rest of the frame it was asked for in. A clip that does not decode
// becomes Failed with one error line naming it, and is not tried again: it
// plays silence.
#include <cstddef>
#include <memory>

#include "engine/assets/AudioClip.h"

namespace engine::AudioClipData {

// True when the clip is Loaded or now Loading; false for a null or Failed clip.
bool Load(const std::shared_ptr<AudioClip>& clip);
// Drops the decoded samples (a Loading request is cancelled): Unloaded. A
// Failed clip stays Failed.
void Unload(AudioClip& clip);
// Decodes every clip waiting; returns how many were decoded.
std::size_t Step();
std::size_t PendingCount();
// Seconds: of the decoded samples once loaded, else as probed from the file
// (0 for a compressed clip not loaded yet).
float Length(const AudioClip& clip);

}  // namespace engine::AudioClipData
