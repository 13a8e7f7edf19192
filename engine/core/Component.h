#pragma once
// Components: what scene objects are made of. Behaviour adds the enabled
// flag and the life-cycle calls the scene delivers:
//
//   Awake        once, when the object is first active in the hierarchy
//   OnEnable     each time it becomes enabled and active
//   Start        once, before its first fixed update or update
//   FixedUpdate  every fixed step (0.02 s of scaled time by default)
//   Update       every frame
//   LateUpdate   every frame, after every Update and the frame's task waits
//   OnDisable    each time it stops being enabled and active
//   OnDestroy    once, when destroyed (only if it was ever awake)
//   OnApplicationPause / OnApplicationFocus / OnApplicationQuit / OnLowMemory
//                broadcast to enabled behaviours of active objects
//
// A copy for Instantiate is made by the virtual Clone; derive through
// engine::Cloneable<Self, Base> to get it from the copy constructor.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Messages.h"
#include "engine/core/Object.h"
#include "engine/task/Task.h"

namespace engine {

class GameObject;
class Transform;

// Original object -> its copy, for every object and component of a copied
// hierarchy.
using CopyMap = std::unordered_map<const Object*, Object*>;

class Component : public Object {
public:
    // The owning object; nullptr once this component is destroyed.
    GameObject* gameObject() const { return IsDestroyed() ? nullptr : owner_; }
    Transform* transform() const;

    // A component shares its object's name and tag.
    const std::string& name() const override;
    void set_name(std::string name) override;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;

    bool SendMessage(std::string_view method, const MessageArg& arg = {}) const;

    // The copy of this component for Instantiate; nullptr when this type is
    // not copied (the copy then lacks it).
    virtual std::shared_ptr<Component> Clone() const { return nullptr; }
    // Called on the copy once the whole hierarchy is copied: point
    // references into the original hierarchy at their copies.
    virtual void RemapReferences(const CopyMap&) {}

protected:
    Component() = default;
    Component(const Component& o) : Object(o) {}
    void DestroyNow() override;

private:
    friend class GameObject;
    friend class Transform;
    friend class Behaviour;
    friend class Scene;
    friend struct SceneAccess;
    friend class Messages;
    GameObject* owner_ = nullptr;
    // This type's message dispatch table, taken on the first delivery.
    mutable const void* messageTable_ = nullptr;
};

// Which per-frame calls a behaviour type overrides; the scene only lists a
// behaviour for the calls it has.
enum CallbackBits : std::uint8_t {
    kCallUpdate = 1,
    kCallLateUpdate = 2,
    kCallFixedUpdate = 4,
    kAllCallbacks = 7,
};

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_ && !IsDestroyed(); }
    void set_enabled(bool on);
    // Enabled, awake and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationFocus(bool) {}
    virtual void OnApplicationQuit() {}
    virtual void OnLowMemory() {}

    // A task that ends when this behaviour is destroyed or its object
    // deactivated. Its first step runs at once. A destroyed behaviour, or one
    // whose object is inactive, starts nothing (the handle is not running;
    // the inactive case logs a warning).
    TaskHandle StartTask(Task task);
    bool StopTask(const TaskHandle& handle);
    void StopAllTasks();

    std::uint8_t callbacks() const { return callbacks_; }

protected:
    Behaviour() = default;
    Behaviour(const Behaviour& o) : Component(o), enabled_(o.enabled_), callbacks_(o.callbacks_) {}

private:
    friend class Component;
    friend class GameObject;
    friend class Scene;
    friend struct SceneAccess;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableDelivered_ = false;  // OnEnable ran and OnDisable has not
    bool startQueued_ = false;
    bool destroying_ = false;
    std::uint8_t callbacks_ = kAllCallbacks;
    std::int32_t slot_[3] = {-1, -1, -1};  // positions in the scene's call lists
};

// Clone from the copy constructor: class Mover : public Cloneable<Mover, Behaviour>.
template <class Self, class Base>
class Cloneable : public Base {
public:
    std::shared_ptr<Component> Clone() const override {
        return std::make_shared<Self>(static_cast<const Self&>(*this));
    }

protected:
    using Base::Base;
};

// The per-frame calls T overrides (the scene skips the others). A member not
// reachable from here counts as overridden.
template <class T>
constexpr std::uint8_t CallbackMaskOf() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return 0;
    } else {
        std::uint8_t m = 0;
        using Plain = void (Behaviour::*)();
        if constexpr (requires { &T::Update; }) {
            if (!std::is_same_v<decltype(&T::Update), Plain>) m |= kCallUpdate;
        } else {
            m |= kCallUpdate;
        }
        if constexpr (requires { &T::LateUpdate; }) {
            if (!std::is_same_v<decltype(&T::LateUpdate), Plain>) m |= kCallLateUpdate;
        } else {
            m |= kCallLateUpdate;
        }
        if constexpr (requires { &T::FixedUpdate; }) {
            if (!std::is_same_v<decltype(&T::FixedUpdate), Plain>) m |= kCallFixedUpdate;
        } else {
            m |= kCallFixedUpdate;
        }
        return m;
    }
}

}  // namespace engine
