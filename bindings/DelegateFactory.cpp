/*
 * Maps each callback type, by the address of its LuaType, to a creator that turns a script
 * function into a host callback.
 */
#include "bindings/DelegateFactory.h"

#include "core/text/Format.h"
#include "script/LuaException.h"

namespace wc::bind {

// Built on first use, so registration during static initialisation finds a live map.
std::unordered_map<const LuaType*, DelegateFactory::Creator>& DelegateFactory::Creators() {
    static std::unordered_map<const LuaType*, Creator> creators;
    return creators;
}

HostObject DelegateFactory::CreateDelegate(const LuaType* type, const LuaFunctionPtr& func) {
    auto it = Creators().find(type);
    if (it == Creators().end()) throw LuaException(FormatText("Delegate {0} not register", type->fullName));
    return it->second(func);
}

void DelegateFactory::Register(const LuaType* type, Creator creator) { Creators()[type] = std::move(creator); }
void DelegateFactory::Unregister(const LuaType* type) { Creators().erase(type); }

}  // namespace wc::bind
