#pragma once
// Plays an object's animation clips (or its animator) in a direction and
// reports the end: the driver that toggles and animation players use. It
// stays on its object once added and is enabled only while it plays; it
// steps the clips itself on real time, so the animation component stays
// disabled while driven.
#include <string>

#include "engine/anim/Animation.h"
#include "ui/toolkit/AnimationOrTween.h"
#include "ui/toolkit/EventDelegate.h"

namespace wc {

class ActiveAnimation : public engine::Cloneable<ActiveAnimation, engine::Behaviour> {
public:
    using Direction = AnimationOrTween::Direction;
    using EnableCondition = AnimationOrTween::EnableCondition;
    using DisableCondition = AnimationOrTween::DisableCondition;

    // The driver whose finish callbacks run.
    static inline ActiveAnimation* current = nullptr;

    EventDelegate::List onFinished;
    engine::Ref<engine::GameObject> eventReceiver;
    std::string callWhenFinished;

    // Starts the driver on the animation's object; null when that object
    // is inactive and the condition is not EnableThenPlay.
    static ActiveAnimation* Play(engine::Animation* anim, const std::string& clipName, Direction playDirection,
                                 EnableCondition enableBeforePlay, DisableCondition disableCondition);
    static ActiveAnimation* Play(engine::Animator* anim, const std::string& clipName, Direction playDirection,
                                 EnableCondition enableBeforePlay, DisableCondition disableCondition);
    static ActiveAnimation* Play(engine::Animation* anim, const std::string& clipName, Direction playDirection) {
        return Play(anim, clipName, playDirection, EnableCondition::DoNothing, DisableCondition::DoNotDisable);
    }
    static ActiveAnimation* Play(engine::Animation* anim, Direction playDirection) {
        return Play(anim, std::string(), playDirection);
    }

    bool isPlaying() const;
    float playbackTime() const;
    Direction lastDirection() const { return mLastDirection; }
    // Puts every state (or the animator) at the end of the current
    // direction at once; Reset at its start.
    void Finish();
    void Reset();

    void Update() override;

private:
    static engine::GameObject* Prepare(engine::GameObject* go, EnableCondition enableBeforePlay);
    void Play(const std::string& clipName, Direction playDirection);
    void Put(bool atEnd);

    engine::Ref<engine::Animation> mAnim;
    engine::Ref<engine::Animator> mAnimator;
    Direction mLastDirection = Direction::Toggle;
    Direction mDisableDirection = Direction::Toggle;
    bool mNotify = false;
    std::string mClip;
};

}  // namespace wc
