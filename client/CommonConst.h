#pragma once
// Process-wide constants and tuning defaults read by every subsystem: layer
// ids, camera depths, cache times and counts, loader limits, 2D height steps,
// store-review state, low-memory handling, developer switches, the engine
// version number and two shared text builders. Everything is static and
// mutable: the scripts change many of the values through the binding layer,
// the host changes some at run time (memory pressure, shader loading).
//
// Each value is declared once in the list below with its type, default and
// whether the scripts reach it by name; the class members, the reset to the
// defaults and the table the binding layer registers all come from it.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/settings/Settings.h"

namespace wc {

// Developer endpoints of the diagnostics uploads (only their paths are fixed).
inline constexpr Setting kUploadProfilerUrl{"commonconst.upload_profiler_url",
                                            "http://127.0.0.1/k9/control/check_info/getJsonData.php"};
inline constexpr Setting kCollectLaunchRecordUrl{"commonconst.collect_launch_record_url",
                                                 "http://127.0.0.1/k9/control/check_info/collectLaunchRecord.php"};

// X(type, name, default, reachable by the scripts)
#define WC_COMMON_CONST_FIELDS(X)                                  \
    /* layer ids, resolved by initLayers */                        \
    X(int, DefaultLayer, -1, false)                                \
    X(int, UILayer, -1, false)                                     \
    X(int, UIUpLayer, -1, false)                                   \
    X(int, UIDownLayer, -1, false)                                 \
    X(int, UIUp2Layer, -1, false)                                  \
    X(int, UIDown2Layer, -1, false)                                \
    X(int, TerrainLayer, -1, false)                                \
    X(int, UserLayer, -1, false)                                   \
    X(int, PlayerLayer, -1, false)                                 \
    X(int, MonsterLayer, -1, false)                                \
    X(int, NpcLayer, -1, false)                                    \
    X(int, ItemLayer, -1, false)                                   \
    X(int, AvatarLayer, -1, false)                                 \
    X(int, EffectLayer, -1, false)                                 \
    X(int, AttachEffectLayer, -1, false)                           \
    X(int, SceneEffectLayer, -1, false)                            \
    X(int, AirWallLayer, -1, false)                                \
    X(int, UI3DLayer, -1, false)                                   \
    X(int, ShadowOnlyLayer, -1, false)                             \
    X(int, WaterLayer, -1, false)                                  \
    /* camera depths */                                            \
    X(int, ScrollViewCameraDepth, -10, false)                      \
    X(int, AvatarCameraDepth, -5, false)                           \
    X(int, MainCameraDepth, 0, false)                              \
    X(int, PlaneShadowCameraDepth, 1, false)                       \
    X(int, RainCameraDepth, 10, false)                             \
    X(int, SnowCameraDepth, 10, false)                             \
    X(int, MainUICameraDepth, 100, false)                          \
    /* start-up switches */                                        \
    X(bool, OpenOBB, false, false)                                 \
    X(bool, OpenDynamicIcon, false, false)                         \
    /* model and template caches */                                \
    X(float, TemplateFactoryCacheTime, 60.0f, true)                \
    X(float, FactorySubTimeAfterChangeScene, 10.0f, true)          \
    X(float, ModelResSubTimeAfterChangeScene, 5.0f, true)          \
    X(float, ModelResCacheTime, 60.0f, true)                       \
    X(float, ModelLeastResCacheTime, 6.0f, true)                   \
    X(float, MainRoleResExtraCacheTime, 120.0f, true)              \
    X(float, PlayerResExtraCacheTime, 90.0f, true)                 \
    X(float, PetResExtraCacheTime, 40.0f, true)                    \
    X(float, MountResExtraCacheTime, 60.0f, true)                  \
    X(float, WingResExtraCacheTime, 60.0f, true)                   \
    X(bool, ModelUseEmptyDummyGameObject, true, true)              \
    X(int, TemplateFactoryWarningCount, 3, true)                   \
    /* scene tiles, skeletons, scene configurations */             \
    X(int, SceneTileReleaseNumPerFrame, 3, true)                   \
    X(float, SceneTileResCacheTime, 30.0f, true)                   \
    X(float, KovelResCacheTime, 60.0f, true)                       \
    X(float, SceneTileResCacheTimeWhenCacheCntReachMax, 12.0f, true) \
    X(float, SceneTileResCheckTime, 5.0f, true)                    \
    X(int, SceneTileResMaxCacheCnt, 50, true)                      \
    X(int, SceneTileResMinCacheCnt, 25, true)                      \
    X(int, SceneConfigMinCachecCnt, 8, true)                       \
    X(float, SceneConfigCacheTime, 1200.0f, true)                  \
    X(float, SceneConfigCheckTime, 600.0f, true)                   \
    X(bool, OpenAnimationInstance, false, true)                    \
    /* 2D height steps */                                          \
    X(int, StartHeight, -200, false)                               \
    X(int, deltaHeight, 20, false)                                 \
    X(int, BackGroundHeight_1, -180, false)                        \
    X(int, BackGroundHeight_2, -160, false)                        \
    X(int, WaterShowHeight, -140, false)                           \
    X(int, TerrainHeight, -120, false)                             \
    X(int, WaterHeight, -100, false)                               \
    X(int, ShadowHeight, -80, false)                               \
    X(int, TerrainEffectHeight_1, -60, false)                      \
    X(int, TerrainEffectHeight_2, -40, false)                      \
    /* timing statistics */                                        \
    X(std::int64_t, MirelTotalUpdateTime, 0, false)                \
    X(std::int64_t, MirelTotalLateUpdateTime, 0, false)            \
    X(std::int64_t, MirelUIMgrLateUpdateTime, 0, false)            \
    X(std::int64_t, LuaMgrTime, 0, false)                          \
    X(std::int64_t, LuaMemroySize, 0, false)                       \
    X(std::int64_t, TotalTime, 0, true)                            \
    X(std::int64_t, FlyWordTime, 0, true)                          \
    X(std::int64_t, TimerQuestTime, 0, true)                       \
    X(std::int64_t, GameLoopTime, 0, true)                         \
    X(std::int64_t, BattleTime, 0, true)                           \
    X(std::int64_t, GameNetTime, 0, true)                          \
    X(std::int64_t, EventSystemTime, 0, true)                      \
    X(std::int64_t, LoadingTime, 0, true)                          \
    X(std::int64_t, ChatTime, 0, true)                             \
    X(std::int64_t, GCTime, 0, true)                               \
    X(std::int64_t, OtherTime, 0, true)                            \
    /* store review (the scripts use the property IsIosShenhe) */  \
    X(bool, mIsIosShenhe, false, false)                            \
    X(int, ShenheEndTime, 0, false)                                \
    X(std::string, PlatUrl, std::string(), false)                  \
    /* loading and memory */                                       \
    X(int, BatchCallBackCntEachFrame, 1, true)                     \
    X(int, MaxConcurrentWWWCnt, 10, true)                          \
    X(int, MaxOneFrameCompleteWWWCount, 1000, true)                \
    X(int, BundleDelayUnLoadFrame, 0, true)                        \
    X(int, AutoHandleUnLoadUnusedAssetTime, 3000, true)            \
    X(bool, ForceEffectTextureShare, true, false)                  \
    X(int, TextureDecodeInThreadSizeThreshold, 129, true)          \
    X(int, MaxOneFrameDecodeTextureCount, 1, true)                 \
    X(int, MaxGameObjectReleaseOneFrame, 4, true)                  \
    X(int, BackGDownloadCntPerF, 10, true)                         \
    X(bool, HandleLowMemoryWarning, true, true)                    \
    X(int, HandleLowMemoryWarningInterval, 300, true)              \
    /* compressed-texture switches */                              \
    X(bool, Scene2dUseWebp, true, false)                           \
    X(bool, EffectUseWebp, true, false)                            \
    X(bool, UIUseWebp, true, false)                                \
    X(bool, ModelUseWebp, true, false)                             \
    X(float, GlobalWebpScale, 1.0f, false)                         \
    X(float, FxWebpScale, 1.0f, false)                             \
    X(float, ModelWebpScale, 1.0f, false)                          \
    X(float, UIWebpScale, 1.0f, false)                             \
    X(float, SceneWebpScale, 1.0f, false)                          \
    /* developer and diagnostics switches */                       \
    X(bool, EnableStatDebugInfo, false, true)                      \
    X(bool, OpenFPSPanel, false, true)                             \
    X(std::string, UploadProfilerUrl, kUploadProfilerUrl.Value(), true)           \
    X(std::string, CollectLaunchRecordUrl, kCollectLaunchRecordUrl.Value(), true) \
    X(bool, CheckAvatarLeak, true, false)                          \
    X(bool, CheckScenefxLeak, true, false)                         \
    X(bool, OpenFXCountLimit, true, true)                          \
    X(bool, Use2DHeadLight, true, false)                           \
    X(int, AvatarStartXPos, -600, false)                           \
    X(int, AvatarStartYPos, -800, false)                           \
    X(int, AvatarDeltaPos, -60, false)                             \
    X(int, MaxAvatarCount, 6, false)                               \
    X(bool, OpenMaxAvatarCheck, true, false)                       \
    X(bool, HDRAvatarUseAntiAliasing, false, true)                 \
    X(bool, AvatarUseAntiAliasing, false, true)                    \
    X(bool, Avatar3DCameraUse24Depth, false, true)                 \
    X(bool, OpenScrollViewTextureAntiAliasing, false, false)       \
    X(bool, OpenAsyncLoadAnimation, true, true)                    \
    X(bool, UseDefaultBackgroundLoadingPriority, true, true)       \
    X(int, BackgroundLoadingPriority, 2, true)                     \
    X(float, CommonModelAnimationFadeTime, 0.3f, true)             \
    X(float, CommonCircleShadowOffsetY, -0.15f, true)              \
    X(bool, OpenDebugModule, true, true)                           \
    X(bool, IsCheckProtocolAlign, false, true)                     \
    X(bool, LuaObjectStatistic, false, true)                       \
    X(int, EngineVersion, 137544, true)                            \
    X(bool, PrintWxMemory, true, true)                             \
    X(bool, Enable2DMapPathAnalysis, true, true)

class CommonConst {
public:
#define WC_CC_DECLARE(type, name, def, script) static inline type name = def;
    WC_COMMON_CONST_FIELDS(WC_CC_DECLARE)
#undef WC_CC_DECLARE

