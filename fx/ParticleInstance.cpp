/*
 * Wraps one effect object from the moment it is taken in until it is handed back. Cast takes an
 * object, real or placeholder, sets its detail level and lets Gather collect the components that
 * playing, scaling and the lifetime estimate then work through; ClearGathered empties those lists
 * again. When the template is ready, LoadResourceComplete swaps the placeholder for a real object
 * and marks the instance complete. The number of gathered particle systems is also the share
 * reported to the manager's budget, so a change to the lists must keep that share in step.
 */
#include "fx/ParticleInstance.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "fx/FxActiveTracker.h"
#include "fx/FxCallbacks.h"
#include "fx/FxHooks.h"
#include "fx/FxManager.h"
#include "script/LuaFunction.h"

namespace wc {

namespace {

// The object itself and the descendants that are switched on below it (its
// own switch does not matter: clones stay off until they play).
template <class F>
void VisitSwitchedOn(engine::GameObject* root, F&& visit) {
    // Children are pushed last to first, so they pop in sibling order, each parent before its
    // children.
    std::vector<engine::GameObject*> stack{root};
    while (!stack.empty()) {
        engine::GameObject* go = stack.back();
        stack.pop_back();
        if (!go || go->IsDestroyed()) continue;
        // A switched-off child drops its whole branch, because its children are never pushed.
        if (go != root && !go->activeSelf()) continue;
        visit(go);
        engine::Transform* t = go->transform();
        for (int i = t->childCount() - 1; i >= 0; --i) stack.push_back(t->GetChild(i)->gameObject());
    }
}

}  // namespace

ParticleInstance::ParticleInstance() : mLayer(FxHooks::GetTuning().EffectLayer) {}

ParticleInstance::~ParticleInstance() {
    // Gather handed the tracker a pointer to this instance, so it has to let go first.
    if (mTracker) mTracker->Detach();
    ReleaseCallback(mSucCallBack);
}

int ParticleInstance::PSKey() {
    // Reset puts -1 back, so the first read after a new rent draws a new number. The counter is
    // shared by the instances and starts at 0, which makes the first key 1.
    if (mPsKey == -1) mPsKey = ++hashIndex;
    return mPsKey;
}

void ParticleInstance::RegisterLuaSucCB(LuaFunctionPtr cb) {
    ReleaseCallback(mSucCallBack);
    mSucCallBack = std::move(cb);
}

void ParticleInstance::CallLuaSucCallBack() {
    // Only the flag changes here; the object stays off. SceneFx::Update skips a hidden effect, so
    // clearing the flag is what lets it go on to Play, which switches the object on.
    if (mIsUIEffect) mIsHide = false;
    CallOnceAndRelease(mSucCallBack);
}

// ---------------------------------------------------------------- wrapping

void ParticleInstance::Cast(engine::GameObject* go, bool destroyOldObject) {
    Instance::Cast(go, destroyOldObject);
    if (!mObject) {
        ClearGathered();
        return;
    }
    // Has to run before Gather, which takes particle systems from switched-on branches only: a
    // system hidden here is neither played nor counted in the budget. An object from the pool
    // keeps the switches it came with.
    if (!mReuseFromPool) {
        if (mHideEffectStrategy == FxHideStrategy::HideMiddleLevel) HideMiddelLevelEffect(mObject);
        else if (mHideEffectStrategy == FxHideStrategy::HideHighLevel) HideHighLevelEffect(mObject);
    }
    mOriginAngle = mTransform ? mTransform->localRotation() : engine::Quaternion{};
    Gather();
    if (mIsUIEffect && !mIsUsingFakeObject) MyFxSetActive(false);
    // A freshly wrapped object has its sizes at scale 1 (pooled objects are
    // never rescaled: a rescaled instance is not cacheable), so the scale the
    // instance carries, perhaps set while a placeholder stood in, is applied
    // from 1.
    const float wanted = mCurrentScale;
    // SetScale returns early on an unchanged scale and divides by the current one, so it must find
    // 1 here. With a carried scale of 2, a start size of 3 becomes 3 / 1 * 2 = 6.
    mCurrentScale = 1;
    if (wanted != 1) {
        const bool cacheable = mObjectCanCache;
        SetScale(wanted);
        mObjectCanCache = cacheable;
    }
}

engine::GameObject* ParticleInstance::UnCast() {
    engine::GameObject* go = Instance::UnCast();
    ClearGathered();
    mIsUsingFakeObject = false;
    return go;
}

void ParticleInstance::Gather() {
    ClearGathered();
    mAnimator = mObject->GetComponentsInChildren<engine::Animator>(true);
    mAnimation = mObject->GetComponentsInChildren<engine::Animation>(true);
    mTrailRender = mObject->GetComponentsInChildren<engine::TrailRenderer>(true);
    VisitSwitchedOn(mObject, [this](engine::GameObject* go) {
        for (engine::ParticleSystem* ps : go->GetComponents<engine::ParticleSystem>()) mParticleSystem.push_back(ps);
    });
    // A placeholder gets no tracker, so it never reports itself active and adds nothing to the
    // budget.
    if (mIsUsingFakeObject) return;
    mTracker = mObject->GetComponent<FxActiveTracker>();
    if (!mTracker) mTracker = FxActiveTracker::AddTo(mObject);
    // Comes after the particle systems are collected, since an activation report counts them by
    // the size of that list.
    mTracker->Attach(this);
}

void ParticleInstance::ClearGathered() {
    // The object may go back to the pool: a loop forced on it is this
    // instance's, not the next owner's.
    for (engine::ParticleSystem* ps : mForcedLoop) ps->loop = false;
    mForcedLoop.clear();
    if (mTracker) mTracker->Detach();
    mTracker = nullptr;
    SetTrackedActive(false);
    mAnimator.clear();
    mAnimation.clear();
    mParticleSystem.clear();
    mTrailRender.clear();
}

void ParticleInstance::SetCountedInBudget(bool counted) {
    if (mCounted == counted) return;
    mCounted = counted;
    // The manager is sent the difference from the last share, not the share itself. With 3 systems
    // in an active object, registering sends 3 - 0 = 3 and unregistering sends 0 - 3 = -3, which
    // brings the total back.
    const int now = mCounted && mTrackedActive ? ActiveParticleSystemCnt() : 0;
    if (FxManager* fx = FxManager::Existing()) fx->ChangeActiveSystemCount(now - mContribution);
    mContribution = now;
}

void ParticleInstance::SetTrackedActive(bool active) {
    mTrackedActive = active;
    const int now = mCounted && mTrackedActive ? ActiveParticleSystemCnt() : 0;
    if (now == mContribution) return;
    if (FxManager* fx = FxManager::Existing()) fx->ChangeActiveSystemCount(now - mContribution);
    mContribution = now;
}

void ParticleInstance::SetLayer(int layer) {
    // Kept even without an object, because LoadResourceComplete applies it to the real object on
    // arrival.
    mLayer = layer;
    if (mObject && mObject->layer() != layer) Util::SetObjectAndChildrenLayer(mObject, layer);
}

// ---------------------------------------------------------------- detail levels

void ParticleInstance::HideHighLevelEffect(engine::GameObject* gameObject) {
    if (!gameObject) return;
    std::vector<engine::GameObject*> visited;
    VisitSwitchedOn(gameObject, [&](engine::GameObject* go) { visited.push_back(go); });
    // The list is complete before any switch is touched, so children of an object switched off
    // here are still checked by their own names.
    for (engine::GameObject* go : visited) {
        if (go->activeSelf() && go->name().ends_with(FxManager::HighLevelEffectPostFixName)) go->SetActive(false);
        else if (!go->activeSelf() && go->name().ends_with(FxManager::MidLevelEffectPostFixName)) go->SetActive(true);
    }
}

void ParticleInstance::HideMiddelLevelEffect(engine::GameObject* gameObject) {
    if (!gameObject) return;
    std::vector<engine::GameObject*> visited;
    VisitSwitchedOn(gameObject, [&](engine::GameObject* go) { visited.push_back(go); });
    for (engine::GameObject* go : visited) {
        // Both name endings go off here, which makes this the lower detail of the two strategies.
        if (go->activeSelf() && (go->name().ends_with(FxManager::HighLevelEffectPostFixName) ||
                                 go->name().ends_with(FxManager::MidLevelEffectPostFixName)))
            go->SetActive(false);
    }
}

// ---------------------------------------------------------------- playing

void ParticleInstance::MyFxSetActive(bool active) {
    if (!mObject) return;
    mIsHide = !active;
    mObject->SetActive(active);
}

void ParticleInstance::Play(bool restart) {
    // A request made on a placeholder is not stored. The owner has to call once the real object is
    // in, as SceneFx does by waiting for IsCreateComplete.
    if (!mObject || mIsUsingFakeObject) return;
    // Has to come first: the loops below skip animations and animators that are not active in the
    // hierarchy.
    MyFxSetActive(true);
    for (engine::Animation* a : mAnimation) {
        if (!a->gameObject() || !a->gameObject()->activeInHierarchy()) continue;
        if (auto clip = a->clip()) {
            if (engine::AnimationState* s = (*a)[clip->name()]) s->speed = mPlaySpeed;
        }
        if (restart && a->isPlaying()) a->Stop();
        a->Play();
    }
    for (engine::Animator* an : mAnimator) {
        if (!an->gameObject() || !an->gameObject()->activeInHierarchy()) continue;
        an->speed = mPlaySpeed;
        an->Play("", -1, 0);
    }
    for (auto it = mParticleSystem.rbegin(); it != mParticleSystem.rend(); ++it) {
        engine::ParticleSystem* ps = *it;
        if (restart) ps->Clear();
        ps->playbackSpeed = mPlaySpeed;
        ps->Play();
        // Only systems that did not loop before are noted, so ClearGathered switches off just
        // those. A second Play finds loop already on and notes nothing twice.
        if (mFroceLoop && !ps->loop) {
            ps->loop = true;
            mForcedLoop.push_back(ps);
        }
    }
    for (auto it = mTrailRender.rbegin(); it != mTrailRender.rend(); ++it) (*it)->Clear();
    mPlaying = true;
}

void ParticleInstance::Stop() {
    MyFxSetActive(false);
    mPlaying = false;
}

void ParticleInstance::Pause() {
    if (!mObject) return;
    // Only the particle systems halt; animators, legacy animations and mPlaying stay as they are.
    for (auto it = mParticleSystem.rbegin(); it != mParticleSystem.rend(); ++it) (*it)->Pause();
}

void ParticleInstance::Resume() {
    if (!mObject) return;
    for (auto it = mParticleSystem.rbegin(); it != mParticleSystem.rend(); ++it) (*it)->Play();
}

void ParticleInstance::SetPlaySpeed(float speed) {
    if (std::fabs(speed - mPlaySpeed) <= std::numeric_limits<float>::denorm_min()) return;
    // Stored even when nothing plays, because Play hands it to the components it starts.
    mPlaySpeed = speed;
    if (!mPlaying || !mObject || mIsUsingFakeObject) return;
    for (engine::Animator* an : mAnimator) an->speed = speed;
    for (engine::Animation* a : mAnimation) {
        if (auto clip = a->clip()) {
            if (engine::AnimationState* s = (*a)[clip->name()]) s->speed = speed;
        }
    }
    for (engine::ParticleSystem* ps : mParticleSystem) ps->playbackSpeed = speed;
}

// ---------------------------------------------------------------- scale, lifetime

void ParticleInstance::SetScale(float scale) {
    // Only the current scale is skipped: a scale near 1 after another one
    // still brings the sizes back. A scale that is not a positive number
    // would turn every later size into infinity or NaN.
    if (scale == mCurrentScale) return;
    // Written as a negation so that NaN, for which scale > 0 is false, is refused together with
    // zero and negative values.
    if (!(scale > 0) || !std::isfinite(scale)) {
        ZLog::LogWarning("ParticleInstance SetScale refused {0}, fx = {1}", scale, mPSName);
        return;
    }
    for (engine::ParticleSystem* ps : mParticleSystem) {
        // Dividing by the old scale gives back the size at scale 1. Going from scale 2 to 3, a
        // size of 6 becomes 6 / 2 * 3 = 9.
        if (!ps->hierarchyScaling) ps->startSize = ps->startSize / mCurrentScale * scale;
    }
    mCurrentScale = scale;
    mObjectCanCache = false;
}

void ParticleInstance::SetLocalScaleForAllChild(engine::Vector3 scale) {
    if (!mObject) return;
    // The factor goes onto the root and each visited descendant, and scales compound down the
    // hierarchy: with 2, a direct child ends up 4 times as large in the world. A second call
    // multiplies again.
    VisitSwitchedOn(mObject, [&](engine::GameObject* go) {
        engine::Transform* t = go->transform();
        const engine::Vector3 s = t->localScale();
        t->set_localScale({s.x * scale.x, s.y * scale.y, s.z * scale.z});
    });
    mObjectCanCache = false;
}

void ParticleInstance::SetLightningEffect(engine::Vector3, engine::Transform*, engine::Vector3, engine::Color, float,
                                          float, int, float) {}

float ParticleInstance::LifeTime() {
    // A negative value marks an estimate not made yet. Later calls return the first result, taken
    // at the play speed of that time, until Reset.
    if (mMaxLifeTime >= 0) return mMaxLifeTime;
    float life = 0;
    if (!mParticleSystem.empty()) {
        for (const engine::ParticleSystem* ps : mParticleSystem) {
            float t = ps->startDelay + ps->startLifetime;
            // Each burst adds its time plus one particle life, then one life comes off because t
            // began with one. Delay 1, life 2 and a burst at 0.5 give 3 + 2.5 - 2 = 3.5. Several
            // bursts add up, so the result is then an upper estimate.
            if (!ps->emissionTimes.empty()) {
                for (float at : ps->emissionTimes) t += at + ps->startLifetime;
                t -= ps->startLifetime;
            }
            if (!ps->loop && ps->emissionRate >= 0.01f) t += ps->duration;
            life = std::max(life, t);
        }
        for (engine::Animation* a : mAnimation)
            if (auto clip = a->clip()) life = std::max(life, clip->length);
    } else if (!mAnimation.empty()) {
        for (engine::Animation* a : mAnimation)
            if (auto clip = a->clip()) life = std::max(life, clip->length);
    } else if (!mAnimator.empty()) {
        // Reached only without particle systems and legacy animations. It measures the state the
        // first animator is in right now, on layer 0; if that has no name, the estimate stays 0.
        const engine::Animator::StateInfo info = mAnimator.front()->GetCurrentAnimatorStateInfo(0);
        if (info.name.empty()) ZLog::LogWarning("Get Animator length failed !!! fx = {0}", mPSName);
        else life = info.length;
    }
    // At speed 2, an effect of 4 seconds takes 2. Speed 0 cannot be divided by, so the unscaled
    // length stands.
    if (mPlaySpeed != 0) life /= mPlaySpeed;
    mMaxLifeTime = life;
    return mMaxLifeTime;
}

// ---------------------------------------------------------------- loading, ending

void ParticleInstance::LoadResourceComplete(ParticleInstance*) {
    if (!mIsUsingFakeObject) return;
    FxManager& fx = FxManager::GetInstance();
    engine::GameObject* go = fx.GetGameObjectFromPool(mPSPoolName);
    if (go) mReuseFromPool = true;
    else go = fx.CloneFromTemplate(mPSName);
    // On failure the placeholder stays in place and mCreateComplete stays false, so
    // SceneFx::Update goes on waiting.
    if (!go) {
        ZLog::LogError("Error:Load effect failed! name: {0}", mPSName);
        return;
    }
    Util::SetObjectAndChildrenLayer(go, mLayer);
    // Cleared before the swap, because Gather attaches the tracker only when this flag is off.
    mIsUsingFakeObject = false;
    engine::GameObject* placeholder = ReplaceInstanceObject(go);
    fx.AddFakeGameObjectToPool(placeholder);
    fx.AddActiveParticleCount(mPSName, this);
    mCreateComplete = true;
}

void ParticleInstance::DestroyOrCacheObject() {
    MyFxSetActive(false);
    mPlaying = false;
    // Without a manager (it is being destroyed) the object goes with its
    // roots.
    if (FxManager* fx = FxManager::Existing()) fx->DestroyParticleInstance(this);
    else UnCast();
}

void ParticleInstance::Reset() {
    // Goes first: the manager receives the instance while its names and cache flag, cleared below,
    // still hold.
    if (mObject) DestroyOrCacheObject();
    Instance::Reset();
    ClearGathered();
    SetCountedInBudget(false);
    mPSName.clear();
    mPSPoolName.clear();
    mIsUsingFakeObject = false;
    mPlaying = false;
    mIsHide = false;
    mCreateComplete = false;
    mFroceLoop = false;
    mIsUIEffect = false;
    mReuseFromPool = false;
    mMaxLifeTime = -1;
    mObjectCanCache = true;
    ReleaseCallback(mSucCallBack);
    mPsKey = -1;
    mHideEffectStrategy = FxHideStrategy::NotHide;
    mPlaySpeed = 1;
    mOriginAngle = engine::Quaternion{};
    mCurrentScale = 1;
}

void ParticleInstance::Dispose() {
    if (mObject) DestroyOrCacheObject();
}

}  // namespace wc
