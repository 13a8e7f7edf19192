#pragma once
// The UI's resource service: loads UI atlases, frame atlases, icon bundles
// and the bundles of the runtime icon atlas through the bundle batch
// service, counts which scene objects use which resource, and releases what
// no object has used for longer than its cache time in a release pass the
// driver runs every frame (at most once a second unless forced).
//
// A component on the persistent scene object "UI_Resource" at
// (-10000, -10000, 0); instantiated atlases live as its children. Widgets
// and atlases are held by handle, so one destroyed meanwhile (a reload
// destroys atlases that live widgets still show) reads as null, never as a
// dangling pointer. Main thread only.
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "resource/bundle/BatchManager.h"
#include "ui/manager/GameUIManager.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UITexture.h"

namespace engine {
class AssetBundle;
class GameObject;
}  // namespace engine

namespace wc {

class LuaFunction;

enum class ResourceType { Type_Atlas = 0, Type_Icon = 1, Type_Texture = 2, Type_Frame = 3, Type_DynamicAtlas = 4 };

// The use record of one named resource.
struct RemoveResInfo {
    static constexpr float kInUse = std::numeric_limits<float>::max();
    int count = 0;
    float time = kInUse;
    ResourceType resourceType = ResourceType::Type_Atlas;
};

// One instantiated (or registered) bundle.
struct ResourceInfo {
    std::string mPath;
    std::string mName;
};

// The instantiated bundles, in insertion order.
class UILoadResource {
public:
    ResourceInfo& AddResourceInfo(const std::string& path, const std::string& name);
    ResourceInfo* GetResourceInfo(const std::string& path);
    // True when some record's path contains `path` (a relative address
    // matches the full address around it); false for an empty path.
    bool Contains(const std::string& path) const;
    void Remove(const ResourceInfo* info);
    std::size_t size() const { return list_.size(); }

private:
    std::vector<std::unique_ptr<ResourceInfo>> list_;
};

class UILabel;

class UIResourceManager : public engine::Behaviour {
public:
    using Completion = std::function<void()>;

    // One cached window template: a dormant copy under the window manager's
    // "Layout Template" holder; none while its first load is in flight.
    struct WindowTemplateInfo {
        std::string windowName;
        engine::Ref<engine::GameObject> windowObj;
        float timeOut = 0;
        float startTime = 0;
    };

    // ---- settings
    static inline float MinResCacheTime = 60;
    static inline float MaxResCacheTime = 180;
    static inline float IconCacheTime = 5;
    static inline float DynamicCacheTime = 5;
    static inline float AtlasRemoveRepeatrate = 1;
    static inline bool mRealSynchronization = false;
    static float ResCacheTime() { return mResCacheTime; }
    // Clamped into [MinResCacheTime, MaxResCacheTime]; a NaN, infinite or
    // negative time is refused with a line.
    static void set_ResCacheTime(float value);
    // Every setting back to its default (tests).
    static void ResetSettings();

    // ---- the instance
    static UIResourceManager* instance();
    static UIResourceManager* existing();
    // The early hooks of the hub (also before the manager exists).
    static void InitDelegate();
    // Finds or makes "UI_Resource" with the manager, then installs the hooks.
    static void CreateInstance();
    static std::shared_ptr<engine::Texture> GetDefaultAtlasTexture();
    static std::shared_ptr<engine::Texture2D> GetDefaultIconTexture();

    // ---- counting
    void AddResRefMap(engine::GameObject* obj, const std::string& name, ResourceType type);
    void ReduceResRefCount(engine::GameObject* obj, const std::string& name);
    float GetResCacheTime(ResourceType type, const std::string& name) const;
    // Overrides below the type's default have no effect; a NaN, infinite or
    // negative time is refused with a line.
    void SetResCacheTime(const std::string& key, float time);

    // ---- release
    void TryUnloadUIResouce(bool force);
    void RemoveResData(const std::string& name, ResourceType type);
    void Reload();
    void ReloadSetting();

    // ---- bundle request: "/assetbundle/" + platform + address, then the
    // dependencies; null for an empty address.
    WWWLoaderBatch* AddWWWLoaderQueueToBatch(const std::string& address, const std::vector<std::string>& depends,
                                             WWWLoaderBatch::BatchComplete completion,
                                             AssetPRI priority = AssetPRI::DownloadPRI_High);

    // ---- atlases
    UIAtlas* GetAtlas(engine::GameObject* obj, const std::string& name, Completion fun, bool frame);
    bool CheckDecodingAtlas(UISprite* sp);
    void GetAtlases(const std::vector<std::string>& atlasList, Completion fun, bool absolutePath);
    void InstantiateUIResource(WWWLoader* loader);
    void DecodeUIAtlasCallback(const std::string& name);
    void GetSpritesInAtlas(const std::string& name, std::shared_ptr<LuaFunction> callback);
    void PreLoadDefaultAtlas(const std::string& atlasname, const std::string& spritename);
    void PreLoadAtlas(const std::string& atlasname);

    // ---- icons
    void GetIcon(UITexture* t, const std::string& iconName, const std::string& iconPath, Completion fun);
    void LoadIcon(const std::string& iconPath, Completion fun);
    void InstantiateIconResource(WWWLoaderBatch* batch);
    void PreloadDefaultIcon(const std::string& iconbundle, const std::string& iconname);
    void PreLoadRes(const std::string& resName, const std::string& type);
    void GetDynamic(UITexture* t, const std::string& iconName, const std::string& dynamicPath, Completion fun);
    void InstantiateDynamicResource(WWWLoaderBatch* batch);

