/*
 * Exposes to Lua the root object class, arrays, types, out parameters and engine objects. Each
 * Register opens a class, attaches its functions by name and closes it; a function then reads its
 * arguments from the Lua stack by position, pushes its result and returns how many values it left.
 * HostObject carries the native side and has two tests: empty means no object is held, while
 * IsNull is also true for a destroyed engine object. Equality, text and argument checks of engine
 * objects depend on that difference.
 */
#include "script/BaseWraps.h"

#include <functional>

#include "core/text/Format.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "native/kuvra/kuvra.h"
#include "script/LuaDLL.h"
#include "script/LuaStack.h"
#include "script/LuaState.h"
#include "script/ObjectTranslator.h"

namespace wc {
namespace {

using G = LuaStack;

// The object behind argument 1, or nil values from the script side.
bool SameObject(lua_State* L, int a, int b) {
    HostObject x = LuaStack::ToObject(L, a), y = LuaStack::ToObject(L, b);
    // With neither side holding an object the Lua values are compared raw, so two nils are equal
    // and no __eq handler is called; with just one side holding an object the answer is false.
    if (x.empty() || y.empty()) return x.empty() && y.empty() && lua_rawequal(L, a, b);
    // Identity is by address. A destroyed engine object still counts as held, so here it differs
    // from nil, unlike in EngObjEq.
    return x.get() == y.get();
}

// ---- System.Object ---------------------------------------------------------------------

struct PlainObject {};

int ObjDestroy(lua_State* L) {
    LuaStack::Destroy(L, 1);
    return 0;
}
int ObjEquals(lua_State* L) {
    lua_pushboolean(L, SameObject(L, 1, 2));
    return 1;
}
int ObjGetClassType(lua_State* L) {
    LuaStack::Push(L, LuaType::Root());
    return 1;
}
int ObjGetHashCode(lua_State* L) {
    HostObject o = LuaStack::CheckObject(L, 1);
    // Built from the address, so it stays the same for the object's life; the cut to 32 bits means
    // different objects can share a value.
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::int32_t>(std::hash<const void*>{}(o.get()))));
    return 1;
}
int ObjGetType(lua_State* L) {
    HostObject o = LuaStack::CheckObject(L, 1);
    LuaStack::Push(L, o.empty() ? nullptr : o.type());
    return 1;
}
int ObjNew(lua_State* L) {
    // A new allocation per call, so two results of New never compare equal while both are alive.
    LuaStack::PushObject(L, HostObject(std::make_shared<PlainObject>(), LuaType::Root()));
    return 1;
}
int ObjToString(lua_State* L) {
    HostObject o = LuaStack::ToObject(L, 1);
    if (o.empty()) {
        lua_pushnil(L);
        return 1;
    }
    LuaStack::Push(L, ObjectTranslator::ObjectText(o));
    return 1;
}

// ---- System.Array ------------------------------------------------------------------------

