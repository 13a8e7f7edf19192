/*
 * Hands out pooled model handles and keeps the live ones in a flat list sorted by id, so that a
 * lookup is a binary search. OnUpdate walks that list; handles created or removed during the walk
 * wait in two delay lists and are dealt with when it ends. OnLateUpdate runs the completion
 * callbacks queued by id. Game objects are linked to model ids, which lets a ray through a screen
 * point be answered with scene keys. The class also books which models wait for a texture and
 * holds the skin-quality table read from the Lua configuration.
 */
#include "model/ModelDataManager.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/log/ZLog.h"
#include "engine/core/Physics.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Screen.h"
#include "model/TemplateFactoryManager.h"
#include "script/LuaScriptMgr.h"
#include "script/LuaTable.h"

namespace wc {

namespace {
// The holder is a local static, built on first use. ResetInstance empties it, and a later
// GetInstance then makes a new manager.
std::unique_ptr<ModelDataManager>& TheManager() {
    static std::unique_ptr<ModelDataManager> manager;
    return manager;
}
// Every layer but the engine's "Ignore Raycast" (2): what a cast hits when
// the caller names no layers.
constexpr int kDefaultRaycastLayers = ~(1 << 2);
}  // namespace

ModelDataManager& ModelDataManager::GetInstance() {
    auto& manager = TheManager();
    if (!manager) manager.reset(new ModelDataManager());
    return *manager;
}

void ModelDataManager::ResetInstance() {
    auto& manager = TheManager();
    if (!manager) return;
    // The handles are copied out first, because a removal during Destroy would change the list
    // being walked. Those still waiting to be filed are destroyed too.
    std::vector<ModelData*> live;
    for (auto& [id, model] : manager->mModelMap) live.push_back(model);
    for (ModelData* model : manager->mDelayAddModelDataIDList) live.push_back(model);
    // With the flag down, a removal takes effect at once instead of being queued for a pass that
    // will not come.
    manager->isUpdate = false;
    for (ModelData* model : live) model->Destroy(false);
    manager.reset();
    ObjectSpawn::ClearRetired();
}

ModelDataManager::ModelDataManager() : mModelDataPool(std::make_unique<ObjectPool<ModelData>>()) {
    mModelDataPool->Initialize({}, 5, 50);
    mFilterLayers.reserve(3);
    mHitResults.reserve(3);
}

int ModelDataManager::NextId() {
    // After 2147483647 the next id is 1. Without the test the increment would overflow a signed
    // integer.
    if (mIdCount == std::numeric_limits<std::int32_t>::max()) mIdCount = 0;
    return ++mIdCount;
}

ModelData* ModelDataManager::CreateModelData(int sceneKey, EntityType eType, LuaFunctionPtr sucCallBack,
                                             std::shared_ptr<VisualPropertyInfo> vpi, bool useDummyRes,
                                             LuaFunctionPtr dummyResSucCallBack) {
    // Checked before an id is drawn, so a request without a description uses none up.
    if (!vpi) return nullptr;
    const int id = NextId();
    // Possible once the ids have wrapped and an old model still holds this one. The id is spent
    // and the caller gets null; the next call tries the following id.
    if (ModelData* old = GetModelData(id)) {
        ZLog::LogWarning(
            "A same id model already exist, please check it!!!, id={0},scenekey={1}, eType={2}, new:{3}, old:{4}", id,
            sceneKey, static_cast<int>(eType), vpi->GetInfo(), old->GetVisualInfo());
        return nullptr;
    }
    ModelData* model = mModelDataPool->RentObject();
    if (!model) return nullptr;
    // Until OnUpdate files it, GetModelData does not find a handle created here, though the caller
    // already holds it.
    if (isUpdate) {
        // Filed after the pass under the id SetInitData gives it.
        mDelayAddModelDataIDList.push_back(model);
        model->SetInitData(id, sceneKey, eType, std::move(sucCallBack), std::move(vpi), useDummyRes,
                           std::move(dummyResSucCallBack));
        return model;
    }
    // Filed first: the build may look the model up at once.
    mModelMap.emplace_back(id, model);
    // Ids normally rise, so comparing with the neighbour before it is enough: after a last id of
    // 2147483647, a new 1 triggers the sort.
    if (mModelMap.size() > 1 && mModelMap[mModelMap.size() - 2].first > id) SortModelMap();
    model->SetInitData(id, sceneKey, eType, std::move(sucCallBack), std::move(vpi), useDummyRes,
                       std::move(dummyResSucCallBack));
    return model;
}

// Keeps the list ordered after an insertion out of order (the ids wrapped).
void ModelDataManager::SortModelMap() {
    std::stable_sort(mModelMap.begin(), mModelMap.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Relies on the list being sorted by id. lower_bound stops at the first id not below the wanted
// one, so equality must be tested: with ids 2 and 5, asking for 3 lands on 5 and yields null.
ModelData* ModelDataManager::GetModelData(int id) const {
    auto it = std::lower_bound(mModelMap.begin(), mModelMap.end(), id,
                               [](const std::pair<int, ModelData*>& e, int key) { return e.first < key; });
    return it != mModelMap.end() && it->first == id ? it->second : nullptr;
}

bool ModelDataManager::RemoveModelData(int id) {
    // During a pass the false result means "queued", not "unknown"; the handle stays in the list
    // until OnUpdate ends.
    if (isUpdate) {
        mDelayRemoveModelDataIDList.push_back(id);
        return false;
    }
    auto it = std::lower_bound(mModelMap.begin(), mModelMap.end(), id,
                               [](const std::pair<int, ModelData*>& e, int key) { return e.first < key; });
    if (it == mModelMap.end() || it->first != id) return false;
    ModelData* model = it->second;
    // Must come before the handle goes back to the pool, since the object is read from the handle
    // itself.
    UnLinkGameObject2Model(model->GetInstance().InstanceObject());
    mModelMap.erase(it);
    mModelDataPool->GiveBackObject(mModelDataPool->KeyOf(model));
    return true;
}

void ModelDataManager::OnUpdate() {
    isUpdate = true;
    // Handles filed during the pass wait in their own list, so the flat
    // list stays as it is while it is walked.
    for (std::size_t i = 0; i < mModelMap.size(); ++i) mModelMap[i].second->Update();
    // Must be lowered before the removals below, or RemoveModelData would only queue the ids
    // again.
    isUpdate = false;
    // Additions come before removals, so a model created and removed within one pass is in the
    // list when its id is looked up.
    if (!mDelayAddModelDataIDList.empty()) {
        std::vector<ModelData*> added;
        added.swap(mDelayAddModelDataIDList);
        for (ModelData* model : added) {
            mModelMap.emplace_back(model->GetId(), model);
            if (mModelMap.size() > 1 && mModelMap[mModelMap.size() - 2].first > model->GetId()) SortModelMap();
        }
    }
    if (!mDelayRemoveModelDataIDList.empty()) {
        std::vector<int> removed;
        removed.swap(mDelayRemoveModelDataIDList);
        for (int id : removed) RemoveModelData(id);
    }
}

void ModelDataManager::OnLateUpdate() {
    // The count is fixed at the start: a callback queued by another callback waits for the next
    // late update. With 3 queued and one added meanwhile, 3 run and the new one remains after the
    // erase. Indexing also stays valid if the list grows.
    const std::size_t n = mDelayCallBackModel.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The queue holds ids, not pointers, so a model removed in the meantime is skipped.
        if (ModelData* model = GetModelData(mDelayCallBackModel[i])) model->DoSucCallBack();
    }
    mDelayCallBackModel.erase(mDelayCallBackModel.begin(), mDelayCallBackModel.begin() + static_cast<long>(n));
}

void ModelDataManager::LinkGameObject2Model(engine::GameObject* go, int id) {
    // emplace leaves an existing link as it is, so an object must be unlinked before it can lead
    // to another model.
    if (go) mObject2Model.emplace(go->GetInstanceID(), id);
}

void ModelDataManager::UnLinkGameObject2Model(engine::GameObject* go) {
    if (go) mObject2Model.erase(go->GetInstanceID());
}

// The key is written in every case, as kNoSceneKey on failure. A link whose id is not in the model
// list counts as a failure too.
bool ModelDataManager::GetSceneKeyByObject(engine::GameObject* go, int& sceneKey) const {
    sceneKey = kNoSceneKey;
    if (!go) return false;
    auto it = mObject2Model.find(go->GetInstanceID());
    if (it == mObject2Model.end()) return false;
    ModelData* model = GetModelData(it->second);
    if (!model) return false;
    sceneKey = model->GetSceneKey();
    return true;
}

std::vector<int> ModelDataManager::GetHitEntitysByScreenPos(engine::Vector3 pos, const std::vector<int>& layers) {
    mHitResults.clear();
    engine::CameraComponent* camera = engine::CameraComponent::main();
    if (!camera) return {};
    mFilterLayers.assign(layers.begin(), layers.end());
    const engine::Ray ray = camera->ScreenPointToRay(pos, engine::Screen::width(), engine::Screen::height());
    std::vector<engine::RaycastHit> hits;
    engine::Physics::RaycastAll(ray, std::numeric_limits<float>::infinity(), kDefaultRaycastLayers, hits);
    for (const engine::RaycastHit& hit : hits) {
        engine::GameObject* go = hit.collider ? hit.collider->gameObject() : nullptr;
        if (!go) continue;
        // The caller's layers are the ones to leave out: objects on them are skipped, and an empty
        // list skips none.
        if (std::find(mFilterLayers.begin(), mFilterLayers.end(), go->layer()) != mFilterLayers.end()) continue;
        int sceneKey = kNoSceneKey;
        if (!GetSceneKeyByObject(go, sceneKey)) continue;
        mHitResults.push_back(sceneKey);
    }
    // Keys stand in the order the cast delivered its hits; they are neither sorted here nor freed
    // of duplicates.
    return mHitResults;
}

// ---------------------------------------------------------------- texture book

bool ModelDataManager::AddAsyncTexture(const std::string& matName, const std::string& textureName, int id,
                                       const std::string& templateKey) {
    // The key is the two names joined, and AsyncTextureBack and GetTextureUsedModelType must be
    // given the same joined text: "Rock" and "_n" are found under "Rock_n".
    auto& list = mAsyncMaterialDic[matName + textureName];
    if (list.capacity() < 3) list.reserve(3);
    list.emplace_back(id, templateKey);
    return true;
}

void ModelDataManager::AsyncTextureBack(const std::string& keyName) {
    auto it = mAsyncMaterialDic.find(keyName);
    if (it == mAsyncMaterialDic.end()) return;
    // Taken out first: a waiting model's spawner may register new textures.
    std::vector<std::pair<int, std::string>> pairs = std::move(it->second);
    mAsyncMaterialDic.erase(it);
    TemplateFactoryManager& factories = TemplateFactoryManager::GetInstance();
    for (const auto& [id, templateKey] : pairs) {
        TemplateFactory* factory = factories.GetTemplateFactory(templateKey);
        ModelData* model = GetModelData(id);
        // Factory and model are handled apart, so a factory moves on even when the waiting model
        // is gone. It turns READY only once its asset is loaded, its textures are complete and it
        // has not been created; the spawner is asked after that.
        if (factory) {
            factory->AddCompleteThreadTextureCount(keyName);
            if (factory->GetFinishedLoadAsset() && factory->AsyncTextureComplete() && !factory->IsCreated())
                factory->SetFactoryStatus(TemplateFactory::FactoryStatus::READY);
        }
        if (model && model->GetObjectSpawn()) model->GetObjectSpawn()->TrySetUseDummyRes();
    }
}

// The first booked model that is still live decides. Monster is the answer when the key is unknown
// or no booked model is left.
EntityType ModelDataManager::GetTextureUsedModelType(const std::string& keyName) const {
    auto it = mAsyncMaterialDic.find(keyName);
    if (it == mAsyncMaterialDic.end()) return EntityType::Monster;
    for (const auto& [id, templateKey] : it->second)
        if (ModelData* model = GetModelData(id)) return model->GetEntityType();
    return EntityType::Monster;
}

// ---------------------------------------------------------------- skin quality

void ModelDataManager::StoreSkinQualityDefaults() {
    // Overwrites these five kinds and leaves other entries alone, including those read before an
    // error.
    mSkinQualityConfig["MainRole"] = 2;
    mSkinQualityConfig["OtherRole"] = 1;
    mSkinQualityConfig["NPC"] = 1;
    mSkinQualityConfig["Monster"] = 1;
    mSkinQualityConfig["Mount"] = 1;
}

void ModelDataManager::ReadModelDataSkinQuality() {
    LuaTablePtr table = LuaScriptMgr::GetInstance().GetLuaTable("SkinQualityConfig", true);
    if (!table) {
        StoreSkinQualityDefaults();
        return;
    }
    try {
        LuaDictTable dict = table->ToDictTable();
        auto e = dict.GetEnumerator();
        while (e.MoveNext()) {
            const auto& [key, value] = e.Current();
            if (!key.Is<std::string>()) throw std::runtime_error("a key of SkinQualityConfig is not text");
            if (!value.Is<double>() && !value.Is<std::int64_t>())
                throw std::runtime_error("the value of " + key.String() + " is not a number");
            const double v = value.Number();
            // A double outside the 16-bit range has no defined conversion, so it is refused before
            // the cast. Within it the fraction is cut off: 1.9 is stored as 1.
            if (!std::isfinite(v) || v < -32768 || v > 32767)
                throw std::runtime_error("the value of " + key.String() + " does not fit a 16-bit integer");
            mSkinQualityConfig[key.String()] = static_cast<std::int16_t>(v);
        }
        e.Dispose();
        dict.Dispose();
    } catch (const std::exception& ex) {
        StoreSkinQualityDefaults();
        ZLog::LogWarning(" ReadModelDataSkinQuality error , {0} ", std::string(ex.what()));
    }
    // Reached after an error as well, because the handler above falls through to here.
    table->Dispose();
}

// A kind missing from the table gets 1.
int ModelDataManager::GetSkinQuality(std::string_view kindName) const {
    auto it = mSkinQualityConfig.find(std::string(kindName));
    return it == mSkinQualityConfig.end() ? 1 : it->second;
}

}  // namespace wc
