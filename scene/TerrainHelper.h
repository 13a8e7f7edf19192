#pragma once
// The scripts' entry point for changing the scene. A change names a map
// (the scene to show) and a data name (its map data file), takes up to four
// script callbacks, cleans the pools and caches of the other subsystems and
// starts one of three loads: a 3D scene whose zone grid comes from map data
// already cached (no height information needed), a 2D tile-map scene (scene
// bundle, map data and component placements through Scene2DLoadManager), or
// by default a 3D scene with its own terrain heights. The scripts hear each
// stage by name; the map data becomes the zone grid; resources the next
// scene needs can be checked before the change ends with loadingEnd.
//
// A component on the persistent object "TerrainHelper": its per-frame work
// runs from the engine's own call of the component, also when no change is
// running (the 2D tile sweep). Operations without a binding are reached by
// the scripts through message sending by method name. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "script/LuaFunction.h"
#include "script/LuaValue.h"
#include "scene/Scene2DLoadManager.h"
#include "scene/TerrainLoader.h"

namespace wc {

// A callback the scripts hand over either as a script function (a binding)
// or as a message callback (message sending carries no arguments back).
class ScriptCallback {
public:
    ScriptCallback() = default;
    ScriptCallback(LuaFunctionPtr fn) : fn_(std::move(fn)) {}
    ScriptCallback(engine::MessageCallback cb) : cb_(std::move(cb)) {}
    explicit operator bool() const { return (fn_ && fn_->IsAlive()) || static_cast<bool>(cb_); }
    // Without arguments; with `true` where the script function takes it.
    void Call() const;
    void CallTrue() const;
    void Dispose();

private:
    LuaFunctionPtr fn_;
    engine::MessageCallback cb_;
};

class TerrainHelper : public engine::Cloneable<TerrainHelper, engine::Behaviour> {
public:
    enum class ResCheckType : int { None = 1, CheckUI = 2, CheckAll = 3 };
    // Engine background loading priorities.
    static constexpr int kPriorityLow = 0, kPriorityBelowNormal = 1, kPriorityNormal = 2, kPriorityHigh = 4;

    // The singleton, made on first use on its persistent object.
    static TerrainHelper& Instance();
    static TerrainHelper& GetInstance() { return Instance(); }
    // The singleton when it exists (asking does not make it).
    static TerrainHelper* Existing();
    // Registers the operations the scripts reach by message.
    static void RegisterMessages();

    // ---- the change
    void ChangeScene(const std::string& mapName, const std::string& dataName, bool noNeedHeightInfo,
                     LuaFunctionPtr configCallback);
    void ChangeScene(const std::string& mapName, const std::string& dataName, bool noNeedHeightInfo,
                     LuaFunctionPtr progressCallback, LuaFunctionPtr configCallback, LuaFunctionPtr notifyProgress,
                     LuaFunctionPtr notifyTips);
    void Update() override;
    void UnLoadResourceInPoolInternal(bool needCheckLeak);
    void UnLoadResourceInPool();
    void StartDownloadResSilence(int threadNum);
    bool IsLoadingScene() const { return mIsLoadingScene; }

    // ---- reports of the loaders
    void HandleLoadConfigCallBack();
    void LoadSceneLevelComplete();
    void OnLoadSceneConfigComplete();
    void LoadComponentConfigComplete();
    void OnLoadSceneMirelComplete();
    void LoadSceneObstacleInfo();
    void NotifyProgress(const std::string& stage);
    void NotifyProgress(const std::string& stage, double value);
    void NotifyTips(const std::string& key);

    // ---- operations reached by message
    void SetIs2DMap(bool on) { is2DMap = on; }
    void loadingEnd();
    void ChangeSceneSuccess();
    void LoadLoadingScene();
    void RegisterUnLoadResCompleteCallBack(ScriptCallback callback);
    void RegisterUnLoadResCompleteCallBackByMessage(engine::MessageCallback cb) {
        RegisterUnLoadResCompleteCallBack(ScriptCallback(std::move(cb)));
    }
    void DownloadSceneResByMessage(engine::MessageCallback cb) { DownloadSceneRes(ScriptCallback(std::move(cb))); }
    void DownloadSceneRes(ScriptCallback callback);
    void DownloadSceneResEx(ScriptCallback callback, bool) { DownloadSceneRes(std::move(callback)); }
    void AddSceneResInfo(const std::string& name);
    void AddPriorResInfo(const std::string& name);
    void SetLegendProject(bool on) { legendProject = on; }
    void LoadComponentAsync();
    void UnloadPreScene();
    void SetTileSize(int size);
    void EnableMeshRenderer(bool on);
    void SetISplitImage(bool on);
    void RemoveBackgroundObj(engine::GameObject* go);
    void RemoveDynamicBackgroundObj(engine::GameObject* go);
    void CreateMapMask(const std::string& name);
    void CreateDynamicBackgroundObj(const std::string& name);

