#pragma once
// One live effect: the wrapper of the effect's real object or of an
// invisible placeholder, with what playing it needs (the particle systems,
// animators, legacy animations and trails found in the object), a play
// speed, a forced-loop switch, a detail-level hide strategy, a lifetime
// estimate and the script callback that reports it ready. Only FxManager
// makes instances (rented from its pool); a scene effect or an attached
// effect owns one and ends it with DestroyOrCacheObject. Main thread only.
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/particles/ParticleSystem.h"
#include "fx/FxTypes.h"
#include "model/Instance.h"
#include "script/LuaValue.h"

namespace wc {

class FxActiveTracker;

class ParticleInstance : public Instance {
public:
    ParticleInstance();
    ~ParticleInstance() override;

    // The load key: a fresh one (the last handed out + 1) the first time it
    // is read after renting; waiting-list entries compare it to tell a
    // recycled instance apart.
    int PSKey();

    const std::string& PSName() const { return mPSName; }
    void set_PSName(std::string name) { mPSName = std::move(name); }
    const std::string& PSPoolName() const { return mPSPoolName; }
    void set_PSPoolName(std::string name) { mPSPoolName = std::move(name); }
    bool IsUsingFakeObject() const { return mIsUsingFakeObject; }
    void set_IsUsingFakeObject(bool on) { mIsUsingFakeObject = on; }
    bool IsCreateComplete() const { return mCreateComplete; }
    void set_IsCreateComplete(bool on) { mCreateComplete = on; }
    bool IsUIEffect() const { return mIsUIEffect; }
    void set_IsUIEffect(bool on) { mIsUIEffect = on; }
    bool ReUseFromPool() const { return mReuseFromPool; }
    void set_ReUseFromPool(bool on) { mReuseFromPool = on; }
    engine::Quaternion OriginAngle() const { return mOriginAngle; }
    int ActiveParticleSystemCnt() const { return static_cast<int>(mParticleSystem.size()); }
    bool IsHide() const { return mIsHide; }
    bool IsPlaying() const { return mPlaying; }
    bool ObjectCanBeCache() const { return mObjectCanCache; }
    void SetObjectCanBeCache(bool on) { mObjectCanCache = on; }
    FxHideStrategy HideStrategy() const { return mHideEffectStrategy; }
    void SetHideAdvanceEffect(FxHideStrategy strategy) { mHideEffectStrategy = strategy; }
    void SetForceLoop(bool on) { mFroceLoop = on; }
    bool IsForceLoop() const { return mFroceLoop; }
    bool IsInstanceObjValid() const { return mObject != nullptr && !mObject->IsDestroyed(); }
    float PlaySpeed() const { return mPlaySpeed; }
    float CurrentScale() const { return mCurrentScale; }
    const std::vector<engine::ParticleSystem*>& ParticleSystems() const { return mParticleSystem; }

    // Holds cb in place of the callback held before (which is released).
    void RegisterLuaSucCB(LuaFunctionPtr cb);
    // The readiness report: a window effect is unhidden first; a held
    // callback is called once, then released.
    void CallLuaSucCallBack();

    void Cast(engine::GameObject* go, bool destroyOldObject) override;
    engine::GameObject* UnCast() override;
    void SetLayer(int layer) override;
    void Reset() override;
    void Dispose() override;

    void Play(bool restart);
    void Stop();
    void Pause();
    void Resume();
    void SetPlaySpeed(float speed);
    void MyFxSetActive(bool active);
    void SetHideObject(bool hide) { MyFxSetActive(!hide); }
    // Particle sizes follow the scale (systems that scale with the
    // hierarchy are left to it); the instance is no longer cacheable.
    void SetScale(float scale);
    void SetLocalScaleForAllChild(engine::Vector3 scale);
    // The chain-lightning look: the line renderer and chain component come
    // with the effects on models; until then nothing happens.
    void SetLightningEffect(engine::Vector3 dstPos, engine::Transform* targetTra, engine::Vector3 offset,
                            engine::Color clr, float startWidth, float endWidth, int segmentFac, float noiseFac);

    // Seconds the effect runs, computed once per rent.
    float LifeTime();

    // The template arrived: the real object takes the placeholder's place.
    void LoadResourceComplete(ParticleInstance* particleInstance);
    // The owner ends the instance: object off, back to the manager.
    void DestroyOrCacheObject();

    static void HideHighLevelEffect(engine::GameObject* gameObject);
    static void HideMiddelLevelEffect(engine::GameObject* gameObject);

    // The budget's bookkeeping: while registered, the instance's particle
    // systems count whenever its object is active in the scene.
    void SetCountedInBudget(bool counted);
    bool CountedInBudget() const { return mCounted; }

    static inline int hashIndex = 0;

private:
    friend class FxActiveTracker;
    void Gather();
    void ClearGathered();
    void SetTrackedActive(bool active);

    std::vector<engine::Animator*> mAnimator;
    std::vector<engine::Animation*> mAnimation;
    std::vector<engine::ParticleSystem*> mParticleSystem;
    std::vector<engine::TrailRenderer*> mTrailRender;
    // The systems Play made loop (they did not before).
    std::vector<engine::ParticleSystem*> mForcedLoop;
    int mPsKey = -1;
    std::string mPSName;
    std::string mPSPoolName;
    bool mIsUsingFakeObject = false;
    bool mPlaying = false;
    bool mIsHide = false;
    bool mCreateComplete = false;
    bool mObjectCanCache = true;
    bool mFroceLoop = false;
    bool mIsUIEffect = false;
    bool mReuseFromPool = false;
    FxHideStrategy mHideEffectStrategy = FxHideStrategy::NotHide;
    int mLayer = 0;
    float mMaxLifeTime = -1;
    engine::Quaternion mOriginAngle{};
    LuaFunctionPtr mSucCallBack;
    float mPlaySpeed = 1;
    float mCurrentScale = 1;
    // The budget: the tracker on the wrapped object reports its activation;
    // the counted systems are added to the manager's total while both the
    // instance is registered and the object is active.
    FxActiveTracker* mTracker = nullptr;
    bool mCounted = false;
    bool mTrackedActive = false;
    int mContribution = 0;
};

}  // namespace wc
