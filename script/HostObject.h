#pragma once
// A host object as the script side holds it: a shared pointer to the object
// (to its most-derived address) and its runtime type. Shared host values are
// kept alive by the pointer; objects that outlive the Lua state (singletons,
// types) are held through a non-owning pointer; engine objects are owned by
// their scene and read as null once destroyed.
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Object.h"
#include "script/LuaType.h"

namespace wc {

class HostObject {
public:
    HostObject() = default;
    HostObject(std::shared_ptr<void> p, const LuaType* t) : ptr_(std::move(p)), type_(t) {}

    // A shared host value: the script side shares its ownership.
    template <class T> static HostObject Shared(std::shared_ptr<T> p) {
        if (!p) return {};
        if constexpr (std::is_base_of_v<engine::Object, T>) return Engine(p.get());
        const LuaType* t = DynamicType(p.get());
        void* top = MostDerived(p.get());
        return HostObject(std::shared_ptr<void>(p, top), t);
    }
    // An engine object: owned by its scene, it reads as null once destroyed.
    // The handle keeps its memory (never the object) alive, like engine::Ref.
    static HostObject Engine(engine::Object* p) {
        if (!p) return {};
        std::shared_ptr<engine::Object> base = p->weak_from_this().lock();
        if (!base) return {};
        HostObject h(std::shared_ptr<void>(base, MostDerived(p)), DynamicType(p));
        h.engine_ = p;
        return h;
    }
    template <class T>
        requires std::is_base_of_v<engine::Object, T>
    static HostObject Engine(const engine::Ref<T>& r) {
        return Engine(static_cast<engine::Object*>(r.operator->()));
    }
    // An object that outlives the Lua state: not owned.
    template <class T> static HostObject Unowned(T* p) {
        if (!p) return {};
        const LuaType* t = DynamicType(p);
        return HostObject(std::shared_ptr<void>(std::shared_ptr<void>(), MostDerived(p)), t);
    }

    const LuaType* type() const { return type_; }
    void* get() const { return ptr_.get(); }
    const std::shared_ptr<void>& pointer() const { return ptr_; }
    bool empty() const { return ptr_.get() == nullptr; }
    // Null: no object, or an engine object that was destroyed.
    bool IsNull() const {
        return ptr_.get() == nullptr || (engine_ && engine_->IsDestroyed());
    }
    // The object as T (through its base classes), or null.
    template <class T> T* As() const {
        if (!type_ || !ptr_) return nullptr;
        return static_cast<T*>(type_->CastTo(ptr_.get(), LuaType::Of<T>()));
    }
    bool operator==(const HostObject& o) const { return ptr_.get() == o.ptr_.get(); }
    // The engine object, when this is one (also once destroyed).
    engine::Object* engineObject() const { return engine_; }

    template <class T> static const LuaType* DynamicType(T* p) {
        if constexpr (std::is_polymorphic_v<T>)
            return LuaType::FindOrName(typeid(*p));
        else
            return LuaType::Of<std::remove_cv_t<T>>();
    }
    template <class T> static void* MostDerived(T* p) {
        if constexpr (std::is_polymorphic_v<T>)
            return const_cast<void*>(dynamic_cast<const volatile void*>(p));
        else
            return const_cast<std::remove_cv_t<T>*>(p);
    }

private:
    std::shared_ptr<void> ptr_;
    const LuaType* type_ = nullptr;
    engine::Object* engine_ = nullptr;
};

}  // namespace wc