    // ---- windows (the window manager's loads) and template objects
    // Dependencies first (icons, then atlases), then the template from the
    // cache or its bundle; the instance goes to the window manager.
    void LoadWindow(const GameUIManager::WindowPtr& window);
    void LoadWindowEnd(WWWLoaderBatch* batch, const GameUIManager::WindowPtr& window);
    // A fresh instance of a template for a script; the callback hears it
    // (or nothing when the bundle lacks it) and is disposed either way.
    void LoadPrefab(const std::string& name, std::shared_ptr<LuaFunction> callback,
                    const std::vector<std::string>& dependAtlas);
    // Widgets queued in a frame are served together once per late frame.
    void PushSpriteIntoResInitList(UISprite* sp);
    void PushTextureIntoResInitList(UITexture* tex);
    void PushLabelIntoResInitList(UILabel* lb);
    void ProcessResRequest();

    std::vector<std::string> loadPanelRefAtlas, loadPanelRefIcon;
    std::vector<std::string> windowRefResList;
    std::map<std::string, WindowTemplateInfo> WindowTemplate;
    std::vector<engine::Ref<UISprite>> mCreateSpriteList;
    std::vector<engine::Ref<UITexture>> mCreateTextureList;
    // A queued label and its key in the saved alphas (kept when it dies).
    struct QueuedLabel {
        engine::Ref<UILabel> label;
        const UILabel* key = nullptr;
    };
    std::vector<QueuedLabel> mCreateLabelList;
    int mContentKey = 0;
    std::map<int, std::vector<engine::Ref<UISprite>>> mContentSpriteList;
    std::map<int, std::vector<engine::Ref<UITexture>>> mContentTextureList;
    std::map<int, std::vector<QueuedLabel>> mContentLabelList;
    std::vector<std::string> mAtlasList;

    // ---- state (diagnostics and tests read it)
    UILoadResource mLoadedResources;
    std::unordered_map<const engine::GameObject*, std::string> ResObjRefMap;
    std::unordered_map<std::string, RemoveResInfo> RemoveResInfoMap;
    std::unordered_map<std::string, float> ResCacheTimeDic;
    std::map<std::string, engine::Ref<UIAtlas>> AtlasDic;
    std::map<std::string, engine::Ref<UIAtlas>> DecodingAtlas;
    std::map<std::string, std::vector<engine::Ref<UISprite>>> mSyncSpriteList;
    std::map<std::string, std::vector<std::shared_ptr<LuaFunction>>> SpritesInAtlasCallback;
    std::unordered_map<std::string, WWWLoader*> IconBundleCacheMap;
    std::unordered_map<std::string, std::shared_ptr<engine::Texture2D>> TextureCacheMap;
    std::unordered_map<std::string, std::vector<engine::Ref<UITexture>>> UITextureList;
    std::map<std::string, WWWLoader*> DynamicBundleCacheMap;
    std::map<std::string, WWWLoaderBatch*> IconLoaderBatchDic;
    std::map<std::string, WWWLoaderBatch*> DynamicLoaderBatchDic;
    engine::Ref<UIAtlas> mdefaultAtlas;
    WWWLoader* mDefaultIconBundle = nullptr;
    std::string mDefaultIconName;
    std::shared_ptr<engine::Texture2D> mDefaultIconTexture;
    float mLastTickTime = 0;
    float mBetterListTimeout = 30;

    UIResourceManager();
    ~UIResourceManager() override;
    void OnDestroy() override;

private:
    static inline float mResCacheTime = 60;
    // Loaders the manager keeps for good (preloaded bundles).
    static bool Pinned(const WWWLoader* loader);
    void DecodeIconCallback(const std::string& key, const std::shared_ptr<engine::Material>& mat);
    void ReleaseAtlas(const std::string& name, ResourceType type);
    void ReleaseIcon(const std::string& iconPath);
    void ReleaseTexture(const std::string& key);
    void ReleaseDynamicAtlas(const std::string& name);
    void ForgetDefaultIcon();
    bool DefaultAtlasWhileDownloading(const std::string& address) const;
    void ShowDefaultIcon(UITexture* t) const;
    void RegisterOwnAtlas(const std::string& name, bool makeDefault, const std::string& spritename);
    std::string IconAddress(const std::string& iconPath) const;
    void getWindowRefResourceByLua();
    void DependenciesReady(const GameUIManager::WindowPtr& window);
    // Gives the window manager an instance of a cached template.
    void HandOut(WindowTemplateInfo& entry, float timeOut);
    void ExpireWindowTemplate();
    void ServeGroup(int key);
    std::vector<WWWLoader*> pinned_;
    // What is queued already, so a widget is queued once a frame.
    std::unordered_set<const void*> queued_;
    // The alpha a queued label had before it was hidden for its group: its
    // serving gives it back (a markup or script alpha below 1 stays).
    std::unordered_map<const UILabel*, float> labelAlpha_;
    void ShowLabel(const QueuedLabel& q);
    std::string iconKey_;
};

}  // namespace wc
