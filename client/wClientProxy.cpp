#include "client/wClientProxy.h"

#include "client/reload/ScriptStartup.h"

#include <chrono>
#include <cmath>

#include "client/CommonConst.h"
#include "client/HardWareQuality.h"
#include "client/config/ClientInfo.h"
#include "client/firstscreen/FirstScreenCtrlProgress.h"
#include "client/loading/SyncResLoader.h"
#include "client/loading/UILoadPanel.h"
#include "client/managers/Managers.h"
#include "client/update/ClientUpdateBinding.h"
#include "client/update/UpdateControllerEx.h"
#include "client/update/config_request/ClientInfoEnv.h"
#include "client/update/config_request/UpdateWork.h"
#include "client/updateres/UpdateRes.h"
#include "core/crypto/TextEncrypt.h"
#include "core/helpers/ProfilerHelper.h"
#include "core/helpers/StringUtil.h"
#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "native/activity/HostActivity.h"
#include "platform/MiniGameHelper.h"
#include "platform/Mirel3DHelper.h"
#include "diagnostics/StatHelper.h"
#include "platform/CSSleepManager.h"
#include "platform/PlatformMsgHandler.h"
#include "platform/PlatformSDK.h"
#include "platform/WDevice.h"
#include "platform/web/WebGLConfing.h"
#include "platform/web/WebResLoader.h"
#include "engine/app/SystemInfo.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/render/Texture.h"
#include "engine/skeletal/SkeletonAnimation.h"
#include "engine/time/Time.h"
#include "fx/FxHooks.h"
#include "fx/FxManager.h"
#include "model/KovelLoader.h"
#include "model/ModelDataManager.h"
#include "model/ModelHierarchyManager.h"
#include "model/ModelHooks.h"
#include "model/ModelResourceManager.h"
#include "model/TemplateFactoryManager.h"
#include "net/HttpAccessor.h"
#include "net/HttpManager.h"
#include "scene/MapInstance.h"
#include "scene/PrefabSceneLoadManager.h"
#include "scene/SceneHooks.h"
#include "scene/TerrainHelper.h"
#include "scene/ShaderManager.h"
#include "scene/WeatherCommon.h"
#include "resource/ResService.h"
#include "resource/bundle/AsyncResLoader.h"
#include "resource/bundle/BatchManager.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaLoader.h"
#include "script/LuaScriptMgr.h"
#include "ui/ext/DynamicAtlasController.h"
#include "ui/ext/InputEventManager.h"
#include "ui/ext/UIScrollViewSystem.h"
#include "ui/manager/GameUIManager.h"
#include "ui/manager/UIResourceHooks.h"
#include "ui/manager/UIResourceManager.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UILabelSDFExt.h"
#include "ui/toolkit/UIPanel.h"
#include "world2d/Aoi.h"
#include "world2d/ColliderObj.h"
#include "world2d/PhysicWorld.h"
#include "world2d/RenderObj.h"
#include "sound/soundManager.h"

extern "C" {
#include <lua.h>
}

