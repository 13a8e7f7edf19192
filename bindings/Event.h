#pragma once
// Events of host classes as the scripts reach them. Reading an event gives a
// token naming it; "+" or "-" with a script function on a token makes a new
// token carrying that operation and function; assigning the new token back
// to the event adds a handler made from the function, or removes the first
// handler made from the same function:
//
//   anim.UpdateComplete = anim.UpdateComplete + OnUpdated
//   anim.UpdateComplete = anim.UpdateComplete - OnUpdated
//
// A handler is made by the delegate factory for the event's callback type D,
// so an event whose type the factory does not know logs "Delegate {0} not
// register" on "+" and keeps no handler. The host event is any member with
// Add(handler, tag) and RemoveFirstTagged(match) (engine::skeletal::Delegates):
// the tag of a handler is the script function it was made from.
#include <memory>
#include <string>
#include <utility>

#include "bindings/Binding.h"

namespace wc::bind {

enum class EventOp : int { None = 0, Add = 1, Sub = 2 };

struct EventObject {
    EventOp op = EventOp::None;
    LuaFunctionPtr func;
    std::string name;  // the event's full name
};

// Registers the tokens' class ("+", "-", "__tostring"); once per state,
// before any event is read. The class has no script name of its own.
void RegisterEventObject(LuaState& L);

// Pushes a new token (no operation, no function) for the event.
void PushEventToken(lua_State* L, std::string name);
// The token assigned to an event (position 2 of its setter), or null after
// logging that an event is only assigned through "+" or "-".
std::shared_ptr<EventObject> AssignedToken(lua_State* L, const std::string& event, const std::string& owner);
// Whether a handler's tag is the same script function as `func`.
bool SameFunction(const std::shared_ptr<const void>& tag, const LuaFunctionPtr& func);
// Releases a removed handler's function at the state's next collection.
void DisposeLater(lua_State* L, std::shared_ptr<const void> tag);

template <class C, Name N> const std::string& EventName() {
    static const std::string name = ClassName<C>() + "." + N.text;
    return name;
}

template <class C, Name N> int EventGetter(lua_State* L) {
    return Frame(L, [L] {
            PushEventToken(L, EventName<C, N>());
            return 1;
        },
        N.text);
}

template <class C, Name N, class D, auto Member> int EventSetter(lua_State* L) {
    return Frame(L, [L]() -> int {
            CallScope scope;
            C* self = InstanceOf<C>(L, true);
            std::shared_ptr<EventObject> token = AssignedToken(L, EventName<C, N>(), ClassName<C>());
            if (!token) return 0;
            auto& event = self->*Member;
            // A token adds or removes once: its function moves out of it.
            LuaFunctionPtr func = std::move(token->func);
            if (token->op == EventOp::Add) {
                std::shared_ptr<D> handler = DelegateFactory::Create<D>(func);
                event.Add(*handler, std::move(func));
            } else {
                auto removed = event.RemoveFirstTagged(
                    [&func](const std::shared_ptr<const void>& tag) { return SameFunction(tag, func); });
                if (removed) DisposeLater(L, std::move(removed));
                func->Dispose();
            }
            return 0;
        },
        N.text);
}

template <class D> std::vector<Overload> DescribeEvent() {
    return {Overload{true, {}, {LuaType::Of<D>()->fullName}, {}}};
}

// An event of C: the member `Member`, whose handlers have the callback type D.
template <class C, Name N, class D, auto Member> Entry Event() {
    return Entry{N.text, nullptr, &EventGetter<C, N>, &EventSetter<C, N, D, Member>, true, &DescribeEvent<D>};
}

}  // namespace wc::bind
