#pragma once
// Skeletal animations by name: the skeleton bundle manifest "kovel/kovel.xxx"
// and the skeleton shader bundles are loaded once; each request loads the
// skeleton's bundle with its dependencies in one batch (or takes the cached
// template) and hands the script a fresh instance. Templates no instance
// uses are released after CommonConst.KovelResCacheTime idle seconds, one
// per frame, with the textures no other cached skeleton lists.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/RequiredHooks.h"
#include "engine/assets/BundleManifest.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/task/Task.h"
#include "resource/bundle/WWWLoader.h"
#include "script/LuaFunction.h"

namespace wc {

class WWWLoaderBatch;

class KovelLoader {
public:
    class KovelResInfo {
    public:
        std::shared_ptr<engine::GameObject> kovel;  // the template; never instantiated itself
        float time = 0;
        std::vector<std::shared_ptr<engine::Texture2D>> texs;
        int refCount = 0;
    };

    // What the loader takes from above:
    // - cacheTime: CommonConst.KovelResCacheTime (default 60 s).
    // - startTask: the driver's StartCoroutineFunc (default: the engine's tasks).
    struct Hooks {
        std::function<float()> cacheTime;                 // [required]
        std::function<void(engine::Task)> startTask;      // [optional]
    };
    static inline Hooks hooks;
    static RequiredHookList RequiredHooks() { return {WC_REQUIRED_HOOK_SET(KovelLoader::hooks.cacheTime)}; }

    static inline std::shared_ptr<engine::BundleManifest> manifest;
    static inline bool kovelShaderLoadered = false;
    static inline std::map<std::string, KovelResInfo> kovelCache;

    static void LoadManifest();
    static void LoadKovel(const std::string& name, LuaFunctionPtr callback);
    // The release task, started once by the driver.
    static engine::Task Update();
    static std::string NormalizePath(std::string_view url);
    static void CollectDepends(const std::string& bundleName, std::vector<std::string>& list);

    // Forgets manifest, cache and counts (tests, shutdown); cached templates
    // are destroyed.
    static void Reset();
    // How many cached skeletons list each texture (tests).
    static int TextureUsers(const engine::Texture2D* texture);

private:
    static WWWLoaderBatch* CreateBatch(const std::string& batchName, std::function<void(WWWLoaderBatch*)> done);
    static bool AddDependToBatch(WWWLoaderBatch* batch, const std::string& asset, AssetPRI priority);
    static engine::Task CallbackLater(engine::Ref<engine::GameObject> instance, LuaFunctionPtr callback);
    static engine::Task LoadKovrelBundle(std::string name, LuaFunctionPtr callback);
    static void OnManifestLoaded(WWWLoaderBatch* batch);
    static void OnShadersLoaded(WWWLoaderBatch* batch);
    static void OnKovelLoaded(WWWLoaderBatch* batch, const std::string& name, LuaFunctionPtr callback);
    static engine::GameObject* MakeInstance(const std::string& name, const std::shared_ptr<engine::GameObject>& kovel);
    static void Release(const std::string& name);
    static void Start(engine::Task task);
    static float Now();
};

}  // namespace wc
