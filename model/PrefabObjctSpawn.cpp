/*
 * Loads one prefab and hands a copy of its main asset to the template factory. CreateWithConfig
 * looks up the factory, then either settles for the dummy resource, stops on an empty prefab name,
 * or passes the name to LoadAsset, which requests it in a batch of its own. When that batch ends,
 * AssetLoadingComplete instantiates the asset, offers the copy as the template and marks the
 * factory ready.
 */
#include "model/PrefabObjctSpawn.h"

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "model/TemplateFactoryManager.h"
#include "resource/bundle/BatchManager.h"

namespace wc {

PrefabObjctSpawn::PrefabObjctSpawn(int id, int sceneKey, EntityType eType, bool useDummyRes, bool rapidCreate)
    : ObjectSpawn(id, sceneKey, eType, useDummyRes, rapidCreate) {
    mPrefabName.clear();
}

void PrefabObjctSpawn::Reset() {
    ObjectSpawn::Reset();
    mPrefabName.clear();
}

void PrefabObjctSpawn::CreateWithConfig(VisualPropertyInfo& vpi) {
    mTemplateFactory = CurrentFactory();
    if (TryUseDummyRes(vpi)) return;
    if (vpi.prefabName().empty()) {
        ZLog::LogWarningOrError("Create prefab object Spawn failed:invalid VisualPropertyInfo");
        return;
    }
    LoadAsset(vpi.prefabName());
}

void PrefabObjctSpawn::LoadAsset(const std::string& prefabName) {
    mPrefabName = prefabName;
    // Names come from scripts and downloaded content.
    if (!IsSafeResName(prefabName)) {
        HandleInvalidBatch();
        return;
    }
    WWWLoaderBatch* batch = CreateModelBatch(
        "ItemPrefabObjectSpawn",
        [](ObjectSpawn& self, WWWLoaderBatch* b) { static_cast<PrefabObjctSpawn&>(self).AssetLoadingComplete(b); },
        false);
    AddRequest(batch, Util::GetAssetPath(prefabName), AssetPRI::DownloadPRI_Common, false);
    CloseBatch(batch);
}

void PrefabObjctSpawn::AssetLoadingComplete(WWWLoaderBatch* batch) {
    if (CheckAlreadyDestroyed(batch)) return;
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        HandleInvalidBatch();
        return;
    }
    const auto& loaders = batch->dependentLoaderQueue();
    // One asset was requested, so only the head of the queue is read. An empty queue or a null
    // loader gives a null copy, which is still offered to the factory below.
    engine::GameObject* copy = loaders.empty() || !loaders[0] ? nullptr : loaders[0]->Instantiate();
    SetFinishedLoadAsset(true);
    // A copy the factory does not adopt (or a destroyed spawner's) would
    // stay in the scene.
    if (!SetTemplateGameObject(copy) && copy) engine::Object::Destroy(copy);
    SetTemplateFactoryReady();
    batch->SetBatchRefCount(batch->BatchRefCount() - 1);
}

}  // namespace wc
