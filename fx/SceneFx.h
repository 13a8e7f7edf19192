#pragma once
// Effects placed freely in the world by the scripts (a hit spark, a spell
// on the ground). The script takes a scene effect from the pool
// (CSceneFxManager), fills a description (SceneFxBuildInfo) and calls
// Create; the scene effect asks the effect manager for an instance, reports
// readiness to the script once, plays it and, by its play mode, destroys
// itself, hides itself or keeps playing when the effect's lifetime is over.
// Times are the engine's scaled frame time. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "core/pool/IPooledObjSupporter.h"
#include "core/pool/ObjectPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "fx/FxTypes.h"
#include "fx/ParticleInstance.h"
#include "script/LuaValue.h"

namespace wc {

class SceneFx;

enum class SceneFxType : std::int32_t {
    // Play once, then destroy itself.
    PlayOnceDestroy = 0,
    // Play once from the start, then hide; shown again, it replays.
    PlayOnceHide = 1,
    // Every particle system forced to loop until destroyed.
    PlayLoop = 2,
    // Play until destroyed; no time-out, no forced loop.
    None = 3,
};

class SceneFxBuildInfo {
public:
    using SuccessCallBack = std::function<void(SceneFx*)>;

    // Every field zero or null: PlayOnceDestroy, DontDestroyOnLoad,
    // HideHighLevel (Reset gives the usual description).
    SceneFxBuildInfo() = default;
    void Reset();

    std::string fxName;
    engine::Vector3 spawnPos{};
    SceneFxType fxType = SceneFxType::PlayOnceDestroy;
    FxWeight fxWeight = FxWeight::DontDestroyOnLoad;
    LuaFunctionPtr sucCallBack;
    LuaFunctionPtr destroyCallBack;
    bool forceCreate = false;
    int repeatTimes = 0;
    FxHideStrategy hideFxStrategy = FxHideStrategy::HideHighLevel;
    bool isFitScale = false;
    // The host's own callback (not reachable from the scripts).
    SuccessCallBack mSuccessCallBack;
};

class SceneFx : public IPooledObjSupporter {
public:
    // The shared description the scripts refill for every effect.
    static std::shared_ptr<SceneFxBuildInfo>& mSceneBuildInfo();

    SceneFx();
    ~SceneFx() override;

    void Create(const SceneFxBuildInfo& info);
    void Play();
    void Destroy();
    void SetPosition(engine::Vector3 pos);
    void SetPosition(float x, float y, float z) { SetPosition(engine::Vector3{x, y, z}); }
    // relativeTo: 0 the world's axes, 1 the object's own.
    void SetRotate(engine::Vector3 axis, float angle, int relativeTo);
    engine::Vector3 GetPosition() const;
    void SetHideObject(bool hide);
    engine::GameObject* GetGameobject() const;
    void SetScale(float scale);
    void SetLocalScaleForAllChild(engine::Vector3 scale);
    void SetLayer(int layer);
    void Pause();
    void Resume();
    void SetPlaySpeed(float speed);
    void SetLightningEffect(engine::Vector3 dstPos);
    void SetLightningEffect(engine::Vector3 dstPos, engine::Color clr, float width, int segmentFac, float noiseFac);
    void SetLightningEffect(engine::Vector3 dstPos, engine::Color clr, float startWidth, float endWidth,
                            int segmentFac, float noiseFac);
    void SetLightningEffect(engine::Transform* targetTra, engine::Vector3 offset, float width, int segmentFac,
                            float noiseFac);
    void SetLightningEffect(engine::Transform* targetTra, engine::Vector3 offset, engine::Color clr, float width,
                            int segmentFac, float noiseFac);
    void SetLightningEffect(engine::Transform* targetTra, engine::Vector3 offset, engine::Color clr,
                            float startWidth, float endWidth, int segmentFac, float noiseFac);

    // Host-facing.
    void Update();
    bool IsTimeOut() const;
    void Clear();
    void Reset() override;
    void Dispose();

    ParticleInstance* FX = nullptr;
    engine::Vector3 SpawnPos{};
    float SpawnTime = 0;
    float TimeOutDate = 0;
    SceneFxType FxType = SceneFxType::PlayOnceDestroy;
    bool mHasCalledLuaCB = false;
    LuaFunctionPtr mDestroyLuaCB;
    SceneFxBuildInfo::SuccessCallBack mSuccCallBack;
    bool mIsPlaying = false;

private:
    bool HoldsObject() const { return FX && FX->IsInstanceObjValid(); }
    // Gone with the object: a callback that destroyed the scene effect is
    // noticed through it.
    std::shared_ptr<int> mLife = std::make_shared<int>(0);
};

class CSceneFxManager {
public:
    static CSceneFxManager& GetInstance();
    // Disposes every scene effect (tests).
    static void DestroyInstance();

    CSceneFxManager();
    SceneFx* CreateSceneFx();
    // With giveBack the scene effect goes back to the pool for reuse; else
    // it leaves the pool for good. Either way the scripts' handle on it is
    // dropped.
    void DestroySceneFx(SceneFx* sfx, bool giveBack);
    ObjectPool<SceneFx>& Pool() { return mSceneFxPool; }

private:
    ObjectPool<SceneFx> mSceneFxPool;
};

}  // namespace wc
