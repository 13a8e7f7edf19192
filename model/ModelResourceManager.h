#pragma once
// The pieces models are built from (materials, textures, clip sets, bone
// templates, mesh holders), kept after their bundles were read so the next
// model of the same look takes them from memory. Entries are reference
// counted; one nobody references goes once it has been idle longer than its
// cache time. The sweep runs in the component's own per-frame call, every
// 5 s, and releases one entry per frame while the common cache time is
// positive so that unloading is spread over frames. Mesh holders are never
// swept; only ReleaseAllIdleMeshHolder forgets them.
//
// Cache times come from ModelHooks::tuning, read at every check, so a
// change by the scripts or the low-memory handlers applies at the next sweep.
//
// The common maps (shared textures, cube maps, materials) keep their
// objects until the process ends.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "model/ModelHooks.h"
#include "model/VisualPropertyInfo.h"

namespace wc {

class TemplateFactory;

class ModelResourceManager : public engine::Behaviour {
public:
    enum class ResCacheType : std::int32_t {
        MaterialType = 0,
        TextureType = 1,
        AnimationType = 2,
        GameObjectType = 3,
        ObjectType = 4,
    };

    struct ResKey {
        ResCacheType resType = ResCacheType::MaterialType;
        std::string resName;
        bool operator==(const ResKey& o) const { return resType == o.resType && resName == o.resName; }
        int GetHashCode() const;
    };
    struct ResKeyHash {
        std::size_t operator()(const ResKey& k) const { return static_cast<std::size_t>(static_cast<std::uint32_t>(k.GetHashCode())); }
    };

    class ResValue {
    public:
        engine::Ref<engine::Object> obj;
        std::vector<engine::Ref<engine::Object>>* objs() { return hasObjs ? &objArray : nullptr; }
        std::vector<engine::Ref<engine::Object>> objArray;
        bool hasObjs = false;
        int refCount = 0;
        float lastUseTime = 0;
        float extraCacheTime = 0;
        bool animationCompleted = true;
        bool preLoadAnimCompleted = true;
        bool hasAnim2BundleName = false;
        std::unordered_map<std::string, std::string> anim2BundleName;
        std::unordered_map<std::string, bool> loadCompletedAnim;
        std::vector<TemplateFactory*> referenceFactory;
        // The entry's key and its place in the flat list the sweep walks.
        ResKey key;
        std::size_t slot = 0;

        void Reset();
        void SetAnim2BundleName(const std::unordered_map<std::string, std::string>* info);
        void AddCompleteAnim(const std::string& animName);
        bool GetOneAnimationLoadCompleted(const std::string& animName) const;
        void SetAnimationLoadCompleted(bool v) { animationCompleted = v; }
        bool GetAnimationLoadCompleted() const { return animationCompleted; }
        void SetPreLoadAnimCompleted(bool v) { preLoadAnimCompleted = v; }
        bool GetPreLoadAnimCompleted() const { return preLoadAnimCompleted; }
        void AddReferenceFac(TemplateFactory* fac);
        void RemoveReferenceFac(TemplateFactory* fac);
    };

    static constexpr float kCheckIntervalTime = 5;
    static constexpr int kCheckTickCount = 1;
    static constexpr std::size_t kPoolMin = 20;
    static constexpr std::size_t kPoolShrinkPoint = 200;

    static ModelResourceManager& GetInstance();
    // Null until the first GetInstance.
    static ModelResourceManager* Existing();
    // Releases every entry and destroys the component's object (tests).
    static void DestroyInstance();

    // One asset object; the cache owns it from here. Nothing for a null
    // object, an empty name or a key already present.
    void SetResCache(engine::Object* res, ResCacheType resType, const std::string& resName, EntityType eType);
    // An object array (a clip set); null array with completed=false makes
    // an empty entry to be filled clip by clip.
    ResValue* SetResCache(const std::vector<engine::Ref<engine::Object>>* res, ResCacheType resType,
                          const std::string& resName, EntityType eType, bool completed);
    ResValue* GetResCache(ResCacheType type, const std::string& name);
    bool FindResValue(const ResKey& key, ResValue*& value);
    bool Contains(const ResKey& key) const { return mResMap.count(key) != 0; }
    static ResKey CreateKey(ResCacheType type, const std::string& name) { return ResKey{type, name}; }
    std::size_t Count() const { return mResMap.size(); }

    bool AddResRefCount(ResCacheType type, const std::string& name) { return AddResRefCount(ResKey{type, name}); }
    bool AddResRefCount(const ResKey& key);
    void SubResRefCount(ResCacheType type, const std::string& name) { SubResRefCount(ResKey{type, name}); }
    void SubResRefCount(const ResKey& key);

    std::shared_ptr<engine::Texture2D> TryGetCacheTexture2D(const std::string& name);
    std::shared_ptr<engine::Material> TryGetCacheMaterial(const std::string& name);
    engine::Object* TryGetCacheMesh(const std::string& name);
    // A new active copy of the parked bone template, or null.
    engine::GameObject* TryGetCacheBone(const std::string& name);
    const std::vector<engine::Ref<engine::Object>>* TryGetCacheAnim(const std::string& name);

    float GetCacheUnUsedTime() const;
    float GetExtraCacheTimeByType(EntityType eType, ResCacheType resType) const;

    void AddMaterialTextureProperty(const std::string& matName, const std::unordered_map<std::string, std::string>* info);
    const std::unordered_map<std::string, std::string>* GetMaterialTextureProperty(const std::string& matName) const;

    void AddCommTexture2D(const std::string& name, std::shared_ptr<engine::Texture2D> texture);
    void AddCommCubeMap(const std::string& name, std::shared_ptr<engine::Texture> cubemap);
    void AddCommMaterial(const std::string& name, std::shared_ptr<engine::Material> material);
    std::shared_ptr<engine::Texture2D> GetCommTexture2D(const std::string& name) const;
    std::shared_ptr<engine::Texture> GetCommCubeMap(const std::string& name) const;
    std::shared_ptr<engine::Material> GetCommMaterial(const std::string& name) const;

    // The per-frame sweep with the frame's delta.
    void Sweep(float deltaTime);
    void Update() override;
    void ReleaseAllIdleMeshHolder();
    void SubCacheTimeAfterChangeScene();
    void ImmediateReleaseAllUnUsedCache();

    ModelResourceManager();
    ~ModelResourceManager() override;

private:
    static float Now();
    ResValue* CreateValue(float extraTime);
    void GiveBack(std::unique_ptr<ResValue> value);
    void ReleaseEntry(const ResKey& key, ResValue& value);
    // The sweep body with the common cache time to apply.
    void RunSweep(float commonCacheTime);
    void ReleaseAll();
    ResValue* Insert(ResKey key, std::unique_ptr<ResValue> value);
    // Removes the listed keys from the map and the flat list.
    void RemoveListed();

    std::unordered_map<ResKey, std::unique_ptr<ResValue>, ResKeyHash> mResMap;
    std::unordered_map<std::string, std::shared_ptr<engine::Texture2D>> mCommTextureMap;
    std::unordered_map<std::string, std::shared_ptr<engine::Texture>> mCommCubemapMap;
    std::unordered_map<std::string, std::shared_ptr<engine::Material>> mCommMaterialMap;
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> mMaterialTexturePropertyInfo;
    // Every entry of the map, so that the sweep walks contiguous memory.
    std::vector<ResValue*> mEntries;
    std::vector<std::unique_ptr<ResValue>> mPool;
    std::vector<ResKey> mTmpDelList;
    float mCurDeltaTime = 0;
    bool mImmediateCheck = false;
};

}  // namespace wc
