/*
 * Shared base of the model spawners, taking a model from a template key to a finished object. A
 * derived kind loads its parts through CreateModelBatch, AddBundle and CloseBatch, gives the
 * result to the template factory and calls SetTemplateFactoryReady; Generate then takes an object
 * from that factory. Until then a dummy object can stand in. Callbacks reach the spawner through
 * the weak form of mAlive, and mPendingLoads counts batches, tasks and handler calls still
 * running, so that Retire can keep a spawner until the last one ends. Destroy gives back the
 * references and the object.
 */
#include "model/ObjectSpawn.h"

#include <algorithm>
#include <exception>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/render/Renderers.h"
#include "engine/task/Task.h"
#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/TemplateFactoryManager.h"
#include "resource/bundle/AsyncResLoader.h"
#include "resource/bundle/BatchManager.h"
#include "resource/bundle/ResCommon.h"

namespace wc {

std::vector<std::string> ObjectSpawn::mTmpAllBonesName = [] {
    std::vector<std::string> names;
    names.reserve(200);
    return names;
}();

namespace {

// Spawners of reset models whose loads are still to call back.
std::vector<std::unique_ptr<ObjectSpawn>>& RetiredSpawners() {
    static std::vector<std::unique_ptr<ObjectSpawn>> list;
    return list;
}

const char* StatusName(TemplateFactory::FactoryStatus s) {
    switch (s) {
        case TemplateFactory::FactoryStatus::EMPTY: return "EMPTY";
        case TemplateFactory::FactoryStatus::LOADING: return "LOADING";
        case TemplateFactory::FactoryStatus::READY: return "READY";
        case TemplateFactory::FactoryStatus::Created: return "Created";
    }
    return "Unknown";
}

void ReleaseBatch(WWWLoaderBatch* batch) {
    if (batch) batch->SetBatchRefCount(batch->BatchRefCount() - 1);
}

// The load of a spawner deleted without Retire (or a task of one) finds
// nothing to finish: the key is left free to load again.
void OrphanedBatch(const std::string& key, WWWLoaderBatch* batch) {
    TemplateFactory* factory = TemplateFactoryManager::GetInstance().GetTemplateFactory(key);
    // A READY or Created factory keeps its status, because its template already exists and EMPTY
    // would discard that state.
    if (factory && !factory->IsReadyOrCreated()) factory->SetFactoryStatus(TemplateFactory::FactoryStatus::EMPTY);
    if (WWWLoaderBatch::CheckBatchValid(batch)) ReleaseBatch(batch);
}

engine::Task GuardedTask(std::weak_ptr<ObjectSpawn*> alive, engine::Task inner, std::function<void()> done) {
    co_await std::move(inner);
    // The locked pointer keeps the shared cell alive while done runs, which matters because done
    // may delete the spawner and its destructor writes to that cell.
    auto self = alive.lock();
    if (self && *self) done();
}

}  // namespace

ObjectSpawn::ObjectSpawn(int id, int sceneKey, EntityType eType, bool useDummyRes, bool rapidCreate) {
    mDependResKeyList.reserve(5);
    mCompleteSyncTextureName.emplace();
    mCompleteSyncTextureName->reserve(3);
    // The reset forgets the map again: a new spawner counts every key.
    ObjectSpawn::Reset();
    // These fields are set after Reset, which would otherwise turn mRapidCreate back to false.
    mId = id;
    mSceneKey = sceneKey;
    mEntityType = eType;
    mIsUseDummyRes = useDummyRes;
    mRapidCreate = rapidCreate;
}

// A callback that holds the locked cell at this moment keeps the cell itself alive, so expiry of
// the weak pointer is not enough. The null inside tells it that the spawner is gone.
ObjectSpawn::~ObjectSpawn() { *mAlive = nullptr; }

// ---------------------------------------------------------------- kinds' defaults

void ObjectSpawn::Reset() {
    // Reset only forgets the object and the factory; giving them back is done in Destroy.
    // mPendingLoads is left as it is, because callbacks still on their way will count it down.
    mTotalThreadTextureCount = 0;
    mCompleteThreadTextureCount = 0;
    mTemplateKey.clear();
    mTemplateFactory = nullptr;
    mGameObject = nullptr;
    mCompleteSyncTextureName.reset();
    mAlreadyDestroyed = false;
    mUseAbsolutePath = false;
    mFinishedLoadAsset = false;
    mRapidCreate = false;
}

void ObjectSpawn::Destroy() {
    // Set first, so that from here on LoadDummyAsset, OnDummyLoaded and AddDependResKey do
    // nothing. A running template load may still go on, as CheckAlreadyDestroyed decides.
    mAlreadyDestroyed = true;
    if (TemplateFactory* factory = CurrentFactory()) factory->SubRefCount(mId);
    if (!mDependResKeyList.empty()) {
        ModelResourceManager& cache = ModelResourceManager::GetInstance();
        // The list holds only the keys this spawner counted for itself. References handed to the
        // factory are given back by the factory's own callbacks.
        for (const ModelResourceManager::ResKey& key : mDependResKeyList) cache.SubResRefCount(key);
        mDependResKeyList.clear();
    }
    if (mGameObject) engine::Object::Destroy(mGameObject);
    mGameObject = nullptr;
    // The handler belongs to the model being reset; nothing may reach it.
    LoadCompleteEvent = nullptr;
    LoadPartCompleteEvent = nullptr;
}

void ObjectSpawn::LoadMeshAsset(WWWLoader*, int) {}

void ObjectSpawn::CreateWithConfig(VisualPropertyInfo&) {}

// By default the root is used as it stands. A null root gives null, which
// GetObjectFromTemplateFactory takes as a failed template.
engine::GameObject* ObjectSpawn::CombineGameObject(engine::GameObject* root, bool) { return root; }

engine::GameObject* ObjectSpawn::Generate(bool notFromTemplate) {
    // Dummy mode goes before notFromTemplate: while it is on, neither the factory nor
    // mTemplateGameObject is used.
    if (mIsUseDummyRes) return GenerateDummy();
    if (!notFromTemplate) return GetObjectFromTemplateFactory();
    mGameObject = CombineGameObject(mTemplateGameObject, true);
    return mGameObject;
}

engine::GameObject* ObjectSpawn::GetCurrentGameObjectCopy() {
    if (engine::IsNull(mGameObject)) return nullptr;
    engine::GameObject* copy = engine::GameObject::Instantiate(mGameObject);
    if (copy) copy->transform()->set_rotation(engine::Quaternion::identity());
    return copy;
}

engine::GameObject* ObjectSpawn::GetRawGameObjectCopy(bool& isRealRaw) {
    isRealRaw = false;
    if (engine::IsNull(mGameObject)) return nullptr;
    // A model with changed elements no longer matches its template, so the copy is taken from its
    // current object and isRealRaw stays false. Otherwise the factory produces an unchanged one.
    if (mIsChangedElement) return GetCurrentGameObjectCopy();
    TemplateFactory* factory = CurrentFactory();
    if (!factory) return nullptr;
    isRealRaw = true;
    return factory->Produce();
}

// ---------------------------------------------------------------- model side

void ObjectSpawn::SetTemplateKey(const std::string& templateKey) {
    mTemplateKey = templateKey;
    mTemplateFactory = TemplateFactoryManager::GetInstance().GetTemplateFactory(templateKey);
}

TemplateFactory* ObjectSpawn::CurrentFactory() const {
    // Looked up each time: a factory may have expired since it was stored.
    return mTemplateKey.empty() ? nullptr : TemplateFactoryManager::GetInstance().GetTemplateFactory(mTemplateKey);
}

void ObjectSpawn::Retire(std::unique_ptr<ObjectSpawn> spawn) {
    // With nothing pending the spawner is deleted here, when the parameter goes out of scope.
    // Otherwise the retired list owns it until EndLoad counts down to zero.
    if (!spawn || spawn->mPendingLoads <= 0) return;
    spawn->mRetired = true;
    RetiredSpawners().push_back(std::move(spawn));
}

void ObjectSpawn::ClearRetired() {
    // Moved out first: a destructor never reaches the list it is erased from.
    std::vector<std::unique_ptr<ObjectSpawn>> list = std::move(RetiredSpawners());
    RetiredSpawners().clear();
}

std::size_t ObjectSpawn::RetiredCount() { return RetiredSpawners().size(); }

void ObjectSpawn::EndLoad() {
    // A batch counts 1 and a task started by its handler makes it 2; the end of the handler leaves
    // 1 and the end of the task 0. Only then is a retired spawner deleted.
    if (--mPendingLoads > 0 || !mRetired) return;
    auto& list = RetiredSpawners();
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    if (it == list.end()) return;
    // Taken out of the list before it dies at the end of this function. The caller must not touch
    // the spawner after EndLoad.
    std::unique_ptr<ObjectSpawn> self = std::move(*it);
    list.erase(it);
}

// ---------------------------------------------------------------- template side

void ObjectSpawn::CallLoadCompleteEvent() {
    if (!LoadCompleteEvent) return;
    // A model that shows the dummy keeps its handler for the factory's
    // later notification, also when the handler itself leaves dummy mode.
    const bool keep = mIsUseDummyRes;
    // The call may rebind or reset the model; it runs on its own copy and
    // the spawner outlives it.
    LoadCompleteHandle handler = LoadCompleteEvent;
    // Counted like a load, so a Retire inside the handler puts the spawner in the retired list
    // instead of deleting it under this running method.
    ++mPendingLoads;
    bool cleared = false;
    try {
        handler();
        cleared = !keep;
    } catch (const std::exception& e) {
        ZLog::LogWarningOrError("{0}", std::string(e.what()));
    }
    // A handler that threw stays bound, as does one called in dummy mode. If the handler led to
    // Destroy, the event is already empty.
    if (cleared && !mAlreadyDestroyed) LoadCompleteEvent = nullptr;
    EndLoad();
}

void ObjectSpawn::CallLoadPartCompleteEvent() {
    if (!LoadPartCompleteEvent || !AsyncTextureComplete()) return;
    // Done before the call, so that a handler which generates the object gets the real one if the
    // factory is ready. An exception below leaves the event bound for another attempt.
    TrySetUseDummyRes();
    LoadPartCompleteHandle handler = LoadPartCompleteEvent;
    try {
        handler();
    } catch (const std::exception& e) {
        ZLog::LogWarning("{0}", std::string(e.what()));
        return;
    }
    LoadPartCompleteEvent = nullptr;
}

void ObjectSpawn::AddCompleteThreadTextureCount(const std::string& keyName) {
    // While an element is being changed the count belongs to this spawner alone; otherwise it goes
    // to the factory shared by the models of the key.
    if (IsChangingElement()) {
        // A texture key counts once for this spawner when it keeps a book.
        if (mCompleteSyncTextureName) {
            // With a book, the same key reported twice counts 1. Without one, as after Reset, the
            // two reports count 2.
            if (mCompleteSyncTextureName->contains(keyName)) return;
            mCompleteSyncTextureName->emplace(keyName, 1);
        }
        ++mCompleteThreadTextureCount;
        return;
    }
    if (TemplateFactory* factory = CurrentFactory()) factory->AddCompleteThreadTextureCount(keyName);
    TrySetUseDummyRes();
}

// ---------------------------------------------------------------- paths

std::string ObjectSpawn::GetRelativeResPath(const std::string& resName) const {
    if (mUseAbsolutePath) return resName;
    const char* folder = nullptr;
    // A Weapon named sword gives model/characters/sword.mirel3d. A type without a folder gets one
    // fixed name, whatever resName is.
    switch (mEntityType) {
        case EntityType::MainRole:
        case EntityType::OtherRole:
        case EntityType::Weapon: folder = "model/characters/"; break;
        case EntityType::NPC: folder = "model/npc/"; break;
        case EntityType::Monster: folder = "model/monster/"; break;
        case EntityType::AnimItem:
        case EntityType::Item: folder = "model/item/"; break;
        case EntityType::Mount: folder = "model/mount/"; break;
        case EntityType::Pet: folder = "model/pet/"; break;
        case EntityType::Wing: folder = "model/wing/"; break;
        case EntityType::Sprite: folder = "model/sprite/"; break;
        default: return "UnknowEntityType.mirel3d";
    }
    std::string path(folder);
    path += resName;
    path += ".mirel3d";
    return path;
}

std::string ObjectSpawn::GetResPath(const std::string& resName) const {
    return Util::GetAssetPath(GetRelativeResPath(resName));
}

// The path is the same for every type and also serves as the template key of the dummy, so all
// dummies share one factory.
std::string ObjectSpawn::GetDefaultDummyResPath(EntityType) { return CircleShadowResPath; }

bool ObjectSpawn::IsSafeResName(const std::string& name) const {
    // Resource names are relative: no leading slash, no backslash anywhere.
    const bool absolute = !name.empty() && name.front() == '/';
    if (!absolute && name.find('\\') == std::string::npos && Util::IsSafeRelativePath(name)) return true;
    std::string shown = name;
    // Null characters are replaced in the logged copy only, so that they cannot cut the message
    // short.
    std::replace(shown.begin(), shown.end(), '\0', '?');
    ZLog::LogError("ObjectSpawn refused the resource name {0}, scenekey = {1}", shown, mSceneKey);
    return false;
}

// ---------------------------------------------------------------- batches

WWWLoaderBatch* ObjectSpawn::CreateModelBatch(const char* batchName, BatchHandler handler, bool immediate,
                                              NotFoundHandler notFound) {
    std::weak_ptr<ObjectSpawn*> alive = mAlive;
    // The key is copied because the callback may come after the spawner was deleted, when
    // OrphanedBatch still needs it.
    const std::string key = mTemplateKey;
    // Each increment is matched by one decrement, either in the completion callback or in
    // CloseBatch when the batch is empty.
    ++mPendingLoads;
    WWWLoaderBatch* batch = BatchManager::instance().CreateBatchLoader(
        [alive, key, handler](WWWLoaderBatch* b) {
            auto self = alive.lock();
            if (!self || !*self) {
                OrphanedBatch(key, b);
                return;
            }
            ObjectSpawn& spawn = **self;
            // The destructor counts the load down however the handler ends, by an early return or
            // an exception too. A task started in the handler has already raised the count, so the
            // spawner is not deleted under it.
            struct End {
                ObjectSpawn& s;
                ~End() { s.EndLoad(); }
            } end{spawn};
            handler(spawn, b);
        },
        [alive, notFound](WWWLoaderBatch* b, const std::string& url) {
            auto self = alive.lock();
            // A missing asset leaves mPendingLoads alone; the count for the batch is lowered by
            // its completion callback.
            if (!self || !*self) return;
            if (notFound) {
                notFound(**self, b, url);
                return;
            }
            (*self)->AssetNotFoundHandle(b, url);
        },
        immediate);
    batch->SetBatchName(batchName);
    return batch;
}

WWWLoader* ObjectSpawn::AddBundle(WWWLoaderBatch* batch, const std::string& path, AssetPRI priority, bool loadAll,
                                  bool recordStart) {
    // With recordStart set, one int per request is added to batchParams. GetRequestStart finds it
    // by position, so a kind that uses it must keep its other entries at a constant offset.
    WWWLoader* loader =
        BatchManager::instance().AddDependentLoaderToBatch(batch, path, nullptr, nullptr, priority, loadAll);
    // The loader is shared by every batch that names the bundle: this
    // request's entries start where the loader's list ends now.
    if (loader && recordStart) batch->batchParams().emplace_back(static_cast<int>(loader->assetParams().size()));
    return loader;
}

bool ObjectSpawn::CloseBatch(WWWLoaderBatch* batch, bool clearFinished) {
    // A false result tells the caller that no completion will come and that it has to do the
    // finishing steps itself.
    if (batch->totalDependentAssetNumInQueue() == 0) {
        WWWLoaderBatch::ClearBatch(batch);
        // Its completion never comes; the caller is still running, so the
        // spawner is not deleted here.
        --mPendingLoads;
        return false;
    }
    // Cleared before the batch is handed in, so that this false cannot overwrite the true set by a
    // completion.
    if (clearFinished) SetFinishedLoadAsset(false);
    batch->CmpInsertElementToBatch();
    return true;
}

bool ObjectSpawn::GetRequestStart(WWWLoaderBatch* batch, int loaderIndex, int offset, int needed, int& start) {
    if (!batch || loaderIndex < 0) return false;
    const auto& params = batch->batchParams();
    // For loaderIndex 1 and offset 2 the start is read from batchParams[3]. If it holds 4 and
    // needed is 3, the loader must have at least 7 entries. When a check fails, start is left
    // unchanged.
    const std::size_t pos = static_cast<std::size_t>(loaderIndex + offset);
    if (pos >= params.size()) return false;
    // The pointer form of any_cast gives null for an entry that is not an int, where the value
    // form would throw.
    const int* s = std::any_cast<int>(&params[pos]);
    const auto& loaders = batch->dependentLoaderQueue();
    if (!s || *s < 0 || static_cast<std::size_t>(loaderIndex) >= loaders.size() || !loaders[loaderIndex]) return false;
    if (loaders[loaderIndex]->assetParams().size() < static_cast<std::size_t>(*s) + static_cast<std::size_t>(needed))
        return false;
    start = *s;
    return true;
}

void ObjectSpawn::FailShortBatch(WWWLoaderBatch* batch, int loaderIndex) {
    ZLog::LogError("{0}: the request of loader {1} is incomplete, templateKey = {2}, scenekey = {3}",
                   batch ? batch->GetBatchName() : std::string("null batch"), loaderIndex, mTemplateKey, mSceneKey);
    // The factory goes back to EMPTY before the batch is released. A null batch is accepted, and
    // the caller has nothing left to release.
    HandleInvalidBatch();
    ReleaseBatch(batch);
}

bool ObjectSpawn::CheckAlreadyDestroyed(WWWLoaderBatch* batch) {
    if (!mAlreadyDestroyed) return false;
    // Other models of the key wait for the template: the load goes on.
    TemplateFactory* factory = CurrentFactory();
    // True is returned only if the factory is gone or already has its template. The batch is then
    // released here, so the caller just returns; callers without a batch at hand pass null.
    if (factory && !factory->IsReadyOrCreated()) return false;
    ReleaseBatch(batch);
    return true;
}

void ObjectSpawn::HandleInvalidBatch() {
    if (TemplateFactory* factory = CurrentFactory()) factory->SetFactoryStatus(TemplateFactory::FactoryStatus::EMPTY);
}

void ObjectSpawn::AssetNotFoundHandle(WWWLoaderBatch*, const std::string& url) {
    if (!url.empty())
        ZLog::Log("ObjectSpawn asset {0} not found handle, using dummy asset instead !!! scenekey = {1}", url, mSceneKey);
    // The flag is set first because CallLoadCompleteEvent, reached through LoadDummyAsset, keeps
    // the handler only in dummy mode. The handler is needed again when the real object is ready.
    mIsUseDummyRes = true;
    LoadDummyAsset();
}

void ObjectSpawn::StartSpawnTask(engine::Task task) {
    // Counted before the start, since a task may finish at once and call EndLoad. The captured
    // this is used only after GuardedTask has found the spawner alive.
    ++mPendingLoads;
    engine::Task guarded = GuardedTask(mAlive, std::move(task), [this] { EndLoad(); });
    if (auto& start = ResCommon::instance().startCoroutineFunc) start(std::move(guarded));
    else engine::Tasks::Start(std::move(guarded));
}

// ---------------------------------------------------------------- readiness

void ObjectSpawn::SetFinishedLoadAsset(bool flag) {
    if (IsChangingElement()) {
        mFinishedLoadAsset = flag;
        return;
    }
    if (TemplateFactory* factory = CurrentFactory()) factory->SetFinishedLoadAsset(flag);
}

void ObjectSpawn::SetTemplateFactoryReady() {
    if (IsChangingElement()) return;
    TemplateFactory* factory = CurrentFactory();
    if (!factory) {
        // Without a factory nobody else would notify the model, so the spawner calls the handler
        // itself.
        CallLoadCompleteEvent();
        return;
    }
    if (!factory->AllDependAssetAreReady()) return;
    // Dummy mode ends before the status changes, so a Generate that follows from the change
    // returns the real object. A Created factory is not set back to READY, because its template
    // would then be combined a second time.
    mIsUseDummyRes = false;
    if (!factory->IsCreated()) factory->SetFactoryStatus(TemplateFactory::FactoryStatus::READY);
}

bool ObjectSpawn::SetTemplateGameObject(engine::GameObject* go) {
    // On false the object still belongs to the caller, who has to destroy it or it stays in the
    // scene.
    if (mIsChangedElement || engine::IsNull(go)) return false;
    TemplateFactory* factory = CurrentFactory();
    return factory && factory->SetTemplateGameObject(go);
}

void ObjectSpawn::AddDependResKey(ModelResourceManager::ResCacheType type, const std::string& resName, bool) {
    if (mAlreadyDestroyed || resName.empty()) return;
    ModelResourceManager::ResKey key = ModelResourceManager::CreateKey(type, resName);
    ModelResourceManager& cache = ModelResourceManager::GetInstance();
    // A reference the cache did not count is not recorded, so none is given back that was never
    // taken.
    if (!cache.AddResRefCount(key)) return;
    TemplateFactory* factory = CurrentFactory();
    if (mIsChangedElement || !factory) {
        mDependResKeyList.push_back(std::move(key));
        return;
    }
    // The factory holds the reference from here, as its template outlives this spawner. The key is
    // copied into the callback, and Existing is used so that giving it back never creates a new
    // cache.
    factory->AddDependResKey([key] {
        if (ModelResourceManager* c = ModelResourceManager::Existing()) c->SubResRefCount(key);
    });
}

// ---------------------------------------------------------------- dummy

bool ObjectSpawn::TryUseDummyRes(const VisualPropertyInfo& vpi) {
    // The path mode is stored even when false is returned, because GetRelativeResPath needs it for
    // the real load.
    mUseAbsolutePath = vpi.getUseAbsolutePath();
    if (!mIsUseDummyRes) return false;
    LoadDummyAsset();
    return true;
}

void ObjectSpawn::LoadDummyAsset() {
    if (mGameObject || mAlreadyDestroyed) return;
    if (ModelHooks::GetTuning().ModelUseEmptyDummyGameObject) {
        // The empty placeholder: nothing to load, so the model stands at
        // once and the real object replaces it when its factory is ready.
        mGameObject = engine::GameObject::Create("EmptyDummyGameObject");
    } else {
        // A dummy template that already exists gives an object at once; null leads to the
        // asynchronous load below.
        mGameObject = TemplateFactoryManager::GetInstance().ProduceFromFactory(GetDefaultDummyResPath(mEntityType));
    }
    if (mGameObject) {
        CallLoadCompleteEvent();
        return;
    }
    ASyncLoadingDummyAsset();
}

void ObjectSpawn::ASyncLoadingDummyAsset() {
    // This load is not counted in mPendingLoads, so a retired spawner is not kept for it. The weak
    // pointer alone guards the answer.
    std::weak_ptr<ObjectSpawn*> alive = mAlive;
    try {
        AsyncResLoader::LoadGameObjectFromBundle(GetDefaultDummyResPath(mEntityType),
                                                 [alive](engine::GameObject* asset) {
                                                     auto self = alive.lock();
                                                     // The model is gone: nothing is copied.
                                                     if (self && *self) (*self)->OnDummyLoaded(asset);
                                                 });
    } catch (const std::exception& e) {
        ZLog::LogWarning("ASyncDummyAssetLoading Exception: {0}", std::string(e.what()));
    }
}

void ObjectSpawn::OnDummyLoaded(engine::GameObject* asset) {
    // A late answer for a spawner destroyed meanwhile, or one that got an
    // object another way, leaves nothing behind.
    if (mAlreadyDestroyed || mGameObject) return;
    if (asset) {
        const std::string path = GetDefaultDummyResPath(mEntityType);
        TemplateFactoryManager& manager = TemplateFactoryManager::GetInstance();
        TemplateFactory* factory = manager.GetTemplateFactory(path);
        if (!factory) factory = manager.CreateTemplateFactory(path);
        engine::GameObject* copy = engine::GameObject::Instantiate(asset);
        // Two dummy loads in flight: the second copy is not adopted and
        // would otherwise stay in the scene.
        if (copy && !(factory && factory->SetTemplateGameObject(copy))) engine::Object::Destroy(copy);
        if (factory) {
            // The dummy's factory is counted under id 0 and not under mId; Destroy lowers only the
            // factory of mTemplateKey.
            factory->AddRefCount(0);
            mGameObject = factory->Produce();
        }
    }
    // A failed load or an empty product still ends with an object, so the handler below finds
    // mGameObject set.
    if (!mGameObject) mGameObject = engine::GameObject::Create("Empty_DummyObj");
    CallLoadCompleteEvent();
}

engine::GameObject* ObjectSpawn::GenerateDummy() {
    if (mGameObject) {
        mGameObject->transform()->set_eulerAngles(engine::Vector3{ModelData::AdjustAngleFor2D, 0, 0});
        return mGameObject;
    }
    engine::GameObject* go = engine::GameObject::Create();
    go->AddComponent<engine::MeshRenderer>();
    return go;
}

void ObjectSpawn::TrySetUseDummyRes() {
    TemplateFactory* factory = CurrentFactory();
    // The flag is only ever cleared here; without a factory, or with parts still missing, dummy
    // mode stays as it was.
    if (factory && factory->AllDependAssetAreReady()) mIsUseDummyRes = false;
}

// ---------------------------------------------------------------- generation

engine::GameObject* ObjectSpawn::GetObjectFromTemplateFactory() {
    TemplateFactoryManager& manager = TemplateFactoryManager::GetInstance();
    TemplateFactory* factory = CurrentFactory();
    if (!factory) {
        mGameObject = CombineGameObject(mTemplateGameObject, false);
        return mGameObject;
    }
    engine::GameObject* go = nullptr;
    switch (factory->GetFactoryStatus()) {
        case TemplateFactory::FactoryStatus::READY: {
            engine::GameObject* tpl = factory->GetTemplateGameObject();
            // The first model to arrive in the READY state completes the template for all later
            // ones. go stays null in this case, so the model gets its own copy from Produce below
            // and never the template itself.
            if (CombineGameObject(tpl, false)) {
                factory->SetFactoryStatus(TemplateFactory::FactoryStatus::Created);
            } else {
                factory->SetFactoryStatus(TemplateFactory::FactoryStatus::EMPTY);
                ZLog::LogWarningOrError("TemplateFactory create template failed, templateKey = {0}, templateObject = {1}",
                                        mTemplateKey, tpl ? tpl->name() : std::string("null"));
            }
            break;
        }
        // A pooled object is preferred; with an empty result Produce makes a new one.
        case TemplateFactory::FactoryStatus::Created: go = manager.GetInstaceFromPool(mTemplateKey); break;
        default:
            ZLog::LogWarningOrError("TemplateFactory status invalid, status = {0}, templateKey = {1}",
                                    std::string(StatusName(factory->GetFactoryStatus())), mTemplateKey);
            break;
    }
    if (!go) go = factory->Produce();
    // Template key npc_a and scene key 7 give the name npc_a_7.
    if (go) go->set_name(mTemplateKey + "_" + std::to_string(mSceneKey));
    mGameObject = go;
    return go;
}

bool ObjectSpawn::IsMaterialEqual(const engine::Material* lhs, const engine::Material* rhs) {
    // Two null pointers count as equal, one null and one material do not.
    if (lhs == rhs) return true;
    if (engine::IsNull(lhs) || engine::IsNull(rhs)) return false;
    if (lhs->name() != rhs->name()) return false;
    // The stored shader name stands in when no shader object is set. Only name, shader and main
    // texture are compared, so materials that differ in another property still count as equal.
    const std::string lshader = lhs->shader() ? lhs->shader()->name() : lhs->shaderName();
    const std::string rshader = rhs->shader() ? rhs->shader()->name() : rhs->shaderName();
    if (lshader != rshader) return false;
    return lhs->mainTexture() == rhs->mainTexture();
}

}  // namespace wc
