/*
 * Keeps the templates that models are copied from, one factory per key, and throws them away once
 * they have been idle too long. A factory holds the template object, the ids of its users and
 * those of the models waiting for it. The manager drives the factories in RunPass, which serves
 * waiting models, then removes expired factories, then takes in those created meanwhile.
 * mTemplateFactoryMap owns the factories and mFactoryOrder lists the same ones sorted by key, so
 * the two must change together.
 */
#include "model/TemplateFactoryManager.h"

#include <algorithm>

#include "core/log/ZLog.h"
#include "model/ModelData.h"
#include "model/ModelDataManager.h"
#include "model/ModelHierarchyManager.h"
#include "model/ModelHooks.h"
#include "resource/bundle/ResCommon.h"

namespace wc {

namespace {
float Now() { return ResCommon::GlobalNowTime; }
engine::Ref<TemplateFactoryManager>& TheManager() {
    static engine::Ref<TemplateFactoryManager> manager;
    return manager;
}
}  // namespace

// ---------------------------------------------------------------- factory

TemplateFactory::TemplateFactory(std::string templateKey) : mLastUseTime(Now()), mTemplateKey(std::move(templateKey)) {}

TemplateFactory::~TemplateFactory() = default;

// An id is held once however often it is added, so one SubRefCount releases it: adding 7, 7 and 9
// leaves two users.
void TemplateFactory::AddRefCount(int id) {
    for (int each : mRefEntityIdList)
        if (each == id) return;
    mRefEntityIdList.push_back(id);
}

void TemplateFactory::SubRefCount(int id) {
    for (auto it = mRefEntityIdList.begin(); it != mRefEntityIdList.end(); ++it) {
        if (*it != id) continue;
        mRefEntityIdList.erase(it);
        // Stamped when the last user leaves, so idle time counts from here and not from the last
        // copy made.
        if (mRefEntityIdList.empty()) mLastUseTime = Now();
        return;
    }
}

// A template in use cannot be replaced; on false the object still belongs to the caller, which has
// to destroy it. Without users the old template is destroyed first. A null object is then accepted
// and leaves the factory without a template.
bool TemplateFactory::SetTemplateGameObject(engine::GameObject* go) {
    if (GetRefCount() > 0 && GetTemplateGameObject()) {
        ZLog::LogWarning("Try to set an already exit template to an another!! templateKey = {0}", mTemplateKey);
        return false;
    }
    DestoyTemplateGameObject();
    mGameObject = engine::Ref<engine::GameObject>(go);
    if (go) {
        go->set_name(mTemplateKey);
        ModelHierarchyManager::GetInstance().AddToObjectTemplateRoot(go);
    }
    return true;
}

engine::GameObject* TemplateFactory::Produce() {
    engine::GameObject* tpl = GetTemplateGameObject();
    if (!tpl) {
        ZLog::LogWarning("Template game object is still null when try to produce game object from template!!!");
        return engine::GameObject::Create();
    }
    engine::GameObject* copy = engine::GameObject::Instantiate(tpl);
    if (copy) copy->SetActive(true);
    return copy;
}

void TemplateFactory::DestoyTemplateGameObject() {
    // A combined mesh of the multi-part combine would be destroyed with the
    // object here; the engine shares mesh data by reference, so dropping
    // the object drops it.
    if (engine::GameObject* go = mGameObject.get()) engine::Object::Destroy(go);
    mGameObject = nullptr;
}

// A created factory is refused, since going back to READY would make Generate combine the parts
// onto the template a second time.
bool TemplateFactory::TrySetFactoryReady() {
    if (!AllDependAssetAreReady() || IsCreated()) return false;
    mStatus = FactoryStatus::READY;
    return true;
}

void TemplateFactory::ClearDependResKey() {
    std::vector<std::function<void()>> list;
    // Swapped out first, so a release function that touches the list cannot disturb the loop, and
    // none is run twice.
    list.swap(mDependResKeyList);
    for (auto& release : list)
        if (release) release();
}

bool TemplateFactory::AddAnimClipToAllGameObject(const std::shared_ptr<engine::AnimationClip>& clip) {
    if (!GetTemplateGameObject()) {
        ZLog::LogError("AddAnimClipToAllGameObject failed, this.mGameObject is null, mTemplateKey = {0}", mTemplateKey);
        return false;
    }
    // The template, every live user and every idle instance take the clip
    // as the override "<clip>_tmp" of an override controller; the engine's
    // animator has none yet, so only the pooled instances are visited.
    TemplateFactoryManager::GetInstance().AddAnimClipToAllPoolGameobject(mTemplateKey, clip);
    return true;
}

void TemplateFactory::SubCacheTimeAfterChangeScene(float seconds) {
    // Makes an idle factory look older: last used at 100 with 30 seconds taken off counts as 70.
    // One in use is skipped.
    if (GetRefCount() == 0) mLastUseTime -= seconds;
}

// Tells the waiting models that the load is over. The id at the head is the model that does the
// loading; if it is gone and nothing was created, the next live one takes over. For 4, 7, 9 with
// only 9 alive, the list becomes 9 alone, that model starts loading and false is returned with the
// list kept. If none is alive, the factory becomes EMPTY and the list is cleared.
bool TemplateFactory::ServeWaitingList() {
    ModelDataManager& models = ModelDataManager::GetInstance();
    const std::size_t n = mWaitingEntityIdList.size();
    for (std::size_t i = 0; i < n && i < mWaitingEntityIdList.size(); ++i) {
        ModelData* model = models.GetModelData(mWaitingEntityIdList[i]);
        if (model && model->GetObjectSpawn()) {
            model->GetObjectSpawn()->CallLoadCompleteEvent();
            continue;
        }
        if (i != 0 || IsCreated()) continue;
        // The model that loaded is gone before it was served: the next live
        // waiting model loads again and heads the list.
        DestoyTemplateGameObject();
        mFinishedLoadAsset = false;
        for (std::size_t j = 1; j < n && j < mWaitingEntityIdList.size(); ++j) {
            ModelData* next = models.GetModelData(mWaitingEntityIdList[j]);
            if (!next || !next->GetObjectSpawn()) continue;
            mStatus = FactoryStatus::LOADING;
            // Status and list are settled before CreateWithConfig, which may reach this factory
            // again while it starts loading.
            mWaitingEntityIdList.erase(mWaitingEntityIdList.begin(), mWaitingEntityIdList.begin() + static_cast<long>(j));
            next->CreateWithConfig();
            return false;
        }
        mStatus = FactoryStatus::EMPTY;
        break;
    }
    mWaitingEntityIdList.clear();
    return true;
}

// ---------------------------------------------------------------- manager

TemplateFactoryManager& TemplateFactoryManager::GetInstance() {
    engine::Ref<TemplateFactoryManager>& manager = TheManager();
    if (!manager) {
        engine::GameObject* go = engine::GameObject::Create("TemplateFactoryManager");
        engine::Object::DontDestroyOnLoad(go);
        manager = engine::Ref<TemplateFactoryManager>(go->AddComponent<TemplateFactoryManager>());
    }
    return *manager;
}

void TemplateFactoryManager::DestroyInstance() {
    engine::Ref<TemplateFactoryManager>& manager = TheManager();
    if (TemplateFactoryManager* m = manager.get()) {
        m->mModelInstacePool->ClearAllCache();
        for (TemplateFactory* factory : m->mFactoryOrder) factory->DestoyTemplateGameObject();
        m->mFactoryOrder.clear();
        m->mTemplateFactoryMap.clear();
        m->mTmpTemplateFactoryList.clear();
        engine::Object::DestroyImmediate(m->gameObject());
    }
    manager = nullptr;
}

TemplateFactoryManager::TemplateFactoryManager()
    : mModelInstacePool(std::make_unique<GameObjectPool>(&ReleaseModelInstance, kInstancePoolCap)) {}

TemplateFactoryManager::~TemplateFactoryManager() = default;

void TemplateFactoryManager::ReleaseModelInstance(engine::GameObject* go) {
    if (go) engine::Object::Destroy(go);
}

float TemplateFactoryManager::GetFactoryMaxCacheTime() { return ModelHooks::GetTuning().TemplateFactoryCacheTime; }

TemplateFactory* TemplateFactoryManager::CreateTemplateFactory(const std::string& name) {
    if (name.empty()) return nullptr;
    // The temporary list counts too: a second request of the key during the
    // pass joins the factory the first one made.
    if (TemplateFactory* existing = GetTemplateFactory(name)) return existing;
    auto factory = std::make_unique<TemplateFactory>(name);
    TemplateFactory* raw = factory.get();
    // During a pass mFactoryOrder is being walked and an insert would invalidate the loop, so the
    // new factory waits in the temporary list.
    if (mIsUpdating) mTmpTemplateFactoryList.push_back(std::move(factory));
    else AddToMap(std::move(factory));
    return raw;
}

void TemplateFactoryManager::AddToMap(std::unique_ptr<TemplateFactory> factory) {
    const std::string& key = factory->GetTemplateKey();
    if (mTemplateFactoryMap.count(key) != 0) return;
    auto at = std::lower_bound(mFactoryOrder.begin(), mFactoryOrder.end(), key,
                               [](const TemplateFactory* f, const std::string& k) { return f->GetTemplateKey() < k; });
    mFactoryOrder.insert(at, factory.get());
    // The key refers to a string inside the factory object, which stays where it is when the
    // pointer to it moves.
    mTemplateFactoryMap.emplace(key, std::move(factory));
}

TemplateFactory* TemplateFactoryManager::GetTemplateFactory(const std::string& name) const {
    if (auto it = mTemplateFactoryMap.find(name); it != mTemplateFactoryMap.end()) return it->second.get();
    for (const auto& f : mTmpTemplateFactoryList)
        if (f->GetTemplateKey() == name) return f.get();
    return nullptr;
}

engine::GameObject* TemplateFactoryManager::GetTemplateGameObject(const std::string& name) const {
    TemplateFactory* f = GetTemplateFactory(name);
    return f ? f->GetTemplateGameObject() : nullptr;
}

// Null can mean that the key has no factory; a factory without a template yields an empty object
// instead.
engine::GameObject* TemplateFactoryManager::ProduceFromFactory(const std::string& name) {
    TemplateFactory* f = GetTemplateFactory(name);
    return f ? f->Produce() : nullptr;
}

// Takes over the object: the pool keeps it or, when AddCache refuses, it is destroyed. With an
// empty key or a null object nothing happens and the caller still owns it.
void TemplateFactoryManager::AddInstaceToPool(const std::string& key, engine::GameObject* go) {
    if (key.empty() || !go) return;
    if (mModelInstacePool->AddCache(key, go)) ModelHierarchyManager::GetInstance().AddToInstancePoolRoot(go);
    else engine::Object::Destroy(go);
}

engine::GameObject* TemplateFactoryManager::GetInstaceFromPool(const std::string& templateKey) {
    engine::GameObject* go = mModelInstacePool->TryHitCache(templateKey);
    if (!go) return nullptr;
    go->transform()->SetParent(nullptr, true);
    go->SetActive(true);
    return go;
}

void TemplateFactoryManager::Update() { RunPass(GetFactoryMaxCacheTime()); }

void TemplateFactoryManager::RunPass(float cacheTime) {
    // A pass asked for from inside a pass (a script's clean-up from a model
    // callback) leaves the work to the running one.
    if (mIsUpdating) return;
    if (!mFactoryOrder.empty()) {
        mIsUpdating = true;
        mDelKey.clear();
        for (TemplateFactory* factory : mFactoryOrder) {
            // Waiting models are served first, so the check sees the factory as they left it. Keys
            // are only collected here, because erasing would break the loop.
            factory->UpdateWaitingList();
            if (factory->CheckNeedDestroy(cacheTime)) mDelKey.push_back(factory->GetTemplateKey());
        }
        mIsUpdating = false;
    }
    for (const std::string& key : mDelKey) {
        auto it = mTemplateFactoryMap.find(key);
        if (it == mTemplateFactoryMap.end()) continue;
        // The factory leaves the map and the order before its clean-up, so a lookup from a release
        // function no longer finds it; the local pointer frees it at the end of the round.
        std::unique_ptr<TemplateFactory> factory = std::move(it->second);
        mTemplateFactoryMap.erase(it);
        mFactoryOrder.erase(std::find(mFactoryOrder.begin(), mFactoryOrder.end(), factory.get()));
        mModelInstacePool->ClearCacheByKey(key);
        factory->DestoyTemplateGameObject();
        factory->ClearDependResKey();
    }
    mDelKey.clear();
    // The list is taken first: a factory already in the map keeps its key.
    std::vector<std::unique_ptr<TemplateFactory>> made;
    made.swap(mTmpTemplateFactoryList);
    for (auto& factory : made) AddToMap(std::move(factory));
}

void TemplateFactoryManager::SubCacheTimeAfterChangeScene() {
    const float seconds = ModelHooks::GetTuning().FactorySubTimeAfterChangeScene;
    // The pass follows at once, so a factory pushed over the cache time can go now: idle for 40
    // seconds with 30 taken off counts as 70.
    for (TemplateFactory* factory : mFactoryOrder) factory->SubCacheTimeAfterChangeScene(seconds);
    RunPass(GetFactoryMaxCacheTime());
}

void TemplateFactoryManager::ImmediateReleaseAllUnUsedFactory() { RunPass(0); }

void TemplateFactoryManager::PrintWarningInfo() {
    const int limit = ModelHooks::GetTuning().TemplateFactoryWarningCount;
    bool reported = false;
    for (TemplateFactory* factory : mFactoryOrder) {
        // The limit itself is reported: with 10, a count of 9 is skipped and 10 gives a warning.
        if (factory->GetRefCount() < limit) continue;
        ZLog::LogWarning(
            "TemplateFacotry reference count is too big, may be have object leak, check it!! refCount = {0}, "
            "templateKey = {1}",
            factory->GetRefCount(), factory->GetTemplateKey());
        reported = true;
    }
    if (reported)
        ZLog::LogWarning("Currently have {0} ModelData Instance in use.", ModelDataManager::GetInstance().GetModelDataCount());
}

}  // namespace wc
