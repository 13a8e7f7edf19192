#pragma once
// What the scene subsystem takes from the layers above it, as one table of
// replaceable functions with working defaults (the driver installs its own
// at start-up):
// - sceneTileResCacheTime: seconds an unshown tile keeps its texture
//   (CommonConst.SceneTileResCacheTime; default 30).
// - clearSoundCache: the scene-change clean-up's call of the sound
//   manager's ClearSoundCache (default: nothing).
// - the other clean-up steps of a scene change, in the order the clean-up
//   calls them: the effect pools (clearPoolCache, high-weight templates
//   kept), the model templates' and model resources' ageing, the idle mesh
//   holders, the shared effect textures, and the template leak warning
//   (default: nothing each).
// - resetBattleSceneTileMaterial: the 2D effect manager's reset of a tile
//   material on the battle-scene mesh (default: nothing).
// - sceneResDownload: resources are fetched on demand, so a scene change
//   checks its files (ClientInfo.bSceneResDownload; default false).
// - constants: the client's scene constants (layers, heights, the tile and
//   configuration cache limits, the loading priorities).
#include "core/util/RequiredHooks.h"
#include <functional>
#include <memory>

namespace engine {
class Material;
}

namespace wc {

// The client constants the scene side reads, with their defaults.
struct SceneConstants {
    int TerrainLayer = 0;
    int WaterLayer = 0;
    int TerrainHeight = -120;
    int SceneTileResMinCacheCnt = 25;
    int SceneTileResMaxCacheCnt = 50;
    float SceneTileResCheckTime = 5;
    float SceneTileResCacheTimeWhenCacheCntReachMax = 12;
    int SceneTileReleaseNumPerFrame = 3;
    float SceneConfigCheckTime = 600;
    int SceneConfigMinCachecCnt = 8;
    float SceneConfigCacheTime = 1200;
    bool UseDefaultBackgroundLoadingPriority = true;
    int BackgroundLoadingPriority = 2;
};

class SceneHooks {
public:
    static inline std::function<float()> sceneTileResCacheTime;  // [required]
    static inline std::function<void()> clearSoundCache;  // [required]
    // The scene-change clean-up's calls of the model side: the pools'
    // clear-all (PoolManager.ClearAllCache(false)), the template factories'
    // ageing, and their leak report (default: nothing).
    static inline std::function<void()> clearPoolCache;  // [required]
    static inline std::function<void()> subFactoryCacheTimeAfterChangeScene;  // [required]
    static inline std::function<void()> subModelResCacheTimeAfterChangeScene;  // [required]
    static inline std::function<void()> releaseAllIdleMeshHolder;  // [required]
    static inline std::function<void()> releaseAllCacheEffectTexture;  // [required]
    static inline std::function<void()> printFactoryWarningInfo;  // [required]
    static inline std::function<void(const std::shared_ptr<engine::Material>&)>
        resetBattleSceneTileMaterial;  // [optional]
    static inline std::function<bool()> sceneResDownload;  // [required]
    static inline std::function<SceneConstants()> constants;  // [required]

    // The [required] fields, each with its still-at-default probe.
    static RequiredHookList RequiredHooks() {
        return {WC_REQUIRED_HOOK_SET(SceneHooks::sceneTileResCacheTime), WC_REQUIRED_HOOK_SET(SceneHooks::clearSoundCache),
                WC_REQUIRED_HOOK_SET(SceneHooks::clearPoolCache),
                WC_REQUIRED_HOOK_SET(SceneHooks::subFactoryCacheTimeAfterChangeScene),
                WC_REQUIRED_HOOK_SET(SceneHooks::subModelResCacheTimeAfterChangeScene),
                WC_REQUIRED_HOOK_SET(SceneHooks::releaseAllIdleMeshHolder),
                WC_REQUIRED_HOOK_SET(SceneHooks::releaseAllCacheEffectTexture),
                WC_REQUIRED_HOOK_SET(SceneHooks::printFactoryWarningInfo),
                WC_REQUIRED_HOOK_SET(SceneHooks::sceneResDownload), WC_REQUIRED_HOOK_SET(SceneHooks::constants)};
    }

    // The calls, through the hook when set, else the default.
    static float SceneTileResCacheTime();
    static void ClearSoundCache();
    static void ClearPoolCache() { Run(clearPoolCache); }
    static void SubFactoryCacheTimeAfterChangeScene() { Run(subFactoryCacheTimeAfterChangeScene); }
    static void SubModelResCacheTimeAfterChangeScene() { Run(subModelResCacheTimeAfterChangeScene); }
    static void ReleaseAllIdleMeshHolder() { Run(releaseAllIdleMeshHolder); }
    static void ReleaseAllCacheEffectTexture() { Run(releaseAllCacheEffectTexture); }
    static void PrintFactoryWarningInfo() { Run(printFactoryWarningInfo); }
    static void ResetBattleSceneTileMaterial(const std::shared_ptr<engine::Material>& material) {
        if (resetBattleSceneTileMaterial) resetBattleSceneTileMaterial(material);
    }
    static bool SceneResDownload() { return sceneResDownload && sceneResDownload(); }
    static SceneConstants Constants() { return constants ? constants() : SceneConstants{}; }

private:
    static void Run(const std::function<void()>& f) {
        if (f) f();
    }
};

}  // namespace wc
