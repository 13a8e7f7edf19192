#include "model/PrefabObjctSpawn.h"

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "model/TemplateFactoryManager.h"
#include "resource/bundle/BatchManager.h"

namespace wc {

void PrefabObjctSpawn::Reset() {
    ObjectSpawn::Reset();
    mPrefabName.clear();
}

void PrefabObjctSpawn::CreateWithConfig(VisualPropertyInfo& vpi) {
    mTemplateFactory = TemplateFactoryManager::GetInstance().GetTemplateFactory(mTemplateKey);
    if (TryUseDummyRes(vpi)) return;
    if (vpi.prefabName().empty()) {
        ZLog::LogWarningOrError("Create prefab object Spawn failed:invalid VisualPropertyInfo");
        return;
    }
    LoadAsset(vpi.prefabName());
}

engine::GameObject* PrefabObjctSpawn::Generate(bool) {
    if (IsUsingDummy()) return mGameObject;
    return GetObjectFromTemplateFactory();
}

void PrefabObjctSpawn::LoadAsset(const std::string& prefabName) {
    mPrefabName = prefabName;
    if (!Util::IsSafeRelativePath(prefabName)) {
        ZLog::LogWarningOrError("PrefabObjctSpawn refused the bundle path {0}", prefabName);
        HandleInvalidBatch();
        return;
    }
    std::weak_ptr<ObjectSpawn*> alive = mAlive;
    const std::string key = mTemplateKey;
    BatchManager& batches = BatchManager::instance();
    // A spawner gone before its batch calls back leaves the batch to be
    // released here, and the key free to load again.
    WWWLoaderBatch* batch = batches.CreateBatchLoader(
        [alive, key](WWWLoaderBatch* b) {
            auto self = alive.lock();
            if (self && *self) {
                static_cast<PrefabObjctSpawn*>(*self)->AssetLoadingComplete(b);
                return;
            }
            TemplateFactory* factory = TemplateFactoryManager::GetInstance().GetTemplateFactory(key);
            if (factory && !factory->IsReadyOrCreated()) factory->SetFactoryStatus(TemplateFactory::FactoryStatus::EMPTY);
            if (WWWLoaderBatch::CheckBatchValid(b)) b->SetBatchRefCount(b->BatchRefCount() - 1);
        },
        [alive](WWWLoaderBatch* b, const std::string& url) {
            auto self = alive.lock();
            if (self && *self) (*self)->AssetNotFoundHandle(b, url);
        },
        false);
    batch->SetBatchName("ItemPrefabObjectSpawn");
    batches.AddDependentLoaderToBatch(batch, Util::GetAssetPath(prefabName), nullptr, nullptr,
                                      AssetPRI::DownloadPRI_Common, false);
    batch->CmpInsertElementToBatch();
}

void PrefabObjctSpawn::AssetLoadingComplete(WWWLoaderBatch* batch) {
    if (CheckAlreadyDestroyed(batch)) return;
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        HandleInvalidBatch();
        return;
    }
    const auto& loaders = batch->dependentLoaderQueue();
    engine::GameObject* copy = loaders.empty() || !loaders[0] ? nullptr : loaders[0]->Instantiate();
    SetFinishedLoadAsset(true);
    if (!SetTemplateGameObject(copy) && copy) engine::Object::Destroy(copy);
    SetTemplateFactoryReady();
    batch->SetBatchRefCount(batch->BatchRefCount() - 1);
}

}  // namespace wc
