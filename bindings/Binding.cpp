/*
 * Checks the arguments that scripts pass to bound functions and registers classes with a script
 * state. Each check reads one stack position and returns the converted value, or raises a script
 * error naming the position and the expected type. Nil and a missing argument are mostly taken as
 * an empty value and not as an error, so callers must be ready for one. Enumeration values are
 * kept in a separate process-wide table keyed by type.
 */
#include "bindings/Binding.h"

#include <map>

extern "C" {
#include <lauxlib.h>
}

#include "native/kuvra/kuvra.h"
#include "script/LuaDLL.h"
#include "script/LuaState.h"

namespace wc::bind {

const char* LuaTypeNameAt(lua_State* L, int pos) {
    int t = lua_type(L, pos);
    // An argument past the top of the stack is reported as "no value", which sets it apart from a
    // nil that was really passed.
    return t == LUA_TNONE ? "no value" : lua_typename(L, t);
}

void TypeError(lua_State* L, int pos, std::string_view expected) {
    LuaDLL::luaL_typerror(L, pos, std::string(expected), LuaTypeNameAt(L, pos));
}

void CheckZeroIsNumber(lua_State* L, int pos) {
    // Lua counts a string that reads as a number as one, so "12" passes here and "abc" raises the
    // error.
    if (!lua_isnumber(L, pos)) TypeError(L, pos, "number");
}

bool CheckBoolean(lua_State* L, int pos) { return LuaDLL::luaL_checkboolean(L, pos); }

std::optional<std::string> CheckString(lua_State* L, int pos) {
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) return std::nullopt;
    // A number is accepted too and comes back as its text.
    if (t == LUA_TSTRING || t == LUA_TNUMBER) return LuaStack::ToString(L, pos);
    if (t == LUA_TUSERDATA) {
        HostObject o = LuaStack::ToObject(L, pos);
        // A host object that holds a string is copied out, so the result does not depend on the
        // object's lifetime.
        if (o.type() == LuaType::Of<std::string>()) return *static_cast<std::string*>(o.get());
    }
    TypeError(L, pos, "string");
    return std::nullopt;
}

LuaFunctionPtr CheckFunction(lua_State* L, int pos) {
    int t = lua_type(L, pos);
    // Nil and a missing argument give a null pointer without an error, so an optional callback can
    // be left out. The caller has to test for it.
    if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
    if (t == LUA_TFUNCTION) return LuaStack::ToLuaFunction(L, pos);
    TypeError(L, pos, "function");
    return nullptr;
}

LuaTablePtr CheckTable(lua_State* L, int pos) {
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) return nullptr;
    if (t == LUA_TTABLE) return LuaStack::ToLuaTable(L, pos);
    TypeError(L, pos, "table");
    return nullptr;
}

namespace {

bool IsHostValue(lua_State* L, int pos) {
    // An id of -1 means that the value is no host object by id; the second test then accepts the
    // table form.
    return native::kuvra_rawnetobj(L, pos) != -1 || native::kuvra_isvptrtable(L, pos);
}

const std::string& TypeNameOf(const HostObject& o) {
    // Static because the function returns a reference, which must outlive the call for an object
    // without a type.
    static const std::string object = "object";
    return o.type() ? o.type()->fullName : object;
}

}  // namespace

HostObject CheckObject(lua_State* L, int pos, const LuaType* type) {
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) {
        // Nil can stand for an absent object but not for a value type, so only there is it an
        // error.
        if (type->isValueType) TypeError(L, pos, type->fullName);
        return {};
    }
    if (!IsHostValue(L, pos)) {
        TypeError(L, pos, type->fullName);
        return {};
    }
    HostObject o = LuaStack::ToObject(L, pos);
    if (o.empty()) return {};  // the script-side null, or an object the host dropped
    // An object without a type passes unchecked. Otherwise its class must be the expected one or
    // assignable to it.
    if (o.type() && !o.type()->IsAssignableTo(type)) {
        LuaDLL::luaL_argerror(L, pos, FormatText(Texts::kWrongClass, type->fullName, TypeNameOf(o)));
        return {};
    }
    return o;
}