    // ---- host side
    void CheckResource(const std::vector<std::string>& files);
    std::string GetCurrentSceneId() const { return nowSceneID; }
    TerrainLoader& GetTerrainLoader() { return *mTerrainLoader; }
    void SetGridSize(int x, int y) { mTerrainLoader->SetGridSize(x, y); }
    static bool GetChangingScenetimeDelayFlag() { return changingScenetimeDelayFlag; }
    static void SetApplicationBackgroundLoadingPriority(int priority);
    float GetSceneResDownloadedSize() const;
    float GetSceneResTotalSize() const;
    float GetSceneResDownloadSpeed() const;
    // The height of the terrain under (x, z), or -1 where there is none.
    float GetNowPosHeight(float x, float z) const;
    void LoadTerrainTile(int iUpperLeft, int jUpperLeft, int iLowerRight, int jLowerRight, LuaFunctionPtr callback);
    void LoadTerrainTile(int i, int j);
    void UnloadTerrainTile(int i, int j);
    engine::GameObject* CreateBackgroundObj(const std::string& name, bool isDynamic);
    void SetBackgroundAlpha(const std::string& name, float value);
    void SetBackgroundSpeed(const std::string& name, float x, float y);
    void SetBackgroundImage(engine::GameObject* go, const std::string& backgroundID);
    void SetDynamicBackgroundAlpha(const std::string& name, float value);
    void SetDynamicBackgroundSpeed(const std::string& name, float x, float y);
    void SetDynamicBackgroundImage(engine::GameObject* go, const std::string& backgroundID);
    void ObjShowForSeconds(engine::GameObject* obj, float seconds);
    engine::GameObject* CreateMinimapGround(float width, float height, const std::string& assetsPath,
                                            const std::string& mapName, LuaFunctionPtr completeCallback);

    // ---- bundle paths
    static std::string GetSceneFileBundle(const std::string& id);
    static std::string GetMirelScenePrefabPath(const std::string& id);
    static std::string GetSceneObstacleConfigPath(const std::string& id);
    static std::string GetSceneComponentConfigPath(const std::string& id);
    static std::string GetSceneDataFileBundle(const std::string& id);
    static std::string GetLightMapFileBundle(const std::string& id);
    static std::string GetComponentsMatFileBundle(const std::string& id);
    static std::string GetComponentsMeshFileBundle(const std::string& id);

    TerrainLoader* mTerrainLoader = &TerrainLoader::GetInstance();
    std::string nowSceneID = "701", oldSceneID = "701", mapDataSceneID = "701";
    ResCheckType checkType = ResCheckType::None;
    bool is2DMap = false;
    bool mIsLoadingScene = false;
    bool mLoadMirelSceneComplete = false;
    bool mLoadSceneConfigComplete = false;
    bool mLoadSceneComponentConfigComplete = false;
    bool mDeserializeSceneConfigComplete = false;
    bool mDownloadingRes = false;
    bool mResDownloadFinish = false;
    bool legendProject = false;
    LuaFunctionPtr UpdateProcess, TerrianLoadConfigCallBack, NotifyProgressStage, NotifyTipsStage;
    ScriptCallback TerrianLoadCallback, mUnLoadResCompleteCallBack;
    float mLoadSceneBeginTime = 0;
    std::uint64_t mSceneLoadCompleteTimeTag = 0;
    // The tag as the frame test reads it, converted once when set.
    float mSceneLoadCompleteTime = 0;
    std::vector<std::string> mTmpResEnsureList;
    std::vector<std::string> mLocalResEnsureList;
    static inline bool changingScenetimeDelayFlag = false;
    // The frame while a change or a download runs (Update's resting frame
    // stays a few tests).
    [[gnu::noinline]] void UpdateChanging();
    // Ten seconds have not passed since the last change completed.
    bool RecentlyChanged() const;
    // The engine's background loading priority as found at start-up.
    static inline int DefaultThreadPriority = kPriorityNormal;

    void OnDestroy() override;

private:
    void InstallZoneGrid();
    static inline TerrainHelper* mInstance = nullptr;
};

}  // namespace wc
