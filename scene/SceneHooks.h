#pragma once
// What the scene subsystem takes from the layers above it, as one table of
// replaceable functions with working defaults (the driver installs its own
// at start-up):
// - sceneTileResCacheTime: seconds an unshown tile keeps its texture
//   (CommonConst.SceneTileResCacheTime; default 30).
// - clearSoundCache: the scene-change clean-up's call of the sound
//   manager's ClearSoundCache (default: nothing).
#include "core/util/RequiredHooks.h"
#include <functional>

namespace wc {

class SceneHooks {
public:
    static inline std::function<float()> sceneTileResCacheTime;  // [required]
    static inline std::function<void()> clearSoundCache;  // [required]
    // The scene-change clean-up's calls of the model side: the pools'
    // clear-all (PoolManager.ClearAllCache(false)), the template factories'
    // ageing, and their leak report (default: nothing).
    static inline std::function<void()> clearPoolCache;  // [optional]
    static inline std::function<void()> subFactoryCacheTimeAfterChangeScene;  // [optional]
    static inline std::function<void()> printFactoryWarningInfo;  // [optional]

    // The [required] fields, each with its still-at-default probe.
    static RequiredHookList RequiredHooks() {
        return {WC_REQUIRED_HOOK_SET(SceneHooks::sceneTileResCacheTime), WC_REQUIRED_HOOK_SET(SceneHooks::clearSoundCache)};
    }

    // The calls, through the hook when set, else the default.
    static float SceneTileResCacheTime();
    static void ClearSoundCache();
};

}  // namespace wc