LuaArray* CheckArray(lua_State* L) {
    LuaArray* a = LuaStack::CheckObject(L, 1).As<LuaArray>();
    if (a == nullptr) LuaStack::TypeError(L, 1, "Array");
    return a;
}
int ArrGet(lua_State* L) {
    LuaArray* a = CheckArray(L);
    a->PushElement(L, LuaStack::CheckInteger<int>(L, 2));
    return 1;
}
int ArrSet(lua_State* L) {
    LuaArray* a = CheckArray(L);
    int i = LuaStack::CheckInteger<int>(L, 2);
    // SetElement takes the value from stack slot 3 and the index as given, counted from 0; a false
    // return is reported against argument 2.
    if (!a->SetElement(L, i, 3)) throw LuaStackError(2, "index outside the bounds of the array");
    return 0;
}
int ArrLength(lua_State* L) {
    lua_pushnumber(L, CheckArray(L)->Length());
    return 1;
}
int ArrToTable(lua_State* L) {
    LuaArray* a = CheckArray(L);
    lua_createtable(L, a->Length(), 0);
    for (int i = 0; i < a->Length(); ++i) {
        a->PushElement(L, i);
        // Lua tables count from 1, so element 0 lands at key 1. The element is on top with the
        // table below it at -2; storing pops the element, which leaves the stack level for the
        // next round.
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}
int ArrGetClassType(lua_State* L) {
    LuaStack::Push(L, LuaType::Of<LuaArray>());
    return 1;
}

// ---- System.Type -------------------------------------------------------------------------------

int TypeEquals(lua_State* L) {
    lua_pushboolean(L, SameObject(L, 1, 2));
    return 1;
}
int TypeGetType(lua_State* L) {
    LuaStack::Push(L, LuaType::Of<LuaType>());
    return 1;
}
int TypeToString(lua_State* L) {
    LuaType* t = LuaStack::ToObject(L, 1).As<LuaType>();
    if (t == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    LuaStack::Push(L, t->fullName);
    return 1;
}

// ---- out parameters ------------------------------------------------------------------------------

int OutGetClassType(lua_State* L) {
    LuaStack::Push(L, LuaType::Of<LuaOut>());
    return 1;
}

// ---- MirelEngine.Object ---------------------------------------------------------------------------

int EngObjEq(lua_State* L) {
    HostObject a = LuaStack::ToObject(L, 1), b = LuaStack::ToObject(L, 2);
    // Under the engine's equality a destroyed object equals null and every
    // other destroyed object.
    bool eq = (a.IsNull() && b.IsNull()) || (!a.IsNull() && a.get() == b.get());
    lua_pushboolean(L, eq);
    return 1;
}
// The count check is on this path only, the one used for __eq; Equals is registered with EngObjEq
// directly and ignores extra arguments.
int EngObjEqEntry(lua_State* L) {
    if (lua_gettop(L) != 2)
        return LuaDLL::luaL_throw(L, FormatText("no overload for method takes '{0}' arguments", lua_gettop(L)));
    return EngObjEq(L);
}
int EngObjToString(lua_State* L) {
    HostObject o = LuaStack::ToObject(L, 1);
    if (o.empty()) {
        lua_pushnil(L);
        return 1;
    }
    // Three outcomes: nil without an object, the text "null" for a destroyed one, and the object's
    // own text otherwise.
    LuaStack::Push(L, o.IsNull() ? std::string("null") : ObjectTranslator::ObjectText(o));
    return 1;
}
int EngObjDestroy(lua_State* L) {
    HostObject o = LuaStack::ToObject(L, 1);
    int id = native::kuvra_rawnetobj(L, 1);
    // A delay counts only when argument 1 has a translator id; with -1 it is ignored and the call
    // goes the immediate way below.
    if (lua_gettop(L) >= 2 && id != -1) {
        float delay = static_cast<float>(LuaStack::CheckNumber(L, 2));
        LuaState::GetTranslator(L)->DelayDestroy(id, delay);
        return 0;
    }
    // The hook may be unset, in which case nothing is destroyed.
    if (!o.IsNull() && ObjectTranslator::destroyEngineObject) ObjectTranslator::destroyEngineObject(o);
    return 0;
}
int EngObjDestroyImmediate(lua_State* L) {
    HostObject o = LuaStack::ToObject(L, 1);
    if (!o.IsNull()) engine::Object::DestroyImmediate(o.engineObject());
    return 0;
}
int EngObjGetInstanceID(lua_State* L) {
    HostObject o = LuaStack::ToObject(L, 1);
    lua_pushnumber(L, o.engineObject() ? static_cast<lua_Number>(o.engineObject()->GetInstanceID()) : 0);
    return 1;
}
int EngObjName(lua_State* L) {
    HostObject o = LuaStack::CheckObject(L, 1, LuaType::Of<engine::Object>());
    if (o.IsNull() || !o.engineObject()) {
        lua_pushnil(L);
        return 1;
    }
    LuaStack::Push(L, o.engineObject()->name());
    return 1;
}
int EngObjSetName(lua_State* L) {
    HostObject o = LuaStack::CheckObject(L, 1, LuaType::Of<engine::Object>());
    auto name = LuaStack::CheckString(L, 2);
    if (!o.IsNull() && o.engineObject()) o.engineObject()->set_name(name.value_or(std::string()));
    return 0;
}
// An engine object argument: a destroyed one is logged as the typed
// arguments of the binding layer log it, and reads as null.
HostObject EngineArgument(lua_State* L, int pos) {
    HostObject o = LuaStack::ToObject(L, pos);
    if (!o.empty() && o.IsNull()) {
        LuaDLL::luaL_argerror(L, pos, FormatText("{0} expected, got nil", LuaType::Of<engine::Object>()->fullName));
        // An empty result lets callers handle a destroyed argument and a missing one with the same
        // IsNull test; only the destroyed one is logged.
        return {};
    }
    return o;
}
int EngObjDontDestroyOnLoad(lua_State* L) {
    HostObject o = EngineArgument(L, 1);
    if (!o.IsNull()) engine::Object::DontDestroyOnLoad(o.engineObject());
    return 0;
}
int EngObjGetHashCode(lua_State* L) {
    HostObject o = LuaStack::ToObject(L, 1);
    std::uint64_t id = o.engineObject() ? o.engineObject()->GetInstanceID() : 0;
    // Folds the upper half of the id into the lower: 0x100000005 becomes 5 ^ 1 = 4, while an id
    // below 2^31 is its own hash.
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::int32_t>(id ^ (id >> 32))));
    return 1;
}
// Scene objects and the components on active scene objects whose class is
// `type` or derives from it, in scene order.
std::vector<HostObject> FindOfType(const LuaType* type, bool firstOnly) {
    std::vector<HostObject> out;
    if (type == nullptr) return out;
    for (engine::GameObject* root : engine::Scene::GetRootGameObjects()) {
        for (engine::Component* c : root->GetComponentsInChildren<engine::Component>(false)) {
            HostObject h = HostObject::Engine(c);
            if (!h.IsNull() && h.type()->IsAssignableTo(type)) {
                out.push_back(h);
                // Stops the walk at the first match, which is the element the full search would
                // list first.
                if (firstOnly) return out;
            }
        }
    }
    return out;
}
int EngObjFindObjectOfType(lua_State* L) {
    LuaType* t = LuaStack::CheckObject(L, 1, LuaType::Of<LuaType>()).As<LuaType>();
    auto found = FindOfType(t, true);
    if (found.empty())
        lua_pushnil(L);
    else
        LuaStack::PushObject(L, found[0]);
    return 1;
}
int EngObjFindObjectsOfType(lua_State* L) {
    LuaType* t = LuaStack::CheckObject(L, 1, LuaType::Of<LuaType>()).As<LuaType>();
    // No match gives an array of length 0, not nil as in the single search.
    LuaStack::Push(L, std::make_shared<LuaArrayOf<HostObject>>(FindOfType(t, false)));
    return 1;
}
int EngObjInstantiate(lua_State* L) {
    HostObject o = EngineArgument(L, 1);
    auto* go = dynamic_cast<engine::GameObject*>(o.engineObject());
    engine::Transform* parent = nullptr;
    if (lua_gettop(L) >= 2) {
        // Read before the original is tested, so a destroyed parent is logged even when nothing
        // will be cloned. A destroyed parent, or a value that is not a transform, counts as no
        // parent.
        HostObject p = EngineArgument(L, 2);
        parent = dynamic_cast<engine::Transform*>(p.engineObject());
    }
    bool stays = lua_gettop(L) >= 3 && lua_toboolean(L, 3);
    // Only a game object can be cloned here: a component fails the cast above and gives nil.
    if (go == nullptr || o.IsNull()) {
        lua_pushnil(L);
        return 1;
    }
    LuaStack::Push(L, engine::GameObject::Instantiate(go, parent, stays));
    return 1;
}
int EngObjGetClassType(lua_State* L) {
    LuaStack::Push(L, LuaType::Of<engine::Object>());
    return 1;
}

}  // namespace