// CheckObject's tests with the destroyed test first, on one look-up of the
// object (scripts pass engine objects in their per-frame loops).
HostObject CheckEngineObject(lua_State* L, int pos, const LuaType* type) {
    int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) return {};
    HostObject o;
    if (const int id = native::kuvra_rawnetobj(L, pos); id != -1) {
        // An id the translator no longer knows leaves `o` empty, and the function then returns an
        // empty object without an error.
        LuaState::GetTranslator(L)->objects.TryGetValue(id, o);
    } else if (native::kuvra_isvptrtable(L, pos)) {
        o = LuaStack::ToObject(L, pos);
    } else {
        TypeError(L, pos, type->fullName);
        return {};
    }
    if (o.empty()) return {};
    // An empty object was let through above, while a destroyed one is an error. This comes before
    // the class test, so a destroyed object of the wrong class is reported as destroyed.
    if (o.IsNull()) {
        LuaDLL::luaL_argerror(L, pos, FormatText(Texts::kDestroyed, type->fullName));
        return {};
    }
    if (o.type() && !o.type()->IsAssignableTo(type)) {
        LuaDLL::luaL_argerror(L, pos, FormatText(Texts::kWrongClass, type->fullName, TypeNameOf(o)));
        return {};
    }
    return o;
}

void DestroyedInstance(lua_State* L, const LuaType* type) {
    LuaDLL::luaL_argerror(L, 1, FormatText(Texts::kDestroyed, type->fullName));
    // With the throw behind the script error, control never goes back to the caller in the normal
    // way.
    throw NullInstance(FormatText(Texts::kNullInstance, type->fullName));
}

HostObject CheckInstance(lua_State* L, const LuaType* type) {
    int t = lua_type(L, 1);
    // A nil instance comes back empty even for a value type, where CheckObject would raise an
    // error; the caller decides what to do.
    if (t == LUA_TNIL || t == LUA_TNONE) return {};
    return CheckObject(L, 1, type);
}

int ToStringEntry(lua_State* L) {
    return Frame(L, [L] {
        HostObject o = LuaStack::ToObject(L, 1);
        // One result is pushed in both cases, nil for an empty object and its text otherwise,
        // which matches the returned count.
        if (o.empty())
            lua_pushnil(L);
        else
            LuaStack::Push(L, ObjectTranslator::ObjectText(o));
        return 1;
    });
}

namespace {

std::map<const LuaType*, std::vector<EnumValue>>& EnumTable() {
    // Built on first use, so declarations made during static initialisation find it ready.
    static std::map<const LuaType*, std::vector<EnumValue>> table;
    return table;
}

}  // namespace

// Declaring a type again replaces its earlier values.
void DeclareEnumValues(const LuaType* type, std::vector<EnumValue> values) { EnumTable()[type] = std::move(values); }

const std::vector<EnumValue>* EnumValuesOf(const LuaType* type) {
    auto it = EnumTable().find(type);
    // Null means never declared, unlike a pointer to an empty list. The pointer stays valid when
    // other types are added, as map nodes do not move.
    return it == EnumTable().end() ? nullptr : &it->second;
}

void Register(LuaState& L, const ClassReg& cls) {
    // The Begin call here and the End call below branch on the same flag and must stay paired,
    // with all entries registered between them.
    if (cls.staticLib)
        L.BeginStaticLibs(cls.name);
    else
        L.BeginClass(cls.type, cls.base, cls.name);
    for (const Entry& e : cls.entries) {
        if (e.variable)
            L.RegVar(e.name, e.get, e.set);
        else
            L.RegFunction(e.name, e.fn);
    }
    if (cls.staticLib)
        L.EndStaticLibs();
    else
        L.EndClass();
}

void RegisterUnnamed(LuaState& L, const ClassReg& cls) {
    // The native library stores a class table in the table below it on the
    // stack; with nil there it keeps the table only in the registry.
    lua_pushnil(L.L);
    Register(L, cls);
    // Takes off the nil pushed above, which relies on Register leaving the stack as high as it
    // found it.
    lua_pop(L.L, 1);
}

}  // namespace wc::bind