    static inline std::vector<std::string> ModelBindBone{"wing", "pf"};

    // Shared text builders (400 characters reserved). Users empty them before
    // and after use; main thread only.
    static std::string StringBuffer;
    static std::string LogStringBuffer;

    // Resolves the layer ids by name, once: nothing happens while
    // DefaultLayer is 0 or more.
    static void initLayers();

    // Store review as the scripts see it.
    static bool IsIosShenhe() { return mIsIosShenhe; }
    static void SetIsIosShenhe(bool on) { mIsIosShenhe = on; }
    // Write-only properties of the scripts: the value here and the same
    // member of the resource hook hub.
    static void SetLuaUIWebpScale(float scale);
    static void SetLuaOpenScrollViewTextureAntiAliasing(bool on);
    // Does nothing in this build.
    static void SetDecodeTextureThreadCount(int) {}

    // One value the scripts reach by name, for the binding layer.
    using FieldRef = std::variant<bool*, int*, float*, std::int64_t*, std::string*>;
    struct ScriptField {
        std::string_view name;
        FieldRef ref;
    };
    static const std::vector<ScriptField>& ScriptFields();

    // Every value back to its default (settings read again); layer ids
    // unresolved, buffers emptied.
    static void ResetToDefaults();
};

}  // namespace wc