// Equals, ReferenceEquals and __eq share one function, so all three mean identity; the engine
// object class registers its own looser equality.
void System_ObjectWrap::Register(LuaState& L) {
    L.BeginClass(LuaType::Root(), nullptr, "Object");
    L.RegFunction("Destroy", G::Guard<ObjDestroy>);
    L.RegFunction("Equals", G::Guard<ObjEquals>);
    L.RegFunction("GetClassType", G::Guard<ObjGetClassType>);
    L.RegFunction("GetHashCode", G::Guard<ObjGetHashCode>);
    L.RegFunction("GetType", G::Guard<ObjGetType>);
    L.RegFunction("New", G::Guard<ObjNew>);
    L.RegFunction("ReferenceEquals", G::Guard<ObjEquals>);
    L.RegFunction("ToString", G::Guard<ObjToString>);
    L.RegFunction("__eq", G::Guard<ObjEquals>);
    L.EndClass();
}

void System_ArrayWrap::Register(LuaState& L) {
    L.BeginClass(LuaType::Declare<LuaArray>("Array"), LuaType::Root(), "Array");
    L.RegFunction(".geti", G::Guard<ArrGet>);
    L.RegFunction(".seti", G::Guard<ArrSet>);
    L.RegFunction("ToTable", G::Guard<ArrToTable>);
    L.RegFunction("GetClassType", G::Guard<ArrGetClassType>);
    L.RegVar("Length", G::Guard<ArrLength>, nullptr);
    L.EndClass();
}

