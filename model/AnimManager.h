#pragma once
// The small player around the animator of a model's scene object: one per
// model handle. It keeps a table of clip lengths from the animator's
// controller, plays requests (a looping request of the running loop is not
// restarted), replays the current animation after a rebuild, and ties
// playback to late clips: a clip still loading is remembered as current
// and played when it arrives. Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Animation.h"

namespace wc {

class ModelData;

// One animation request.
struct AnimationData {
    std::string AnimationName;  // empty: none
    float AnimationSpeed = 1;
    // 0 default, 1 once, 2 loop, 4 ping-pong, 8 clamp-forever.
    int AnimWrapMode = 0;
    bool IsCrossFade = false;
    // A normalised time for a direct play; a time offset in seconds for a
    // cross-fade.
    float StartTime = 0;
    float FadeTime = 0;  // seconds
    std::int32_t layer = 0;
    float CurrentFrame = -1;  // the engine frame at which it started

    void Reset() { *this = AnimationData(); }
};

enum class EAnimCrossFadeType : std::int32_t { Default = 2, True = 1, False = 0 };

class AnimManager {
public:
    static constexpr int kWrapLoop = 2;
    static constexpr int kWrapClampForever = 8;

    void OnInit(ModelData* entity);
    bool PlayAnimation(const std::string& animName, float speedMultifer, float startTime, int animWrapMode,
                       EAnimCrossFadeType fadeType, float fadeTime, int layer);
    void RestoreCurAnimation();
    bool CheckAnimation(const std::string& animName);
    float GetAnimateLength(const std::string& anim_name);
    float GetCurrentAnimationNormalizedTime();
    const std::string& GetCurrenAnimationName() const { return mCurAnimData.AnimationName; }
    const std::string& CurrentAnimName() const { return mCurAnimData.AnimationName; }
    const AnimationData& CurrentAnimation() const { return mCurAnimData; }
    // Asks the model's template factory for the clip (it starts loading a
    // missing late clip and calls PlayAnimAfterLoadClip when it arrives).
    bool TryLoadAnimAssetBeforePlay(const std::string& animName, int entityId);
    void PlayAnimAfterLoadClip(int entityId, const std::string& animName);
    void AddClipToList(const std::string& animName);
    void Reset();

    // The clip table (name, length in seconds) in the controller's order;
    // none until an animator with a controller has been seen.
    const std::optional<std::vector<std::pair<std::string, float>>>& ClipList() const { return mClipList; }
    engine::Animator* GetAnimator() const { return mAnimation.get(); }

private:
    bool ChangeAnimation(const AnimationData& request);
    bool PlayAnimationImpl(const AnimationData& next);
    const float* FindClip(const std::string& name) const;

    ModelData* mEntity = nullptr;
    engine::Ref<engine::Animator> mAnimation;
    AnimationData mCurAnimData;
    static inline AnimationData msTmpAnimationData;
    std::optional<std::vector<std::pair<std::string, float>>> mClipList;
};

}  // namespace wc
