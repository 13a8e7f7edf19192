#pragma once
// Plays animations on tracks over a skeleton: each track has a current
// entry (animation, loop, track time) and, while a new entry mixes in, the
// entry it mixes from. Tracks apply in order, later ones over earlier ones.
// Events fire when the track time passes their key times, completion when
// an entry reaches its end (every loop of a looping one).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/skeletal/Skeleton.h"

namespace engine::skeletal {

struct TrackEntry {
    int trackIndex = 0;
    const Animation* animation = nullptr;
    bool loop = false;
    float trackTime = 0;
    float timeScale = 1;
    float mixDuration = 0;
    float mixTime = 0;
    std::unique_ptr<TrackEntry> mixingFrom;
    // The track time when events were last fired (events in (last, now]).
    float lastTime = -1;
    bool completedOnce = false;

    // The animation time the track time maps to.
    float AnimationTime() const;
};

// Default and per-pair mix durations.
class AnimationStateData {
public:
    explicit AnimationStateData(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}
    const std::shared_ptr<const SkeletonData>& skeletonData() const { return data_; }
    float defaultMix = 0;
    void SetMix(std::string_view from, std::string_view to, float duration);
    float GetMix(const Animation* from, const Animation* to) const;

private:
    std::shared_ptr<const SkeletonData> data_;
    std::map<std::pair<std::string, std::string>, float> mixes_;
};

class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<AnimationStateData> data) : data_(std::move(data)) {}

    using EventListener = std::function<void(TrackEntry& entry, const EventData& event)>;
    using EntryListener = std::function<void(TrackEntry& entry)>;
    // Listener lists; Add returns an id for Remove.
    int AddEventListener(EventListener f);
    int AddCompleteListener(EntryListener f);
    void RemoveListener(int id);

    // Starts the named animation on a track; null (track unchanged) when the
    // skeleton data has no such animation. The entry that played there
    // mixes out over the pair's mix duration.
    TrackEntry* SetAnimation(int track, std::string_view name, bool loop);
    TrackEntry* GetCurrent(int track) const;
    const std::vector<std::unique_ptr<TrackEntry>>& tracks() const { return tracks_; }
    void ClearTrack(int track);
    void ClearTracks();

    // Advances every track by `delta` (scaled by timeScale and each entry's
    // own) and fires the events and completions passed.
    void Update(float delta);
    // Poses the skeleton with every track in order, over its current pose
    // (the animation component puts the bones to setup first each frame).
    void Apply(Skeleton& skeleton) const;

    float timeScale = 1;
    const std::shared_ptr<AnimationStateData>& data() const { return data_; }

private:
    void Fire(TrackEntry& e, float from, float to);
    std::shared_ptr<AnimationStateData> data_;
    std::vector<std::unique_ptr<TrackEntry>> tracks_;
    std::vector<std::pair<int, EventListener>> eventListeners_;
    std::vector<std::pair<int, EntryListener>> completeListeners_;
    int nextId_ = 1;
};

// Poses the skeleton with one animation at `time`; `alpha` < 1 blends from
// the current pose. Stepped keys (attachments, draw order) apply from
// alpha 0.5 on.
void ApplyAnimation(const Animation& animation, Skeleton& skeleton, float time, float alpha);

}  // namespace engine::skeletal