void System_TypeWrap::Register(LuaState& L) {
    L.BeginClass(LuaType::Declare<LuaType>("Type"), LuaType::Root(), "Type");
    L.RegFunction("Equals", G::Guard<TypeEquals>);
    L.RegFunction("GetType", G::Guard<TypeGetType>);
    L.RegFunction("__tostring", G::Guard<TypeToString>);
    L.EndClass();
}

void LuaOutWrap::Register(LuaState& L) {
    L.BeginClass(LuaType::Declare<LuaOut>("LuaOut"), LuaType::Root(), "LuaOut");
    L.RegFunction("GetClassType", G::Guard<OutGetClassType>);
    L.EndClass();
}

void MirelEngine_ObjectWrap::Register(LuaState& L) {
    LuaType* t = LuaType::Declare<engine::Object>("MirelEngine.Object");
    L.BeginClass(t, LuaType::Root(), "Object");
    L.RegFunction("Destroy", G::Guard<EngObjDestroy>);
    L.RegFunction("DestroyImmediate", G::Guard<EngObjDestroyImmediate>);
    L.RegFunction("DontDestroyOnLoad", G::Guard<EngObjDontDestroyOnLoad>);
    L.RegFunction("FindObjectOfType", G::Guard<EngObjFindObjectOfType>);
    L.RegFunction("FindObjectsOfType", G::Guard<EngObjFindObjectsOfType>);
    L.RegFunction("GetHashCode", G::Guard<EngObjGetHashCode>);
    L.RegFunction("GetInstanceID", G::Guard<EngObjGetInstanceID>);
    L.RegFunction("Instantiate", G::Guard<EngObjInstantiate>);
    L.RegFunction("Equals", G::Guard<EngObjEq>);
    L.RegFunction("GetClassType", G::Guard<EngObjGetClassType>);
    L.RegFunction("ToString", G::Guard<EngObjToString>);
    // Passed without G::Guard because EngineObjectEquals applies the guard itself; the null value
    // below gets the same function.
    L.RegFunction("__eq", EngineObjectEquals);
    L.RegFunction("__tostring", G::Guard<EngObjToString>);
    L.RegVar("name", G::Guard<EngObjName>, G::Guard<EngObjSetName>);
    L.EndClass();
    // The script-side null holds the same equality, so a destroyed object
    // compares equal to it.
    lua_State* s = L.L;
    // The stack holds the null value and then its metatable, so once the function is pushed
    // setfield writes to the table at -2, and popping 2 restores the level. The null value must
    // already have a metatable: without one lua_getmetatable pushes nothing and these positions
    // would be off.
    native::kuvra_pushnull(s);
    lua_getmetatable(s, -1);
    native::kuvra_pushcfunction(s, EngineObjectEquals);
    lua_setfield(s, -2, "__eq");
    lua_pop(s, 2);
}

// Stands outside the unnamed namespace so other units can use it, and brings its own guard so it
// can be handed to Lua directly.
int EngineObjectEquals(lua_State* L) { return LuaStack::Guard<EngObjEqEntry>(L); }

}  // namespace wc
