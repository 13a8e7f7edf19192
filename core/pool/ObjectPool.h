#pragma once
// Generic pool of reusable objects of one type: created up front or on demand,
// handed out, given back by key, reset when they support it, destroyed when
// too many sit idle. Main thread only; no lock.
//
// Keys are identity keys handed out once per object (PoolKeys, or the
// engine's instance ids in ComponentPool), never addresses: a key given back
// late can never reach a newer object.
#include <algorithm>
#include <any>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/log/ZLog.h"
#include "core/pool/IPooledObjSupporter.h"
#include "core/pool/PoolKeys.h"

namespace wc {

template <class T, class Key = int>
class ObjectPool {
public:
    ObjectPool() {
        mObjMap.reserve(64);
        mIdleKeyStack.reserve(64);
    }
    virtual ~ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Acts once: stores the settings (either count below 2 becomes 1) and
    // creates the minimum count of idle objects. False when already done.
    // The arguments are kept; objects are made with the default constructor.
    virtual bool Initialize(std::vector<std::any> ctorArgs, int minNum, int shrinkPoint) {
        if (mInited) return false;
        mInited = true;
        mDestType = PoolKeys::TypeName(typeid(T));
        mCtorArgs = std::move(ctorArgs);
        mMinObjCount = minNum < 2 ? 1 : minNum;
        mShrinkPoint = shrinkPoint < 2 ? 1 : shrinkPoint;
        mSupportReset = std::is_base_of_v<IPooledObjSupporter, T>;
        for (int i = 0; i < mMinObjCount; ++i) {
            T* obj = CreateOneObject();
            if (obj == nullptr) continue;
            PushIdle(KeyOf(obj));
        }
        return true;
    }

    // A new object entered into the map, not idle; null on failure.
    virtual T* CreateOneObject() {
        std::unique_ptr<T> obj;
        try {
            obj = std::make_unique<T>();
        } catch (const std::exception& ex) {
            PrintPoolStatus();
            ZLog::LogWarning("ObjectPool: {0} create instance failed!!!!!, ex = {1}", mDestType, ex.what());
            return nullptr;
        }
        Key key = static_cast<Key>(PoolKeys::Next());
        while (mObjMap.count(key) != 0) {
            ZLog::LogWarning(
                "ObjectPool Warning: Created two same hashCode object, this shoudn't be happen!!! type = {0}",
                mDestType);
            key = static_cast<Key>(PoolKeys::Next());
        }
        T* raw = obj.get();
        mOwned.emplace(key, std::move(obj));
        Enter(key, raw);
        return raw;
    }

    // Disposes the object under key (when it has a Dispose) and forgets it.
    virtual void DestroyOneObject(Key key) {
        T* obj = Forget(key);
        if (obj == nullptr) return;
        auto it = mOwned.find(key);
        if constexpr (requires(T& t) { t.Dispose(); }) obj->Dispose();
        if (it != mOwned.end()) mOwned.erase(it);
    }

    // An idle object (skipping keys whose object is gone), else a new one.
    virtual T* RentObject() {
        while (!mIdleKeyStack.empty()) {
            const Key key = mIdleKeyStack.back();
            mIdleKeyStack.pop_back();
            mIdleKeys.erase(key);
            if (T* obj = GetObjByKey(key)) return obj;
        }
        return CreateOneObject();
    }

    virtual void GiveBackObject(Key key) {
        if (mIdleKeys.count(key) != 0) {
            ZLog::LogWarning(
                "ObjectPool GiveBackObject failed, check object had been destroyed multiply times or not. key={0}, "
                "type={1}",
                key, mDestType);
            return;
        }
        T* obj = GetObjByKey(key);
        if (obj == nullptr) return;
        PushIdle(key);
        ResetObject(obj);
        if (CanShrink()) Shrink();
    }

    // Destroys every object, then empties the map and the stack.
    virtual void Dispose() {
        std::vector<Key> keys;
        keys.reserve(mObjMap.size());
        for (const auto& [key, obj] : mObjMap) keys.push_back(key);
        for (Key key : keys) DestroyOneObject(key);
        mObjMap.clear();
        mKeyOf.clear();
        mOwned.clear();
        mIdleKeyStack.clear();
        mIdleKeys.clear();
    }

    void KickOutObjectFromPool(Key key) { DestroyOneObject(key); }

    // The live object under key, idle or handed out; null when none.
    T* GetObjByKey(Key key) const {
        auto it = mObjMap.find(key);
        return it == mObjMap.end() || !IsAlive(it->second) ? nullptr : it->second;
    }

    // The key of a pooled object (idle or handed out); 0 when the pool does
    // not hold it.
    Key KeyOf(const T* obj) const {
        auto it = mKeyOf.find(obj);
        return it == mKeyOf.end() ? Key{} : it->second;
    }

    bool CanShrink() const { return IdleObjCount() > mShrinkPoint; }

    // Destroys idle objects until fewer than half the shrink point are idle,
    // never going below the minimum total.
    void Shrink() {
        while (!mIdleKeyStack.empty() && TotalObjCount() > mMinObjCount) {
            const Key key = mIdleKeyStack.back();
            mIdleKeyStack.pop_back();
            mIdleKeys.erase(key);
            DestroyOneObject(key);
            if (IdleObjCount() < mShrinkPoint / 2) break;
        }
    }

    void PrintPoolStatus() const {
        ZLog::Log("Object Type:{0} -> (Current:{1} /Idle:{2})", mDestType, TotalObjCount(), IdleObjCount());
    }

    int TotalObjCount() const { return static_cast<int>(mObjMap.size()); }
    int IdleObjCount() const { return static_cast<int>(mIdleKeyStack.size()); }
    bool IsIdle(Key key) const { return mIdleKeys.count(key) != 0; }

protected:
    // False for an object destroyed behind the pool's back (components).
    virtual bool IsAlive(const T*) const { return true; }
    // Enters an object the derived pool created under its key.
    void Enter(Key key, T* obj) {
        mObjMap[key] = obj;
        mKeyOf[obj] = key;
    }
    // Removes key from the map and from the idle keys; the object or null.
    T* Forget(Key key) {
        auto it = mObjMap.find(key);
        if (it == mObjMap.end()) return nullptr;
        T* obj = it->second;
        mObjMap.erase(it);
        mKeyOf.erase(obj);
        if (mIdleKeys.erase(key) != 0) {
            mIdleKeyStack.erase(std::remove(mIdleKeyStack.begin(), mIdleKeyStack.end(), key), mIdleKeyStack.end());
        }
        return obj;
    }
    void PushIdle(Key key) {
        if (mIdleKeys.insert(key).second) mIdleKeyStack.push_back(key);
    }
    void ResetObject(T* obj) {
        if constexpr (std::is_base_of_v<IPooledObjSupporter, T>) {
            if (mSupportReset) static_cast<IPooledObjSupporter*>(obj)->Reset();
        }
    }

    bool mInited = false;
    std::string mDestType = PoolKeys::TypeName(typeid(T));
    std::vector<std::any> mCtorArgs;
    int mMinObjCount = 0;
    int mShrinkPoint = 0;
    bool mSupportReset = false;
    std::unordered_map<Key, T*> mObjMap;
    std::vector<Key> mIdleKeyStack;

private:
    std::unordered_set<Key> mIdleKeys;
    std::unordered_map<const T*, Key> mKeyOf;
    std::unordered_map<Key, std::unique_ptr<T>> mOwned;
};

}  // namespace wc
