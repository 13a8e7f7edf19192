#pragma once
// Idle scene objects kept for reuse, grouped by a text key (an effect's pool
// name, a model's template key). Each key hands out its oldest object
// first. The total cap is soft: at the cap every key sheds a third before
// the new object goes in. Keys not hit for the worn time shrink a few
// objects per timed pass; a pass that has released its per-frame share
// runs again next frame. Every dropped object goes to the owner's release
// callback; deactivating and parking the objects is the owner's job. The
// pool holds objects by handle, so one destroyed behind its back is skipped.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/pool/IPooledObjSupporter.h"
#include "core/pool/ObjectPool.h"
#include "engine/assets/AnimationClip.h"
#include "engine/core/GameObject.h"

namespace wc {

class GameObjectPool {
public:
    using ReleaseCacheHandle = std::function<void(engine::GameObject*)>;

    class CachedObjectInfo : public IPooledObjSupporter {
    public:
        static CachedObjectInfo* Create();
        static void InPool(CachedObjectInfo* info);

        bool InitCache(const std::string& key, ReleaseCacheHandle* releaser);
        void AddToCache(engine::GameObject* value);
        engine::GameObject* TryHitCache();
        bool ContainsObj(std::uint64_t hashCode) const { return mHashTableObjects.count(hashCode) != 0; }
        int GetFreeCacheCount() const { return static_cast<int>(mKeyArray.size()); }
        int GetShrinkSpeedByFreeCount() const;
        int Shrink(int shrinkCount);
        void Release();
        void Reset() override;
        void AddAnimClipToAllGameobject(const std::shared_ptr<engine::AnimationClip>& clip);
        void UpdateLastUseTime(float time) { mLastUseTime = time; }
        float GetLastUseTime() const { return mLastUseTime; }

        std::string Key;

    private:
        static ObjectPool<CachedObjectInfo>& SharedPool();
        float mLastUseTime = 0;
        std::unordered_map<std::uint64_t, engine::Ref<engine::GameObject>> mHashTableObjects;
        std::vector<std::uint64_t> mKeyArray;
        std::vector<std::uint64_t> mTempArray;
        ReleaseCacheHandle* mReleaser = nullptr;
    };

    GameObjectPool(ReleaseCacheHandle releaser, int maxCacheCount);
    ~GameObjectPool();
    GameObjectPool(const GameObjectPool&) = delete;
    GameObjectPool& operator=(const GameObjectPool&) = delete;

    // False for an empty key, a null object or one already idle under the
    // key: the caller then disposes of the object itself.
    bool AddCache(const std::string& key, engine::GameObject* value);
    engine::GameObject* TryHitCache(const std::string& key);
    bool IsContainCacheInfo(const std::string& key) const { return pool.count(key) != 0; }
    int GetAllCacheCount() const;
    void ClearCacheByKey(const std::string& key);
    void ClearAllCache();
    // Installs a late-loaded clip on every idle object of the key as the
    // override "<clip>_tmp" of its override controller. The engine's
    // animator has no override controllers yet, so nothing is touched.
    void AddAnimClipToAllPoolGameobject(const std::string& key, const std::shared_ptr<engine::AnimationClip>& clip);
    void CalShrinkSpeed(const std::string& key, int objectCount);
    void Update();

    // The idle objects of one key, oldest first (tests, diagnostics).
    int GetFreeCount(const std::string& key) const;

    std::unordered_map<std::string, int> shrinkSpeed;
    // Keys chosen by the last pass, with their idle time, in pass order.
    std::vector<std::pair<std::string, float>> shrinkList;

private:
    void RemoveKey(const std::string& key);

    ReleaseCacheHandle releaseHandle;
    int mCacheBlockMaxCount;
    float mLastUpdateTime;
    bool mImmediateCheck = false;
    std::vector<std::string> poolKeyArray;
    std::unordered_map<std::string, CachedObjectInfo*> pool;
};

}  // namespace wc
