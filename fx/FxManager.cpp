/*
 * Creates, pools and retires effect instances together with the game objects they drive.
 * CreateParticleInstance tries a pooled object, then a clone of the template, and otherwise hands
 * out a fake object while a load is pending. DestroyParticleInstance takes the instance out of the
 * counts and returns object and instance to their pools. The counts per pool name, together with
 * the last-use stamps, decide when PoolUpdate may drop a template. Objects to be destroyed wait in
 * a queue that OnUpdate works off one per frame.
 */
#include "fx/FxManager.h"

#include <algorithm>

#include "core/helpers/StringUtil.h"
#include "core/log/ZLog.h"
#include "fx/FxCallbacks.h"
#include "diagnostics/StatHelper.h"
#include "fx/FxHooks.h"
#include "fx/SceneFx.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaFunction.h"

namespace wc {

namespace {

// Never destroyed at exit: the scene and the scripts it would reach may be
// gone by then; DestroyInstance ends it explicitly (tests).
FxManager*& Slot() {
    static FxManager* instance = nullptr;
    return instance;
}

float Now() { return ResCommon::GlobalNowTime; }

bool HideAllEffect() {
    StatHelper* stat = StatHelper::Instance();
    // Without a StatHelper the answer is false, so effects are shown.
    return stat && stat->GetHideAllEffect();
}

}  // namespace

FxManager& FxManager::GetInstance() {
    FxManager*& slot = Slot();
    if (!slot) {
        // The slot is filled before Init runs, so a GetInstance call made during Init would get
        // this object and not build a second one.
        slot = new FxManager();
        slot->Init();
    }
    return *slot;
}

// Unlike GetInstance this never creates the manager: it returns null before first use and after
// DestroyInstance.
FxManager* FxManager::Existing() { return Slot(); }

void FxManager::DestroyInstance() {
    // Forgotten first: nothing reaches a manager that is going away.
    std::unique_ptr<FxManager> gone(Slot());
    Slot() = nullptr;
    // The destructor runs here, with the slot already null. The waiting queue is cleared
    // afterwards, so anything queued during the teardown goes too.
    gone.reset();
    WaitingBatchQueue.clear();
}

FxManager::FxManager() {
    // Objects the pool gives up go to the destroy queue through this callback. It captures the
    // manager, so the pool must not outlive it.
    mFxObjectPool = std::make_unique<GameObjectPool>(
        [this](engine::GameObject* go) {
            if (go) PushGameObjectToDestroy(go);
        },
        kObjectPoolCap);
    mLastClearTime = Now();
}

FxManager::~FxManager() {
    // Scene effects and instances end without reaching back into a manager
    // that is going away; their objects go with the roots.
    for (SceneFx* fx : mSceneFxList) fx->FX = nullptr;
    mSceneFxList.clear();
    mAllParticleInstance.clear();
    for (auto& [name, cb] : mPreLoadCallBackMap) ReleaseCallback(cb);
    mPreLoadCallBackMap.clear();
    // Each entry in these lists stands for one reference held on a loader, given back here one by
    // one.
    for (auto& [name, loaders] : mFxTempToLoaderDict)
        for (WWWLoader* l : loaders) l->SetWWWLoaderRefCount(l->WWWLoaderRefCount() - 1);
    mFxTempToLoaderDict.clear();
    mParticleInstancePool.Dispose();
    // Reset by hand while the destroy queue still exists, because the pool's callback pushes into
    // that queue.
    mFxObjectPool.reset();
    for (auto* root : {&mFxPoolRoot, &mSceneFxRoot, &mFxTemplateRoot, &mMainRoleEffectRoot})
        if (engine::GameObject* go = root->get()) engine::Object::DestroyImmediate(go);
}

void FxManager::Init() {
    mParticleInstancePool.Initialize({}, 15, 100);
    Root(mFxPoolRoot, "FxInstancePool", true);
    Root(mSceneFxRoot, "SceneFxInstaceRoot", false);
    Root(mFxTemplateRoot, "FxTemplatePool", false);
    Root(mMainRoleEffectRoot, "PreInstanceMainRoleEffectRoot", true);
}

// Callers ask for a root through this method each time and do not keep the transform, since the
// object behind it can change. The name and parked arguments matter only when the root has to be
// built.
engine::Transform* FxManager::Root(engine::Ref<engine::GameObject>& root, const char* name, bool parked) {
    // A root destroyed behind the manager's back (a scene reset) is made
    // again.
    if (engine::GameObject* go = root.get()) return go->transform();
    engine::GameObject* go = engine::GameObject::Create(name);
    engine::Object::DontDestroyOnLoad(go);
    if (parked) go->transform()->set_localPosition({-1000, -1000, -1000});
    root = go;
    return go->transform();
}

// Objects made under a hide strategy are pooled apart from the plain ones, so a request is only
// served by objects of its own strategy. GetGameObjectFromPool strips these suffixes and
// CanClearTemplate adds them, so a new suffix must be handled in both.
std::string FxManager::GetFxPoolName(const std::string& name, FxHideStrategy strategy) {
    if (strategy == FxHideStrategy::HideHighLevel) return name + std::string(HighLevelEffectPoolName);
    if (strategy == FxHideStrategy::HideMiddleLevel) return name + std::string(MidLevelEffectPoolName);
    return name;
}

bool FxManager::IsSystemLeisure() const {
    const FxHooks::Tuning t = FxHooks::GetTuning();
    if (!t.OpenFXCountLimit) return true;
    // The budget itself still counts as free: with 60 allowed, 60 active systems pass and 61 do
    // not.
    return t.ParticleBalanceCount >= GetTotalActiveParticleSystemCount();
}

// ---------------------------------------------------------------- instances

ParticleInstance* FxManager::CreateParticleInstance(const std::string& rawName, engine::Vector3 pos,
                                                    FxWeight createrWeight, LuaFunctionPtr sucCallBack,
                                                    bool forceCreate, FxHideStrategy strategy, bool) {
    if (rawName.empty()) return nullptr;
    ParticleInstance* instance = mParticleInstancePool.RentObject();
    if (!instance) return nullptr;
    instance->SetHideAdvanceEffect(strategy);
    instance->RegisterLuaSucCB(std::move(sucCallBack));
    // Templates, weights, stamps and pending loads are keyed by the lower-case name, so "Fire" and
    // "fire" are one effect.
    const std::string name = StringUtil::ToLowerAscii(rawName);
    instance->set_PSPoolName(GetFxPoolName(name, strategy));
    instance->set_PSName(name);

    engine::GameObject* go = nullptr;
    // UI effects and forced ones skip the budget test, but the hide-all switch applies to them as
    // well. An effect refused here still gets an instance, only with a fake object, so the caller
    // need not treat it as a failure.
    if (HideAllEffect() || (createrWeight != FxWeight::UI && !forceCreate && !IsSystemLeisure())) {
        go = RentFakeGameObject(pos);
        instance->set_IsUsingFakeObject(true);
    } else {
        go = GetGameObjectFromPool(instance->PSPoolName());
        if (go) instance->set_ReUseFromPool(true);
        else go = CloneFromTemplate(name);
    }
    // The first creation of a name fixes its weight. A later request with another weight changes
    // nothing until ClearAllCache erases the entry.
    if (mFxWeightMap.count(name) == 0) mFxWeightMap[name] = createrWeight;
    if (createrWeight == FxWeight::UI) {
        instance->set_IsUIEffect(true);
        // When destroyed, the object of a UI effect goes to the destroy queue and not back to the
        // pool.
        instance->SetObjectCanBeCache(false);
    }
    const int psKey = instance->PSKey();
    const int hashCode = mParticleInstancePool.KeyOf(instance);

    if (!go) {
        engine::GameObject* fake = RentFakeGameObject(pos);
        instance->set_IsUsingFakeObject(true);
        instance->Cast(fake, true);
        // Only the first request for a name starts a load. If "fire" is asked for three times
        // before it arrives, one batch is created and three entries wait in the list. An entry
        // holds the two keys and not the pointer, because the instance can be given back before
        // the load ends.
        auto [it, fresh] = LoadSuccessDic.try_emplace(name);
        it->second.push_back({hashCode, psKey, [](ParticleInstance* p) { p->LoadResourceComplete(p); }});
        if (fresh) CreateLoaderBatch(name, CompletionCallBack(), "");
    } else {
        RecoverGameObject(go, pos);
        instance->Cast(go, true);
        instance->set_IsCreateComplete(true);
        // Reached only with an object in hand. An instance still waiting for its load is not
        // counted here, which SubActiveParticleCount allows for.
        AddActiveParticleCount(name, instance);
    }
    if (instance->InstanceObject()) instance->set_Pos(pos);
    return instance;
}

void FxManager::DestroyParticleInstance(ParticleInstance* instance) {
    if (!instance) return;
    // Object, name and fake flag are read before UnCast. The cache flag, pool name and origin
    // angle are read after it, so UnCast must leave those three intact.
    engine::GameObject* go = instance->InstanceObject();
    const std::string name = instance->PSName();
    const bool fake = instance->IsUsingFakeObject();
    SubActiveParticleCount(name, fake, instance);
    instance->UnCast();
    if (go && !go->IsDestroyed()) {
        if (instance->ObjectCanBeCache()) {
            if (fake) {
                AddFakeGameObjectToPool(go);
            } else {
                // Marks the effect as used, so its idle time starts only after its objects have
                // left the pool.
                mIsLastUseTimeCache[name] = true;
                AddToFxPoolRoot(go, instance->OriginAngle());
                if (!mFxObjectPool->AddCache(instance->PSPoolName(), go)) PushGameObjectToDestroy(go);
            }
        } else {
            PushGameObjectToDestroy(go);
        }
    }
    const int key = mParticleInstancePool.KeyOf(instance);
    // Comes last, because the count and the pool name above still need the rented instance. A key
    // of 0 is taken as not rented.
    if (key != 0) mParticleInstancePool.GiveBackObject(key);
}

// ---------------------------------------------------------------- bookkeeping

void FxManager::AddActiveParticleCount(const std::string& psName, ParticleInstance* instance) {
    if (!instance) {
        ZLog::LogWarning("Warning: AddActiveParticleCount failed, instatnce={0}, psName={1}", "null", psName);
        return;
    }
    if (FxHooks::GetTuning().OpenFXCountLimit) {
        const int key = mParticleInstancePool.KeyOf(instance);
        auto it = mAllParticleInstance.find(key);
        // Returning here keeps a second add of the same instance from raising the totals twice.
        if (it != mAllParticleInstance.end()) {
            ZLog::LogWarning(
                "Warning: AddActiveParticleCount failed, instance already in dictionary. createPsName={0}, "
                "existPsName={1}, instanceEqual={2}",
                psName, it->second->PSName(), it->second == instance);
            return;
        }
        mAllParticleInstance.emplace(key, instance);
        instance->SetCountedInBudget(true);
    }
    // A fake object is listed in the budget table but stays out of the totals per pool, which
    // steer the pool's shrinking and the template expiry.
    if (instance->IsUsingFakeObject()) return;
    ++mTotalNonFakeEffectCount;
    const std::string& pool = instance->PSPoolName();
    const int count = ++mNonFakeEffectDic[pool];
    mFxObjectPool->CalShrinkSpeed(pool, count);
}

void FxManager::SubActiveParticleCount(const std::string& psName, bool isFakeObj, ParticleInstance* instance) {
    if (!instance) {
        ZLog::LogWarning("Warning: SubActiveParticleCount failed, instatnce={0}, psName={1}", "null", psName);
        return;
    }
    if (FxHooks::GetTuning().OpenFXCountLimit) {
        auto it = mAllParticleInstance.find(mParticleInstancePool.KeyOf(instance));
        if (it == mAllParticleInstance.end()) {
            // Normal for an instance destroyed before its load finished: CreateParticleInstance
            // never listed it, so there is nothing to undo and no warning.
            if (isFakeObj) return;
            ZLog::LogWarning(
                "Warning: SubActiveParticleCount failed, instance already not in dictionary. psName={0}", psName);
            return;
        }
        mAllParticleInstance.erase(it);
    }
    instance->SetCountedInBudget(false);
    if (isFakeObj) return;
    if (--mTotalNonFakeEffectCount < 0) {
        ZLog::LogWarning("Warning: Active particleCount small than zero, something wrong!!!! psName = {0}", psName);
        mTotalNonFakeEffectCount = 0;
    }
    const std::string& pool = instance->PSPoolName();
    if (auto it = mNonFakeEffectDic.find(pool); it != mNonFakeEffectDic.end()) {
        // The entry stays in the map at 0 and is not erased. CanClearTemplate reads its presence
        // as proof that the effect has been in use.
        const int count = --it->second;
        mFxObjectPool->CalShrinkSpeed(pool, std::max(count, 0));
    }
}

// Walks the listed instances and adds up the particle systems of those whose object is active in
// the scene. Two visible ones with 4 and 2 systems and a hidden one with 5 give 6. The table is
// filled only while OpenFXCountLimit is on.
int FxManager::CountActiveParticleSystems() const {
    int n = 0;
    for (const auto& [key, instance] : mAllParticleInstance) {
        engine::GameObject* go = instance->InstanceObject();
        if (go && go->activeInHierarchy()) n += instance->ActiveParticleSystemCnt();
    }
    return n;
}

// ---------------------------------------------------------------- objects

engine::GameObject* FxManager::RentFakeGameObject(engine::Vector3 pos) {
    engine::GameObject* go = mFxObjectPool->TryHitCache(std::string(FakeGameObjectName));
    if (go) {
        RecoverGameObject(go, pos);
        return go;
    }
    go = engine::GameObject::Create(std::string(FakeGameObjectName));
    go->SetActive(false);
    go->transform()->SetParent(Root(mSceneFxRoot, "SceneFxInstaceRoot", false), false);
    go->transform()->set_position(pos);
    return go;
}

void FxManager::RecoverGameObject(engine::GameObject* go, engine::Vector3 pos) {
    go->transform()->SetParent(Root(mSceneFxRoot, "SceneFxInstaceRoot", false), false);
    go->transform()->set_position(pos);
}

// Undoes what the last user did to scale, position and rotation, so that the next one starts from
// the same state.
void FxManager::AddToFxPoolRoot(engine::GameObject* go, engine::Quaternion originAngle) {
    engine::Transform* t = go->transform();
    t->SetParent(Root(mFxPoolRoot, "FxInstancePool", true), false);
    t->set_localScale({1, 1, 1});
    t->set_localPosition({0, 0, 0});
    t->set_localRotation(originAngle);
}

// Takes the object over: it ends up in the pool or, when the pool refuses it, in the destroy
// queue.
void FxManager::AddGameObjectToPool(const std::string& key, engine::GameObject* obj, engine::Quaternion originAngle) {
    if (key.empty() || !obj || obj->IsDestroyed()) return;
    AddToFxPoolRoot(obj, originAngle);
    if (!mFxObjectPool->AddCache(key, obj)) PushGameObjectToDestroy(obj);
}

void FxManager::AddFakeGameObjectToPool(engine::GameObject* obj) {
    if (!obj || obj->IsDestroyed()) return;
    // Only objects still carrying the fake name may enter the fake pool, since RentFakeGameObject
    // hands out whatever it finds there.
    if (obj->name() != FakeGameObjectName) {
        PushGameObjectToDestroy(obj);
        return;
    }
    AddGameObjectToPool(std::string(FakeGameObjectName), obj, engine::Quaternion{});
}

void FxManager::MarkUsed(const std::string& name) {
    mLastUseTimeStamp[name] = Now();
    mIsLastUseTimeCache[name] = true;
}

// A miss returns null and leaves the stamps alone. The caller then tries CloneFromTemplate.
engine::GameObject* FxManager::GetGameObjectFromPool(const std::string& poolName) {
    engine::GameObject* go = mFxObjectPool->TryHitCache(poolName);
    if (go) {
        // The stamps are kept by effect name: a hit on a suffixed pool name
        // marks its effect.
        std::string name = poolName;
        for (std::string_view suffix : {HighLevelEffectPoolName, MidLevelEffectPoolName})
            if (name.ends_with(suffix)) name.resize(name.size() - suffix.size());
        MarkUsed(name);
    }
    return go;
}

engine::GameObject* FxManager::CloneFromTemplate(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = mFxTemplateMap.find(name);
    // A template still at the begin level counts as missing, so CreateParticleInstance takes the
    // loading path.
    if (it == mFxTemplateMap.end() || !it->second.go || it->second.decodedLevel == EffectDecodeLevel::begin)
        return nullptr;
    engine::GameObject* copy = engine::GameObject::Instantiate(it->second.go.get());
    if (!copy) return nullptr;
    copy->SetActive(false);
    copy->transform()->SetParent(Root(mSceneFxRoot, "SceneFxInstaceRoot", false), false);
    copy->transform()->set_position({0, 0, 0});
    copy->set_name(name);
    MarkUsed(name);
    return copy;
}

void FxManager::PushGameObjectToDestroy(engine::GameObject* go) {
    if (!go || go->IsDestroyed()) return;
    const std::uint64_t code = go->GetInstanceID();
    auto it = mObjectToDestroy.find(code);
    if (it != mObjectToDestroy.end() && it->second) engine::Object::DestroyImmediate(it->second.get());
    mObjectToDestroy[code] = go;
}

// ---------------------------------------------------------------- per frame

void FxManager::AddSceneFx(SceneFx* fx) { mSceneFxList.push_back(fx); }

bool FxManager::RemoveSceneFx(SceneFx* fx) {
    auto it = std::find(mSceneFxList.begin(), mSceneFxList.end(), fx);
    if (it == mSceneFxList.end()) return false;
    mSceneFxList.erase(it);
    return true;
}

void FxManager::OnUpdate(float) {
    // Goes by index and rereads the size, because an Update that adds a scene effect can
    // reallocate the vector and would invalidate iterators.
    for (std::size_t i = 0; i < mSceneFxList.size(); ++i) mSceneFxList[i]->Update();
    // One object per frame; entries destroyed behind the queue's back are
    // dropped without using the frame's turn.
    while (!mObjectToDestroy.empty()) {
        // Taken out of the map before Destroy, so callbacks that push more objects cannot touch
        // the entry in hand.
        engine::Ref<engine::GameObject> go = std::move(mObjectToDestroy.begin()->second);
        mObjectToDestroy.erase(mObjectToDestroy.begin());
        if (go) {
            engine::Object::Destroy(go.get());
            break;
        }
    }
}

void FxManager::PoolUpdate() {
    // Runs before the template check, so objects the pool lets go of in this call no longer hold
    // their template back.
    mFxObjectPool->Update();
    TryClearOutDataTemplate();
}

bool FxManager::CanClearTemplate(const std::string& name) const {
    // A load or preload still waiting for this name would lose its template.
    if (LoadSuccessDic.count(name) != 0 || mPreLoadCallBackMap.count(name) != 0) return false;
    if (mFxTemplateMap.count(name) == 0) return false;
    // Counts live under pool names: an effect only ever made with a hide
    // strategy counts under its suffixed names, which count as its own.
    bool seen = false;
    int sum = 0;
    for (const std::string& pool : {name, name + std::string(HighLevelEffectPoolName),
                                    name + std::string(MidLevelEffectPoolName)}) {
        if (auto it = mNonFakeEffectDic.find(pool); it != mNonFakeEffectDic.end()) {
            seen = true;
            sum += std::max(it->second, 0);
        }
    }
    // A template that no real object has been counted for is kept, even though its sum is 0. With
    // the plain name at 0 and a suffixed one at 2, the sum is 2 and the template stays.
    return seen && sum <= 0;
}

void FxManager::TryClearOutDataTemplate() {
    const float now = Now();
    const FxHooks::Tuning t = FxHooks::GetTuning();
    if (!(now - mLastClearTime > t.FxUpdateFrequency)) return;
    mLastClearTime = now;
    // While the pool still knows the effect, its used flag stays set and blocks expiry below. The
    // first pass that finds the pool empty stamps the time and clears the flag, so the idle time
    // runs from there. With a live time of 4, a stamp at 10 lets the template go at the first pass
    // from 14 on.
    for (auto& [name, used] : mIsLastUseTimeCache) {
        if (mFxObjectPool->IsContainCacheInfo(name) ||
            mFxObjectPool->IsContainCacheInfo(name + std::string(HighLevelEffectPoolName)) ||
            mFxObjectPool->IsContainCacheInfo(name + std::string(MidLevelEffectPoolName)))
            continue;
        if (used) mLastUseTimeStamp[name] = now;
        used = false;
    }
    std::vector<std::string> expired;
    for (const auto& [name, stamp] : mLastUseTimeStamp) {
        auto w = mFxWeightMap.find(name);
        // A name without a weight was never requested through CreateParticleInstance, and its
        // template is left alone.
        if (w == mFxWeightMap.end() || w->second == FxWeight::DontDestroyOnLoad) continue;
        auto used = mIsLastUseTimeCache.find(name);
        if (used != mIsLastUseTimeCache.end() && used->second) continue;
        if (!(stamp > 0) || now - stamp < t.FxTemplateLiveTime) continue;
        auto tpl = mFxTemplateMap.find(name);
        if (tpl == mFxTemplateMap.end() || !tpl->second.go) continue;
        if (!CanClearTemplate(name)) continue;
        expired.push_back(name);
    }
    // Deleting waits until the names are collected, so it cannot disturb the loop over the stamps.
    for (const std::string& name : expired) {
        engine::GameObject* go = mFxTemplateMap[name].go.get();
        DeleteTemple(go);
        engine::Object::DestroyImmediate(go);
        FxHooks::UnloadUnusedAssets(1);
        // Fails the stamp > 0 test above, so the name is passed over until the effect is used
        // again.
        mLastUseTimeStamp[name] = -1;
    }
}

// Drops the pooled objects, then each template that CanClearTemplate allows, so effects still in
// use keep theirs. Templates weighted DontDestroyOnLoad go only when clearHighWeightResource is
// set.
void FxManager::ClearAllCache(bool clearHighWeightResource) {
    mFxObjectPool->ClearAllCache();
    // Collected first because the loop below erases from mFxWeightMap, which this one walks.
    std::vector<std::string> names;
    for (const auto& [name, weight] : mFxWeightMap) {
        if (!CanClearTemplate(name)) continue;
        if (!clearHighWeightResource && weight == FxWeight::DontDestroyOnLoad) continue;
        names.push_back(name);
    }
    for (const std::string& name : names) {
        auto tpl = mFxTemplateMap.find(name);
        engine::GameObject* go = tpl != mFxTemplateMap.end() ? tpl->second.go.get() : nullptr;
        PushGameObjectToDestroy(go);
        mFxWeightMap.erase(name);
        if (go) DeleteTemple(go);
        else mFxTemplateMap.erase(name);
        mLastUseTimeStamp.erase(name);
        mIsLastUseTimeCache.erase(name);
    }
    // The queue is moved out so that objects pushed during the destruction land in a fresh map and
    // not in the one being walked. Everything queued goes at once here, without the limit of one
    // per frame.
    auto queued = std::move(mObjectToDestroy);
    mObjectToDestroy.clear();
    for (auto& [code, go] : queued)
        if (go) engine::Object::DestroyImmediate(go.get());
}

// ---------------------------------------------------------------- textures

void FxManager::AddTextureToCache(const std::string& key, std::shared_ptr<engine::Texture2D> tex) {
    // The first texture stored under a key stays; a later one with the same key is ignored.
    if (!tex || key.empty() || mEffectShareTexture.count(key) != 0) return;
    // Changes the texture object itself, so each holder of it sees the clamp mode.
    if (key.ends_with("_clamp")) tex->wrapMode = engine::TextureWrapMode::Clamp;
    mEffectShareTexture.emplace(key, std::move(tex));
}

// A miss returns null and starts no load. On a hit the caller shares ownership with the cache.
std::shared_ptr<engine::Texture2D> FxManager::TryGetCacheTexture(const std::string& key) const {
    auto it = mEffectShareTexture.find(key);
    return it == mEffectShareTexture.end() ? nullptr : it->second;
}

}  // namespace wc