namespace wc {

double wClientProxy::mGCDelayTime = CommonConst::AutoHandleUnLoadUnusedAssetTime;

namespace {

float SecondsSinceStart() { return engine::Time::realtimeSinceStartup(); }

LuaScriptMgr& Scripts() { return LuaScriptMgr::GetInstance(); }

// The host's full collection: the script state's, the only heap here that
// is collected rather than freed when let go.
bool CollectGarbage(std::string& error) {
    ManagerTrace::Note("GC.Collect");
    return Scripts().CollectGarbage(error);
}

UpdateControllerEx& UpdateCtl() { return UpdateControllerEx::GetInstance(); }

// The request, download and extraction work of the update states, alive
// while the update controller runs.
std::unique_ptr<UpdateWork>& TheUpdateWork() {
    static std::unique_ptr<UpdateWork> work;
    return work;
}

// Reads the configuration and copies the store review to the global
// constants.
void ReadAllConfig() {
    ManagerTrace::Note("ClientInfo.ReadAllConfig");
    ClientInfo::ReadAllConfig();
    // The store review lives with the global constants.
    const ConfigTargets::CommonConstValues& review = ClientInfo::targets.CommonConst;
    CommonConst::mIsIosShenhe = review.mIsIosShenhe;
    CommonConst::ShenheEndTime = review.ShenheEndTime;
    CommonConst::PlatUrl = review.PlatUrl;
    // Kept by the HTTP layer; no request uses them.
    const ConfigTargets::ThreadValues& threads = ClientInfo::targets.HttpAccessor;
    if (threads.threadNum != 0) HttpAccessor::threadNum = threads.threadNum;
    if (threads.threadStackSize != 0) HttpAccessor::threadStackSize = threads.threadStackSize;
    // The widget toolkit's switches (their log lines are the reader's).
    const ConfigTargets& t = ClientInfo::targets;
    UIHelper::IsHorizontal = t.UIHelper.IsHorizontal;
    UIHelper::openReportStatics = t.UIHelper.openReportStatics;
    UIHelper::is_open_hook = t.UIHelper.is_open_hook;
    UIHelper::OnlyUseDynamicFont = t.UIHelper.OnlyUseDynamicFont;
    UIHelper::betterListTrimNeverDown = t.UIHelper.betterListTrimNeverDown;
    // The configuration is read after the driver woke, so the toolkit's copy
    // of the dynamic-icon switch follows it here.
    if (t.CommonConst.OpenDynamicIcon) {
        CommonConst::OpenDynamicIcon = true;
        UIHelper::OpenDynamicIcon = true;
    }
    UIPanel::EnableStaticBatch = t.UIPanel.EnableStaticBatch;
    UIDrawCall::useConstBounds = t.UIDrawCall.useConstBounds;
    // Labels and text.
    UILabelSDFExt::baselineCorrection = t.UILabelSDFExt.baselineCorrection;
    UILabelSDFExt::advanceCorrection = t.UILabelSDFExt.advanceCorrection;
    UILabelSDFExt::sdfSpaceMultiplier = t.UILabelSDFExt.sdfSpaceMultiplier;
    UILabelSDFExt::effect_advance = t.UILabelSDFExt.effect_advance;
    if (!t.UILabel.ForceDefaultFontName.empty()) UILabel::set_ForceDefaultFontName(t.UILabel.ForceDefaultFontName);
    BrimText::standardString = BrimText::FromUtf8(t.BrimText.standardString);
    if (!BrimText::standardString.empty()) BrimText::standardChar = BrimText::standardString.front();
    // The diagnostics switches; the error list's component is made here.
    StatHelper::Instance();
    StatHelper::SetNeedShowErrorWindow(t.StatHelper.NeedShowErrorWindow);
    StatHelper::m_upload_lua_error = t.StatHelper.m_upload_lua_error;
    PlatformMsgHandler::is_open_zlcrash = t.PlatformMsgHandler.is_open_zlcrash;
    // The UI resource manager's cache times (a key read as 0 keeps the
    // default); the cache time starts at the minimum.
    const ConfigTargets::ResourceCacheValues& cache = t.UIResourceManager;
    auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    if (positive(cache.MinResCacheTime)) UIResourceManager::MinResCacheTime = static_cast<float>(cache.MinResCacheTime);
    if (positive(cache.MaxResCacheTime)) UIResourceManager::MaxResCacheTime = static_cast<float>(cache.MaxResCacheTime);
    UIResourceManager::set_ResCacheTime(UIResourceManager::MinResCacheTime);
    if (positive(cache.IconCacheTime)) UIResourceManager::IconCacheTime = static_cast<float>(cache.IconCacheTime);
}

// Sets the global `name` to a new table holding the given string members.
// The values are pushed as Lua strings, never pasted into script text.
void SetGlobalStringTable(const char* name, const std::vector<std::pair<std::string, std::string>>& members) {
    ManagerTrace::Note("LuaScriptMgr.SetGlobalStringTable", name);
    lua_State* L = Scripts().GetL();
    if (!L) return;
    lua_newtable(L);
    for (const auto& [key, value] : members) {
        lua_pushlstring(L, value.data(), value.size());
        lua_setfield(L, -2, key.c_str());
    }
    lua_setglobal(L, name);
}

// The immediate clear of the model resource cache, shared by the driver's
// cache clear and the low-memory purge.
void ReleaseUnusedModelResources() {
    ManagerTrace::Note("ModelResourceManager.ImmediateReleaseAllUnUsedCache");
    ModelResourceManager::GetInstance().ImmediateReleaseAllUnUsedCache();
}

}  // namespace

// ---------------------------------------------------------------- hooks

void wClientProxy::InstallHooks() {
    // What the platform bridge and the device facade read and start of the
    // configuration, the loading panel, the update and the driver.
    PlatformSDK::hooks.loginInLoading = [] { return ClientInfo::login_in_loading; };
    PlatformSDK::hooks.mainLuaLoaded = [] { return mLoadMainLua; };
    PlatformSDK::hooks.isUpdateAfterLogin = [] { return ClientInfo::IsUpdateAfterLogin; };
    PlatformSDK::hooks.updateOption = [] { return static_cast<int>(ClientInfo::UpdateOption); };
    PlatformSDK::hooks.unshowViewBg = [] {
        if (UILoadPanel* panel = UILoadPanel::Instance()) panel->UnshowViewBg();
    };
    PlatformSDK::hooks.checkClientNeedUpdate = [] { return ClientInfo::CheckClientNeedUpdate(); };
    PlatformSDK::hooks.setReconnect = [] { IsReConnect = true; };
    PlatformSDK::hooks.openLoadingPanel = [] {
        if (UILoadPanel* panel = UILoadPanel::Instance()) {
            panel->OpenView();
            panel->Init();
        }
    };
    PlatformSDK::hooks.toShowPanel = [] { UpdateCtl().ToShowPanel(); };
    WDevice::hooks.localResVersion = [] { return ClientInfo::localResVersion(); };
    ResCommon::instance().readFileNotCrt = [](const std::string& url, ResCommon::ReadFileComplete callback) {
        web::WebResLoader::ReadFileNotCrt(url, std::move(callback));
    };
    // Requests of the scripts go encrypted when both link switches are on.
    HttpHooks::IsConfuseLink = [] { return ClientInfo::IsPrivateCfuLink && ClientInfo::IsTimeCfuLink; };
    // What the utilities and the script package loader read of the layers
    // above them: the open script packages, the script manager's copy of
    // the folders, the device's package name, the engine's version, the
    // scripts' stack, and the configuration's login mode.
    Util::hooks.luaFileExists = [](const std::string& path) { return LuaLoader::GetInstance().IsFileExist(path); };
    Util::hooks.pathsReady = [] { LuaScriptMgr::CopyPaths(); };
    Util::hooks.packageName = [] { return WDevice::GetInstance().GetPackageName(); };
    Util::hooks.engineVersion = [] { return engine::SystemInfo::Get().engineVersion(); };
    Util::hooks.printScriptStack = [] { UIHelper::PrintLuaStack(); };
    // The scene and device helpers: the driver hosts their tasks and does
    // the unload, the constants give the bundle unload delay, the first
    // screen takes the progress. Bundles handed over for a later unload go
    // through Util.DelayToUnload from every subsystem.
    Util::hooks.startTask = [](engine::Task task) { return wClientProxy::StartCoroutineFunc(std::move(task)); };
    Util::hooks.doUnloadUnusedAssets = [](bool onlyGc) { wClientProxy::DoUnloadUnusedAssets(onlyGc); };
    Util::hooks.bundleDelayUnLoadFrame = [] { return CommonConst::BundleDelayUnLoadFrame; };
    // The window manager's component hosts the scripts' delayed calls; its
    // event camera takes the debug flag.
    Util::hooks.startOnWindowManager = [](engine::Task task) {
        GameUIManager* windows = GameUIManager::instance();
        return windows ? windows->StartTask(std::move(task)) : wClientProxy::StartCoroutineFunc(std::move(task));
    };
    Util::hooks.setUICameraDebug = [](bool on) {
        GameUIManager* windows = GameUIManager::instance();
        if (UICamera* cam = windows ? windows->mUICamera.get() : nullptr) cam->debug = on;
    };
    Util::hooks.builtinTexture = [](const std::string& path) -> std::shared_ptr<engine::Texture2D> {
        return UILabel::builtinBundle ? UILabel::builtinBundle->LoadAsset<engine::Texture2D>(path) : nullptr;
    };
    Util::hooks.setFirstScreenProgress = [](Util::FirstScreenCtrlProgressType type, float value) {
        FirstScreenCtrlProgress::SetProgressValue(type, value);
    };
    // A new resolution: the recycling list views rebuild their textures.
    Util::hooks.screenSizeDirty = [] { UIScrollViewSystem::ScreenSizeDirty = true; };
    ResCommon::instance().delayToUnload = [](const std::shared_ptr<engine::AssetBundle>& bundle) {
        Util::DelayToUnload(bundle);
    };
    ClientInfo::hooks.delayToUnload = [](const std::shared_ptr<engine::AssetBundle>& bundle) {
        Util::DelayToUnload(bundle);
    };
    LuaLoader::hooks.loginMode = [] { return ClientInfo::LoginMode; };
    // The platform-side GET of the scripts' requests.
    HttpHooks::PlatformGet = &PlatformMsgHandler::PlatformGet;
    // Download addresses are built from the roots the configuration holds
    // (the platform file first, then the configuration reply).
    Util::hooks.resRoots = [] {
        Util::ResRoots roots;
        roots.resRoot = ClientInfo::resRootValue.value_or("");
        roots.resRootBak = ClientInfo::resRootBak.value_or("");
        roots.remoteResVersion = ClientInfo::remoteResVersion;
        roots.bOpenUrlRewrite = ClientInfo::bOpenUrlRewrite;
        roots.RemoteVersionUrl = ClientInfo::RemoteVersionUrl.value_or("");
        return roots;
    };
    // The hot update reads and writes the configuration, and its finish
    // reloads the scripts through the driver.
    UpdateControllerEx& update = UpdateCtl();
    BindClientUpdate(update);
    update.hooks.Reload = [] {
        if (instance) instance->Reload();
    };
    // What the reports read of the configuration, the constants and the
    // resource service.
    PlatformMsgHandler::hooks.ditchName = [] { return ClientInfo::DitchName.value_or(""); };
    PlatformMsgHandler::hooks.uploadLogFlag = [] { return ClientInfo::upLoad_last_clientLog_flag; };
    PlatformMsgHandler::hooks.uploadLogUrl = [] { return ClientInfo::upLoad_clientLog_url; };
    PlatformMsgHandler::hooks.staticUrl = [] { return ClientInfo::StaticUrl.value_or(""); };
    PlatformMsgHandler::hooks.storeReview = [] { return CommonConst::mIsIosShenhe; };
    PlatformMsgHandler::hooks.globalVersion = [] { return ResService::GetInstance().GetGlobalVersion(); };
    // The desktop mini-game host's wheel and pointer go to the event system.
    PlatformMsgHandler::hooks.mouseWheel = [](float delta) { UICamera::wxPCScrollDelta = delta; };
    PlatformMsgHandler::hooks.mouseMove = [](float x, float y, float dx, float dy) {
        UICamera::wxPCMouseX = x;
        UICamera::wxPCMouseY = y;
        UICamera::wxPCMouseDeltaX = dx;
        UICamera::wxPCMouseDeltaY = dy;
    };
    // The diagnostics component is the logger's error sink and debug switch
    // (until the UI resource manager exists to install them).
    ZLog::alertWindow = &StatHelper::AlertWindowHook;
    ZLog::getOpenLogDebug = &StatHelper::GetOpenLogDebugHook;
    StatHelper::hooks.errorUrl = [] { return ClientInfo::error_url().value_or(""); };
    StatHelper::hooks.openFpsPanel = [] { return CommonConst::OpenFPSPanel; };
    StatHelper::hooks.collectManagedHeap = [] {
        std::string error;
        if (!CollectGarbage(error)) ZLog::LogWarning("low-memory purge: collection failed: {0}", error);
    };
    StatHelper::hooks.clearPoolCache = [](bool high) { PoolManager::GetInstance().ClearAllCache(high); };
    StatHelper::hooks.unloadUIResources = [](bool force) {
        if (UIResourceManager* ui = UIResourceManager::existing()) ui->TryUnloadUIResouce(force);
    };
    StatHelper::hooks.releaseUnusedFactories = [] { TemplateFactoryManager::GetInstance().ImmediateReleaseAllUnUsedFactory(); };
    StatHelper::hooks.releaseUnusedModels = [] { ReleaseUnusedModelResources(); };
    StatHelper::hooks.readCacheLimits = [] {
        return StatHelper::CacheLimits{CommonConst::TemplateFactoryCacheTime, CommonConst::ModelResCacheTime,
                                       HardWareQuality::GetQualityInfo().mWornTime,
                                       CommonConst::SceneTileResMaxCacheCnt, CommonConst::SceneTileResMinCacheCnt};
    };
    StatHelper::hooks.writeCacheLimits = [](const StatHelper::CacheLimits& l) {
        CommonConst::TemplateFactoryCacheTime = l.TemplateFactoryCacheTime;
        CommonConst::ModelResCacheTime = l.ModelResCacheTime;
        HardWareQuality::GetQualityInfo().mWornTime = l.WornTime;
        CommonConst::SceneTileResMaxCacheCnt = l.SceneTileResMaxCacheCnt;
        CommonConst::SceneTileResMinCacheCnt = l.SceneTileResMinCacheCnt;
    };
    StatHelper::hooks.unloadUnusedAssets = [](bool onlyGc) {
        if (instance) instance->DoUnloadUnusedAssets(onlyGc);
    };
    // What the bundle loaders read of the client: the loader limits of the
    // constants, whether resources are fetched on demand, and the driver's
    // task starter.
    BatchManager::hooks.tuning = [] {
        return BatchManager::Tuning{CommonConst::MaxConcurrentWWWCnt, CommonConst::MaxOneFrameCompleteWWWCount,
                                    CommonConst::BundleDelayUnLoadFrame, CommonConst::BatchCallBackCntEachFrame};
    };
    BatchManager::hooks.playResDownload = [] { return ClientInfo::bPlayResDownload(); };
    // The web build's bundle loads (never started on this build).
    BatchManager::hooks.loadWebBundle = [](std::string url,
                                           std::function<void(std::shared_ptr<engine::AssetBundle>)> done) {
        return web::WebResLoader::LoadAssetBundleFromWebRequest(std::move(url), std::move(done));
    };
    BatchManager::hooks.firstScreenClosed = [] { return FirstScreenCtrlProgress::StopTimeLog; };
    InstallDriverHubHooks();
    // The shader registry: the driver's task host, the effect manager's
    // dependency file, the loader limit of the constants, the first screen
    // for a failed shader bundle.
    ShaderHooks& shaders = ShaderManager::hooks;
    shaders.startTask = [](engine::Task task) { return wClientProxy::StartCoroutineFunc(std::move(task)); };
    shaders.stopTask = [](const engine::TaskHandle& handle) { wClientProxy::StopCoroutineFunc(handle); };
    shaders.setMaxConcurrentWWWCnt = [](int n) { CommonConst::MaxConcurrentWWWCnt = n; };
    shaders.startupError = [](const std::string& what) {
        if (FirstScreenCtrlProgress::Instance)
            FirstScreenCtrlProgress::Instance->EnterErrorState(
                FirstScreenCtrlProgress::FirstScreenErrorState::LuaProgressError, what);
    };
    // What the UI resource manager reads of the client, the shader registry
    // and the runtime icon atlas.
    UIResourceHooks& ui = UIResourceHooks::Get();
    ui.isFullPackage = [] { return ClientInfo::IsFullPackage(); };
    ui.openDynamicIcon = [] { return CommonConst::OpenDynamicIcon; };
    ui.uiWebpScale = [] { return CommonConst::UIWebpScale; };
    ui.openScrollViewTextureAntiAliasing = [] { return CommonConst::OpenScrollViewTextureAntiAliasing; };
    ui.uiTransparentColorShader = [] { return ShaderManager::GetInstance().UITranspartColorShader(); };
    ui.alphaTexId = [] { return ShaderManager::AlphaTexId; };
    ui.getTransparentVersion = [](const std::shared_ptr<engine::Shader>& s) {
        return ShaderManager::GetInstance().GetTransparentVersion(s);
    };
    DynamicAtlasController::InstallHooks();
    // What the window manager and the scene input read of the client and
    // of the zone grid.
    ui.isHorizontal = [] { return ClientInfo::IsHorizontal; };
    ui.mainUICameraDepth = [] { return static_cast<float>(CommonConst::MainUICameraDepth); };
    ui.readConfigNumber = [](const std::string& key, int& value) { ClientInfo::ReadConfigNumber(key, value); };
    ui.terrainLayer = [] { return CommonConst::TerrainLayer; };
    ui.isBlock = [](int x, int y) { return MapInstance::GetInstance().IsBlock(x, y, false); };
    ui.updateAllScrollView = [] { UIScrollViewSystem::UpdateAllScrollView(); };
    // The scene side reads the tile cache time the scripts may change.
    SceneHooks::sceneTileResCacheTime = [] { return CommonConst::SceneTileResCacheTime; };
    // The scene-change clean-up empties the sound manager's caches.
    SceneHooks::clearSoundCache = [] { soundManager::GetInstance().ClearSoundCache(); };
    // The scene side reads whether resources come on demand and the
    // constants the scripts may change.
    SceneHooks::sceneResDownload = [] { return ClientInfo::bSceneResDownload(); };
    SceneHooks::constants = [] {
        SceneConstants c;
        c.TerrainLayer = CommonConst::TerrainLayer;
        c.WaterLayer = CommonConst::WaterLayer;
        c.TerrainHeight = CommonConst::TerrainHeight;
        c.SceneTileResMinCacheCnt = CommonConst::SceneTileResMinCacheCnt;
        c.SceneTileResMaxCacheCnt = CommonConst::SceneTileResMaxCacheCnt;
        c.SceneTileResCheckTime = CommonConst::SceneTileResCheckTime;
        c.SceneTileResCacheTimeWhenCacheCntReachMax = CommonConst::SceneTileResCacheTimeWhenCacheCntReachMax;
        c.SceneTileReleaseNumPerFrame = CommonConst::SceneTileReleaseNumPerFrame;
        c.SceneConfigCheckTime = CommonConst::SceneConfigCheckTime;
        c.SceneConfigMinCachecCnt = CommonConst::SceneConfigMinCachecCnt;
        c.SceneConfigCacheTime = CommonConst::SceneConfigCacheTime;
        c.UseDefaultBackgroundLoadingPriority = CommonConst::UseDefaultBackgroundLoadingPriority;
        c.BackgroundLoadingPriority = CommonConst::BackgroundLoadingPriority;
        return c;
    };
    // The batch service unloads every idle loader while a scene loads; the
    // utilities' unload request cleans the scene-change pools first.
    BatchManager::hooks.isLoadingScene = [] { return TerrainHelper::Instance().IsLoadingScene(); };
    Util::hooks.cleanSceneResources = [] { TerrainHelper::Instance().UnLoadResourceInPoolInternal(false); };
    // The model side's steps of the scene-change clean-up, its constants
    // and the hierarchy listings of the diagnostics.
    SceneHooks::clearPoolCache = [] { PoolManager::GetInstance().ClearAllCache(false); };
    SceneHooks::subFactoryCacheTimeAfterChangeScene = [] { TemplateFactoryManager::GetInstance().SubCacheTimeAfterChangeScene(); };
    SceneHooks::subModelResCacheTimeAfterChangeScene = [] { ModelResourceManager::GetInstance().SubCacheTimeAfterChangeScene(); };
    SceneHooks::releaseAllIdleMeshHolder = [] { ModelResourceManager::GetInstance().ReleaseAllIdleMeshHolder(); };
    SceneHooks::printFactoryWarningInfo = [] { TemplateFactoryManager::GetInstance().PrintWarningInfo(); };
    ModelHooks::tuning = [] {
        const HardWareQuality::QualityInfo& q = HardWareQuality::GetQualityInfo();
        return ModelHooks::Tuning{CommonConst::TemplateFactoryCacheTime,
                                  CommonConst::FactorySubTimeAfterChangeScene,
                                  CommonConst::TemplateFactoryWarningCount,
                                  CommonConst::MaxGameObjectReleaseOneFrame,
                                  CommonConst::UserLayer,
                                  CommonConst::PlayerLayer,
                                  CommonConst::DefaultLayer,
                                  q.mUpdateFrequency,
                                  q.mWornTime,
                                  CommonConst::ModelResCacheTime,
                                  CommonConst::ModelLeastResCacheTime,
                                  CommonConst::ModelResSubTimeAfterChangeScene,
                                  CommonConst::MainRoleResExtraCacheTime,
                                  CommonConst::PlayerResExtraCacheTime,
                                  CommonConst::PetResExtraCacheTime,
                                  CommonConst::MountResExtraCacheTime,
                                  CommonConst::WingResExtraCacheTime};
    };
    ModelHooks::modelBindBone = []() -> const std::vector<std::string>& { return CommonConst::ModelBindBone; };
    InstallFxHooks();
    // One cache of shared textures: the resource loader's decoded textures
    // live in the model resource cache's common map.
    AsyncResLoader::hooks.getCommTexture2D = [](const std::string& name) {
        return ModelResourceManager::GetInstance().GetCommTexture2D(name);
    };
    AsyncResLoader::hooks.addCommTexture2D = [](const std::string& name, std::shared_ptr<engine::Texture2D> texture) {
        ModelResourceManager::GetInstance().AddCommTexture2D(name, std::move(texture));
    };
    StatHelper::hooks.logModelRootNodes = [] { ModelHierarchyManager::GetInstance().GetModelRootNodeAllInfo(); };
    StatHelper::hooks.logModelTemplatePoolNodes = [] { ModelHierarchyManager::GetInstance().GetModelTemplatePoolNodeAllInfo(); };
    KovelLoader::hooks.cacheTime = [] { return CommonConst::KovelResCacheTime; };
    KovelLoader::hooks.startTask = [](engine::Task task) { StartCoroutineFunc(std::move(task)); };
}

void wClientProxy::InstallFxHooks() {
    // The effect manager's reach upward: the constants and the quality
    // tier, the first screen and the driver.
    FxHooks& fx = FxHooks::Get();
    fx.tuning = [] {
        const HardWareQuality::QualityInfo& q = HardWareQuality::GetQualityInfo();
        FxHooks::Tuning t;
        t.OpenFXCountLimit = CommonConst::OpenFXCountLimit;
        t.EffectLayer = CommonConst::EffectLayer;
        t.SceneEffectLayer = CommonConst::SceneEffectLayer;
        t.ParticleBalanceCount = q.mParticleBalanceCount;
        t.FxUpdateFrequency = q.mFxUpdateFrequency;
        t.FxTemplateLiveTime = q.mFxTemplateLiveTime;
        return t;
    };
    fx.firstScreenShowing = [] { return FirstScreenCtrlProgress::Instance != nullptr; };
    fx.driverRunning = [] { return instance != nullptr; };
    fx.collectGarbage = [] { DoGCCollect(); };
    fx.unloadUnusedAssets = [](int weight) { UnloadUnusedAssets(weight); };
    // The layers below call into the effect manager: the pool manager's
    // update and clear-all, the low-memory purge, the scene-change clean-up,
    // the shader registry and the UI layer's texture applier.
    ModelHooks::fxPoolUpdate = [] { FxManager::GetInstance().PoolUpdate(); };
    ModelHooks::fxClearAllCache = [](bool high) { FxManager::GetInstance().ClearAllCache(high); };
    StatHelper::hooks.releaseEffectTextures = [] { FxManager::GetInstance().ReleaseAllCacheEffectTexture(); };
    SceneHooks::releaseAllCacheEffectTexture = [] { FxManager::GetInstance().ReleaseAllCacheEffectTexture(); };
    ShaderManager::hooks.readEffectDependencyConfig = [] {
        ManagerTrace::Note("FxManager.ReadEffectDependencyConfig");
        FxManager::GetInstance().ReadEffectDependencyConfig();
    };
    ShaderManager::hooks.effectShaderDependencies = [] { return FxManager::GetInstance().GetShaderDependencyConfig(); };
    UIResourceHooks& ui = UIResourceHooks::Get();
    ui.forceEffectTextureShare = [] { return CommonConst::ForceEffectTextureShare; };
    ui.tryGetCacheEffectTexture = [](const std::string& key) { return FxManager::GetInstance().TryGetCacheTexture(key); };
    ui.addEffectTextureToCache = [](const std::string& key, std::shared_ptr<engine::Texture2D> tex) {
        FxManager::GetInstance().AddTextureToCache(key, std::move(tex));
    };
    ui.effectDecodeCallBack = [](const TexDecoderResult& result) { FxManager::GetInstance().DecodeCallBack(result); };
}

void wClientProxy::InstallDriverHubHooks() {
    // The hub's hooks whose targets are the driver's own and the synchronous
    // loader's; put in beside the UI resource manager's, at the same points.
    ResCommon& hub = ResCommon::instance();
    hub.startCoroutineFunc = [](engine::Task task) { return wClientProxy::StartCoroutineFunc(std::move(task)); };
    hub.onLowMemory = [] {
        if (instance) instance->OnLowMemory();
    };
    hub.loadTextureFromBytes = [](const std::string& resName, int width, int height, engine::TextureFormat format) {
        return ResCommon::TexturePtr(SyncResLoader::LoadTextureFromBytes(resName, width, height, static_cast<int>(format)));
    };
    hub.loadTextureFromBundle = [](const std::string& resName) {
        return ResCommon::TexturePtr(SyncResLoader::LoadTextureFromBundle(resName));
    };
    // getbundleInStreamingAsset keeps the hub's reader of the packaged
    // file: the packaged lists do not name every packaged bundle (the
    // fonts), so the resource service's read would miss some.
}

int wClientProxy::CheckRequiredHooks() {
    // One line per hook table.
    const RequiredHookList tables[] = {
        Util::RequiredHooks(),
        ZLog::RequiredHooks(),
        LuaLoader::RequiredHooks(),
        HttpHooks::RequiredHooks(),
        ResCommon::RequiredHooks(),
        BatchManager::RequiredHooks(),
        PlatformSDK::RequiredHooks(),
        WDevice::RequiredHooks(),
        PlatformMsgHandler::RequiredHooks(),
        StatHelper::RequiredHooks(),
        ShaderManager::RequiredHooks(),
        SceneHooks::RequiredHooks(),
        ModelHooks::RequiredHooks(),
        KovelLoader::RequiredHooks(),
        ConfigHooks::RequiredHooks(),
        UpdateControllerEx::RequiredHooks(),
        UIResourceHooks::RequiredHooks(),
        FxHooks::RequiredHooks(),
    };
    int missing = 0;
    for (const RequiredHookList& table : tables) {
        for (const RequiredHook& hook : table) {
            if (!hook.atDefault()) continue;
            ZLog::LogError("Required hook left at its default: {0}", std::string(hook.name));
            ++missing;
        }
    }
    return missing;
}

void wClientProxy::Shutdown() { TheUpdateWork().reset(); }

// ---------------------------------------------------------------- creation step

void wClientProxy::Awake() {
    InstallHooks();
    mGameStartTime = SecondsSinceStart();
    instance = this;
    IsReConnect = false;
    mInitTimer = mGameStartTime;

    if (engine::GameObject* firstScreen = engine::GameObject::Find("FirstScreenCamera")) {
        ManagerTrace::Note("FirstScreenCtrlProgress.Attach");
        FirstScreenCtrlProgress::Attach(firstScreen);
    }

    // Android build: every web path goes off (the default mini-game host
    // bridge goes in); then the folders and the log.
    web::WebGL_Confing::Init(CommonConst::EngineVersion);

    ManagerTrace::Note("UIResourceManager.InitDelegate");
    UIResourceManager::InitDelegate();
    InstallDriverHubHooks();

    engine::SystemInfo& device = engine::SystemInfo::Get();
    ZLog::Log("SupportsInstancing = {0}, graphicsShaderLevel = {1}", device.supportsInstancing(),
              device.graphicsShaderLevel());
    ZLog::Log("[timeLog] wClientProxy startTime = {0}", mGameStartTime);
    ZLog::Log("[keypath] PackageName : {0}", WDevice::GetInstance().GetPackageName());
    ZLog::Log("[keypath] CS Engine Version: {0}", 137544);
    ZLog::Log("[keypath] Mirel Version: {0}", device.engineVersion());
    ZLog::Log("[keypath] WX_RENDER = false");

    UIHelper::IsWebglRuntime = WebGL_Confing::IsWebglRuntime;
    UIHelper::GameRunning = true;
    ManagerTrace::Note("UIHelper.GameRunning=true");
    UIHelper::OpenDynamicIcon = CommonConst::OpenDynamicIcon;
    engine::skeletal::SkeletonAnimation::GameRunning = true;
    ManagerTrace::Note("SkeletonAnimation.GameRunning=true");

    Util::InitEncryptKey();
    // The low-memory notice reaches this component through OnLowMemory.
    SetLogTraceType();
    RegisterMessages();
    StartTask(AwakeInit());
}

void wClientProxy::SetLogTraceType() {
    // Engine log entries carry no host stack trace in this engine; script
    // errors carry the script traceback the script manager appends. Nothing
    // to switch.
}

// ---------------------------------------------------------------- start-up task

engine::Task wClientProxy::AwakeInit() {
    Setting();
    co_await engine::NextFrame{};

    ManagerTrace::Note("UpdateRes.LoadRes");
    UpdateRes::LoadRes();
    CommonConst::initLayers();
    HardWareQuality::Init();
    ManagerTrace::Note("PlatformSDK.Init");
    PlatformSDK::GetInstance().Init();
    // The keyboard's orientation hook is empty in this build.
    ManagerTrace::Note("UIResourceManager.CreateInstance");
    UIResourceManager::CreateInstance();
    InstallDriverHubHooks();
    // Every table is filled now: the start-up check of the hooks.
    CheckRequiredHooks();
    ManagerTrace::Note("GameUIManager.CreateInstance");
    GameUIManager::CreateInstance();
    ManagerTrace::Note("ShaderManager.Init");
    ShaderManager::GetInstance().Init();
    // Rain and snow stay idle until a message opens them.
    weather::CreateWeatherObjects();
    ILuaBinder::Get().Bind();
    ManagerTrace::Note("ResService.Reset");
    ResService::GetInstance().Reset();
    ManagerTrace::Note("UILoadPanel.OpenView");
    if (UILoadPanel* panel = UILoadPanel::Instance()) panel->OpenView();
    PlatformSDK::GetInstance().CallPlatformFunc("CloseSplashDialog", "", "");
    TerrainHelper::DefaultThreadPriority = engine::SystemInfo::Get().backgroundLoadingPriority();
    ProfilerHelper::PrintZLPROFILERStatus();
#ifndef NDEBUG
    ZLog::Log("Awake log : dll is debug model.......");
#endif
    ManagerTrace::Note("LuaScriptMgr.GetLuaTable", "PlatformTable.common");
    Scripts().GetLuaTable("PlatformTable.common", true);
    FirstInit();
}

void wClientProxy::Setting() {
    // The screen never dims while the client runs: nothing dims a desktop
    // window, so there is nothing to switch here.
    std::optional<std::string> answer = PlatformSDK::GetInstance().CallPlatformFunc("IsOpenObb", "", "");
    const std::optional<int> value = answer ? StringUtil::ParseInt(*answer) : std::nullopt;
    if (value) {
        CommonConst::OpenOBB = *value == 1;
        ZLog::Log("CommonConst.OpenOBB {0}", CommonConst::OpenOBB);
    } else {
        ZLog::Log("call IsOpenOBB error {0}", answer ? "not a number: " + *answer : std::string("no answer"));
        CommonConst::OpenOBB = false;
    }
    ReadAllConfig();
    if (!CommonConst::mIsIosShenhe) {
        ManagerTrace::Note("PlatformMsgHandler.WebLog");
        PlatformMsgHandler::WebLog("init_loading", 0);
    }
    // The script package path of the web build and the extra parameters are
    // empty on this build.
}

void wClientProxy::FirstInit() {
    if (engine::GameObject* go = gameObject()) engine::Object::DontDestroyOnLoad(go);
    ZLog::Log("[keypath] wClientProxy_FirstInit_end");
    ManagerTrace::Note("UILoadPanel.Init");
    if (UILoadPanel* panel = UILoadPanel::Instance()) panel->Init();
    Init();
}

void wClientProxy::Init() {
    ZLog::Log("[keypath] wClientProxy_Init_begin");
    HardWareQuality::PrintDeviceInfo();
    ManagerTrace::Note("PlatformMsgHandler.Init");
    PlatformMsgHandler::Init();
    if (m_upload_host_error) {
        ZLog::Log("Init upload host error");
        if (logReceiver_ == 0) logReceiver_ = engine::Debug::AddReceiver(&wClientProxy::HandleLog);
    }
    ManagerTrace::Note("LuaLoader.Init");
    LuaLoader::GetInstance().Init();
    ManagerTrace::Note("ResService.GetInstance");
    // Its download workers start with it.
    ResService& resources = ResService::GetInstance();
    resources.Start();
    if (CommonConst::mIsIosShenhe) {
        InitIosShenheInfo();
        ZLog::Log("[KeyPath] Skip MobileConfig");
    }
    UpdateControllerEx& update = UpdateCtl();
    ManagerTrace::Note("UpdateControllerEx.Init");
    update.Init();
    // The states exist once the controller is initialised, so the request,
    // download and extraction work goes into them now, when the platform file
    // names a configuration service; without one the installed content runs.
    if (!TheUpdateWork() && !ClientInfo::ConfigUrl.value_or("").empty()) {
        TheUpdateWork() = std::make_unique<UpdateWork>(update, resources, [] { return Scripts().GetL(); });
        BindRequestEnvToClientInfo(TheUpdateWork()->Env());
        // The storage the update writes to, as the device reports it.
        TheUpdateWork()->Env().checkSDCardUsable = [] { return Mirel3DHelper::checkSDCardUsable(); };
        TheUpdateWork()->Env().getSDCardAvailaleSize = [] { return Mirel3DHelper::getSDCardAvailaleSize(); };
    }
    if (CommonConst::mIsIosShenhe) {
        ManagerTrace::Note("UpdateControllerEx.ToUpdateFinish");
        update.ToUpdateFinish();
        ZLog::Log("[KeyPath] Skip MobileConfig");
    } else {
        ManagerTrace::Note("UpdateControllerEx.ToShowPanel");
        update.ToShowPanel();
        ZLog::Log("[KeyPath] Normal Process");
    }
    mAwakeInitOver = true;
    const std::string language = WDevice::GetInstance().getLocalLanguage();
    ZLog::Log("Setting Mobile Platform Language {0}", language);
    PlatformSDK::GetInstance().CallPlatformFunc("SetLanguage", language, "");
    mLastGcTime = SecondsSinceStart();
    ManagerTrace::Note("KovelLoader.Update");
    StartCoroutineFunc(KovelLoader::Update());
    ZLog::Log("[keypath] wClientProxy_Init_end");
}

void wClientProxy::InitIosShenheInfo() {
    if (CommonConst::mIsIosShenhe) {
        ClientInfo::IsCheckServer = true;
        ClientInfo::IsTimeCfuLink = true;
        ClientInfo::upLoad_last_clientLog_flag = false;
        ZLog::Log("[keypath] Within ShenHe Time");
    }
    // The mobile configuration the configuration reply would have given,
    // holding only the platform address. The address comes from the
    // platform file, so it goes in as a value, not as script text.
    SetGlobalStringTable("MobileTable", {{"plat_url", CommonConst::PlatUrl}});
}

// ---------------------------------------------------------------- reload and script start

namespace {

// The driver's part of a reload: the debug switch of the constants and the
// driver as the shader wait's task host.
ScriptStartup::Request ReloadRequest(bool isReConnect) {
    ScriptStartup::Request request;
    request.isReConnect = isReConnect;
    request.openDebugModule = CommonConst::OpenDebugModule;
    request.startTask = [](engine::Task task) { return wClientProxy::StartCoroutineFunc(std::move(task)); };
    return request;
}

}  // namespace

void wClientProxy::Reload() {
    UpdateControllerEx& update = UpdateCtl();
    bool hasUpdate = IsReConnect && update.bHasUpdate;
    ScriptStartup::Reload(ReloadRequest(IsReConnect), mLoadMainLua, hasUpdate);
    PrintObfuscatorInfo();
    if (IsReConnect) update.bHasUpdate = false;
}

void wClientProxy::StartLua() { ScriptStartup::StartLua(); }

void wClientProxy::PrintObfuscatorInfo() {
    ZLog::Log("ObfuscatorInfo Begin");
    ZLog::Log("Is ShenHe Status : {0}", ClientInfo::IsCheckServer);
    ZLog::Log("Network MobileConfuseLink Obfuscator : {0}", ClientInfo::IsPrivateCfuLink);
    ZLog::Log("Network OtherConfuseLink Obfuscator : {0}", ClientInfo::IsTimeCfuLink);
    ZLog::Log("Resource Obfuscator : {0}", Util::isConfuse);
    ZLog::Log("text Obfuscator decode switcher {0}, real text Obfuscator: {1}", TextEncrypt::Enabled, Util::isConfuse);
    ZLog::Log("Host Code Obfuscator : {0}", ClientInfo::IsConfuseHostCode);
    ZLog::Log("BaseLib Code Obfuscator : {0}", ClientInfo::IsConfuseBaseLib);
    ZLog::Log("ObfuscatorInfo End");
}

// ---------------------------------------------------------------- frame steps

void wClientProxy::Update() {
    GlobalNowTime = engine::Time::unscaledTime();
    ResCommon::GlobalNowTime = GlobalNowTime;
    if (!mAwakeInitOver) return;
    const float dt = engine::Time::deltaTime();
    ManagerTrace::Note("LuaScriptMgr.Update");
    Scripts().Update();
    ManagerTrace::Note("UpdateControllerEx.Update");
    UpdateCtl().Update(dt);
    ManagerTrace::Note("ModelDataManager.OnUpdate");
    ModelDataManager::GetInstance().OnUpdate();
    ManagerTrace::Note("FxManager.OnUpdate");
    FxManager::GetInstance().OnUpdate(dt);
    ManagerTrace::Note("PoolManager.OnUpdate");
    PoolManager::GetInstance().OnUpdate();
    ManagerTrace::Note("InputEventManager.OnUpdate");
    if (GameUIManager::instance()) InputEventManager::GetInstance()->OnUpdate(dt);
    ManagerTrace::Note("Aoi.OnUpdate");
    Aoi::GetInstance().OnUpdate();
    ManagerTrace::Note("DownloadManager.Update");
    if (TheUpdateWork()) TheUpdateWork()->Downloads().Update();
    ManagerTrace::Note("ResService.Update");
    ResService::GetInstance().Update(dt);
    ManagerTrace::Note("UIResourceManager.TryUnloadUIResouce(false)");
    if (UIResourceManager* ui = UIResourceManager::existing()) ui->TryUnloadUIResouce(false);
    ManagerTrace::Note("GameUIManager.OnUpdate");
    if (GameUIManager* windows = GameUIManager::instance()) windows->OnUpdate();
    ManagerTrace::Note("CSSleepManager.OnTick");
    CSSleepManager::GetInstance().OnTick();
    ManagerTrace::Note("PrefabSceneLoadManager.Update");
    PrefabSceneLoadManager::GetInstance().Update();
}

void wClientProxy::LateUpdate() {
    if (!mAwakeInitOver) return;
    ManagerTrace::Note("LuaScriptMgr.LateUpate");
    Scripts().LateUpate();
    ManagerTrace::Note("ModelDataManager.OnLateUpdate");
    ModelDataManager::GetInstance().OnLateUpdate();
    ManagerTrace::Note("BatchManager.OnLateUpdate");
    BatchManager::instance().OnLateUpdate();
    ManagerTrace::Note("GameUIManager.OnLateUpdate");
    if (GameUIManager* windows = GameUIManager::instance()) windows->OnLateUpdate();
}

void wClientProxy::FixedUpdate() {
    if (!mAwakeInitOver) return;
    ManagerTrace::Note("LuaScriptMgr.FixedUpdate");
    Scripts().FixedUpdate();
}

void wClientProxy::OnDisable() {
    engine::Debug::RemoveAllReceivers();
    logReceiver_ = 0;
}

void wClientProxy::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// ---------------------------------------------------------------- tasks

engine::TaskHandle wClientProxy::StartCoroutineFunc(engine::Task task) {
    if (instance && !instance->IsDestroyed()) return instance->StartTask(std::move(task));
    return engine::Tasks::Start(std::move(task));
}

bool wClientProxy::StopCoroutineFunc(const engine::TaskHandle& handle) { return engine::Tasks::Stop(handle); }

// ---------------------------------------------------------------- memory

void wClientProxy::UnloadUnusedAssets(int weight) {
    mNeedUnloadUnusedAssets = true;
    mNeedUnloadUnusedAssetsWeight += weight;
    if (mNeedUnloadUnusedAssetsWeight >= mNeedUnloadUnusedAssetsThreshold) {
        mNeedUnloadUnusedAssetsWeight = 0;
        DoUnloadUnusedAssets(false);
    }
}

void wClientProxy::DoUnloadUnusedAssets(bool OnlyDoGcCollect) {
    mNeedUnloadUnusedAssets = false;
    mLastGcTime = GlobalNowTime;
    if (OnlyDoGcCollect) {
        DoGCCollect();
        return;
    }
    StartCoroutineFunc(UnloadTask());
}

engine::Task wClientProxy::UnloadTask() {
    ZLog::Log("KeyPath: Do UnloadUnusedAssets!");
    // The engine frees asset data when its last holder lets go (shared
    // counts), so nothing unreferenced is left to release here; the frame
    // of wait stays, so the collection sees what the frame let go.
    co_await engine::NextFrame{};
    std::string error;
    if (!CollectGarbage(error)) ZLog::LogError(" GC.Collect() has error : {0}", error);
    mNeedUnloadUnusedAssets = false;
    mNeedUnloadUnusedAssetsWeight = 0;
    mLastGcTime = GlobalNowTime;
}

void wClientProxy::DoGCCollect() {
    std::string error;
    if (!CollectGarbage(error)) ZLog::LogError(" GC.Collect() has error : {0}", error);
    ZLog::Log("KeyPath: WclientProxy do gc.collect !");
}

void wClientProxy::CheckUnloadUnusedAssets() {
    const double elapsed = static_cast<double>(GlobalNowTime) - mLastGcTime;
    if (elapsed < mGCDelayTime) return;
    mLastGcTime = GlobalNowTime;
    ZLog::LogWarning(
        "KeyPath: wClientProxy update do UnloadUnusedAssets and GC, mNeedUnloadUnusedAssetsWeight = {0}, "
        "deltaTime = {1} s, delayThrold ={2} s",
        mNeedUnloadUnusedAssetsWeight, elapsed, mGCDelayTime);
    DoUnloadUnusedAssets(false);
}

void wClientProxy::OnLowMemory() {
    WDevice& device = WDevice::GetInstance();
    if (!CommonConst::HandleLowMemoryWarning) {
        ZLog::Log(
            "KeyPath: Get Application.lowMemory callback, lua already set not handle low memory warning. Current "
            "Memory : {0}",
            device.GetUsedMemory());
        return;
    }
    const bool recent = (GlobalNowTime - mLastLowMemoryTime) < static_cast<float>(CommonConst::HandleLowMemoryWarningInterval);
    if (Util::IsMiniGame()) {
        ZLog::LogWarning("KeyPath: Get Application.lowMemory callback, do UnloadUnusedAssets and GC, handle={0} ",
                         !recent);
    } else {
        ZLog::LogWarning(
            "KeyPath: Get Application.lowMemory callback, do UnloadUnusedAssets and GC, Current Memory ={0}, "
            "handle={1} ",
            device.GetUsedMemory(), !recent);
        ZLog::LogWarning(
            "KeyPath: Get Application.lowMemory callback, do UnloadUnusedAssets and GC, Current VirtualSize  Memory : "
            "{0}",
            device.getNativeVirtualSize());
    }
    ImmediateClearCache();
    if (recent) {
        ScriptStartup::CallLuaFunction("OnLowMemory");
        return;
    }
    mLastLowMemoryTime = GlobalNowTime;
    ScriptStartup::CallLuaFunction("OnLowMemory");
    DoUnloadUnusedAssets(false);
}

void wClientProxy::ImmediateClearCache() {
    ManagerTrace::Note("PoolManager.ClearAllCache(false)");
    PoolManager::GetInstance().ClearAllCache(false);
    ManagerTrace::Note("FxManager.ReleaseAllCacheEffectTexture");
    FxManager::GetInstance().ReleaseAllCacheEffectTexture();
    ManagerTrace::Note("UIResourceManager.TryUnloadUIResouce(true)");
    if (UIResourceManager* ui = UIResourceManager::existing()) ui->TryUnloadUIResouce(true);
    ManagerTrace::Note("TemplateFactoryManager.ImmediateReleaseAllUnUsedFactory");
    TemplateFactoryManager::GetInstance().ImmediateReleaseAllUnUsedFactory();
    ReleaseUnusedModelResources();
    CommonConst::TemplateFactoryCacheTime = std::max(CommonConst::TemplateFactoryCacheTime / 2, 15.0f);
    CommonConst::ModelResCacheTime = std::max(CommonConst::ModelResCacheTime / 2, 15.0f);
    HardWareQuality::QualityInfo& info = HardWareQuality::GetQualityInfo();
    info.mWornTime = std::max(info.mWornTime / 2, 60.0f);
    CommonConst::SceneTileResMaxCacheCnt = std::min(CommonConst::SceneTileResMaxCacheCnt, 40);
    CommonConst::SceneTileResMinCacheCnt = std::min(CommonConst::SceneTileResMaxCacheCnt, 20);
}

// ---------------------------------------------------------------- engine log receiver

void wClientProxy::HandleLog(const std::string& condition, const std::string& stackTrace, engine::LogType type) {
    // The logger's own lines and the engine's empty-bundle notices would
    // only come round again.
    if (condition.empty() || condition.starts_with("[ZLog]") || condition.starts_with("AssetBundle '' was")) return;
    if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
    std::string& text = CommonConst::StringBuffer;
    text.clear();
    const FormatArg args[] = {FormatArg(std::string(engine::LogTypeName(type))), FormatArg(condition),
                              FormatArg(stackTrace)};
    FormatTo(text, " type :{0} \t condition :{1}\n host  stackTrace :{2} \n", args);
    const std::string line = text;
    text.clear();
    if (condition.find("LuaScriptException") != std::string::npos || condition.find("LuaLog") != std::string::npos) {
        ZLog::LuaLog(1, line);
    } else {
        ZLog::LogError(line);
    }
}

// ---------------------------------------------------------------- quit and messages

void wClientProxy::OnQuitGame(const std::string&) {
    ZLog::Log("[keypath] wClientProxy_OnQuitGame_begin");
    ScriptStartup::CallLuaFunction("Stop");
    ManagerTrace::Note("HttpAccessor.OnDestroy");
    HttpAccessor::GetInstance().OnDestroy();
    // The pack extraction writes the update database: it ends (after the
    // entry it is writing) before the databases close.
    if (TheUpdateWork()) TheUpdateWork()->Unzipper().Stop(std::chrono::seconds(5));
    ManagerTrace::Note("ResService.OnDestroy");
    ResService::GetInstance().OnDestroy();
    ManagerTrace::Note("MapInstance.OnDestroy");
    MapInstance::GetInstance().OnDestroy();
    if (const auto world = GameClient::PhysicWorld::Instance) {
        world->Stop();
        world->Dispose();
    }
    ManagerTrace::Note("RenderObj.Stop");
    GameClient::RenderObj::instance()->Stop();
    UIHelper::GameRunning = false;
    ManagerTrace::Note("UIHelper.GameRunning=false");
    engine::skeletal::SkeletonAnimation::GameRunning = false;
    ManagerTrace::Note("SkeletonAnimation.GameRunning=false");
    ZLog::Log("[keypath] wClientProxy_OnQuitGame_end");
}

void wClientProxy::Restart() { PlatformSDK::GetInstance().CallPlatformFunc("RebootApplication", "", ""); }

void wClientProxy::WxLoginResult(std::string result) { engine::Debug::Log("WxLoginResult: " + result); }
void wClientProxy::CWXJsSetIntervalCallback(std::string msg) { MiniGameHelperInst::Inst().JsSetIntervalCallback(msg); }
void wClientProxy::CWXJsBindIntervalId(std::string msg) { MiniGameHelperInst::Inst().JsBindIntervalId(msg); }
void wClientProxy::CWXJsClearInterval(std::string key) { MiniGameHelperInst::Inst().OnJsClearInterval(key); }

void wClientProxy::RegisterMessages() {
    static const bool once = [] {
        engine::Messages::Register<wClientProxy>("Restart", &wClientProxy::Restart);
        TerrainHelper::RegisterMessages();
        engine::Messages::Register<wClientProxy>("OnCancleGameStart", &wClientProxy::OnCancleGameStart);
        engine::Messages::Register<wClientProxy>("WxLoginResult", &wClientProxy::WxLoginResult);
        engine::Messages::Register<wClientProxy>("CWXJsSetIntervalCallback", &wClientProxy::CWXJsSetIntervalCallback);
        engine::Messages::Register<wClientProxy>("CWXJsBindIntervalId", &wClientProxy::CWXJsBindIntervalId);
        engine::Messages::Register<wClientProxy>("CWXJsClearInterval", &wClientProxy::CWXJsClearInterval);
        // Templates that carry a scene collider are read with its fields.
        GameClient::RegisterColliderObj();
        return true;
    }();
    (void)once;
}

void wClientProxy::LogTime(const std::string& head) {
    const float now = SecondsSinceStart();
    const double ms = std::ceil((static_cast<double>(now) - mInitTimer) * 1000.0);
    ZLog::Log("[timeLog] 主流程时间统计, {0} : 耗时 ={1} ms", head, static_cast<std::int64_t>(ms));
    mInitTimer = now;
}

void wClientProxy::ResetStatics() {
    instance = nullptr;
    IsReConnect = false;
    m_upload_host_error = false;
    mLoadMainLua = false;
    GlobalNowTime = 0;
    ResCommon::GlobalNowTime = 0;
    mNeedUnloadUnusedAssetsWeight = 0;
    mNeedUnloadUnusedAssetsThreshold = 600;
    mNeedUnloadUnusedAssets = false;
    mLastGcTime = 0;
    mGCDelayTime = CommonConst::AutoHandleUnLoadUnusedAssetTime;
    mLastLowMemoryTime = 0;
    logReceiver_ = 0;
}

}  // namespace wc
