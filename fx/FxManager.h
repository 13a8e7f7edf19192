#pragma once
// The process-wide effect manager. A caller asks for an effect by name and
// position and gets an instance at once; its object is a recycled one from
// the keyed pool, a fresh copy of the loaded template, or an invisible
// placeholder (while the template loads, while the quality tier's particle
// budget is used up, or while the diagnostics hide every effect). Given-back
// objects go to the pool or to a deferred-destroy queue emptied one object
// per frame. The manager counts the live instances for the budget, expires
// templates that nobody used for a while, updates the scene effects every
// frame and keeps a shared cache of effect textures.
//
// The loading side (FxManagerLoading.cpp) reads the dependency file
// "effect.json", loads an effect's bundle with its dependencies (deepest
// first, one load per name, held back while the first screen shows), builds
// the template "{name}_prefab", keeps only its texture bundles loaded and
// wakes the instances waiting for it.
//
// Driven from outside: the driver calls OnUpdate every frame, the pool
// manager PoolUpdate right after. Main thread only.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/pool/ObjectPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "fx/FxTypes.h"
#include "fx/ParticleInstance.h"
#include "model/GameObjectPool.h"
#include "resource/bundle/BatchManager.h"
#include "script/LuaValue.h"

namespace wc {

class SceneFx;
struct TexDecoderResult;

class FxManager {
public:
    static constexpr std::string_view FakeGameObjectName = "_tempFxObj";
    static constexpr std::string_view HighLevelEffectPostFixName = "_gj";
    static constexpr std::string_view MidLevelEffectPostFixName = "_zj";
    static constexpr std::string_view HighLevelEffectPoolName = "_gjpool";
    static constexpr std::string_view MidLevelEffectPoolName = "_zjpool";
    static constexpr int kObjectPoolCap = 1000;

    enum class EffectDecodeLevel : std::int32_t { ignore = -1, begin = 0, end = 1 };
    struct TemplateEffectInfo {
        engine::Ref<engine::GameObject> go;
        EffectDecodeLevel decodedLevel = EffectDecodeLevel::end;
        std::string mainRoleInstanceKey;
    };
    using LoadFxBundleSuccess = std::function<void(ParticleInstance*)>;
    struct LoadingEffectInfo {
        int hashCode = 0;
        int psKey = 0;
        LoadFxBundleSuccess loadCallBack;
    };
    struct WaitingBatchData {
        std::string MainAssetUrl;
        std::vector<std::string> dependes;
        WWWLoaderBatch::BatchComplete fun;
        std::string name;
        std::string mainRoleInstanceKey;
    };
    // The dependency file: per key, the bundle names it depends on.
    struct EffectDependInfo {
        std::map<std::string, std::vector<std::string>> m_ResourcesInfo;
    };

    static FxManager& GetInstance();
    // The manager when it exists (it is not made by asking).
    static FxManager* Existing();
    // Destroys the manager with its roots, pools and templates (tests,
    // shutdown).
    static void DestroyInstance();

    FxManager();
    ~FxManager();
    FxManager(const FxManager&) = delete;
    FxManager& operator=(const FxManager&) = delete;

    // ---- instances
    // Null for an empty name; fixScale is accepted and not used.
    ParticleInstance* CreateParticleInstance(const std::string& name, engine::Vector3 pos, FxWeight createrWeight,
                                             LuaFunctionPtr sucCallBack, bool forceCreate, FxHideStrategy strategy,
                                             bool fixScale);
    void DestroyParticleInstance(ParticleInstance* instance);
    static std::string GetFxPoolName(const std::string& name, FxHideStrategy strategy);
    bool IsSystemLeisure() const;

    // ---- per frame
    void OnUpdate(float deltaTime);
    void PoolUpdate();
    void ClearAllCache(bool clearHighWeightResource);
    void AddSceneFx(SceneFx* fx);
    bool RemoveSceneFx(SceneFx* fx);

