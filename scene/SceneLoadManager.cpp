/*
 * Loads a packed scene in two stages: a batch fetches the bundle, then a coroutine starts the
 * level load and announces it. LoadScene records the wanted name and attaches the same name to the
 * loader, and LoadSceneComplete compares the two before going on. The shared LoadingSceneName
 * therefore decides which of several overlapping requests still counts.
 */
#include "scene/SceneLoadManager.h"

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "resource/bundle/BatchManager.h"
#include "resource/bundle/MirelInterfaceAdapter.h"
#include "resource/bundle/ResCommon.h"
#include "resource/bundle/WWWLoader.h"
#include "scene/ScenePaths.h"
#include "scene/TerrainHelper.h"

namespace wc {

SceneLoadManager& SceneLoadManager::GetInstance() {
    // Allocated once and not deleted, so references stay valid: ResetInstance assigns over this
    // object instead of replacing it.
    static SceneLoadManager* instance = new SceneLoadManager();
    return *instance;
}

void SceneLoadManager::LoadScene(const std::string& sceneName) {
    ZLog::Log("[key-path] [ChangeScene] 2.1.1 - Load scene mirel file begin {0}", sceneName);
    LoadingSceneName = sceneName;
    BatchManager& batches = BatchManager::instance();
    WWWLoaderBatch* batch = batches.CreateBatchLoader([this](WWWLoaderBatch* b) { LoadSceneComplete(b); }, nullptr, false);
    batch->SetBatchName("SceneLoad");
    const std::string address = sceneName.empty() ? std::string() : ScenePaths::Asset(TerrainHelper::GetSceneFileBundle(sceneName));
    WWWLoader* loader = address.empty() ? nullptr
                                        : batches.AddDependentLoaderToBatch(batch, address, nullptr, nullptr,
                                                                            AssetPRI::DownloadPRI_Superlative, false);
    if (!loader) {
        // No name, no loader: the batch goes instead of staying open.
        WWWLoaderBatch::ClearBatch(batch);
        return;
    }
    loader->assetParams().assign(1, std::any(sceneName));
    batch->CmpInsertElementToBatch();
}

void SceneLoadManager::LoadSceneComplete(WWWLoaderBatch* batch) {
    if (!WWWLoaderBatch::CheckBatchValid(batch)) return;
    for (WWWLoader* loader : batch->dependentLoaderQueue()) {
        if (!loader || loader->assetParams().empty()) break;
        const auto* name = std::any_cast<std::string>(&loader->assetParams()[0]);
        // After LoadScene("a") and then LoadScene("b"), the arrival of a's bundle finds "a"
        // against "b" and starts nothing.
        if (name && *name == LoadingSceneName) {
            const auto& start = ResCommon::instance().startCoroutineFunc;
            if (start) start(loadscene());
            else engine::Tasks::Start(loadscene());
            ZLog::Log("[key-path] [ChangeScene] 2.1.2 - Load scene mirel file end");
        }
    }
    batch->SetBatchRefCount(batch->BatchRefCount() - 1);
}

engine::Task SceneLoadManager::loadscene() {
    MirelInterfaceAdapter::LoadLevelAsync(LoadingSceneName);
    co_await engine::NextFrame{};
    // The callback runs before the flag below is set, so code inside it can't yet rely on
    // mLoadMirelSceneComplete.
    if (OnSceneLoad) OnSceneLoad();
    TerrainHelper::Instance().mLoadMirelSceneComplete = true;
}

}  // namespace wc
