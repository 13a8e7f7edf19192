#pragma once
// The managers of subsystems that are not in the tree yet, one small
// interface each with a do-nothing default, so start-up and the frame loop
// already run in their final order; the subsystem registers its own instance
// with Register and from then on receives the calls (Register(nullptr) puts
// the default back). Each slot goes when its subsystem lands and the driver
// calls it directly, as it already calls the built ones. The binder keeps its
// slot: bindings/ sits above client/.
//
// ManagerTrace is the driver's record of its calls ("Class.Method"): the
// driver notes each call it makes on a built subsystem, and every default
// here notes its own, so the order the driver calls its subsystems in can be
// watched (diagnostics and tests). Registered instances note nothing unless
// they choose to.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/task/Task.h"

namespace engine {
class GameObject;
}

namespace wc {

class ManagerTrace {
public:
    using Sink = std::function<void(std::string_view call)>;
    static inline Sink sink;
    static void Note(std::string_view call) {
        if (sink) sink(call);
    }
    // "Class.Method(arg)".
    static void Note(std::string_view call, std::string_view arg) {
        if (!sink) return;
        std::string text(call);
        text += '(';
        text += arg;
        text += ')';
        sink(text);
    }
};

// The current instance of a manager interface: the registered one, else the
// interface's own do-nothing default.
template <class I>
class ManagerSlot {
public:
    static I& Get() { return current_ ? *current_ : Default(); }
    static void Register(std::shared_ptr<I> instance) { current_ = std::move(instance); }
    static bool IsRegistered() { return current_ != nullptr; }

private:
    static I& Default() {
        static I instance;
        return instance;
    }
    static inline std::shared_ptr<I> current_;
};

// ---------------------------------------------------------------- scripts

// Registers every generated binding class with the script manager's state.
class ILuaBinder : public ManagerSlot<ILuaBinder> {
public:
    virtual ~ILuaBinder() = default;
    virtual void Bind() { ManagerTrace::Note("LuaBinder.Bind"); }
};

}  // namespace wc