    // ---- live-instance bookkeeping
    void AddActiveParticleCount(const std::string& psName, ParticleInstance* instance);
    void SubActiveParticleCount(const std::string& psName, bool isFakeObj, ParticleInstance* instance);
    int GetTotalEffectCount() const { return static_cast<int>(mAllParticleInstance.size()); }
    int GetTotalNonFakeEffectCount() const { return mTotalNonFakeEffectCount; }
    // The particle systems of registered instances whose objects are active
    // in the scene, kept as they switch (see FxActiveTracker).
    int GetTotalActiveParticleSystemCount() const { return mActiveParticleSystemCount; }
    // The same count walked over every registered instance (tests, checks).
    int CountActiveParticleSystems() const;
    void ChangeActiveSystemCount(int delta) { mActiveParticleSystemCount += delta; }
    const std::unordered_map<std::string, int>& NonFakeEffectDic() const { return mNonFakeEffectDic; }

    // ---- object sources and sinks
    engine::GameObject* GetGameObjectFromPool(const std::string& poolName);
    engine::GameObject* CloneFromTemplate(const std::string& name);
    void AddGameObjectToPool(const std::string& key, engine::GameObject* obj, engine::Quaternion originAngle);
    void AddFakeGameObjectToPool(engine::GameObject* obj);
    engine::GameObject* RentFakeGameObject(engine::Vector3 pos);
    void PushGameObjectToDestroy(engine::GameObject* go);
    GameObjectPool& ObjectPoolOfFx() { return *mFxObjectPool; }
    std::size_t DestroyQueueSize() const { return mObjectToDestroy.size(); }

    // ---- the shared texture cache
    void AddTextureToCache(const std::string& key, std::shared_ptr<engine::Texture2D> tex);
    std::shared_ptr<engine::Texture2D> TryGetCacheTexture(const std::string& key) const;
    void ReleaseAllCacheEffectTexture() { mEffectShareTexture.clear(); }
    std::size_t CachedTextureCount() const { return mEffectShareTexture.size(); }

    // ---- templates and loading
    void ReadEffectDependencyConfig();
    // The dependency file's text mapped; false with the reason when it is
    // not a JSON object with the one member "m_ResourcesInfo" of string
    // lists.
    static bool ParseEffectDependency(std::string_view text, EffectDependInfo& out, std::string& error);
    std::optional<std::vector<std::string>> GetShaderDependencyConfig() const;
    static void OnFirstScreenClose();
    void DecodeCallBack(const TexDecoderResult& result);
    bool PreLoadCommonFxTemplate(const std::string& name, LuaFunctionPtr sucCallBack, FxWeight createWeight);
    bool PreLoadMainRoleFxTemplate(const std::string& name, LuaFunctionPtr sucCallBack, FxWeight createWeight,
                                   FxHideStrategy strategy);
    bool PreLoadMainRoleFxTemplate(const std::string& name, LuaFunctionPtr sucCallBack, FxWeight createWeight);
    void CreateLoaderBatch(const std::string& name, WWWLoaderBatch::BatchComplete batchComplete,
                           const std::string& mainRoleInstanceKey);
    bool AddTemplate(engine::GameObject* go, EffectDecodeLevel decodeLevel, const std::string& mainRoleInstanceKey,
                     WWWLoaderBatch* loaderBatch);
    void DeleteTemple(engine::GameObject* go);
    bool AddMainRoleGameObjectToPool(const std::string&, engine::GameObject*, engine::Quaternion) { return true; }
    void ClearMainRoleGameObjectsPool() {}
    // Dependencies of a key, deepest first; each key is expanded once, so a
    // cycle in the file ends.
    std::vector<std::string> GetAllDepenList(const std::string& key) const {
        return ExpandDependencies(FxdependInfo, key);
    }
    static std::vector<std::string> ExpandDependencies(const EffectDependInfo& info, const std::string& key);

