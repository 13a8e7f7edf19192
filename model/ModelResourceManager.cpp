/*
 * Caches loaded model resources by type and name and lets them go once they have been unreferenced
 * for long enough. Both SetResCache forms end in Insert, which puts an entry in the owning map and
 * in a flat list that the sweeps walk. Users count references by key, and the idle clock restarts
 * when the count falls to zero. A timed sweep first destroys the objects and notes their keys,
 * then RemoveListed takes the entries out of both containers and recycles them. The common
 * textures, cubemaps and materials sit in separate maps that the sweeps do not visit.
 */
#include "model/ModelResourceManager.h"

#include <algorithm>

#include "core/helpers/HashUtil.h"
#include "core/log/ZLog.h"
#include "engine/time/Time.h"
#include "model/ModelHierarchyManager.h"
#include "model/TemplateFactoryManager.h"

namespace wc {

namespace {
// The handle reads null once the component is destroyed, which lets GetInstance build a new
// manager instead of returning a dead one.
engine::Ref<ModelResourceManager>& TheManager() {
    static engine::Ref<ModelResourceManager> manager;
    return manager;
}

std::string Describe(const std::unordered_map<std::string, std::string>& info) {
    std::string s = "{";
    // A length above 1 means a pair already follows the brace, so two pairs read {a: x, b: y} with
    // no leading comma.
    for (const auto& [k, v] : info) s += (s.size() > 1 ? ", " : "") + k + ": " + v;
    return s + "}";
}
}  // namespace

// The type goes into the hash with the name because resources of different types may share a name
// and still need separate entries.
int ModelResourceManager::ResKey::GetHashCode() const {
    int hash = HashUtil::InitHashValue();
    HashUtil::HashCode(hash, static_cast<int>(resType));
    HashUtil::HashCode(hash, HashCodeOf(resName));
    return hash;
}

// Readies an entry for reuse by the pool. The completion flags return to true, the state of an
// entry that waits for no clips; the key's type stays, as Insert overwrites the whole key.
void ModelResourceManager::ResValue::Reset() {
    obj.reset();
    objArray.clear();
    hasObjs = false;
    anim2BundleName.clear();
    hasAnim2BundleName = false;
    lastUseTime = 0;
    extraCacheTime = 0;
    refCount = 0;
    animationCompleted = true;
    preLoadAnimCompleted = true;
    referenceFactory.clear();
    loadCompletedAnim.clear();
    key.resName.clear();
    slot = 0;
}

// A null table is ignored and leaves an earlier one in force. An entry without an array gets one
// null handle per name, so three names give three empty places; an array already set is kept.
void ModelResourceManager::ResValue::SetAnim2BundleName(const std::unordered_map<std::string, std::string>* info) {
    if (!info) return;
    anim2BundleName = *info;
    hasAnim2BundleName = true;
    loadCompletedAnim.reserve(info->size());
    if (!hasObjs) {
        objArray.assign(info->size(), engine::Ref<engine::Object>());
        hasObjs = true;
    }
}

// Counts distinct names, so a clip reported twice counts once. With three names in the table,
// reports a, a, b leave the count at 2 and the flag as it was; a third name sets it.
void ModelResourceManager::ResValue::AddCompleteAnim(const std::string& animName) {
    loadCompletedAnim[animName] = true;
    if (loadCompletedAnim.size() >= anim2BundleName.size()) animationCompleted = true;
}

// Without a name table there is nothing to wait for, so every clip counts as loaded.
bool ModelResourceManager::ResValue::GetOneAnimationLoadCompleted(const std::string& animName) const {
    return !hasAnim2BundleName || loadCompletedAnim.count(animName) != 0;
}

// A factory is listed once at most, so a single RemoveReferenceFac is enough to drop it. The list
// holds bare pointers and does not own the factories.
void ModelResourceManager::ResValue::AddReferenceFac(TemplateFactory* fac) {
    if (!fac || std::find(referenceFactory.begin(), referenceFactory.end(), fac) != referenceFactory.end()) return;
    referenceFactory.push_back(fac);
}

void ModelResourceManager::ResValue::RemoveReferenceFac(TemplateFactory* fac) {
    auto it = std::find(referenceFactory.begin(), referenceFactory.end(), fac);
    if (it != referenceFactory.end()) referenceFactory.erase(it);
}

ModelResourceManager& ModelResourceManager::GetInstance() {
    engine::Ref<ModelResourceManager>& manager = TheManager();
    if (!manager) {
        engine::GameObject* go = engine::GameObject::Create("ModelResourceManager");
        engine::Object::DontDestroyOnLoad(go);
        manager = engine::Ref<ModelResourceManager>(go->AddComponent<ModelResourceManager>());
    }
    return *manager;
}

// Gives null rather than creating the manager, for callers that must not bring it to life.
ModelResourceManager* ModelResourceManager::Existing() { return TheManager().get(); }

// The cached objects go first, while the component that tracks them still exists; with no live
// manager this just clears the handle.
void ModelResourceManager::DestroyInstance() {
    engine::Ref<ModelResourceManager>& manager = TheManager();
    if (ModelResourceManager* m = manager.get()) {
        m->ReleaseAll();
        engine::Object::DestroyImmediate(m->gameObject());
    }
    manager = nullptr;
}

ModelResourceManager::ModelResourceManager() {
    mMaterialTexturePropertyInfo.reserve(40);
    mPool.reserve(kPoolShrinkPoint);
    for (std::size_t i = 0; i < kPoolMin; ++i) mPool.push_back(std::make_unique<ResValue>());
}

ModelResourceManager::~ModelResourceManager() = default;

// Idle times are measured on this clock, while the sweep interval adds up deltaTime, so the two
// need not advance together.
float ModelResourceManager::Now() { return engine::Time::realtimeSinceStartup(); }

// Ownership passes to the caller through the raw pointer, so wrap it in a unique_ptr at once.
// Pooled entries were already reset when given back, which is why just the count and times are set
// here.
ModelResourceManager::ResValue* ModelResourceManager::CreateValue(float extraTime) {
    std::unique_ptr<ResValue> v;
    if (!mPool.empty()) {
        v = std::move(mPool.back());
        mPool.pop_back();
    } else {
        v = std::make_unique<ResValue>();
    }
    v->refCount = 0;
    v->lastUseTime = Now();
    v->extraCacheTime = extraTime;
    return v.release();
}

void ModelResourceManager::GiveBack(std::unique_ptr<ResValue> value) {
    if (!value) return;
    // The reset happens on return, not on reuse, so idle pool entries hold no handles to objects
    // or factories.
    value->Reset();
    // Past the shrink point the idle entries are dropped.
    if (mPool.size() < kPoolShrinkPoint) mPool.push_back(std::move(value));
}

float ModelResourceManager::GetCacheUnUsedTime() const { return ModelHooks::GetTuning().ModelResCacheTime; }

// The result is added to the common cache time. With the default tuning a main role's resource
// stays 60 + 120 = 180 seconds after its last use, and a texture's sum is 60 - 60 = 0, which the
// sweep raises to its floor.
float ModelResourceManager::GetExtraCacheTimeByType(EntityType eType, ResCacheType resType) const {
    const ModelHooks::Tuning t = ModelHooks::GetTuning();
    // Textures are small to reload and large in memory: they keep only the
    // floor of the sweep.
    if (resType == ResCacheType::TextureType) return -t.ModelResCacheTime;
    switch (eType) {
        case EntityType::MainRole: return t.MainRoleResExtraCacheTime;
        case EntityType::OtherRole: return t.PlayerResExtraCacheTime;
        case EntityType::Pet: return t.PetResExtraCacheTime;
        case EntityType::Mount: return t.MountResExtraCacheTime;
        case EntityType::Wing: return t.WingResExtraCacheTime;
        default: return 0;
    }
}

void ModelResourceManager::SetResCache(engine::Object* res, ResCacheType resType, const std::string& resName,
                                       EntityType eType) {
    if (engine::IsNull(res) || resName.empty()) return;
    ResKey key{resType, resName};
    // The first object stored under a key wins. A later one is neither stored nor destroyed here,
    // so it remains the caller's concern.
    if (mResMap.count(key)) return;
    std::unique_ptr<ResValue> v(CreateValue(GetExtraCacheTimeByType(eType, resType)));
    v->obj = engine::Ref<engine::Object>(res);
    if (resType == ResCacheType::GameObjectType) {
        if (auto* go = dynamic_cast<engine::GameObject*>(res)) {
            // The template takes the cache name and is parked inactive; TryGetCacheBone hands out
            // copies of it, not the template itself.
            go->set_name(resName);
            ModelHierarchyManager::GetInstance().AddToBoneTemplateRoot(go);
        }
    }
    Insert(std::move(key), std::move(v));
}

// Returns the existing entry untouched when the key is already cached. A null array is accepted if
// completed is false, which gives an entry that a load still under way can fill later; completed
// itself is not stored.
ModelResourceManager::ResValue* ModelResourceManager::SetResCache(const std::vector<engine::Ref<engine::Object>>* res,
                                                                  ResCacheType resType, const std::string& resName,
                                                                  EntityType eType, bool completed) {
    if (!res && completed) return nullptr;
    ResKey key{resType, resName};
    if (auto it = mResMap.find(key); it != mResMap.end()) return it->second.get();
    std::unique_ptr<ResValue> v(CreateValue(GetExtraCacheTimeByType(eType, resType)));
    if (res) {
        v->objArray = *res;
        v->hasObjs = true;
    }
    return Insert(std::move(key), std::move(v));
}

// Keeps the rule that mEntries[slot] is the entry itself, which RemoveListed depends on. The key
// must not be in the map yet, as both callers check: emplace would refuse a duplicate after the
// list had already taken the pointer.
ModelResourceManager::ResValue* ModelResourceManager::Insert(ResKey key, std::unique_ptr<ResValue> value) {
    ResValue* raw = value.get();
    raw->key = key;
    raw->slot = mEntries.size();
    mEntries.push_back(raw);
    mResMap.emplace(std::move(key), std::move(value));
    return raw;
}

void ModelResourceManager::RemoveListed() {
    for (const ResKey& key : mTmpDelList) {
        auto it = mResMap.find(key);
        if (it == mResMap.end()) continue;
        // Ownership is taken out before the erase because the slot is still needed below.
        std::unique_ptr<ResValue> v = std::move(it->second);
        mResMap.erase(it);
        // Fills the gap with the last entry instead of shifting the list. Removing B from A, B, C,
        // D moves D to slot 1 and leaves A, D, C. If the entry is itself the last, it is assigned
        // to its own place and then popped.
        ResValue* last = mEntries.back();
        mEntries[v->slot] = last;
        last->slot = v->slot;
        mEntries.pop_back();
        // Must follow the slot update, since the reset inside sets the slot to 0.
        GiveBack(std::move(v));
    }
    mTmpDelList.clear();
}

// A lookup neither takes a reference nor renews the idle time, so a caller that keeps the resource
// must also call AddResRefCount.
ModelResourceManager::ResValue* ModelResourceManager::GetResCache(ResCacheType type, const std::string& name) {
    auto it = mResMap.find(ResKey{type, name});
    return it == mResMap.end() ? nullptr : it->second.get();
}

bool ModelResourceManager::FindResValue(const ResKey& key, ResValue*& value) {
    auto it = mResMap.find(key);
    value = it == mResMap.end() ? nullptr : it->second.get();
    return value != nullptr;
}

// False means the key is not cached and no reference was taken, so no matching SubResRefCount is
// due.
bool ModelResourceManager::AddResRefCount(const ResKey& key) {
    ResValue* v = nullptr;
    if (!FindResValue(key, v)) return false;
    ++v->refCount;
    return true;
}

void ModelResourceManager::SubResRefCount(const ResKey& key) {
    ResValue* v = nullptr;
    if (!FindResValue(key, v)) return;
    // The idle time starts when the last reference goes: 2 to 1 changes nothing else, 1 to 0
    // stamps the clock. A surplus call is held at 0, so the count cannot go negative and swallow a
    // later add.
    if (--v->refCount <= 0) {
        v->refCount = 0;
        v->lastUseTime = Now();
    }
}

// Null covers a missing entry, an object already destroyed and an object of another class alike.
std::shared_ptr<engine::Texture2D> ModelResourceManager::TryGetCacheTexture2D(const std::string& name) {
    ResValue* v = GetResCache(ResCacheType::TextureType, name);
    return v && v->obj ? std::dynamic_pointer_cast<engine::Texture2D>(v->obj.shared()) : nullptr;
}

std::shared_ptr<engine::Material> ModelResourceManager::TryGetCacheMaterial(const std::string& name) {
    ResValue* v = GetResCache(ResCacheType::MaterialType, name);
    return v && v->obj ? std::dynamic_pointer_cast<engine::Material>(v->obj.shared()) : nullptr;
}

engine::Object* ModelResourceManager::TryGetCacheMesh(const std::string& name) {
    ResValue* v = GetResCache(ResCacheType::ObjectType, name);
    return v ? v->obj.get() : nullptr;
}

engine::GameObject* ModelResourceManager::TryGetCacheBone(const std::string& name) {
    ResValue* v = GetResCache(ResCacheType::GameObjectType, name);
    auto* tpl = v ? dynamic_cast<engine::GameObject*>(v->obj.get()) : nullptr;
    if (!tpl) return nullptr;
    // The template stays parked and inactive in the cache, so the copy has to be activated before
    // it is handed over.
    engine::GameObject* copy = engine::GameObject::Instantiate(tpl);
    if (copy) copy->SetActive(true);
    return copy;
}

const std::vector<engine::Ref<engine::Object>>* ModelResourceManager::TryGetCacheAnim(const std::string& name) {
    ResValue* v = GetResCache(ResCacheType::AnimationType, name);
    // An entry may exist before its clips have arrived; until the preload is marked complete it is
    // treated as a miss.
    if (!v || !v->preLoadAnimCompleted) return nullptr;
    return v->objs();
}

// Records which texture properties a material uses, so that ReleaseEntry can give the texture
// references back. The first record for a name is kept until that material is released.
void ModelResourceManager::AddMaterialTextureProperty(const std::string& matName,
                                                      const std::unordered_map<std::string, std::string>* info) {
    if (matName.empty() || !info) return;
    if (mMaterialTexturePropertyInfo.count(matName)) {
        ZLog::LogWarning("A material with the same name already in the dictionary. matName = {0}, info = {1}", matName,
                         Describe(*info));
        return;
    }
    mMaterialTexturePropertyInfo.emplace(matName, *info);
}

const std::unordered_map<std::string, std::string>* ModelResourceManager::GetMaterialTextureProperty(
    const std::string& matName) const {
    auto it = mMaterialTexturePropertyInfo.find(matName);
    return it == mMaterialTexturePropertyInfo.end() ? nullptr : &it->second;
}

// This and the next two adds ignore null and keep the first resource given for a name.
void ModelResourceManager::AddCommTexture2D(const std::string& name, std::shared_ptr<engine::Texture2D> texture) {
    if (texture && !mCommTextureMap.count(name)) mCommTextureMap.emplace(name, std::move(texture));
}
void ModelResourceManager::AddCommCubeMap(const std::string& name, std::shared_ptr<engine::Texture> cubemap) {
    if (cubemap && !mCommCubemapMap.count(name)) mCommCubemapMap.emplace(name, std::move(cubemap));
}
void ModelResourceManager::AddCommMaterial(const std::string& name, std::shared_ptr<engine::Material> material) {
    if (material && !mCommMaterialMap.count(name)) mCommMaterialMap.emplace(name, std::move(material));
}

template <class Map>
static typename Map::mapped_type FindIn(const Map& map, const std::string& name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

std::shared_ptr<engine::Texture2D> ModelResourceManager::GetCommTexture2D(const std::string& name) const {
    return FindIn(mCommTextureMap, name);
}
std::shared_ptr<engine::Texture> ModelResourceManager::GetCommCubeMap(const std::string& name) const {
    return FindIn(mCommCubemapMap, name);
}
std::shared_ptr<engine::Material> ModelResourceManager::GetCommMaterial(const std::string& name) const {
    return FindIn(mCommMaterialMap, name);
}

// Destroys what the entry refers to but leaves the entry in the map and list, because RunSweep
// calls this in the middle of its walk; RemoveListed finishes the job.
void ModelResourceManager::ReleaseEntry(const ResKey& key, ResValue& value) {
    switch (key.resType) {
        case ResCacheType::MaterialType: {
            if (auto* mat = dynamic_cast<engine::Material*>(value.obj.get())) {
                auto it = mMaterialTexturePropertyInfo.find(key.resName);
                if (it != mMaterialTexturePropertyInfo.end()) {
                    // The material's release gives back the references its
                    // textures took when they were set on it.
                    for (const auto& [property, path] : it->second) {
                        auto tex = std::dynamic_pointer_cast<engine::Texture2D>(mat->GetTexture(property));
                        // The reference is found by the texture's own name, which must match its
                        // cache key. Dropping the last one stamps the texture with the current
                        // time, so it then waits out its own idle time.
                        if (tex) SubResRefCount(ResCacheType::TextureType, tex->name());
                    }
                    // Erased so that a material loaded again under this name can register its
                    // properties anew.
                    mMaterialTexturePropertyInfo.erase(it);
                } else {
                    ZLog::LogError("{0} not Sub texture Ref Count ", mat->name());
                }
            }
            // Has to come after the loop above, which still reads the textures from the material.
            engine::Object::DestroyImmediate(value.obj.get());
            break;
        }
        case ResCacheType::TextureType:
        case ResCacheType::GameObjectType:
            engine::Object::DestroyImmediate(value.obj.get());
            break;
        case ResCacheType::AnimationType:
            for (auto& clip : value.objArray) engine::Object::DestroyImmediate(clip.get());
            break;
        // Nothing is destroyed for this type; removing the entry just drops its handle.
        case ResCacheType::ObjectType:
            break;
    }
}

void ModelResourceManager::Update() { Sweep(engine::Time::deltaTime()); }

void ModelResourceManager::Sweep(float deltaTime) {
    mCurDeltaTime += deltaTime;
    // After a sweep that stopped at its limit the flag is set, and the next frame goes on without
    // waiting for the interval.
    if (!mImmediateCheck && mCurDeltaTime < kCheckIntervalTime) return;
    RunSweep(ModelHooks::GetTuning().ModelResCacheTime);
}

void ModelResourceManager::RunSweep(float commonCacheTime) {
    mCurDeltaTime = 0;
    mImmediateCheck = false;
    const float now = Now();
    const float least = ModelHooks::GetTuning().ModelLeastResCacheTime;
    mTmpDelList.clear();
    for (ResValue* value : mEntries) {
        // The time test first: with nothing due the walk reads only the
        // entry's leading fields, not its key further on.
        if (value->refCount > 0) continue;
        // With the defaults a wing's resource is due after max(60 + 60, 6) = 120 seconds and a
        // texture after max(60 - 60, 6) = 6. A common time of -1000 brings both down to 6.
        if (now - value->lastUseTime < std::max(commonCacheTime + value->extraCacheTime, least)) continue;
        if (value->key.resType == ResCacheType::ObjectType) continue;
        // The key is copied because recycling the entry clears its name while the list is still
        // being worked through.
        mTmpDelList.push_back(value->key);
        // Releasing a material gives texture references back; the walk
        // itself never changes the list's shape.
        ReleaseEntry(value->key, *value);
        // Spreads the destruction over several frames. The rest is found by walking from the start
        // again, as the entries handled here are gone by then.
        if (commonCacheTime > 0 && static_cast<int>(mTmpDelList.size()) >= kCheckTickCount) {
            mImmediateCheck = true;
            break;
        }
    }
    RemoveListed();
}

// The timed sweep passes over this type, so its idle entries leave here. Neither the floor nor the
// per-sweep limit applies, and the objects themselves are not destroyed.
void ModelResourceManager::ReleaseAllIdleMeshHolder() {
    mTmpDelList.clear();
    const float now = Now();
    const float common = ModelHooks::GetTuning().ModelResCacheTime;
    for (ResValue* value : mEntries) {
        if (value->key.resType != ResCacheType::ObjectType || value->refCount > 0) continue;
        if (now - value->lastUseTime >= common + value->extraCacheTime) mTmpDelList.push_back(value->key);
    }
    RemoveListed();
}

// Makes idle entries look older, so they fall due sooner. With the default 5, an entry idle for 56
// of its 60 seconds counts as 61 and goes at the next sweep. Referenced entries are left alone, as
// their clock restarts on release.
void ModelResourceManager::SubCacheTimeAfterChangeScene() {
    mTmpDelList.clear();
    const float sub = ModelHooks::GetTuning().ModelResSubTimeAfterChangeScene;
    for (ResValue* value : mEntries)
        if (value->refCount < 1) value->lastUseTime -= sub;
}

void ModelResourceManager::ImmediateReleaseAllUnUsedCache() {
    ReleaseAllIdleMeshHolder();
    mImmediateCheck = true;
    // A negative common time lifts the per-sweep limit and leaves only the
    // floor: everything idle for at least that long goes in this one pass.
    RunSweep(-1000);
}

// Ignores reference counts and idle times, so nobody may still be using a cached object. The
// entries are freed with the map, not returned to the pool.
void ModelResourceManager::ReleaseAll() {
    // Shutdown: every object the cache owns goes, without the texture
    // bookkeeping of the timed release.
    for (auto& [key, value] : mResMap) {
        if (key.resType == ResCacheType::ObjectType) continue;
        engine::Object::DestroyImmediate(value->obj.get());
        for (auto& o : value->objArray) engine::Object::DestroyImmediate(o.get());
    }
    mResMap.clear();
    // The list holds bare pointers to entries the map has just freed, so it has to be emptied
    // along with it.
    mEntries.clear();
    mMaterialTexturePropertyInfo.clear();
}

}  // namespace wc
