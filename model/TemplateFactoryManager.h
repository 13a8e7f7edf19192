#pragma once
// Models that look alike share one template: the factory of a template key
// has the bundles loaded once, by the spawner of the first model that asks,
// keeps the finished template object and serves every later model of the
// key from it (an idle pooled instance, else a fresh copy). A template no
// model uses is kept for the cache time on the global clock, then destroyed
// with its pooled instances and its resource references.
//
// The manager is a component on the persistent object
// "TemplateFactoryManager": its own per-frame call serves the waiting
// models of every ready factory and destroys the expired ones. Main thread
// only.
#include <functional>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "model/GameObjectPool.h"
#include "resource/bundle/ResCommon.h"

namespace wc {

class TemplateFactory {
public:
    enum class FactoryStatus : std::int32_t { EMPTY = 0, LOADING = 1, READY = 2, Created = 3 };

    explicit TemplateFactory(std::string templateKey);
    ~TemplateFactory();
    TemplateFactory(const TemplateFactory&) = delete;
    TemplateFactory& operator=(const TemplateFactory&) = delete;

    FactoryStatus GetFactoryStatus() const { return mStatus; }
    void SetFactoryStatus(FactoryStatus status) { mStatus = status; }
    bool IsEmpty() const { return mStatus == FactoryStatus::EMPTY; }
    bool IsReady() const { return mStatus == FactoryStatus::READY; }
    bool IsCreated() const { return mStatus == FactoryStatus::Created; }
    bool IsReadyOrCreated() const { return IsReady() || IsCreated(); }
    bool IsInvalidStatus() const { return IsReadyOrCreated() && !GetTemplateGameObject(); }

    void AddRefCount(int id);
    void SubRefCount(int id);
    int GetRefCount() const { return static_cast<int>(mRefEntityIdList.size()); }
    const std::vector<int>& GetRefEntityIds() const { return mRefEntityIdList; }
    void AddRequestEntityID(int id) { mWaitingEntityIdList.push_back(id); }
    const std::vector<int>& GetWaitingEntityIds() const { return mWaitingEntityIdList; }

    bool SetTemplateGameObject(engine::GameObject* go);
    engine::GameObject* GetTemplateGameObject() const { return mGameObject.get(); }
    const std::string& GetTemplateKey() const { return mTemplateKey; }
    // An active copy of the template; with no template, a warning and an
    // empty object.
    engine::GameObject* Produce();
    void DestoyTemplateGameObject();

    void SetFinishedLoadAsset(bool flag) { mFinishedLoadAsset = flag; }
    bool GetFinishedLoadAsset() const { return mFinishedLoadAsset; }
    void AddThreadTextureCnt(const std::string&, const std::string&) { ++mTotalThreadTextureCount; }
    void AddCompleteThreadTextureCount(const std::string&) { ++mCompleteThreadTextureCount; }
    bool AsyncTextureComplete() const { return mCompleteThreadTextureCount >= mTotalThreadTextureCount; }
    bool AllDependAssetAreReady() const { return mFinishedLoadAsset && AsyncTextureComplete(); }
    bool TrySetFactoryReady();
    // A new load of the key starts from nothing: a texture batch that
    // failed before left counts that would never complete.
    void RestartLoadProgress() {
        mFinishedLoadAsset = false;
        mTotalThreadTextureCount = 0;
        mCompleteThreadTextureCount = 0;
    }

    // One release per resource of the model resource cache the template
    // holds a reference to; ClearDependResKey runs them in order.
    void AddDependResKey(std::function<void()> release) { mDependResKeyList.push_back(std::move(release)); }
    void ClearDependResKey();

    // Without a split clip set every clip counts as loaded.
    bool GetAllAnimationLoadCompleted() const { return true; }
    bool TryLoadAnimAssetBeforePlay(const std::string&, int, bool) const { return true; }
    bool CheckNeedRebind() {
        const bool need = mNeedReBind;
        mNeedReBind = false;
        return need;
    }
    bool AddAnimClipToAllGameObject(const std::shared_ptr<engine::AnimationClip>& clip);

    // The pass asks every factory both each frame; the quiet answers stay
    // inline.
    bool CheckNeedDestroy(float cacheTime) const {
        return mRefEntityIdList.empty() && IsReadyOrCreated() && ResCommon::GlobalNowTime - mLastUseTime >= cacheTime;
    }
    void SubCacheTimeAfterChangeScene(float seconds);
    bool UpdateWaitingList() {
        if (mWaitingEntityIdList.empty() || !IsReadyOrCreated()) return false;
        return ServeWaitingList();
    }
    float GetLastUseTime() const { return mLastUseTime; }

private:
    bool ServeWaitingList();

    engine::Ref<engine::GameObject> mGameObject;
    std::vector<int> mRefEntityIdList;
    std::vector<int> mWaitingEntityIdList;
    std::vector<std::function<void()>> mDependResKeyList;
    FactoryStatus mStatus = FactoryStatus::EMPTY;
    float mLastUseTime = 0;
    std::string mTemplateKey;
    bool mFinishedLoadAsset = false;
    int mTotalThreadTextureCount = 0;
    int mCompleteThreadTextureCount = 0;
    bool mNeedReBind = false;
};

class TemplateFactoryManager : public engine::Behaviour {
public:
    static constexpr int kInstancePoolCap = 60;

    static TemplateFactoryManager& GetInstance();
    // Destroys the manager's object and every factory (tests, shutdown).
    static void DestroyInstance();

    TemplateFactory* CreateTemplateFactory(const std::string& name);
    TemplateFactory* GetTemplateFactory(const std::string& name) const;
    engine::GameObject* GetTemplateGameObject(const std::string& name) const;
    engine::GameObject* ProduceFromFactory(const std::string& name);

    void AddInstaceToPool(const std::string& key, engine::GameObject* go);
    engine::GameObject* GetInstaceFromPool(const std::string& templateKey);
    void ClearInstancePoolByKey(const std::string& key) { mModelInstacePool->ClearCacheByKey(key); }
    void AddAnimClipToAllPoolGameobject(const std::string& key, const std::shared_ptr<engine::AnimationClip>& clip) {
        mModelInstacePool->AddAnimClipToAllPoolGameobject(key, clip);
    }
    void PoolUpdate() { mModelInstacePool->Update(); }

    // Every factory of the map, in key order.
    const std::vector<TemplateFactory*>& GetAllTemplateFactory() const { return mFactoryOrder; }
    GameObjectPool& GetModelInstancePool() { return *mModelInstacePool; }
    static float GetFactoryMaxCacheTime();

    void SubCacheTimeAfterChangeScene();
    void ImmediateReleaseAllUnUsedFactory();
    void PrintWarningInfo();

    // The per-frame pass with the given cache time.
    void RunPass(float cacheTime);
    void Update() override;

    TemplateFactoryManager();
    ~TemplateFactoryManager() override;

private:
    static void ReleaseModelInstance(engine::GameObject* go);

    void AddToMap(std::unique_ptr<TemplateFactory> factory);

    std::unordered_map<std::string, std::unique_ptr<TemplateFactory>> mTemplateFactoryMap;
    // The map's factories in key order: the pass walks a flat list.
    std::vector<TemplateFactory*> mFactoryOrder;
    bool mIsUpdating = false;
    std::vector<std::unique_ptr<TemplateFactory>> mTmpTemplateFactoryList;
    std::unique_ptr<GameObjectPool> mModelInstacePool;
    std::vector<std::string> mDelKey;
};

}  // namespace wc
