#pragma once
// Base of every engine object (scene objects, components, assets) and the
// handle type that outlives it.
//
// Every object gets a process-unique instance id that is never reused. A
// destroyed object reads as null through Ref and IsDestroyed, and every
// operation on it does nothing (getters give empty values). Objects are made
// only through make_shared (the scene and the asset caches do this), so a
// Ref can be taken from a plain pointer at any time.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    Object& operator=(const Object&) = delete;

    std::uint64_t GetInstanceID() const { return id_; }
    bool IsDestroyed() const { return destroyed_; }

    virtual const std::string& name() const { return name_; }
    virtual void set_name(std::string name) {
        if (!destroyed_) name_ = std::move(name);
    }

    // Destroys the object after the current frame's updates (or once the
    // delay in scaled seconds has passed). Null and destroyed objects are
    // ignored.
    static void Destroy(Object* obj, float delaySeconds = 0);
    // Destroys the object now. Its memory stays valid until the end of the
    // frame and as long as a Ref holds it, so plain pointers taken earlier in
    // the frame stay safe to call.
    static void DestroyImmediate(Object* obj);
    // Keeps a scene object (its whole hierarchy, from its root) alive across
    // scene changes.
    static void DontDestroyOnLoad(Object* obj);

protected:
    Object() : id_(NextId()) {}
    explicit Object(std::string name) : id_(NextId()), name_(std::move(name)) {}
    // A copy is a new object: a new id, alive.
    Object(const Object& o) : std::enable_shared_from_this<Object>(), id_(NextId()), name_(o.name_) {}

    // Performs the destruction; the base only marks the object. Overrides
    // call the base last.
    virtual void DestroyNow() { destroyed_ = true; }
    friend class Scene;
    friend struct SceneAccess;

private:
    static std::uint64_t NextId() {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }

    std::uint64_t id_;
    bool destroyed_ = false;
    std::string name_;
};

// A handle on an engine object that reads as null once the object is
// destroyed. It keeps the object's memory (never the object itself) alive,
// so calling through a handle on a destroyed object is a harmless no-op.
// Two handles compare equal when they refer to the same live object or are
// both null (a destroyed object equals null and every other destroyed one).
template <class T>
class Ref {
    static_assert(std::is_base_of_v<Object, T>, "Ref is for engine objects");

public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* raw) {
        if (!raw) return;
        // Share ownership with the object's own control block.
        if (auto base = raw->weak_from_this().lock()) p_ = std::shared_ptr<T>(base, raw);
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& o) : p_(o.shared()) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(std::shared_ptr<U> p) : p_(std::move(p)) {}

    // The object, or nullptr when there is none or it was destroyed.
    T* get() const { return p_ && !p_->IsDestroyed() ? p_.get() : nullptr; }
    // Calls go to the object even once destroyed, where they do nothing.
    T* operator->() const { return p_.get(); }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return get() != nullptr; }

    // Instance id of the referenced object (0 for an empty handle); stays the
    // same after the object is destroyed.
    std::uint64_t id() const { return p_ ? p_->GetInstanceID() : 0; }
    const std::shared_ptr<T>& shared() const { return p_; }
    void reset() { p_.reset(); }

    template <class U>
    Ref<U> As() const {
        return Ref<U>(std::dynamic_pointer_cast<U>(p_));
    }

    template <class U>
    bool operator==(const Ref<U>& o) const {
        const Object* a = get();
        const Object* b = o.get();
        return a == b;
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    std::shared_ptr<T> p_;
};

// True when `obj` is null or destroyed (the engine's idea of null).
inline bool IsNull(const Object* obj) { return obj == nullptr || obj->IsDestroyed(); }

}  // namespace engine
