/*
 * Drives legacy clips or an animator forwards or backwards and signals when the end in that
 * direction is reached. The static Play overloads find or add the driver on the target's object,
 * store the settings and start playback through the private Play. Update then steps time until
 * nothing is left to play, switches the driver off, runs the finish callbacks and may deactivate
 * the object. The last direction is shared state: it decides what counts as the end, what a toggle
 * does next and whether the object is deactivated.
 */
#include "ui/toolkit/ActiveAnimation.h"

#include <cmath>

#include "engine/time/Time.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/UIPanel.h"

namespace wc {

using engine::AnimationState;

engine::GameObject* ActiveAnimation::Prepare(engine::GameObject* go, EnableCondition enableBeforePlay) {
    if (!go) return nullptr;
    if (!go->activeInHierarchy()) {
        // Only EnableThenPlay wakes an inactive object; IgnoreDisabledState is refused here just
        // like DoNothing.
        if (enableBeforePlay != EnableCondition::EnableThenPlay) return nullptr;
        BrimTools::SetActive(go, true);
        if (!go->GetComponentsInChildren<UIPanel>().empty()) UIPanel::Refresh();
    }
    return go;
}

ActiveAnimation* ActiveAnimation::Play(engine::Animation* anim, const std::string& clipName, Direction dir,
                                       EnableCondition enableBeforePlay, DisableCondition disableCondition) {
    engine::GameObject* go = Prepare(anim ? anim->gameObject() : nullptr, enableBeforePlay);
    if (!go) return nullptr;
    auto* aa = go->GetComponent<ActiveAnimation>();
    if (!aa) aa = go->AddComponent<ActiveAnimation>();
    aa->mAnim = anim;
    // The cast works because the two enums share values: DisableAfterReverse and Reverse are both
    // -1, DoNotDisable and Toggle both 0, DisableAfterForward and Forward both 1.
    aa->mDisableDirection = static_cast<Direction>(disableCondition);
    // Callbacks from an earlier run are dropped, so callers must add theirs after Play has
    // returned.
    aa->onFinished.clear();
    aa->Play(clipName, dir);
    anim->Sample();
    return aa;
}

ActiveAnimation* ActiveAnimation::Play(engine::Animator* anim, const std::string& clipName, Direction dir,
                                       EnableCondition enableBeforePlay, DisableCondition disableCondition) {
    engine::GameObject* go = Prepare(anim ? anim->gameObject() : nullptr, enableBeforePlay);
    if (!go) return nullptr;
    auto* aa = go->GetComponent<ActiveAnimation>();
    if (!aa) aa = go->AddComponent<ActiveAnimation>();
    aa->mAnimator = anim;
    aa->mDisableDirection = static_cast<Direction>(disableCondition);
    aa->onFinished.clear();
    aa->Play(clipName, dir);
    anim->Update(0.0f);
    return aa;
}

void ActiveAnimation::Play(const std::string& clipName, Direction dir) {
    // The last direction starts as Toggle, so a first toggle plays Forward, the next one Reverse,
    // and so on.
    if (dir == Direction::Toggle) dir = mLastDirection != Direction::Forward ? Direction::Forward : Direction::Reverse;
    if (engine::Animation* anim = mAnim.get()) {
        set_enabled(true);
        anim->set_enabled(false);
        if (clipName.empty()) {
            if (!anim->isPlaying()) anim->Play();
        } else if (!anim->IsPlaying(clipName)) {
            anim->Play(clipName);
        }
        const float sign = static_cast<float>(static_cast<int>(dir));
        for (AnimationState& s : anim->states()) {
            if (!clipName.empty() && s.name != clipName) continue;
            // Taking the absolute value first keeps repeated reversals from flipping the sign
            // back: a speed of -2 becomes 2 for Forward and stays -2 for Reverse.
            s.speed = std::fabs(s.speed) * sign;
            // Only a state resting at the wrong end is moved to the other one; a clip caught
            // halfway turns round from where it is.
            if (dir == Direction::Reverse && s.time == 0) s.time = s.length();
            else if (dir == Direction::Forward && s.time == s.length()) s.time = 0;
        }
        mLastDirection = dir;
        mNotify = true;
        anim->Sample();
    } else if (engine::Animator* animator = mAnimator.get()) {
        // If the same clip is still running, only the direction changes and the position is kept;
        // otherwise it starts at 0 for Forward or 1 for Reverse.
        if (enabled() && isPlaying() && mClip == clipName) {
            mLastDirection = dir;
            return;
        }
        set_enabled(true);
        mNotify = true;
        mLastDirection = dir;
        mClip = clipName;
        animator->Play(mClip, -1, dir == Direction::Forward ? 0.0f : 1.0f);
    }
}

bool ActiveAnimation::isPlaying() const {
    if (engine::Animation* anim = mAnim.get()) {
        for (AnimationState& s : anim->states()) {
            if (!s.enabled) continue;
            if (mLastDirection == Direction::Forward ? s.time < s.length() : (mLastDirection == Direction::Reverse && s.time > 0))
                return true;
        }
        return false;
    }
    if (engine::Animator* animator = mAnimator.get()) {
        // Clamping makes a normalized time beyond 1 count as finished, so a looping state also
        // ends after one pass.
        const float t = std::fmin(std::fmax(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.0f), 1.0f);
        if (mLastDirection == Direction::Reverse) return t > 0;
        return t < 1;
    }
    return false;
}

float ActiveAnimation::playbackTime() const {
    if (engine::Animation* anim = mAnim.get()) {
        for (AnimationState& s : anim->states())
            if (s.enabled) return s.time;
        return 0;
    }
    if (engine::Animator* animator = mAnimator.get()) {
        const auto info = animator->GetCurrentAnimatorStateInfo();
        // Normalized time becomes seconds here: 0.25 of a 2 second state gives 0.5.
        return std::fmin(std::fmax(info.normalizedTime, 0.0f), 1.0f) * info.length;
    }
    return 0;
}

void ActiveAnimation::Put(bool atEnd) {
    // Finish on a forward run and Reset on a reverse run go to the full length; the other two
    // pairs go to 0. No callback runs here; an enabled driver reports the end from its next Update
    // with a nonzero step.
    const bool toLength = atEnd == (mLastDirection != Direction::Reverse);
    if (engine::Animation* anim = mAnim.get()) {
        for (AnimationState& s : anim->states()) {
            if (s.enabled) s.time = toLength ? s.length() : 0;
        }
        anim->Sample();
    } else if (engine::Animator* animator = mAnimator.get()) {
        animator->Play(mClip, 0, toLength ? 1.0f : 0.0f);
    }
}

void ActiveAnimation::Finish() { Put(true); }
void ActiveAnimation::Reset() { Put(false); }

void ActiveAnimation::Update() {
    const float dt = engine::Time::unscaledDeltaTime();
    if (dt == 0) return;
    if (engine::Animator* animator = mAnimator.get()) {
        animator->Update(mLastDirection == Direction::Reverse ? -dt : dt);
        if (isPlaying()) return;
        animator->set_enabled(false);
        set_enabled(false);
    } else if (engine::Animation* anim = mAnim.get()) {
        bool playing = false;
        for (AnimationState& s : anim->states()) {
            if (!s.enabled) continue;
            s.time += s.speed * dt;
            if (s.speed < 0) {
                // An overshoot is pinned to the exact end: time 0.05 at speed -1 with a 0.1 step
                // would be -0.05 and becomes 0. Play relies on this when it compares times with 0
                // and the length.
                if (s.time > 0) playing = true;
                else s.time = 0;
            } else if (s.time < s.length()) {
                playing = true;
            } else {
                s.time = s.length();
            }
        }
        anim->Sample();
        if (playing) return;
        set_enabled(false);
    } else {
        set_enabled(false);
        return;
    }
    if (!mNotify) return;
    // Cleared, with the driver already disabled, before the callbacks run, so a callback that
    // calls Play again leaves both set for the new run.
    mNotify = false;
    if (!current) {
        current = this;
        EventDelegate::Execute(onFinished);
        if (eventReceiver && !callWhenFinished.empty()) eventReceiver->SendMessage(callWhenFinished);
        current = nullptr;
    }
    // Tested after the callbacks: with DisableAfterReverse, a callback that restarts the clip
    // Forward changes the last direction and the object stays active.
    if (mDisableDirection != Direction::Toggle && mLastDirection == mDisableDirection)
        BrimTools::SetActive(gameObject(), false);
}

}  // namespace wc
