#include "scene/TerrainHelper.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "engine/app/Application.h"
#include "engine/core/Physics.h"
#include "engine/core/Scene.h"
#include "platform/WDevice.h"
#include "resource/ResService.h"
#include "resource/bundle/ResCommon.h"
#include "resource/download/ResDownloadManager.h"
#include "scene/MapInstance.h"
#include "scene/SceneHooks.h"
#include "scene/SceneLoadManager.h"
#include "ui/manager/UIResourceManager.h"
#include "ui/toolkit/UIHelper.h"

namespace wc {
namespace {

float GlobalNow() { return ResCommon::GlobalNowTime; }

// Disposes and forgets a held script function.
void Drop(LuaFunctionPtr& f) {
    if (f) f->Dispose();
    f.reset();
}

bool Held(const LuaFunctionPtr& f) { return f && f->IsAlive(); }

}  // namespace

// ---- callbacks handed over by binding or by message --------------------------------------------------

void ScriptCallback::Call() const {
    if (fn_ && fn_->IsAlive()) fn_->Call();
    else if (cb_) cb_();
}

void ScriptCallback::CallTrue() const {
    if (fn_ && fn_->IsAlive()) fn_->Call(true);
    else if (cb_) cb_();
}

void ScriptCallback::Dispose() {
    if (fn_) fn_->Dispose();
    fn_.reset();
    cb_ = nullptr;
}

// ---- the singleton -----------------------------------------------------------------------------------

TerrainHelper& TerrainHelper::Instance() {
    if (mInstance && !mInstance->IsDestroyed()) return *mInstance;
    engine::GameObject* go = engine::GameObject::Create("TerrainHelper");
    engine::Object::DontDestroyOnLoad(go);
    engine::Transform* t = go->transform();
    t->set_localPosition(engine::Vector3(0, 0, 0));
    t->set_localRotation(engine::Quaternion(0, 0, 0, 1));
    t->set_localScale(engine::Vector3(1, 1, 1));
    mInstance = go->AddComponent<TerrainHelper>();
    return *mInstance;
}

TerrainHelper* TerrainHelper::Existing() { return mInstance && !mInstance->IsDestroyed() ? mInstance : nullptr; }

void TerrainHelper::OnDestroy() {
    if (mInstance == this) mInstance = nullptr;
    Drop(UpdateProcess);
    Drop(TerrianLoadConfigCallBack);
    Drop(NotifyProgressStage);
    Drop(NotifyTipsStage);
    TerrianLoadCallback.Dispose();
    mUnLoadResCompleteCallBack.Dispose();
}

void TerrainHelper::RegisterMessages() {
    using engine::Messages;
    using T = TerrainHelper;
    Messages::Register<T, bool>("SetIs2DMap", &T::SetIs2DMap);
    Messages::Register<T>("loadingEnd", &T::loadingEnd);
    Messages::Register<T>("ChangeSceneSuccess", &T::ChangeSceneSuccess);
    Messages::Register<T>("LoadLoadingScene", &T::LoadLoadingScene);
    Messages::Register<T, engine::MessageCallback>("RegisterUnLoadResCompleteCallBack",
                                                   &T::RegisterUnLoadResCompleteCallBackByMessage);
    Messages::Register<T, engine::MessageCallback>("DownloadSceneRes", &T::DownloadSceneResByMessage);
    Messages::Register<T, const std::string&>("AddSceneResInfo", &T::AddSceneResInfo);
    Messages::Register<T, const std::string&>("AddPriorResInfo", &T::AddPriorResInfo);
    Messages::Register<T, bool>("SetLegendProject", &T::SetLegendProject);
    Messages::Register<T>("LoadComponentAsync", &T::LoadComponentAsync);
    Messages::Register<T>("UnloadPreScene", &T::UnloadPreScene);
    Messages::Register<T, int>("SetTileSize", &T::SetTileSize);
    Messages::Register<T, bool>("EnableMeshRenderer", &T::EnableMeshRenderer);
    Messages::Register<T, bool>("SetISplitImage", &T::SetISplitImage);
    Messages::Register<T, engine::GameObject*>("RemoveBackgroundObj", &T::RemoveBackgroundObj);
    Messages::Register<T, engine::GameObject*>("RemoveDynamicBackgroundObj", &T::RemoveDynamicBackgroundObj);
    Messages::Register<T, const std::string&>("CreateMapMask", &T::CreateMapMask);
    Messages::Register<T, const std::string&>("CreateDynamicBackgroundObj", &T::CreateDynamicBackgroundObj);
}

// ---- stages ------------------------------------------------------------------------------------------

void TerrainHelper::NotifyProgress(const std::string& stage) {
    if (Held(NotifyProgressStage)) NotifyProgressStage->Call(stage);
}

void TerrainHelper::NotifyProgress(const std::string& stage, double value) {
    if (Held(NotifyProgressStage)) NotifyProgressStage->Call(stage, value);
}

void TerrainHelper::NotifyTips(const std::string& key) {
    if (Held(NotifyTipsStage)) NotifyTipsStage->Call(key);
}

// ---- the change --------------------------------------------------------------------------------------

void TerrainHelper::ChangeScene(const std::string& mapName, const std::string&, bool noNeedHeightInfo,
                                LuaFunctionPtr configCallback) {
    // The short form loads the map data named like the map.
    ChangeScene(mapName, mapName, noNeedHeightInfo, nullptr, std::move(configCallback), nullptr, nullptr);
}

void TerrainHelper::ChangeScene(const std::string& mapName, const std::string& dataName, bool noNeedHeightInfo,
                                LuaFunctionPtr progressCallback, LuaFunctionPtr configCallback,
                                LuaFunctionPtr notifyProgress, LuaFunctionPtr notifyTips) {
    SetApplicationBackgroundLoadingPriority(kPriorityHigh);
    mLoadSceneBeginTime = GlobalNow();
    ZLog::Log("[key-path] [ChangeScene]Change scene begin {0} , Used Memory : {1}", mapName,
              WDevice::GetInstance().GetUsedMemory());
    if (mIsLoadingScene && Held(TerrianLoadConfigCallBack)) TerrianLoadConfigCallBack->Call(true);
    if (!LuaBaseRef::Same(TerrianLoadConfigCallBack.get(), configCallback.get())) Drop(TerrianLoadConfigCallBack);
    mLoadMirelSceneComplete = false;
    mLoadSceneConfigComplete = false;
    mDeserializeSceneConfigComplete = false;
    mDownloadingRes = false;
    mResDownloadFinish = false;
    mIsLoadingScene = true;
    // Callbacks of an earlier change that are replaced go with their handles.
    auto replace = [](LuaFunctionPtr& slot, LuaFunctionPtr next) {
        if (slot && !LuaBaseRef::Same(slot.get(), next.get())) slot->Dispose();
        slot = std::move(next);
    };
    replace(UpdateProcess, std::move(progressCallback));
    TerrianLoadConfigCallBack = std::move(configCallback);
    replace(NotifyProgressStage, std::move(notifyProgress));
    replace(NotifyTipsStage, std::move(notifyTips));
    oldSceneID = nowSceneID;
    nowSceneID = mapName;
    mapDataSceneID = dataName;
    NotifyProgress("ChangerScene");
    UnLoadResourceInPoolInternal(true);
    if (noNeedHeightInfo) {
        SceneLoadManager::GetInstance().LoadScene(nowSceneID);
        SceneLoadManager::GetInstance().OnSceneLoad = [] {
            if (TerrainHelper* self = Existing()) self->HandleLoadConfigCallBack();
        };
    } else if (is2DMap) {
        Scene2DLoadManager& loader = Scene2DLoadManager::GetInstance();
        loader.ResetTileCache();
        loader.LoadingSceneName = mapName;
        loader.LoadMirelScene(nowSceneID);
        loader.LoadSceneObstacleConfig(dataName, false);
        loader.LoadSceneComponentConfig(nowSceneID);
    } else {
        NotifyTips("terrain_init_config");
        SceneLoadManager::GetInstance().LoadScene(nowSceneID);
        SceneLoadManager::GetInstance().OnSceneLoad = [] {
            if (TerrainHelper* self = Existing()) self->LoadSceneLevelComplete();
        };
    }
}

inline bool TerrainHelper::RecentlyChanged() const { return GlobalNow() - mSceneLoadCompleteTime < 10; }

void TerrainHelper::Update() {
    if (mLoadSceneConfigComplete | mDeserializeSceneConfigComplete | mDownloadingRes | mResDownloadFinish |
        mIsLoadingScene) {
        UpdateChanging();
        return;
    }
    changingScenetimeDelayFlag = RecentlyChanged();
    Scene2DLoadManager::GetInstance().Update();
}

void TerrainHelper::UpdateChanging() {
    if (mLoadSceneConfigComplete && mLoadMirelSceneComplete && mLoadSceneComponentConfigComplete) {
        ZLog::Log("[key-path] [ChangeScene]all assetbundle read complete, start to parse");
        mLoadSceneConfigComplete = false;
        mLoadSceneComponentConfigComplete = false;
        if (is2DMap) mDeserializeSceneConfigComplete = true;
    }
    if (mDeserializeSceneConfigComplete) {
        mDeserializeSceneConfigComplete = false;
        HandleLoadConfigCallBack();
    }
    if (mDownloadingRes) {
        const float done = GetSceneResDownloadedSize(), total = GetSceneResTotalSize();
        // Sizes are not tracked (both 0): the scripts get 0, not 0 / 0.
        NotifyProgress("isDownLoadingRes", total > 0 ? static_cast<double>(done / total) : 0.0);
        if (Held(NotifyTipsStage))
            NotifyTipsStage->Call(std::string("isDownLoadingRes"), static_cast<double>(done), static_cast<double>(total),
                                  static_cast<double>(GetSceneResDownloadSpeed()));
    }
    if (mResDownloadFinish) {
        ZLog::Log("[key-path] [ChangeScene]download resource in scene loading end");
        mResDownloadFinish = false;
        if (is2DMap) LoadSceneObstacleInfo();
    }
    if (mIsLoadingScene) {
        if (Held(UpdateProcess)) UpdateProcess->Call();
        if (mIsLoadingScene) changingScenetimeDelayFlag = true;
    } else {
        changingScenetimeDelayFlag = RecentlyChanged();
    }
    Scene2DLoadManager::GetInstance().Update();
}

// ---- reports -----------------------------------------------------------------------------------------

void TerrainHelper::InstallZoneGrid() {
    TerrainLoader& loader = *mTerrainLoader;
    MapInstance& map = MapInstance::GetInstance();
    map.CreateZoneInfo(loader.m_v, loader.mask_width, loader.mask_height);
    map.CreateAreaNoInfo(loader.m_area_no, loader.mask_width, loader.mask_height);
}

void TerrainHelper::HandleLoadConfigCallBack() {
    auto bytes = Scene2DLoadManager::GetInstance().GetSceneObstacleConfigFromCache(mapDataSceneID);
    if (bytes) {
        mTerrainLoader->loadMapFile(*bytes);
        InstallZoneGrid();
    } else {
        ZLog::LogWarning(
            "[CSKeyPath] [HandleLoadConfigCallBack] GetSceneObstacleConfigFromCache Failed.Reason: failed to get scene "
            "data [{0}]!!",
            mapDataSceneID);
    }
    LuaFunctionPtr callback = std::move(TerrianLoadConfigCallBack);
    TerrianLoadConfigCallBack.reset();
    if (Held(callback)) callback->Call();
    Drop(callback);
}

void TerrainHelper::LoadSceneLevelComplete() { NotifyProgress("TerrainLoadSuccess"); }

void TerrainHelper::OnLoadSceneConfigComplete() {
    if (!Scene2DLoadManager::GetInstance().GetSceneObstacleConfigFromCache(mapDataSceneID)) return;
    NotifyProgress("OnLoadSceneConfigComplete", 0);
    mLoadSceneConfigComplete = true;
}

void TerrainHelper::LoadComponentConfigComplete() { mLoadSceneComponentConfigComplete = true; }

void TerrainHelper::OnLoadSceneMirelComplete() { NotifyProgress("OnLoadSceneMirelComplete", 0); }

void TerrainHelper::LoadSceneObstacleInfo() {
    auto bytes = Scene2DLoadManager::GetInstance().GetSceneObstacleConfigFromCache(mapDataSceneID);
    if (!bytes) {
        ZLog::LogError("Error: [ChangeScene] no scene map_data data {0}!!", mapDataSceneID);
        return;
    }
    mTerrainLoader->loadMapFile(*bytes);
    InstallZoneGrid();
}

// ---- clean-up ----------------------------------------------------------------------------------------

void TerrainHelper::UnLoadResourceInPoolInternal(bool needCheckLeak) {
    SceneHooks::ClearPoolCache();
    if (UIResourceManager* ui = UIResourceManager::existing()) ui->TryUnloadUIResouce(true);
    SceneHooks::SubFactoryCacheTimeAfterChangeScene();
    SceneHooks::SubModelResCacheTimeAfterChangeScene();
    SceneHooks::ReleaseAllIdleMeshHolder();
    SceneHooks::ReleaseAllCacheEffectTexture();
    SceneHooks::ClearSoundCache();
    if (needCheckLeak) SceneHooks::PrintFactoryWarningInfo();
}

void TerrainHelper::UnLoadResourceInPool() {
    mIsLoadingScene = true;
    if (mUnLoadResCompleteCallBack) mUnLoadResCompleteCallBack.Call();
}

void TerrainHelper::RegisterUnLoadResCompleteCallBack(ScriptCallback callback) {
    mUnLoadResCompleteCallBack.Dispose();
    mUnLoadResCompleteCallBack = std::move(callback);
}

// ---- resources of the next scene ---------------------------------------------------------------------

void TerrainHelper::DownloadSceneRes(ScriptCallback callback) {
    ZLog::Log("[key-path] [ChangeScene]download resource in scene loading start");
    NotifyTips("terrain_check_res");
    NotifyProgress("DownloadSceneRes");
    TerrianLoadCallback.Dispose();
    TerrianLoadCallback = std::move(callback);
    std::vector<std::string> files;
    if (SceneHooks::SceneResDownload()) {
        const std::optional<std::vector<std::string>>& remain = ResService::GetInstance().remainFileList;
        if (checkType == ResCheckType::CheckUI) {
            mDownloadingRes = true;
            if (remain)
                for (const std::string& f : *remain)
                    if (f.find("/gui/") != std::string::npos) files.push_back(f);
            files.insert(files.end(), mTmpResEnsureList.begin(), mTmpResEnsureList.end());
        } else if (checkType == ResCheckType::CheckAll) {
            mDownloadingRes = true;
            if (remain) files = *remain;
        } else {
            files = mTmpResEnsureList;
        }
    }
    CheckResource(files);
}

void TerrainHelper::CheckResource(const std::vector<std::string>& files) {
    mLocalResEnsureList.clear();
    const int total = files.empty() ? 0 : ResService::GetInstance().BatchEnsureFileList(files, mLocalResEnsureList);
    if (total != 0) {
        NotifyTips("terrain_download_res");
        return;
    }
    NotifyTips("scene_loading_finish");
    NotifyProgress("DownloadSceneResComplete");
    mDownloadingRes = false;
    mResDownloadFinish = true;
    ScriptCallback callback = std::move(TerrianLoadCallback);
    TerrianLoadCallback = {};
    if (callback) callback.Call();
    callback.Dispose();
}

void TerrainHelper::AddSceneResInfo(const std::string& name) {
    const std::string path = Util::NormalizePath(Util::GetAssetPath(name));
    if (std::find(mTmpResEnsureList.begin(), mTmpResEnsureList.end(), path) == mTmpResEnsureList.end())
        mTmpResEnsureList.push_back(path);
}

void TerrainHelper::AddPriorResInfo(const std::string& name) {
    ResService::GetInstance().DownloadQueue().AddPriorResInfo(Util::NormalizePath(Util::GetAssetPath(name)));
}

void TerrainHelper::StartDownloadResSilence(int threadNum) {
    if (UIHelper::IsWebglRuntime) return;
    ZLog::Log("KeyPath: StartDownloadResSilenceWithCoroutine !!!");
    ResService::GetInstance().DownloadQueue().StartDownLoadResSilence(threadNum);
}

// Download sizes are not tracked.
float TerrainHelper::GetSceneResDownloadedSize() const { return 0; }
float TerrainHelper::GetSceneResTotalSize() const { return 0; }
float TerrainHelper::GetSceneResDownloadSpeed() const { return 0; }

// ---- the end of a change -----------------------------------------------------------------------------

void TerrainHelper::loadingEnd() {
    mIsLoadingScene = false;
    if (TerrianLoadCallback) {
        mDownloadingRes = false;
        ScriptCallback callback = std::move(TerrianLoadCallback);
        TerrianLoadCallback = {};
        callback.CallTrue();
        callback.Dispose();
    }
    Drop(UpdateProcess);
    Drop(NotifyProgressStage);
    Drop(NotifyTipsStage);
    mSceneLoadCompleteTimeTag = static_cast<std::uint64_t>(std::max(0.0f, GlobalNow()));
    mSceneLoadCompleteTime = static_cast<float>(mSceneLoadCompleteTimeTag);
}

void TerrainHelper::ChangeSceneSuccess() {
    Scene2DLoadManager::GetInstance().TryClearSceneConfigCache();
    NotifyProgress("TerrainLoadSuccess");
    const SceneConstants c = SceneHooks::Constants();
    SetApplicationBackgroundLoadingPriority(c.UseDefaultBackgroundLoadingPriority ? DefaultThreadPriority
                                                                                  : c.BackgroundLoadingPriority);
    ZLog::Log("[key-path][ChangeScene] Change scene end. Scene {0},  Used time : {1} , Used Memory : {2}!!!", nowSceneID,
              GlobalNow() - mLoadSceneBeginTime, WDevice::GetInstance().GetUsedMemory());
}

void TerrainHelper::LoadLoadingScene() {
    ZLog::Log("KeyPath: TerrainHelper load empty scene");
    engine::Scene::Load("Loading");
}

void TerrainHelper::SetApplicationBackgroundLoadingPriority(int priority) {
    engine::Application::backgroundLoadingPriority = priority;
}

float TerrainHelper::GetNowPosHeight(float x, float z) const {
    engine::LinecastHit hit;
    const int layer = SceneHooks::Constants().TerrainLayer;
    if (layer < 0 || layer > 31) return -1;
    if (!engine::Physics::Linecast(engine::Vector3(x, 500, -z), engine::Vector3(x, -500, -z), hit, 1 << layer)) return -1;
    return hit.point.y;
}

// ---- the 2D loader's facade --------------------------------------------------------------------------

void TerrainHelper::LoadTerrainTile(int iUpperLeft, int jUpperLeft, int iLowerRight, int jLowerRight,
                                    LuaFunctionPtr callback) {
    if (iLowerRight < iUpperLeft || jLowerRight < jUpperLeft) {
        ZLog::LogError(
            "[CSKeyPath] Invalid Terrain Tile Index: vector should begin at upper-left an end in lower-right.");
        Drop(callback);
        return;
    }
    struct Rect {
        std::int64_t total = 0, invalid = 0, done = 0;
        LuaFunctionPtr callback;
        bool looping = true;
        // The callback once every tile not refused has completed.
        void Check() {
            if (done != total - invalid || !callback) return;
            ZLog::Log("[CSKeyPath] Batch Complete:Load Terrain Tile Vector.Total Tile Num:{0}", total);
            LuaFunctionPtr fn = std::move(callback);
            callback.reset();
            if (Held(fn)) fn->Call();
            Drop(fn);
        }
    };
    auto rect = std::make_shared<Rect>();
    rect->total = (static_cast<std::int64_t>(jLowerRight) - jUpperLeft + 1) *
                  (static_cast<std::int64_t>(iLowerRight) - iUpperLeft + 1);
    rect->callback = std::move(callback);
    Scene2DLoadManager& loader = Scene2DLoadManager::GetInstance();
    auto handler = [rect, &loader](WWWLoaderBatch* batch) {
        loader.LoadSceneTileResComplete(batch);
        ++rect->done;
        rect->Check();
    };
    for (int j = jUpperLeft; j <= jLowerRight; ++j)
        for (int i = iUpperLeft; i <= iLowerRight; ++i)
            if (loader.LoadTerrainTile(i, j, handler) != 0) ++rect->invalid;
    // Refused tiles after the last completion (or only refused ones) would
    // otherwise leave the callback waiting for good.
    rect->Check();
}

void TerrainHelper::LoadTerrainTile(int i, int j) { Scene2DLoadManager::GetInstance().LoadTerrainTile(i, j); }
void TerrainHelper::UnloadTerrainTile(int i, int j) { Scene2DLoadManager::GetInstance().UnloadTerrainTile(i, j); }
void TerrainHelper::LoadComponentAsync() { Scene2DLoadManager::GetInstance().LoadComponentAsync(); }
void TerrainHelper::UnloadPreScene() { Scene2DLoadManager::GetInstance().UnloadPreScene(); }
void TerrainHelper::SetTileSize(int size) { Scene2DLoadManager::GetInstance().SetTileSize(size); }
void TerrainHelper::EnableMeshRenderer(bool on) { Scene2DLoadManager::GetInstance().isMREnabled = on; }
void TerrainHelper::SetISplitImage(bool on) { Scene2DLoadManager::GetInstance().iSplitImage = on; }
void TerrainHelper::RemoveBackgroundObj(engine::GameObject* go) { Scene2DLoadManager::GetInstance().RemoveBackgroundObj(go); }
void TerrainHelper::RemoveDynamicBackgroundObj(engine::GameObject* go) {
    Scene2DLoadManager::GetInstance().RemoveDynamicBackgroundObj(go);
}
void TerrainHelper::CreateMapMask(const std::string& name) { Scene2DLoadManager::GetInstance().CreateMapMask(name); }
void TerrainHelper::CreateDynamicBackgroundObj(const std::string& name) {
    Scene2DLoadManager::GetInstance().CreateDynamicBackgroundObj(name);
}
engine::GameObject* TerrainHelper::CreateBackgroundObj(const std::string& name, bool isDynamic) {
    return Scene2DLoadManager::GetInstance().CreateBackgroundObj(name, isDynamic);
}
void TerrainHelper::SetBackgroundAlpha(const std::string& name, float value) {
    Scene2DLoadManager::GetInstance().SetBackgroundAlpha(name, value);
}
void TerrainHelper::SetBackgroundSpeed(const std::string& name, float x, float y) {
    Scene2DLoadManager::GetInstance().SetBackgroundSpeed(name, x, y);
}
void TerrainHelper::SetBackgroundImage(engine::GameObject* go, const std::string& id) {
    Scene2DLoadManager::GetInstance().SetBackgroundImage(go, id);
}
void TerrainHelper::SetDynamicBackgroundAlpha(const std::string& name, float value) {
    Scene2DLoadManager::GetInstance().SetDynamicBackgroundAlpha(name, value);
}
void TerrainHelper::SetDynamicBackgroundSpeed(const std::string& name, float x, float y) {
    Scene2DLoadManager::GetInstance().SetDynamicBackgroundSpeed(name, x, y);
}
void TerrainHelper::SetDynamicBackgroundImage(engine::GameObject* go, const std::string& id) {
    Scene2DLoadManager::GetInstance().SetDynamicBackgroundImage(go, id);
}
void TerrainHelper::ObjShowForSeconds(engine::GameObject* obj, float seconds) {
    Scene2DLoadManager::GetInstance().ObjShowForSeconds(obj, seconds);
}
engine::GameObject* TerrainHelper::CreateMinimapGround(float width, float height, const std::string& assetsPath,
                                                       const std::string& mapName, LuaFunctionPtr completeCallback) {
    return Scene2DLoadManager::GetInstance().CreateMinimapGroundNoDecode(width, height, assetsPath, mapName,
                                                                          std::move(completeCallback));
}

// ---- bundle paths ------------------------------------------------------------------------------------

std::string TerrainHelper::GetSceneFileBundle(const std::string& id) { return FormatText("map/scene/{0}.mirel3d", id); }
std::string TerrainHelper::GetMirelScenePrefabPath(const std::string& id) { return FormatText("2dmap/{0}.mirel3d", id); }
std::string TerrainHelper::GetSceneObstacleConfigPath(const std::string& id) {
    return FormatText("2dmap/{0}Data.mirel3d", id);
}
std::string TerrainHelper::GetSceneComponentConfigPath(const std::string& id) {
    return FormatText("2dmap/{0}Component.mirel3d", id);
}
std::string TerrainHelper::GetSceneDataFileBundle(const std::string& id) {
    return FormatText("map/data/{0}Data.mirel3d", id);
}
std::string TerrainHelper::GetLightMapFileBundle(const std::string& id) {
    return FormatText("map/scene/{0}Lightmap.mirel3d", id);
}
std::string TerrainHelper::GetComponentsMatFileBundle(const std::string& id) {
    return FormatText("components/{0}_mats.mirel3d", id);
}
std::string TerrainHelper::GetComponentsMeshFileBundle(const std::string& id) {
    return FormatText("components/{0}_mesh.mirel3d", id);
}

}  // namespace wc
