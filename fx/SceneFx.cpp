/*
 * Drives script-placed effects through their life. Create copies what it needs from the
 * description, gets an instance from the effect manager and registers the scene effect there.
 * Update then waits for the real object, reports readiness once, starts playing and acts on the
 * time-out. Clear, shared by the time-out, Destroy and Dispose, hands the instance back and fires
 * the destroy callback. The scene effects themselves are rented from the pool in CSceneFxManager,
 * and leave use through its DestroySceneFx.
 */
#include "fx/SceneFx.h"

#include "core/log/ZLog.h"
#include "engine/time/Time.h"
#include "fx/FxCallbacks.h"
#include "fx/FxHooks.h"
#include "fx/FxManager.h"
#include "script/LuaFunction.h"
#include "script/LuaScriptMgr.h"

namespace wc {

namespace {

float Now() { return engine::Time::time(); }

// Never destroyed at exit (see FxManager); DestroyInstance ends it.
CSceneFxManager*& ManagerSlot() {
    static CSceneFxManager* instance = nullptr;
    return instance;
}

}  // namespace

void SceneFxBuildInfo::Reset() {
    fxName.clear();
    spawnPos = {};
    fxType = SceneFxType::None;
    fxWeight = FxWeight::DestroyOnLoad;
    sucCallBack = nullptr;
    destroyCallBack = nullptr;
    forceCreate = false;
    repeatTimes = 0;
    hideFxStrategy = FxHideStrategy::HideMiddleLevel;
    isFitScale = false;
    mSuccessCallBack = nullptr;
}

// Create copies the fields a scene effect keeps, so refilling the description later does not
// change effects already made.
std::shared_ptr<SceneFxBuildInfo>& SceneFx::mSceneBuildInfo() {
    static std::shared_ptr<SceneFxBuildInfo> info = std::make_shared<SceneFxBuildInfo>();
    return info;
}

SceneFx::SceneFx() = default;

SceneFx::~SceneFx() {
    if (FxManager* fx = FxManager::Existing()) fx->RemoveSceneFx(this);
}

// ---------------------------------------------------------------- creating, playing

void SceneFx::Create(const SceneFxBuildInfo& info) {
    // The same function may be passed in again, and disposing it then would end the callback
    // stored on the next line. A different one left from an earlier Create is let go without being
    // called.
    if (mDestroyLuaCB && mDestroyLuaCB != info.destroyCallBack) mDestroyLuaCB->Dispose();
    mDestroyLuaCB = info.destroyCallBack;
    SpawnTime = Now();
    SpawnPos = info.spawnPos;
    FxType = info.fxType;
    mSuccCallBack = info.mSuccessCallBack;
    FxManager& fx = FxManager::GetInstance();
    FX = fx.CreateParticleInstance(info.fxName, info.spawnPos, info.fxWeight, info.sucCallBack, info.forceCreate,
                                   info.hideFxStrategy, false);
    if (!FX) return;
    FX->SetLayer(FxHooks::GetTuning().SceneEffectLayer);
    // ParticleInstance::Play reads this switch, so it has to be set before the first play.
    if (FxType == SceneFxType::PlayLoop) FX->SetForceLoop(true);
    fx.AddSceneFx(this);
}

void SceneFx::Update() {
    if (!FX || !FX->IsCreateComplete() || !FX->IsInstanceObjValid()) return;
    if (!mHasCalledLuaCB) {
        // Raised before the call, so an Update entered from inside the callback does not report a
        // second time.
        mHasCalledLuaCB = true;
        // mLife goes away with this object, and the local weak pointer can still be asked
        // afterwards. That is why expired is tested before HoldsObject, which reads members.
        std::weak_ptr<int> life = mLife;
        FX->CallLuaSucCallBack();
        // The script may have destroyed the effect in its callback.
        if (life.expired() || !HoldsObject()) return;
        // Nothing of this object is touched after the host's callback, which may have ended it
        // too. Playing starts with a later Update.
        if (mSuccCallBack) {
            mSuccCallBack(this);
            return;
        }
    }
    // A hidden effect is neither started nor timed out. A PlayOnceHide effect rests here after its
    // time-out; once it is shown, mIsPlaying is still false, so Play runs again and sets a new
    // deadline.
    if (FX->IsHide()) return;
    if (!mIsPlaying) Play();
    if (FxType == SceneFxType::PlayOnceHide) {
        if (IsTimeOut()) {
            FX->MyFxSetActive(false);
            mIsPlaying = false;
        }
    } else if (FxType == SceneFxType::PlayOnceDestroy) {
        if (IsTimeOut()) {
            Clear();
            // Last: the pool disposes this scene effect.
            if (FxManager::GetInstance().RemoveSceneFx(this)) CSceneFxManager::GetInstance().DestroySceneFx(this, false);
        }
    }
}

void SceneFx::Play() {
    if (!FX || !FX->IsCreateComplete()) return;
    mIsPlaying = true;
    FX->Play(FxType == SceneFxType::PlayOnceHide);
    if (FxType == SceneFxType::PlayOnceDestroy || FxType == SceneFxType::PlayOnceHide) {
        SpawnTime = Now();
        // Counted from the start of play, not from Create, so waiting for the template uses up
        // none of the lifetime. Play at 10 with a lifetime of 2.5 gives 12.5, and IsTimeOut turns
        // true once the clock is past that.
        TimeOutDate = SpawnTime + FX->LifeTime();
    }
}

bool SceneFx::IsTimeOut() const {
    if (FX && FX->IsCreateComplete() && mIsPlaying) return Now() > TimeOutDate;
    // An effect still loading or not playing is not timed out; one without an instance is.
    return FX == nullptr;
}

// ---------------------------------------------------------------- ending

void SceneFx::Clear() {
    if (FX) {
        // FX is emptied before the hand-over, so a call that comes back in meanwhile finds no
        // instance and cannot return it twice.
        ParticleInstance* instance = FX;
        FX = nullptr;
        instance->DestroyOrCacheObject();
    }
    // Comes after the hand-over, so a script asking for the object from this callback gets null.
    CallOnceAndRelease(mDestroyLuaCB);
}

void SceneFx::Destroy() {
    // A complete play-once effect ends itself at its time-out; one whose
    // template never arrived would otherwise stay registered for good.
    if (FxType == SceneFxType::PlayOnceDestroy && FX && FX->IsCreateComplete()) return;
    Clear();
    // An explicit destroy gives the scene effect back for reuse, while the time-out in Update
    // takes it out of the pool.
    if (FxManager::GetInstance().RemoveSceneFx(this)) CSceneFxManager::GetInstance().DestroySceneFx(this, true);
}

void SceneFx::Reset() {
    mHasCalledLuaCB = false;
    SpawnPos = {};
    SpawnTime = 0;
    TimeOutDate = 0;
    // A destroy callback still held here is released without being called; Clear is the path that
    // calls it.
    ReleaseCallback(mDestroyLuaCB);
    mSuccCallBack = nullptr;
    mIsPlaying = false;
}

// Through Clear, disposing a scene effect also fires a destroy callback it still holds.
void SceneFx::Dispose() { Clear(); }

// ---------------------------------------------------------------- forwarding

void SceneFx::SetPosition(engine::Vector3 pos) {
    if (HoldsObject()) FX->set_Pos(pos);
}

engine::Vector3 SceneFx::GetPosition() const { return HoldsObject() ? FX->Pos() : engine::Vector3{}; }

void SceneFx::SetRotate(engine::Vector3 axis, float angle, int relativeTo) {
    if (!HoldsObject() || !FX->GetTransform()) return;
    engine::Transform* t = FX->GetTransform();
    const engine::Quaternion turn = engine::Quaternion::AngleAxis(angle, axis);
    // Multiplying the turn on the right rotates about the object's own axes, on the left about the
    // world's.
    if (relativeTo == 1) t->set_localRotation(t->localRotation() * turn);
    else t->set_rotation(turn * t->rotation());
}

void SceneFx::SetHideObject(bool hide) {
    if (FX) FX->MyFxSetActive(!hide);
}

engine::GameObject* SceneFx::GetGameobject() const { return HoldsObject() ? FX->InstanceObject() : nullptr; }

void SceneFx::SetScale(float scale) {
    // Replaces the transform's scale and does not go through ParticleInstance::SetScale, so start
    // sizes and CurrentScale stay as they are.
    if (HoldsObject() && FX->GetTransform()) FX->GetTransform()->set_localScale({scale, scale, scale});
}

void SceneFx::SetLocalScaleForAllChild(engine::Vector3 scale) {
    if (FX) FX->SetLocalScaleForAllChild(scale);
}

void SceneFx::SetLayer(int layer) {
    if (FX) FX->SetLayer(layer);
}

void SceneFx::Pause() {
    if (FX) FX->Pause();
}

void SceneFx::Resume() {
    if (FX) FX->Resume();
}

void SceneFx::SetPlaySpeed(float speed) {
    if (FX) FX->SetPlaySpeed(speed);
}

void SceneFx::SetLightningEffect(engine::Vector3 dstPos) {
    if (HoldsObject()) FX->SetLightningEffect(dstPos, nullptr, {}, {0, 0, 0, 0}, 0, 0, 0, 0);
}

void SceneFx::SetLightningEffect(engine::Vector3 dstPos, engine::Color clr, float width, int segmentFac,
                                 float noiseFac) {
    if (HoldsObject()) FX->SetLightningEffect(dstPos, nullptr, {}, clr, width, width, segmentFac, noiseFac);
}

void SceneFx::SetLightningEffect(engine::Vector3 dstPos, engine::Color clr, float startWidth, float endWidth,
                                 int segmentFac, float noiseFac) {
    if (HoldsObject()) FX->SetLightningEffect(dstPos, nullptr, {}, clr, startWidth, endWidth, segmentFac, noiseFac);
}

void SceneFx::SetLightningEffect(engine::Transform* targetTra, engine::Vector3 offset, float width, int segmentFac,
                                 float noiseFac) {
    if (HoldsObject()) FX->SetLightningEffect({}, targetTra, offset, {0, 0, 0, 0}, width, width, segmentFac, noiseFac);
}

void SceneFx::SetLightningEffect(engine::Transform* targetTra, engine::Vector3 offset, engine::Color clr, float width,
                                 int segmentFac, float noiseFac) {
    if (HoldsObject()) FX->SetLightningEffect({}, targetTra, offset, clr, width, width, segmentFac, noiseFac);
}

void SceneFx::SetLightningEffect(engine::Transform* targetTra, engine::Vector3 offset, engine::Color clr,
                                 float startWidth, float endWidth, int segmentFac, float noiseFac) {
    if (HoldsObject()) FX->SetLightningEffect({}, targetTra, offset, clr, startWidth, endWidth, segmentFac, noiseFac);
}

// ---------------------------------------------------------------- the pool

CSceneFxManager& CSceneFxManager::GetInstance() {
    CSceneFxManager*& slot = ManagerSlot();
    if (!slot) slot = new CSceneFxManager();
    return *slot;
}

void CSceneFxManager::DestroyInstance() {
    // Holds the manager until the function ends, so the pool is disposed before the manager is
    // deleted.
    std::unique_ptr<CSceneFxManager> gone(ManagerSlot());
    ManagerSlot() = nullptr;
    if (gone) gone->mSceneFxPool.Dispose();
}

CSceneFxManager::CSceneFxManager() { mSceneFxPool.Initialize({}, 5, 40); }

SceneFx* CSceneFxManager::CreateSceneFx() { return mSceneFxPool.RentObject(); }

void CSceneFxManager::DestroySceneFx(SceneFx* sfx, bool giveBack) {
    if (!sfx) return;
    const int key = mSceneFxPool.KeyOf(sfx);
    LuaScriptMgr::ReleaseLuaObj(sfx);
    // Key 0 means the pool does not know the object, so there is nothing to return; the scripts'
    // handle has been dropped by then all the same.
    if (key == 0) return;
    if (giveBack) mSceneFxPool.GiveBackObject(key);
    else mSceneFxPool.KickOutObjectFromPool(key);
}

}  // namespace wc
