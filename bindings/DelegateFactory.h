#pragma once
// Host callbacks made from script functions, for the callback types that are
// registered here (by the class that owns the callback type). Any other type
// is refused with "Delegate {0} not register".
#include <functional>
#include <unordered_map>

#include "script/HostObject.h"
#include "script/LuaType.h"
#include "script/LuaValue.h"

namespace wc::bind {

class DelegateFactory {
public:
    using Creator = std::function<HostObject(const LuaFunctionPtr&)>;
    // The host callback of `type` that calls `func`; throws LuaException
    // "Delegate {0} not register" for a type without a creator.
    static HostObject CreateDelegate(const LuaType* type, const LuaFunctionPtr& func);
    static void Register(const LuaType* type, Creator creator);
    static void Unregister(const LuaType* type);

private:
    static std::unordered_map<const LuaType*, Creator>& Creators();
};

}  // namespace wc::bind