    // State, for callers and tests.
    const EffectDependInfo& DependInfo() const { return FxdependInfo; }
    bool IsLoading(const std::string& name) const { return mLoadingFxMap.count(name) != 0; }
    bool HasTemplate(const std::string& name) const;
    int WaitingCount(const std::string& name) const;
    std::optional<FxWeight> WeightOf(const std::string& name) const;
    std::size_t HeldBackLoadCount() const { return WaitingBatchQueue.size(); }
    const std::vector<WWWLoader*>* PinnedLoaders(const std::string& name) const;
    int SceneFxCount() const { return static_cast<int>(mSceneFxList.size()); }

    static inline std::string m_EffectShader = "dependencies_shader";

private:
    void Init();
    engine::Transform* Root(engine::Ref<engine::GameObject>& root, const char* name, bool parked);
    void RecoverGameObject(engine::GameObject* go, engine::Vector3 pos);
    void AddToFxPoolRoot(engine::GameObject* go, engine::Quaternion originAngle);
    void TryClearOutDataTemplate();
    bool CanClearTemplate(const std::string& name) const;
    void MarkUsed(const std::string& name);
    // Loading.
    void SubmitBatch(const std::string& name, const std::string& mainPath, const std::vector<std::string>& deps,
                     WWWLoaderBatch::BatchComplete fun, const std::string& mainRoleInstanceKey);
    void DelegateAddTemplete(WWWLoaderBatch* batch);
    void LoadFailed(const std::string& name);
    void TryLoadSuccessCallBack(const std::string& name);
    void TryCallPreLoadCompleteCallBack(const std::string& name, const std::string& mainRoleInstanceKey);
    bool PreLoadFxTemplateInternal(const std::string& name, LuaFunctionPtr sucCallBack, FxWeight createWeight,
                                   const std::string& mainRoleInstanceKey);
    void AddTempDependence(engine::GameObject* go, WWWLoaderBatch* loaderBatch);
    void RemoveTempDependence(engine::GameObject* go);
    WWWLoaderBatch::BatchComplete CompletionCallBack();

    std::unique_ptr<GameObjectPool> mFxObjectPool;
    // The deferred-destroy queue by identity code: the oldest object first.
    std::map<std::uint64_t, engine::Ref<engine::GameObject>> mObjectToDestroy;
    std::vector<SceneFx*> mSceneFxList;
    std::unordered_map<int, ParticleInstance*> mAllParticleInstance;
    ObjectPool<ParticleInstance> mParticleInstancePool;
    std::unordered_map<std::string, std::vector<LoadingEffectInfo>> LoadSuccessDic;
    std::unordered_map<std::string, LuaFunctionPtr> mPreLoadCallBackMap;
    std::unordered_map<std::string, TemplateEffectInfo> mFxTemplateMap;
    std::unordered_map<std::string, bool> mLoadingFxMap;
    EffectDependInfo FxdependInfo;
    std::unordered_map<std::string, std::vector<WWWLoader*>> mFxTempToLoaderDict;
    std::unordered_map<std::string, FxWeight> mFxWeightMap;
    std::unordered_map<std::string, std::shared_ptr<engine::Texture2D>> mEffectShareTexture;
    std::unordered_map<std::string, int> mNonFakeEffectDic;
    int mTotalNonFakeEffectCount = 0;
    int mActiveParticleSystemCount = 0;
    std::unordered_map<std::string, float> mLastUseTimeStamp;
    std::unordered_map<std::string, bool> mIsLastUseTimeCache;
    float mLastClearTime = 0;
    engine::Ref<engine::GameObject> mFxPoolRoot;
    engine::Ref<engine::GameObject> mSceneFxRoot;
    engine::Ref<engine::GameObject> mFxTemplateRoot;
    engine::Ref<engine::GameObject> mMainRoleEffectRoot;

    static inline std::deque<WaitingBatchData> WaitingBatchQueue;
};

}  // namespace wc
