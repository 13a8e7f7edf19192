/*
 * Plays named clips on a model's animator and keeps the last accepted request as the current
 * animation. A request runs from PlayAnimation through ChangeAnimation, which drops repeats of a
 * running loop, to PlayAnimationImpl, which asks CheckAnimation whether the clip is loaded and
 * listed. If it is not, the request is still recorded, and PlayAnimAfterLoadClip starts it once
 * the clip arrives. OnInit must bind a model first; Reset unbinds it and clears the record and the
 * clip table.
 */
#include "model/AnimManager.h"

#include "core/log/ZLog.h"
#include "engine/time/Time.h"
#include "model/ModelData.h"
#include "model/TemplateFactoryManager.h"

namespace wc {

// The pointer aims into the vector, so a later append to mClipList can leave it dangling; read the
// length before anything adds a clip.
const float* AnimManager::FindClip(const std::string& name) const {
    if (!mClipList) return nullptr;
    for (const auto& [n, len] : *mClipList)
        if (n == name) return &len;
    return nullptr;
}

void AnimManager::OnInit(ModelData* entity) {
    if (!entity) return;
    mEntity = entity;
    mAnimation = engine::Ref<engine::Animator>(entity->GetInstance().ObjAnimation());
    engine::Animator* a = mAnimation.get();
    if (!a || !a->runtimeAnimatorController()) return;
    mClipList.emplace();
    for (const auto& clip : a->runtimeAnimatorController()->animationClips()) {
        // Placeholders of a split clip set are measured once the real clip
        // arrives as an override.
        if (!clip || clip->name().find("_tmp") != std::string::npos || FindClip(clip->name())) continue;
        mClipList->emplace_back(clip->name(), clip->length);
    }
}

bool AnimManager::PlayAnimation(const std::string& animName, float speedMultifer, float startTime, int animWrapMode,
                                EAnimCrossFadeType fadeType, float fadeTime, int layer) {
    if (animName.empty()) return false;
    // One static scratch record serves every manager, so it is reset first to keep values of
    // another model's request out.
    AnimationData& r = msTmpAnimationData;
    r.Reset();
    r.AnimationName = animName;
    r.AnimationSpeed = speedMultifer;
    r.StartTime = startTime;
    r.FadeTime = fadeTime;
    r.layer = layer;
    // A wrap mode of 0 becomes 8 here, so such a request does not match the loop test in
    // ChangeAnimation, and asking for the same clip again is passed on to be played again.
    r.AnimWrapMode = animWrapMode == 0 ? kWrapClampForever : animWrapMode;
    r.IsCrossFade = fadeType == EAnimCrossFadeType::True || fadeType == EAnimCrossFadeType::Default;
    return ChangeAnimation(r);
}

bool AnimManager::ChangeAnimation(const AnimationData& request) {
    if (!mEntity) return false;
    if (mCurAnimData.AnimWrapMode == kWrapLoop && request.AnimWrapMode == kWrapLoop &&
        mCurAnimData.AnimationName == request.AnimationName)
        return false;
    // The result is ignored, so true to the caller means the request was recorded, not that the
    // clip is already running.
    PlayAnimationImpl(request);
    mEntity->RemoveAnimFx();
    return true;
}

bool AnimManager::PlayAnimationImpl(const AnimationData& next) {
    bool played = false;
    if (CheckAnimation(next.AnimationName)) {
        engine::Animator* a = mAnimation.get();
        a->speed = next.AnimationSpeed;
        // The first clip after a Reset has nothing to fade from and starts directly, whatever the
        // request says.
        if (mCurAnimData.AnimationName.empty() || !next.IsCrossFade)
            a->Play(next.AnimationName, next.layer, next.StartTime);
        else
            a->CrossFadeInFixedTime(next.AnimationName, next.FadeTime, next.layer, next.StartTime);
        played = true;
    }
    // Remembered either way, so a clip still loading plays when it arrives;
    // the fade settings of the current record stay as they were.
    mCurAnimData.AnimWrapMode = next.AnimWrapMode;
    mCurAnimData.AnimationName = next.AnimationName;
    mCurAnimData.AnimationSpeed = next.AnimationSpeed;
    mCurAnimData.CurrentFrame = static_cast<float>(engine::Time::frameCount());
    return played;
}

void AnimManager::RestoreCurAnimation() {
    if (mCurAnimData.AnimationName.empty() || !CheckAnimation(mCurAnimData.AnimationName)) return;
    mCurAnimData.CurrentFrame = static_cast<float>(engine::Time::frameCount());
    mAnimation->Play(mCurAnimData.AnimationName, 0, 0);
}

// More than a query: through the factory it can start a load, and on success it may extend the
// clip table and rebind the animator. The name "null" skips the table look-up but still needs the
// factory's yes and an animator.
bool AnimManager::CheckAnimation(const std::string& animName) {
    if (animName.empty()) return false;
    if (!TryLoadAnimAssetBeforePlay(animName, mEntity ? mEntity->GetId() : -1)) return false;
    if (!mAnimation) return false;
    if (animName == "null") return true;
    return FindClip(animName) != nullptr;
}

bool AnimManager::TryLoadAnimAssetBeforePlay(const std::string& animName, int entityId) {
    TemplateFactory* f = mEntity ? mEntity->GetTemplateFactory() : nullptr;
    if (!f || !f->TryLoadAnimAssetBeforePlay(animName, entityId, true)) return false;
    AddClipToList(animName);
    return true;
}

void AnimManager::PlayAnimAfterLoadClip(int entityId, const std::string& animName) {
    // Handles are pooled: a late clip of an earlier model is not played on
    // the one that reuses the handle.
    if (!mEntity || mEntity->GetId() != entityId) return;
    AddClipToList(animName);
    // The current record never receives fade, layer or start values, so a late clip starts by a
    // direct Play on layer 0 from time 0.
    if (mCurAnimData.AnimationName == animName) PlayAnimationImpl(mCurAnimData);
}

void AnimManager::AddClipToList(const std::string& animName) {
    engine::Animator* a = mAnimation.get();
    if (!a) return;
    // Placeholders stay out of the table here too: their length is not the
    // length of the clip that will replace them.
    if (mClipList && !FindClip(animName) && a->runtimeAnimatorController() &&
        animName.find("_tmp") == std::string::npos) {
        for (const auto& clip : a->runtimeAnimatorController()->animationClips())
            if (clip && clip->name() == animName) {
                mClipList->emplace_back(animName, clip->length);
                break;
            }
    }
    if (TemplateFactory* f = mEntity ? mEntity->GetTemplateFactory() : nullptr; f && f->CheckNeedRebind()) a->Rebind();
}

float AnimManager::GetCurrentAnimationNormalizedTime() {
    engine::Animator* a = mAnimation.get();
    if (!a) {
        ZLog::LogError("[AnimManager] GetNormalize Failed!");
        return 0;
    }
    // During a transition the state being entered is reported, not the one being left.
    return a->IsInTransition(0) ? a->GetNextAnimatorStateInfo(0).normalizedTime
                                : a->GetCurrentAnimatorStateInfo(0).normalizedTime;
}

float AnimManager::GetAnimateLength(const std::string& anim_name) {
    if (!CheckAnimation(anim_name)) return 0;
    const float* len = FindClip(anim_name);
    return len ? *len : 0;
}

void AnimManager::Reset() {
    mCurAnimData.Reset();
    mAnimation.reset();
    mEntity = nullptr;
    mClipList.reset();
}

}  // namespace wc
