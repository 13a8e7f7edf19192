/*
 * Carries a script's event assignment from the operator to the event's setter. Reading an event
 * pushes a token with just a name, Combine answers "+" or "-" with a second token holding the
 * operation and the function, and AssignedToken lets a setter go on only with a token of that
 * second kind. The tags of handlers are type-erased script functions, so SameFunction and
 * DisposeLater cast them back to LuaFunction and must be given no other kind of tag.
 */
#include "bindings/Event.h"

#include "script/LuaDLL.h"
#include "script/LuaState.h"

namespace wc::bind {
namespace {

// "+" and "-" on a token, with the function on either side: a new token
// with the operation, or nothing (logged) for anything but a function.
template <EventOp Op> int Combine(lua_State* L) {
    return Frame(L, [L] {
        int funcAt = 2;
        HostObject o = LuaStack::ToObject(L, 1);
        EventObject* token = o.As<EventObject>();
        // Lua passes the operands as written, so for "f + token" the token is argument 2 and the
        // function argument 1.
        if (!token) {
            o = LuaStack::ToObject(L, 2);
            token = o.As<EventObject>();
            funcAt = 1;
        }
        if (!token) throw std::runtime_error("event token expected");
        if (lua_type(L, funcAt) != LUA_TFUNCTION) {
            TypeError(L, funcAt, "function");
            return 0;
        }
        auto made = std::make_shared<EventObject>();
        made->op = Op;
        made->func = LuaStack::ToLuaFunction(L, funcAt);
        made->name = token->name;
        LuaStack::PushObject(L, HostObject::Shared(std::move(made)));
        return 1;
    });
}

using Token = EventObject&;

}  // namespace

void RegisterEventObject(LuaState& L) {
    const LuaType* type = LuaType::Declare<EventObject>("EventObject");
    RegisterUnnamed(L, ClassReg{type, LuaType::Root(), "EventObject", false,
                         {
                             Raw<EventObject, std::shared_ptr<EventObject>(Token, LuaFunctionPtr)>("__add", &Combine<EventOp::Add>),
                             Raw<EventObject, std::shared_ptr<EventObject>(Token, LuaFunctionPtr)>("__sub", &Combine<EventOp::Sub>),
                             ToStringFn(),
                         }});
}

void PushEventToken(lua_State* L, std::string name) {
    auto token = std::make_shared<EventObject>();
    token->name = std::move(name);
    LuaStack::PushObject(L, HostObject::Shared(std::move(token)));
}

std::shared_ptr<EventObject> AssignedToken(lua_State* L, const std::string& event, const std::string& owner) {
    HostObject o = lua_type(L, 2) == LUA_TUSERDATA ? LuaStack::ToObject(L, 2) : HostObject{};
    EventObject* token = o.As<EventObject>();
    // A token assigned back without "+" or "-" still has operation None and stops here, as does
    // one whose function a setter has already taken.
    if (!token || token->op == EventOp::None || IsNull(token->func)) {
        LuaDLL::luaL_throw(L, FormatText(Texts::kEventAssignment, event, owner));
        return nullptr;
    }
    // Points at the token but shares ownership with the host object, so the token outlives the
    // local handle.
    return std::shared_ptr<EventObject>(o.pointer(), token);
}

bool SameFunction(const std::shared_ptr<const void>& tag, const LuaFunctionPtr& func) {
    const auto* held = static_cast<const LuaFunction*>(tag.get());
    if (!held || IsNull(func) || held->beDisposed || !held->luaState) return false;
    lua_State* L = held->luaState->L;
    // Two wrappers may hold one Lua function, so the Lua values are compared, not the wrapper
    // pointers; the pop leaves the stack as it was.
    held->LuaBaseRef::Push(L);
    func->LuaBaseRef::Push(L);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

void DisposeLater(lua_State* L, std::shared_ptr<const void> tag) {
    auto func = std::const_pointer_cast<LuaFunction>(std::static_pointer_cast<const LuaFunction>(std::move(tag)));
    if (LuaState* state = LuaState::Get(L)) state->DelayDispose(std::move(func));
}

}  // namespace wc::bind
