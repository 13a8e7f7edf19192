#pragma once
// Host callbacks made from script functions, for the few callback types the
// bindings hand to host members.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "script/HostObject.h"
#include "script/LuaValue.h"

namespace wc {

// The callback types the factory knows.
using LuaAction = std::function<void()>;                       // parameterless action
using LuaEventAction = LuaAction;                             // the engine's parameterless event action: the same type
using PCMReaderCallback = std::function<void(std::vector<float>& data)>;  // audio clip sample reader
using PCMSetPositionCallback = std::function<void(int position)>;          // audio clip position
using LogCallback = std::function<void(const std::string& condition, const std::string& stackTrace, int type)>;

class DelegateFactory {
public:
    using Creator = std::function<HostObject(LuaFunctionPtr)>;

    // A host callback of `type` that calls `func`; a null or released function
    // gives a shared callback that does nothing. An unknown type throws
    // LuaException "Delegate {0} not register".
    static HostObject CreateDelegate(const LuaType* type, LuaFunctionPtr func);
    // Teaches the factory one more callback type (a binding's own).
    static void Register(const LuaType* type, Creator creator) { Creators()[type] = std::move(creator); }
    template <class D> static std::shared_ptr<D> Create(LuaFunctionPtr func) {
        HostObject o = CreateDelegate(LuaType::Of<D>(), std::move(func));
        return std::shared_ptr<D>(o.pointer(), static_cast<D*>(o.get()));
    }

private:
    static std::map<const LuaType*, Creator>& Creators();
};

}  // namespace wc
