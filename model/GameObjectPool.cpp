/*
 * Keeps idle objects per key for reuse and releases the surplus over time. AddCache files an
 * object under its key's entry, TryHitCache takes one out again, and Update, meant to be called
 * repeatedly, trims keys whose last hit is too long ago. The entries themselves are recycled
 * through one pool shared by all GameObjectPool instances. The map and poolKeyArray hold the same
 * keys: the map serves look-ups, the array gives passes over the keys a fixed order. Code that
 * adds or removes a key has to change both.
 */
#include "model/GameObjectPool.h"

#include <algorithm>

#include "model/ModelHooks.h"
#include "resource/bundle/ResCommon.h"

namespace wc {

namespace {
float Now() { return ResCommon::GlobalNowTime; }
}  // namespace

// ---------------------------------------------------------------- one key

ObjectPool<GameObjectPool::CachedObjectInfo>& GameObjectPool::CachedObjectInfo::SharedPool() {
    // Never destroyed: pools owned by objects that outlive this file's
    // statics (the factory manager on its persistent object) give their
    // entries back here at exit.
    static auto* shared = new ObjectPool<CachedObjectInfo>();
    static const bool init = shared->Initialize({}, 10, 30);
    (void)init;
    return *shared;
}

GameObjectPool::CachedObjectInfo* GameObjectPool::CachedObjectInfo::Create() { return SharedPool().RentObject(); }

void GameObjectPool::CachedObjectInfo::InPool(CachedObjectInfo* info) {
    if (info) SharedPool().GiveBackObject(SharedPool().KeyOf(info));
}

bool GameObjectPool::CachedObjectInfo::InitCache(const std::string& key, ReleaseCacheHandle* releaser) {
    if (key.empty()) {
        mLastUseTime = -1;
        return false;
    }
    Key = key;
    mReleaser = releaser;
    mLastUseTime = Now();
    return true;
}

// mKeyArray keeps the order of arrival and the table holds the handles, so each id goes into both.
// The last use time is left alone: giving objects back does not keep a key fresh, a hit does.
void GameObjectPool::CachedObjectInfo::AddToCache(engine::GameObject* value) {
    const std::uint64_t code = value->GetInstanceID();
    mKeyArray.push_back(code);
    mHashTableObjects.emplace(code, engine::Ref<engine::GameObject>(value));
}

engine::GameObject* GameObjectPool::CachedObjectInfo::TryHitCache() {
    // Objects destroyed while they waited are dropped on the way.
    while (!mKeyArray.empty()) {
        const std::uint64_t code = mKeyArray.front();
        mKeyArray.erase(mKeyArray.begin());
        auto it = mHashTableObjects.find(code);
        engine::GameObject* go = it == mHashTableObjects.end() ? nullptr : it->second.get();
        if (it != mHashTableObjects.end()) mHashTableObjects.erase(it);
        if (go) {
            mLastUseTime = Now();
            return go;
        }
    }
    return nullptr;
}

// With 13 idle objects a is 10 and the speed 5, unless the tuning allows less; with 4 idle a is 1
// and a single object goes per pass.
int GameObjectPool::CachedObjectInfo::GetShrinkSpeedByFreeCount() const {
    const int a = GetFreeCacheCount() - 3;
    if (a < 2) return 1;
    return std::min(a / 2, ModelHooks::GetTuning().MaxGameObjectReleaseOneFrame);
}

// Drops the oldest ids first. The returned number includes ids whose object was already destroyed
// and so got no callback. While a callback runs, its object is still registered here, so AddCache
// refuses to take it back under the same key.
int GameObjectPool::CachedObjectInfo::Shrink(int shrinkCount) {
    if (shrinkCount <= 0) return 0;
    const int n = std::min(shrinkCount, GetFreeCacheCount());
    mTempArray.assign(mKeyArray.begin(), mKeyArray.begin() + n);
    for (std::uint64_t code : mTempArray) {
        auto it = mHashTableObjects.find(code);
        engine::GameObject* go = it == mHashTableObjects.end() ? nullptr : it->second.get();
        if (go && mReleaser && *mReleaser) (*mReleaser)(go);
        if (it != mHashTableObjects.end()) mHashTableObjects.erase(it);
    }
    mKeyArray.erase(mKeyArray.begin(), mKeyArray.begin() + n);
    mTempArray.clear();
    return n;
}

// The entry itself goes back to the shared pool at the end, so callers detach it from the map
// first and must not touch it afterwards.
void GameObjectPool::CachedObjectInfo::Release() {
    for (std::uint64_t code : mKeyArray) {
        auto it = mHashTableObjects.find(code);
        engine::GameObject* go = it == mHashTableObjects.end() ? nullptr : it->second.get();
        if (go && mReleaser && *mReleaser) (*mReleaser)(go);
    }
    mKeyArray.clear();
    mHashTableObjects.clear();
    InPool(this);
}

void GameObjectPool::CachedObjectInfo::Reset() {
    Key.clear();
    mHashTableObjects.clear();
    mKeyArray.clear();
    mTempArray.clear();
    mReleaser = nullptr;
}

void GameObjectPool::CachedObjectInfo::AddAnimClipToAllGameobject(const std::shared_ptr<engine::AnimationClip>&) {
    // Override controllers come with the skinned models; until then no idle
    // object has one, so every object is skipped.
}

// ---------------------------------------------------------------- the pool

GameObjectPool::GameObjectPool(ReleaseCacheHandle releaser, int maxCacheCount)
    : releaseHandle(std::move(releaser)), mCacheBlockMaxCount(maxCacheCount), mLastUpdateTime(Now()) {
    poolKeyArray.reserve(20);
    pool.reserve(20);
    shrinkSpeed.reserve(10);
    shrinkList.reserve(10);
}

GameObjectPool::~GameObjectPool() {
    // Entries go back to the shared pool without releasing their objects:
    // the owner is gone with its release callback.
    for (auto& [key, info] : pool) {
        info->Reset();
        CachedObjectInfo::InPool(info);
    }
}

bool GameObjectPool::AddCache(const std::string& key, engine::GameObject* value) {
    if (key.empty() || !value || value->IsDestroyed()) return false;
    auto it = pool.find(key);
    if (it == pool.end()) {
        CachedObjectInfo* info = CachedObjectInfo::Create();
        if (!info) return false;
        // The entry stores the address of releaseHandle, not a copy, so this pool has to stay in
        // place while its entries are in use.
        info->InitCache(key, &releaseHandle);
        it = pool.emplace(key, info).first;
        poolKeyArray.push_back(key);
    }
    CachedObjectInfo* info = it->second;
    if (info->ContainsObj(value->GetInstanceID())) return false;
    if (GetAllCacheCount() >= mCacheBlockMaxCount) {
        for (const std::string& k : poolKeyArray) {
            CachedObjectInfo* each = pool[k];
            // Integer division: 10 idle objects shed 3 and a key with 2 sheds none, so the total
            // may still be at the cap when the new object goes in.
            each->Shrink(each->GetFreeCacheCount() / 3);
        }
    }
    info->AddToCache(value);
    return true;
}

engine::GameObject* GameObjectPool::TryHitCache(const std::string& key) {
    if (key.empty()) return nullptr;
    auto it = pool.find(key);
    return it == pool.end() ? nullptr : it->second->TryHitCache();
}

// Counts waiting ids, so objects destroyed while idle are included until a hit or a shrink drops
// them.
int GameObjectPool::GetAllCacheCount() const {
    int total = 0;
    for (const auto& [key, info] : pool) total += info->GetFreeCacheCount();
    return total;
}

int GameObjectPool::GetFreeCount(const std::string& key) const {
    auto it = pool.find(key);
    return it == pool.end() ? 0 : it->second->GetFreeCacheCount();
}

void GameObjectPool::RemoveKey(const std::string& key) {
    pool.erase(key);
    poolKeyArray.erase(std::remove(poolKeyArray.begin(), poolKeyArray.end(), key), poolKeyArray.end());
}

void GameObjectPool::ClearCacheByKey(const std::string& key) {
    auto it = pool.find(key);
    if (it == pool.end()) return;
    CachedObjectInfo* info = it->second;
    // Removed before Release runs the callbacks, so that an object they add under this key gets a
    // new entry instead of joining the one being emptied.
    RemoveKey(key);
    info->Release();
}

void GameObjectPool::ClearAllCache() {
    // The release callbacks may add to the pool again; they find it empty.
    std::unordered_map<std::string, CachedObjectInfo*> all;
    all.swap(pool);
    std::vector<std::string> order;
    order.swap(poolKeyArray);
    for (const std::string& key : order) all[key]->Release();
}

void GameObjectPool::AddAnimClipToAllPoolGameobject(const std::string& key,
                                                    const std::shared_ptr<engine::AnimationClip>& clip) {
    auto it = pool.find(key);
    if (it != pool.end()) it->second->AddAnimClipToAllGameobject(clip);
}

void GameObjectPool::CalShrinkSpeed(const std::string& key, int objectCount) {
    // Guards the division below. With 20 idle objects and a count of 5 the speed is 4; with 3 idle
    // it is 0 and is raised to 1. Update prefers a stored speed to the one worked out from the
    // idle count.
    if (objectCount == 0) return;
    auto it = pool.find(key);
    if (it == pool.end()) return;
    const int most = ModelHooks::GetTuning().MaxGameObjectReleaseOneFrame;
    int speed = it->second->GetFreeCacheCount() / objectCount;
    if (speed < 1) speed = 1;
    else if (speed > most) speed = most;
    shrinkSpeed[key] = speed;
}

void GameObjectPool::Update() {
    const float now = Now();
    // Inside the period nothing else is read: the per-frame cost of a quiet
    // pool is one clock comparison and the tier's times.
    const ModelHooks::Tuning tuning = ModelHooks::GetTuning();
    if (!mImmediateCheck && now - mLastUpdateTime < tuning.UpdateFrequency) return;
    mImmediateCheck = false;
    shrinkList.clear();
    mLastUpdateTime = now;
    for (const std::string& key : poolKeyArray) {
        const float idle = now - pool[key]->GetLastUseTime();
        // Idle time runs from the last hit or, for a key without one, from the entry's creation.
        // Shrinking does not change it, so a worn key is picked again in later passes until it is
        // hit or emptied.
        if (idle >= tuning.WornTime) shrinkList.emplace_back(key, idle);
    }
    int sum = 0;
    for (const auto& [key, idle] : shrinkList) {
        CachedObjectInfo* info = pool[key];
        auto speed = shrinkSpeed.find(key);
        const int count = speed != shrinkSpeed.end() && speed->second != 0 ? speed->second : info->GetShrinkSpeedByFreeCount();
        info->Shrink(count);
        if (info->GetFreeCacheCount() == 0) {
            RemoveKey(key);
            info->Release();
        }
        sum += count;
        // Tested after a key has been served, so a pass can go over its share: with 10 allowed,
        // two keys of 6 bring the sum to 12 and end it. The flag lets the next Update skip the
        // period check and go on.
        if (sum >= tuning.MaxGameObjectReleaseOneFrame) {
            mImmediateCheck = true;
            break;
        }
    }
}

}  // namespace wc
