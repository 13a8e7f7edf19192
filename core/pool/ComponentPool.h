#pragma once
// The object pool for scene components: each pooled component sits on a
// scene object of its own, switched off while the component is idle. Keys
// are the components' instance ids, which the engine never reuses.
//
// Header-only; users link engine_core.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/log/ZLog.h"
#include "core/pool/ObjectPool.h"
#include "engine/core/GameObject.h"

namespace wc {

template <class T>
class ComponentPool : public ObjectPool<T, std::uint64_t> {
    static_assert(std::is_base_of_v<engine::Component, T>, "ComponentPool pools scene components");
    using Base = ObjectPool<T, std::uint64_t>;

public:
    using Key = std::uint64_t;

    ComponentPool() = default;

    // Stores the parent (none allowed) and the name of the new scene
    // objects, then initialises the pool as the base does; always true.
    bool Initialize(int minNum, int shrinkPoint, engine::GameObject* parent, std::string name) {
        mParent = engine::Ref<engine::GameObject>(parent);
        mName = std::move(name);
        Base::Initialize({}, minNum, shrinkPoint);
        return true;
    }
    using Base::Initialize;

    T* CreateOneObject() override {
        engine::GameObject* go = engine::GameObject::Create(mName);
        if (engine::GameObject* parent = mParent.get()) go->transform()->SetParent(parent->transform(), false);
        T* comp = go->AddComponent<T>();
        go->SetActive(false);
        if (comp == nullptr) {
            // Nothing to pool: the empty object would only be left behind.
            engine::Object::Destroy(go);
            return nullptr;
        }
        const Key key = comp->GetInstanceID();
        mRefs[key] = engine::Ref<T>(comp);
        this->Enter(key, comp);
        return comp;
    }

    void DestroyOneObject(Key key) override {
        auto ref = mRefs.find(key);
        T* obj = this->Forget(key);
        if (ref == mRefs.end()) return;
        engine::GameObject* go = obj != nullptr && !engine::IsNull(obj) ? obj->gameObject() : nullptr;
        if (go == nullptr) {
            ZLog::LogWarning("ComponentPool DestroyOneObject error");
        } else {
            if constexpr (requires(T& t) { t.Dispose(); }) obj->Dispose();
            engine::Object::Destroy(go);
        }
        mRefs.erase(ref);
    }

    T* RentObject() override {
        T* comp = Base::RentObject();
        if (comp != nullptr) {
            if (engine::GameObject* go = comp->gameObject()) go->SetActive(true);
        }
        return comp;
    }

    // A key already idle is ignored without a log line.
    void GiveBackObject(Key key) override {
        if (this->IsIdle(key)) return;
        T* comp = this->GetObjByKey(key);
        if (comp == nullptr) return;
        this->PushIdle(key);
        this->ResetObject(comp);
        if (engine::GameObject* go = comp->gameObject()) go->SetActive(false);
        if (this->CanShrink()) this->Shrink();
    }

    void Dispose() override {
        Base::Dispose();
        mRefs.clear();
    }

    engine::GameObject* parent() const { return mParent.get(); }
    const std::string& name() const { return mName; }

protected:
    bool IsAlive(const T* obj) const override { return !engine::IsNull(obj); }

private:
    engine::Ref<engine::GameObject> mParent;
    std::string mName;
    // Keeps each pooled component's memory valid even when its object is
    // destroyed behind the pool's back (a scene change), so the pool can
    // tell and skip it.
    std::unordered_map<Key, engine::Ref<T>> mRefs;
};

}  // namespace wc
