#pragma once
// The one family of Lua-callable binding functions. A binding class is a
// short registration table (bindings/wraps/*.cpp) whose entries are built
// from these templates: each entry names the host member(s) it calls and the
// templates generate the function that checks the argument count and the
// instance, converts the arguments, chooses the overload, calls the host and
// pushes the result.
//
// A failure never raises a Lua error: a wrong count, no matching overload, a
// nil instance or a host exception is logged at the error level and the
// function returns no results; an argument of the wrong Lua type is logged
// and replaced by 0, false or null, and the call goes on.
//
//   bind::Fn<Transform, "Rotate", &RotateLocal, &RotateIn>()     // overloads
//   bind::Var<Transform, "position", &Transform::position, &Transform::set_position>()
//   bind::Var<Transform, "childCount", &Transform::childCount>()  // read-only
//   bind::Ctor<GameObject, &NewObject, &NewNamedObject>()
//
// Conventions of the host callables:
// - a member function is an instance method (the instance is argument 1);
// - a free function whose first parameter is `C*` or `C&` is an instance
//   method of C written as an adapter;
// - any other free function is a static function (arguments from 1);
// - a std::tuple result pushes every element (several results).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "bindings/BindingTexts.h"
#include "core/text/Format.h"
#include "engine/core/MathColor.h"
#include "engine/core/MathQuaternion.h"
#include "engine/core/MathVector.h"
#include "native/kuvra/kuvra.h"
#include "script/BaseWraps.h"
#include "script/DelegateFactory.h"
#include "script/HostObject.h"
#include "script/LuaArray.h"
#include "script/LuaDLL.h"
#include "script/LuaException.h"
#include "script/LuaFunction.h"
#include "script/LuaStack.h"
#include "script/LuaState.h"
#include "script/LuaTable.h"
#include "script/LuaType.h"
#include "script/LuaValue.h"
#include "script/ObjectTranslator.h"

namespace wc {
class LuaState;
}

namespace wc::bind {

// A script name as a template argument.
template <std::size_t N> struct Name {
    char text[N];
    constexpr Name(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

// Thrown inside a binding function when its instance is missing.
struct NullInstance : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A trailing parameter list: every argument from its position on, as host
// values. A signature ending in Rest accepts any count from its fixed part on.
struct Rest {
    LuaValues values;
};

// ---- registration table ---------------------------------------------------------------------

// One signature as the API reference shows it: whether the function takes
// an instance (argument 1, not listed), the script types of its arguments in
// the order they are read, and the script types of its results ("void" for
// none). A variable's type is its `result`; an indexer's key is its one
// argument.
struct Overload {
    bool instance = false;
    std::vector<std::string> params;
    std::vector<std::string> results;
    std::vector<const LuaType*> enums;  // the enumeration types among them
};
// The named values of an enumeration type the scripts pass as numbers.
// C++ cannot list them, so the builder of the class that first uses the
// type declares them once, values taken from the type itself:
//   DeclareEnum<Shape>({{"Circle", Shape::Circle}, {"Rectangle", Shape::Rectangle}})
struct EnumValue {
    std::string name;
    std::int64_t value;
};
void DeclareEnumValues(const LuaType* type, std::vector<EnumValue> values);
template <class E> struct Named {
    const char* name;
    E value;
};
template <class E> void DeclareEnum(std::initializer_list<Named<E>> named) {
    static_assert(std::is_enum_v<E>);
    std::vector<EnumValue> values;
    for (const Named<E>& n : named) values.push_back({n.name, static_cast<std::int64_t>(n.value)});
    DeclareEnumValues(LuaType::Of<E>(), std::move(values));
}
// The declared values, or null.
const std::vector<EnumValue>* EnumValuesOf(const LuaType* type);

// Builds an entry's signatures, in the order its overloads are tried. Called
// only to write the reference, never by a script call.
using Describe = std::vector<Overload> (*)();

struct Entry {
    const char* name = nullptr;
    lua_CFunction fn = nullptr;   // functions
    lua_CFunction get = nullptr;  // variables
    lua_CFunction set = nullptr;
    bool variable = false;
    Describe describe = nullptr;  // null only where an entry was built without one
};

struct ClassReg {
    const LuaType* type = nullptr;
    const LuaType* base = nullptr;  // null for value types and static libraries
    const char* name = nullptr;     // the script name
    bool staticLib = false;
    std::vector<Entry> entries;     // in registration order
};

// Opens the class (or static table), registers its entries, closes it.
void Register(LuaState& L, const ClassReg& cls);
// The same for a host type the scripts hold and pass back but never name:
// its class table serves its userdata and is stored in no module.
void RegisterUnnamed(LuaState& L, const ClassReg& cls);

// ---- type properties ----------------------------------------------------------------------------

template <class T> constexpr bool kIsEngine = std::is_base_of_v<engine::Object, T>;
template <class T> constexpr bool kIsValueStruct = [] {
    if constexpr (requires { T::kLuaValueType; })
        return static_cast<bool>(T::kLuaValueType);
    else
        return false;
}();
// The script value types the bridge carries as value tables (built by the
// script-side constructors), never as boxed host objects.
template <class T> constexpr bool kIsTableValue =
    std::is_same_v<T, LuaVector2> || std::is_same_v<T, LuaVector3> || std::is_same_v<T, LuaVector4> ||
    std::is_same_v<T, LuaQuaternion> || std::is_same_v<T, LuaColor> ||
    std::is_same_v<T, LuaRay> || std::is_same_v<T, LuaBounds> || std::is_same_v<T, LuaRaycastHit> ||
    std::is_same_v<T, LuaTouch>;
// The table reader of one of them (no type test: a table is read as the
// native library reads it, anything else gives the default value).
template <class T> T ToTableValue(lua_State* L, int pos) {
    if constexpr (std::is_same_v<T, LuaVector2>) return LuaStack::ToVector2(L, pos);
    else if constexpr (std::is_same_v<T, LuaVector3>) return LuaStack::ToVector3(L, pos);
    else if constexpr (std::is_same_v<T, LuaVector4>) return LuaStack::ToVector4(L, pos);
    else if constexpr (std::is_same_v<T, LuaQuaternion>) return LuaStack::ToQuaternion(L, pos);
    else if constexpr (std::is_same_v<T, LuaColor>) return LuaStack::ToColor(L, pos);
    else if constexpr (std::is_same_v<T, LuaRay>) return LuaStack::ToRay(L, pos);
    else if constexpr (std::is_same_v<T, LuaBounds>) return LuaStack::ToBounds(L, pos);
    else if constexpr (std::is_same_v<T, LuaRaycastHit>) return LuaStack::ToRaycastHit(L, pos);
    else return LuaStack::ToTouch(L, pos);
}
// Or<D>: the pointer a shared_ptr holds, D itself for any other type.
template <class T> struct IsSharedPtr : std::false_type {
    template <class D> using Or = D;
};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using element = T;
    template <class D> using Or = T*;
};
// A result the scripts do not own (a singleton that outlives the state):
// pushed as an unowned host object, and named T in the API reference.
template <class T> struct Unowned {
    T* object;
};
// Spelled out: not every compiler we build with deduces an aggregate's
// arguments from its fields.
template <class T> Unowned(T*) -> Unowned<T>;
template <class T> struct IsUnowned : std::false_type {};
template <class T> struct IsUnowned<Unowned<T>> : std::true_type {
    using element = T;
};
template <class T> struct IsStdVector : std::false_type {};
template <class T> struct IsStdVector<std::vector<T>> : std::true_type {
    using element = T;
};
template <class T> struct IsTuple : std::false_type {};
template <class... T> struct IsTuple<std::tuple<T...>> : std::true_type {};

// The storage an argument is read into before the call.
template <class P> struct StorageOf {
    using type = std::remove_cvref_t<P>;
};
template <> struct StorageOf<std::string_view> {
    using type = std::string;
};
template <class P> using Storage = typename StorageOf<std::remove_cvref_t<P>>::type;

template <class S> const LuaType* ParamType() {
    if constexpr (std::is_same_v<S, std::string> || std::is_same_v<S, std::optional<std::string>>)
        return LuaType::Of<std::string>();
    else if constexpr (std::is_same_v<S, Rest>) return LuaType::Root();
    else if constexpr (std::is_same_v<S, LuaFunctionPtr>) return LuaFunctionType();
    else if constexpr (std::is_same_v<S, LuaTablePtr>) return LuaTableType();
    else if constexpr (std::is_same_v<S, LuaValue> || std::is_same_v<S, HostObject>) return LuaType::Root();
    else if constexpr (std::is_same_v<S, const LuaType*>) return LuaType::Of<LuaType>();
    else if constexpr (std::is_same_v<S, engine::Vector2>) return LuaType::Of<LuaVector2>();
    else if constexpr (std::is_same_v<S, engine::Vector3>) return LuaType::Of<LuaVector3>();
    else if constexpr (std::is_same_v<S, engine::Vector4>) return LuaType::Of<LuaVector4>();
    else if constexpr (std::is_same_v<S, engine::Quaternion>) return LuaType::Of<LuaQuaternion>();
    else if constexpr (std::is_same_v<S, engine::Color>) return LuaType::Of<LuaColor>();
    else if constexpr (std::is_pointer_v<S>) return LuaType::Of<std::remove_cv_t<std::remove_pointer_t<S>>>();
    else if constexpr (IsSharedPtr<S>::value) return LuaType::Of<typename IsSharedPtr<S>::element>();
    else if constexpr (IsStdVector<S>::value) return LuaArrayOf<typename IsStdVector<S>::element>::Declared();
    else return LuaType::Of<S>();
}

// ---- argument readers -------------------------------------------------------------------------------

// Logs "{expected} expected, got {Lua type}" for the value at pos.
void TypeError(lua_State* L, int pos, std::string_view expected);

// A Lua number as an integer: truncated toward zero, saturated at the
// type's range (NaN reads 0). A number inside the range takes one compare;
// only the others pay for the saturation and NaN rules.
template <class I> [[gnu::noinline, gnu::cold]] I SaturateTo(double d) {
    if (std::isnan(d)) return 0;
    d = std::trunc(d);
    if (d <= static_cast<double>(std::numeric_limits<I>::lowest())) return std::numeric_limits<I>::lowest();
    if (d >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(d);
}
template <class I> inline I TruncateTo(double d) {
    if constexpr (sizeof(I) < sizeof(std::int64_t)) {
        // Both ends are exact doubles, so |d - mid| <= half is the closed
        // range test (false for NaN).
        constexpr double lo = static_cast<double>(std::numeric_limits<I>::lowest());
        constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
        constexpr double mid = (lo + hi) / 2, half = (hi - lo) / 2;
        if (std::fabs(d - mid) <= half) [[likely]]
            return static_cast<I>(d);
    } else {
        constexpr double lo = std::is_signed_v<I> ? -9223372036854775808.0 : -1.0;
        constexpr double end = std::is_signed_v<I> ? 9223372036854775808.0 : 18446744073709551616.0;
        if ((std::is_signed_v<I> ? d >= lo : d > lo) && d < end) [[likely]]
            return static_cast<I>(d);
    }
    return SaturateTo<I>(d);
}

// A number argument: any non-zero result of lua_tonumber is one; only a zero
// needs the type test (a wrong type is logged and reads 0).
void CheckZeroIsNumber(lua_State* L, int pos);
inline double CheckNumber(lua_State* L, int pos) {
    const lua_Number d = lua_tonumber(L, pos);
    if (d != 0) [[likely]]
        return d;
    CheckZeroIsNumber(L, pos);
    return 0;
}
bool CheckBoolean(lua_State* L, int pos);
std::optional<std::string> CheckString(lua_State* L, int pos);
LuaFunctionPtr CheckFunction(lua_State* L, int pos);
LuaTablePtr CheckTable(lua_State* L, int pos);
// A host object of `type` or derived; nil gives empty; wrong kinds are logged.
HostObject CheckObject(lua_State* L, int pos, const LuaType* type);
// The same for engine objects: a destroyed object is logged and gives empty.
HostObject CheckEngineObject(lua_State* L, int pos, const LuaType* type);
// The instance of a method: a host object of `type`; empty when missing
// (a wrong class is logged).
HostObject CheckInstance(lua_State* L, const LuaType* type);

template <class S> S CheckArg(lua_State* L, int pos);

// An array argument: a Lua table read from index 1 upward (each element as
// an argument of the element type), or a userdata holding a host array of
// that type; nil gives an empty list, anything else is a type error.
template <class T> std::vector<T> CheckList(lua_State* L, int pos) {
    std::vector<T> out;
    if (pos < 0) pos = lua_gettop(L) + pos + 1;
    const int t = lua_type(L, pos);
    if (t == LUA_TNIL || t == LUA_TNONE) return out;
    if (t == LUA_TTABLE) {
        const int n = static_cast<int>(lua_objlen(L, pos));
        out.reserve(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, pos, i);
            out.push_back(CheckArg<T>(L, lua_gettop(L)));
            lua_pop(L, 1);
        }
        return out;
    }
    const LuaType* type = LuaArrayOf<T>::Declared();
    if (t == LUA_TUSERDATA) {
        if (auto* a = CheckObject(L, pos, type).template As<LuaArrayOf<T>>()) out = a->items;
        return out;
    }
    TypeError(L, pos, type->fullName);
    return out;
}

template <class S> S CheckArg(lua_State* L, int pos) {
    if constexpr (std::is_same_v<S, bool>) return CheckBoolean(L, pos);
    else if constexpr (std::is_same_v<S, Rest>)
        return Rest{LuaStack::CheckParamsObject(L, pos, std::max(0, lua_gettop(L) - pos + 1))};
    else if constexpr (std::is_enum_v<S>) return static_cast<S>(TruncateTo<std::int32_t>(CheckNumber(L, pos)));
    else if constexpr (std::is_integral_v<S>) return TruncateTo<S>(CheckNumber(L, pos));
    else if constexpr (std::is_floating_point_v<S>) return static_cast<S>(CheckNumber(L, pos));
    else if constexpr (std::is_same_v<S, std::string>) return CheckString(L, pos).value_or(std::string());
    else if constexpr (std::is_same_v<S, std::optional<std::string>>) return CheckString(L, pos);
    else if constexpr (std::is_same_v<S, LuaFunctionPtr>) return CheckFunction(L, pos);
    else if constexpr (std::is_same_v<S, LuaTablePtr>) return CheckTable(L, pos);
    else if constexpr (std::is_same_v<S, LuaValue>) return LuaStack::ToVarObject(L, pos);
    else if constexpr (std::is_same_v<S, HostObject>) return CheckObject(L, pos, LuaType::Root());
    else if constexpr (std::is_same_v<S, const LuaType*>) return CheckObject(L, pos, ParamType<S>()).template As<LuaType>();
    else if constexpr (std::is_same_v<S, engine::Vector2>) {
        LuaVector2 v = LuaStack::ToVector2(L, pos);
        return engine::Vector2(v.x, v.y);
    } else if constexpr (std::is_same_v<S, engine::Vector3>) {
        LuaVector3 v = LuaStack::ToVector3(L, pos);
        return engine::Vector3(v.x, v.y, v.z);
    } else if constexpr (std::is_same_v<S, engine::Vector4>) {
        LuaVector4 v = LuaStack::ToVector4(L, pos);
        return engine::Vector4(v.x, v.y, v.z, v.w);
    } else if constexpr (std::is_same_v<S, engine::Quaternion>) {
        LuaQuaternion v = LuaStack::ToQuaternion(L, pos);
        return engine::Quaternion(v.x, v.y, v.z, v.w);
    } else if constexpr (std::is_same_v<S, engine::Color>) {
        LuaColor v = LuaStack::ToColor(L, pos);
        return engine::Color(v.r, v.g, v.b, v.a);
    } else if constexpr (std::is_pointer_v<S>) {
        using T = std::remove_cv_t<std::remove_pointer_t<S>>;
        static_assert(kIsEngine<T>, "raw pointer arguments are for engine objects; use std::shared_ptr");
        return CheckEngineObject(L, pos, LuaType::Of<T>()).template As<T>();
    } else if constexpr (IsSharedPtr<S>::value) {
        using T = typename IsSharedPtr<S>::element;
        HostObject o = CheckObject(L, pos, LuaType::Of<T>());
        T* p = o.template As<T>();
        return p ? std::shared_ptr<T>(o.pointer(), p) : nullptr;
    } else if constexpr (IsStdVector<S>::value) {
        return CheckList<typename IsStdVector<S>::element>(L, pos);
    } else if constexpr (kIsTableValue<S>) {
        return ToTableValue<S>(L, pos);
    } else if constexpr (kIsValueStruct<S>) {
        HostObject o = CheckObject(L, pos, LuaType::Of<S>());
        const S* p = o.template As<S>();
        return p ? *p : S{};
    } else {
        static_assert(sizeof(S) == 0, "no argument reader for this type");
    }
}

// The unvalidated readers, used once an overload's types matched.
template <class S> S ToArg(lua_State* L, int pos) {
    if constexpr (std::is_same_v<S, bool>) return lua_toboolean(L, pos) != 0;
    else if constexpr (std::is_same_v<S, Rest>)
        return Rest{LuaStack::ToParamsObject(L, pos, std::max(0, lua_gettop(L) - pos + 1))};
    else if constexpr (std::is_enum_v<S>) return static_cast<S>(TruncateTo<std::int32_t>(lua_tonumber(L, pos)));
    else if constexpr (std::is_integral_v<S>) return TruncateTo<S>(lua_tonumber(L, pos));
    else if constexpr (std::is_floating_point_v<S>) return static_cast<S>(lua_tonumber(L, pos));
    else if constexpr (std::is_same_v<S, std::string>) return LuaStack::ToString(L, pos).value_or(std::string());
    else if constexpr (std::is_same_v<S, std::optional<std::string>>) return LuaStack::ToString(L, pos);
    else if constexpr (std::is_same_v<S, LuaFunctionPtr>) return LuaStack::ToLuaFunction(L, pos);
    else if constexpr (std::is_same_v<S, LuaTablePtr>) return LuaStack::ToLuaTable(L, pos);
    else if constexpr (std::is_same_v<S, HostObject>) return LuaStack::ToObject(L, pos);
    else if constexpr (std::is_same_v<S, const LuaType*>) return LuaStack::ToObject(L, pos).template As<LuaType>();
    else if constexpr (std::is_pointer_v<S>) {
        using T = std::remove_cv_t<std::remove_pointer_t<S>>;
        HostObject o = LuaStack::ToObject(L, pos);
        return o.IsNull() ? nullptr : o.template As<T>();
    } else if constexpr (IsSharedPtr<S>::value) {
        using T = typename IsSharedPtr<S>::element;
        HostObject o = LuaStack::ToObject(L, pos);
        T* p = o.template As<T>();
        return p ? std::shared_ptr<T>(o.pointer(), p) : nullptr;
    } else if constexpr (kIsTableValue<S>) {
        return ToTableValue<S>(L, pos);
    } else if constexpr (kIsValueStruct<S>) {
        const S* p = LuaStack::ToObject(L, pos).template As<S>();
        return p ? *p : S{};
    } else {
        return CheckArg<S>(L, pos);  // value tables and any-value read the same either way
    }
}

// ---- result pushes -------------------------------------------------------------------------------------

template <class R> int PushResult(lua_State* L, R&& value) {
    using D = std::remove_cvref_t<R>;
    if constexpr (IsTuple<D>::value) {
        return std::apply([L](auto&&... v) { return (PushResult(L, v) + ... + 0); }, value);
    } else {
        if constexpr (std::is_same_v<D, bool>) lua_pushboolean(L, value ? 1 : 0);
        else if constexpr (std::is_enum_v<D>) lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::int32_t>(value)));
        else if constexpr (std::is_arithmetic_v<D>) lua_pushnumber(L, static_cast<lua_Number>(value));
        else if constexpr (std::is_pointer_v<D> && kIsEngine<std::remove_cv_t<std::remove_pointer_t<D>>>)
            LuaStack::Push(L, const_cast<std::remove_cv_t<std::remove_pointer_t<D>>*>(value));
        else if constexpr (std::is_same_v<D, std::string_view>) LuaStack::Push(L, value);
        else if constexpr (kIsTableValue<D>) LuaStack::Push(L, value);
        else if constexpr (IsUnowned<D>::value) LuaStack::Push(L, HostObject::Unowned(value.object));
        else if constexpr (kIsValueStruct<D>) LuaStack::PushStruct(L, value);
        else LuaStack::Push(L, value);
        return 1;
    }
}

// ---- signatures ------------------------------------------------------------------------------------------

template <class F> struct FnTraits;
template <class R, class... A> struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr bool member = false;
};
template <class R, class... A> struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <class R, class C, class... A> struct FnTraits<R (C::*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr bool member = true;
};
template <class R, class C, class... A> struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A> struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};

template <class C, class First> constexpr bool kIsSelf =
    std::is_same_v<std::remove_cvref_t<First>, C*> || std::is_same_v<std::remove_cvref_t<First>, const C*> ||
    (std::is_reference_v<First> && std::is_same_v<std::remove_cvref_t<First>, C>);

template <class Tuple> struct TupleTail {
    using type = std::tuple<>;
};
template <class H, class... T> struct TupleTail<std::tuple<H, T...>> {
    using type = std::tuple<T...>;
};

// How one host callable is reached from the script: whether it has an
// instance, its parameter types and the stack height it takes.
template <class C, auto F, bool ForceStatic = false> struct Sig {
    using Traits = FnTraits<decltype(F)>;
    using Args = typename Traits::Args;
    static constexpr bool adapter = [] {
        if constexpr (Traits::member || ForceStatic || std::tuple_size_v<Args> == 0)
            return false;
        else
            return kIsSelf<C, std::tuple_element_t<0, Args>>;
    }();
    static constexpr bool instance = Traits::member || adapter;
    using Params = std::conditional_t<adapter, typename TupleTail<Args>::type, Args>;
    static constexpr int arity = static_cast<int>(std::tuple_size_v<Params>);
    static constexpr bool variadic = [] {
        if constexpr (arity == 0)
            return false;
        else
            return std::is_same_v<std::remove_cvref_t<std::tuple_element_t<arity - 1, Params>>, Rest>;
    }();
    // The stack height it takes (for a trailing list: the least one).
    static constexpr int count = arity + (instance ? 1 : 0) - (variadic ? 1 : 0);
    static constexpr int first = instance ? 2 : 1;
    static bool Takes(int n) { return variadic ? n >= count : n == count; }
};

template <class C> const std::string& ClassName() { return LuaType::Of<C>()->fullName; }

// True when every position matches the signature's types (instance included).
template <class C, auto F, bool ForceStatic> bool Matches(lua_State* L) {
    using S = Sig<C, F, ForceStatic>;
    if constexpr (S::instance) {
        if (!TypeChecker::CheckType(L, LuaType::Of<C>(), 1)) return false;
    }
    return [L]<std::size_t... I>(std::index_sequence<I...>) {
        return (TypeChecker::CheckType(L, ParamType<Storage<std::tuple_element_t<I, typename S::Params>>>(),
                                       S::first + static_cast<int>(I)) &&
                ...);
    }(std::make_index_sequence<S::arity>{});
}

template <class P, class S> decltype(auto) PassArg(S& s) {
    if constexpr (std::is_same_v<std::remove_cvref_t<P>, std::string_view>)
        return std::string_view(s);
    else if constexpr (std::is_rvalue_reference_v<P>)
        return std::move(s);
    else
        return (s);
}

// Keeps every object that leaves the object table while a bound call runs
// until the outermost call returns (see ObjectTranslator::callDepth): the
// instance of a call that drops its own object stays alive without a share
// of it taken on every call.
struct CallScope {
    CallScope() noexcept { ++ObjectTranslator::callDepth; }
    ~CallScope() {
        if (--ObjectTranslator::callDepth == 0 && !ObjectTranslator::keptDuringCall.empty()) [[unlikely]]
            ObjectTranslator::ReleaseKept();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};
struct NoScope {};

// A destroyed engine object as the instance: logged as a destroyed argument
// is, then the call fails as with no instance.
[[noreturn]] void DestroyedInstance(lua_State* L, const LuaType* type);

// The instance of C at position 1, or NullInstance; callers hold a
// CallScope. The common case (a live host object of C or a subclass) reads
// the object table in place.
template <class C> C* InstanceOf(lua_State* L, bool validate) {
    const LuaType* want = LuaType::Of<C>();
    if (const HostObject* o = LuaStack::PeekObject(L, 1)) [[likely]] {
        if constexpr (kIsEngine<C>) {
            if (o->IsNull() && !o->empty()) [[unlikely]]
                DestroyedInstance(L, want);
        }
        if (o->type() == want) [[likely]]
            return static_cast<C*>(o->get());
        if (o->type() && o->type()->IsAssignableTo(want)) {
            if (C* self = o->template As<C>()) return self;
        }
    }
    // The object table keeps what these return alive through the call.
    HostObject found = validate ? CheckInstance(L, want) : LuaStack::ToObject(L, 1);
    if constexpr (kIsEngine<C>) {
        if (found.IsNull() && !found.empty()) DestroyedInstance(L, want);
    }
    C* self = found.template As<C>();
    if (!self && !found.empty() && found.type())  // an object of another class: the cast fails
        throw std::runtime_error(FormatText(Texts::kBadCast, ClassName<C>(), found.type()->fullName));
    if (!self) throw NullInstance(FormatText(Texts::kNullInstance, ClassName<C>()));
    return self;
}

// Reads the arguments, calls the host callable and pushes its result.
template <class C, auto F, bool Validate, bool ForceStatic = false> int Invoke(lua_State* L) {
    using S = Sig<C, F, ForceStatic>;
    using P = typename S::Params;
    C* self = nullptr;
    [[maybe_unused]] std::conditional_t<S::instance, CallScope, NoScope> scope;
    if constexpr (S::instance) self = InstanceOf<C>(L, Validate);
    return [L, self]<std::size_t... I>(std::index_sequence<I...>) -> int {
        // Braced initialisation reads the arguments in position order.
        std::tuple<Storage<std::tuple_element_t<I, P>>...> args{
            (Validate ? CheckArg<Storage<std::tuple_element_t<I, P>>>(L, S::first + static_cast<int>(I))
                      : ToArg<Storage<std::tuple_element_t<I, P>>>(L, S::first + static_cast<int>(I)))...};
        (void)self;
        auto call = [&]() -> decltype(auto) {
            if constexpr (S::Traits::member)
                return (self->*F)(PassArg<std::tuple_element_t<I, P>>(std::get<I>(args))...);
            else if constexpr (S::adapter) {
                using First = std::tuple_element_t<0, typename S::Args>;
                if constexpr (std::is_pointer_v<std::remove_cvref_t<First>>)
                    return F(self, PassArg<std::tuple_element_t<I, P>>(std::get<I>(args))...);
                else
                    return F(*self, PassArg<std::tuple_element_t<I, P>>(std::get<I>(args))...);
            } else
                return F(PassArg<std::tuple_element_t<I, P>>(std::get<I>(args))...);
        };
        if constexpr (std::is_void_v<typename S::Traits::Ret>) {
            call();
            return 0;
        } else {
            return PushResult(L, call());
        }
    }(std::make_index_sequence<S::arity>{});
}

// ---- the common frame ----------------------------------------------------------------------------------

// Runs a binding body; every exception ends it logged, with 0 results.
// `variable` names the variable of an accessor (for the nil-instance text).
template <class Body> int Frame(lua_State* L, Body&& body, const char* variable = nullptr) noexcept {
    try {
        return body();
    } catch (const NullInstance& e) {
        if (variable) return LuaDLL::kuvraL_exception(L, e, FormatText(Texts::kNilIndex, variable).c_str());
        return LuaDLL::kuvraL_exception(L, e);
    } catch (const std::exception& e) {
        return LuaDLL::kuvraL_exception(L, e);
    } catch (...) {
        return LuaDLL::kuvraL_exception(L, std::runtime_error(std::string(Texts::kUnknownException)));
    }
}

// One function for every overload of a name: a single signature checks the
// count; several are chosen by count and, among equal counts, by the types
// in the order given.
template <class C, bool Ctor, auto... Fs> int Dispatch(lua_State* L, const char* name) {
    if constexpr (sizeof...(Fs) == 1) {
        constexpr int count = (Sig<C, Fs, Ctor>::count, ...);
        if (!(Sig<C, Fs, Ctor>::Takes(lua_gettop(L)) && ...)) LuaStack::CheckArgsCount(L, count);
        return (Invoke<C, Fs, true, Ctor>(L), ...);
    } else {
        const int n = lua_gettop(L);
        const int same = ((Sig<C, Fs, Ctor>::Takes(n) ? 1 : 0) + ...);
        int result = 0;
        bool called = false;
        if (same == 1) {
            called = ((Sig<C, Fs, Ctor>::Takes(n) ? (result = Invoke<C, Fs, true, Ctor>(L), true) : false) || ...);
        } else if (same > 1) {
            called = ((Sig<C, Fs, Ctor>::Takes(n) && Matches<C, Fs, Ctor>(L)
                           ? (result = Invoke<C, Fs, false, Ctor>(L), true)
                           : false) ||
                      ...);
        }
        if (called) return result;
        if constexpr (Ctor)
            LuaDLL::luaL_throw(L, FormatText(Texts::kInvalidCtorArguments, ClassName<C>()));
        else
            LuaDLL::luaL_throw(L, FormatText(Texts::kInvalidArguments, ClassName<C>(), name));
        return 0;
    }
}

template <class C, Name N, auto... Fs> int Method(lua_State* L) {
    return Frame(L, [L] { return Dispatch<C, false, Fs...>(L, N.text); });
}
// A constructor answers a count no signature takes with its own text, once.
template <class C, auto... Fs> int New(lua_State* L) {
    return Frame(L, [L] {
        if (!(Sig<C, Fs, true>::Takes(lua_gettop(L)) || ...))
            return LuaDLL::luaL_throw(L, FormatText(Texts::kInvalidCtorArguments, ClassName<C>()));
        return Dispatch<C, true, Fs...>(L, "New");
    });
}

// ---- variables -------------------------------------------------------------------------------------------

template <class G> struct AccessorKind {
    static constexpr bool none = std::is_same_v<G, std::nullptr_t>;
};

template <class C, Name N, auto G> int Getter(lua_State* L) {
    using GT = decltype(G);
    return Frame(L, [L]() -> int {
            CallScope scope;
            if constexpr (std::is_member_object_pointer_v<GT>) {
                return PushResult(L, InstanceOf<C>(L, false)->*G);
            } else if constexpr (std::is_pointer_v<GT> && !std::is_function_v<std::remove_pointer_t<GT>>) {
                return PushResult(L, *G);  // a static variable
            } else {
                using S = Sig<C, G>;
                static_assert(S::arity == 0, "a getter takes no arguments");
                if constexpr (S::instance) {
                    C* self = InstanceOf<C>(L, false);
                    if constexpr (S::Traits::member)
                        return PushResult(L, (self->*G)());
                    else if constexpr (std::is_pointer_v<std::remove_cvref_t<std::tuple_element_t<0, typename S::Args>>>)
                        return PushResult(L, G(self));
                    else
                        return PushResult(L, G(*self));
                } else {
                    return PushResult(L, G());
                }
            }
        },
        N.text);
}

template <class C, Name N, auto Set> int Setter(lua_State* L) {
    using ST = decltype(Set);
    return Frame(L, [L]() -> int {
            CallScope scope;
            if constexpr (std::is_member_object_pointer_v<ST>) {
                using V = std::remove_cvref_t<decltype(std::declval<C&>().*Set)>;
                C* self = InstanceOf<C>(L, false);
                self->*Set = CheckArg<Storage<V>>(L, 2);
            } else if constexpr (std::is_pointer_v<ST> && !std::is_function_v<std::remove_pointer_t<ST>>) {
                using V = std::remove_cvref_t<decltype(*Set)>;
                *Set = CheckArg<Storage<V>>(L, 2);
            } else {
                using S = Sig<C, Set>;
                static_assert(S::arity == 1, "a setter takes one value");
                using V = std::tuple_element_t<0, typename S::Params>;
                if constexpr (S::instance) {
                    C* self = InstanceOf<C>(L, false);
                    Storage<V> value = CheckArg<Storage<V>>(L, 2);
                    if constexpr (S::Traits::member)
                        (self->*Set)(PassArg<V>(value));
                    else if constexpr (std::is_pointer_v<std::remove_cvref_t<std::tuple_element_t<0, typename S::Args>>>)
                        Set(self, PassArg<V>(value));
                    else
                        Set(*self, PassArg<V>(value));
                } else {
                    Storage<V> value = CheckArg<Storage<V>>(L, 2);
                    Set(PassArg<V>(value));
                }
            }
            return 0;
        },
        N.text);
}

// ---- fixed entries ------------------------------------------------------------------------------------------

template <class C> int Eq(lua_State* L) {
    return Frame(L, [L] {
        LuaStack::CheckArgsCount(L, 2);
        HostObject a = LuaStack::ToObject(L, 1), b = LuaStack::ToObject(L, 2);
        bool eq;
        if constexpr (kIsValueStruct<C> && requires(const C& x) { x == x; }) {
            const C* x = a.template As<C>();
            const C* y = b.template As<C>();
            eq = (x && y) ? (*x == *y) : (x == nullptr && y == nullptr);
        } else {
            eq = a.get() == b.get();
        }
        lua_pushboolean(L, eq ? 1 : 0);
        return 1;
    });
}

int ToStringEntry(lua_State* L);

template <class C> int GetClassType(lua_State* L) {
    return Frame(L, [L] {
        LuaStack::Push(L, static_cast<const LuaType*>(LuaType::Of<C>()));
        return 1;
    });
}

// ---- indexer and delegate constructors ---------------------------------------------------------------------

// The key getter (instance, key) and key setter (instance, key, value) of "this".
template <class C, auto KeyGet> int KeyGetter(lua_State* L) {
    return Frame(L, [L] {
        if (lua_gettop(L) != 2) LuaStack::CheckArgsCount(L, 2);
        return Invoke<C, KeyGet, true>(L);
    });
}
template <class C, auto KeySet> int KeySetter(lua_State* L) {
    return Frame(L, [L] {
        if (lua_gettop(L) != 3) LuaStack::CheckArgsCount(L, 3);
        Invoke<C, KeySet, true>(L);
        return 0;
    });
}
// "this": pushes an accessor bound to the instance; indexing it calls the
// key getter, assigning through it the key setter.
template <class C, auto KeyGet, auto KeySet> int ThisGetter(lua_State* L) {
    return Frame(L, [L] {
            CallScope scope;
            InstanceOf<C>(L, false);
            lua_settop(L, 1);
            native::kuvra_bindthis(L, &KeyGetter<C, KeyGet>, &KeySetter<C, KeySet>);
            return 1;
        },
        "this");
}

// A delegate constructor: the script function at 1 as a host callback of D.
template <class D> int DelegateCtor(lua_State* L) {
    return Frame(L, [L] {
        LuaFunctionPtr f = CheckFunction(L, 1);
        LuaStack::PushObject(L, DelegateFactory::CreateDelegate(LuaType::Of<D>(), std::move(f)));
        return 1;
    });
}

// ---- signatures of the API reference -----------------------------------------------------------------------
// Each entry carries a pointer to one of these; they run only when the
// reference is written, so a call never pays for them.

// The result of a hand-written function that pushes as many values as its
// arguments ask for (a format's fields, for one).
struct Results {};

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

// The script name of a parameter's storage type, as the argument checks name it.
template <class S> std::string ParamName() {
    using Pointee = std::remove_cv_t<std::remove_pointer_t<typename IsSharedPtr<S>::template Or<S>>>;
    if constexpr (std::is_same_v<S, Rest>) return "...";
    else if constexpr (std::is_same_v<S, LuaValue>) return "any";
    // Host arrays name themselves ("Vector3[]") when first declared.
    else if constexpr (requires { Pointee::Declared(); }) return Pointee::Declared()->fullName;
    else return ParamType<S>()->fullName;
}
template <class T> void NoteEnum(Overload& o) {
    if constexpr (std::is_enum_v<T>) {
        if (std::find(o.enums.begin(), o.enums.end(), LuaType::Of<T>()) == o.enums.end())
            o.enums.push_back(LuaType::Of<T>());
    }
}
template <class P> void AddParam(Overload& o) {
    using S = Storage<P>;
    NoteEnum<S>(o);
    o.params.push_back(ParamName<S>());
}
// A tuple result is one result per element; void is none.
template <class R> void AddResults(Overload& o) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_void_v<D>) {
    } else if constexpr (IsTuple<D>::value) {
        [&o]<class... T>(std::tuple<T...>*) { (AddResults<T>(o), ...); }(static_cast<D*>(nullptr));
    } else if constexpr (std::is_same_v<D, Results>) {
        o.results.push_back("...");
    } else if constexpr (std::is_same_v<D, LuaValues>) {
        o.results.push_back(LuaType::Of<LuaTable>()->fullName);  // pushed as a new array table
    } else if constexpr (std::is_same_v<D, std::string_view> || std::is_same_v<D, const char*>) {
        o.results.push_back("string");
    } else if constexpr (IsUnowned<D>::value) {
        o.results.push_back(ParamName<typename IsUnowned<D>::element*>());
    } else if constexpr (IsOptional<D>::value && !std::is_same_v<D, std::optional<std::string>>) {
        AddResults<typename D::value_type>(o);
    } else {
        NoteEnum<D>(o);
        o.results.push_back(ParamName<Storage<D>>());
    }
}

template <class C, bool Ctor, auto F> Overload DescribeOne() {
    using S = Sig<C, F, Ctor>;
    Overload o;
    o.instance = S::instance;
    [&o]<std::size_t... I>(std::index_sequence<I...>) {
        (AddParam<std::tuple_element_t<I, typename S::Params>>(o), ...);
    }(std::make_index_sequence<S::arity>{});
    AddResults<typename S::Traits::Ret>(o);
    return o;
}
// The overloads in the order given, which is the order Dispatch tries those
// of one count in.
template <class C, bool Ctor, auto... Fs> std::vector<Overload> DescribeFns() {
    return {DescribeOne<C, Ctor, Fs>()...};
}

// A variable: its value type (a getter's result, else a setter's value) and
// whether it belongs to an instance.
template <auto A> constexpr bool kIsStaticData =
    std::is_pointer_v<decltype(A)> && !std::is_function_v<std::remove_pointer_t<decltype(A)>>;
template <class C, auto G, auto Set> std::vector<Overload> DescribeVar() {
    Overload o;
    auto one = [&o]<auto A, bool Getter>() {
        using AT = decltype(A);
        if constexpr (std::is_member_object_pointer_v<AT>) {
            o.instance = true;
            AddResults<decltype(std::declval<C&>().*A)>(o);
        } else if constexpr (kIsStaticData<A>) {
            AddResults<decltype(*A)>(o);
        } else {
            using S = Sig<C, A>;
            o.instance = S::instance;
            if constexpr (Getter)
                AddResults<typename S::Traits::Ret>(o);
            else
                AddResults<Storage<std::tuple_element_t<0, typename S::Params>>>(o);
        }
    };
    if constexpr (!std::is_same_v<decltype(G), std::nullptr_t>)
        one.template operator()<G, true>();
    else
        one.template operator()<Set, false>();
    return {o};
}

// A variable whose accessors are written by hand: its value type V.
template <class V, bool Instance> std::vector<Overload> DescribeValue() {
    Overload o;
    o.instance = Instance;
    AddResults<V>(o);
    return {o};
}

template <class C> std::vector<Overload> DescribeEq() {
    return {Overload{true, {ClassName<C>()}, {"bool"}, {}}};
}
inline std::vector<Overload> DescribeToString() { return {Overload{true, {}, {"string"}, {}}}; }
inline std::vector<Overload> DescribeClassType() { return {Overload{false, {}, {LuaType::Of<LuaType>()->fullName}, {}}}; }
// "this": the key getter's keys and result.
template <class C, auto KeyGet> std::vector<Overload> DescribeIndexer() { return {DescribeOne<C, false, KeyGet>()}; }
template <class D> std::vector<Overload> DescribeDelegate() {
    return {Overload{false, {LuaFunctionType()->fullName}, {LuaType::Of<D>()->fullName}, {}}};
}

// ---- entry builders for the registration tables -----------------------------------------------------------

template <class C, Name N, auto... Fs> Entry Fn() {
    static_assert(sizeof...(Fs) > 0);
    return Entry{N.text, &Method<C, N, Fs...>, nullptr, nullptr, false, &DescribeFns<C, false, Fs...>};
}
template <class C, auto... Fs> Entry Ctor() {
    return Entry{"New", &New<C, Fs...>, nullptr, nullptr, false, &DescribeFns<C, true, Fs...>};
}
// Engine classes share the one engine equality with the script-side null.
template <class C> Entry EqEntry() {
    if constexpr (kIsEngine<C>)
        return Entry{"__eq", &EngineObjectEquals, nullptr, nullptr, false, &DescribeEq<C>};
    else
        return Entry{"__eq", &Eq<C>, nullptr, nullptr, false, &DescribeEq<C>};
}
inline Entry ToStringFn() { return Entry{"__tostring", &ToStringEntry, nullptr, nullptr, false, &DescribeToString}; }
template <class C> Entry ClassTypeEntry() {
    return Entry{"GetClassType", &GetClassType<C>, nullptr, nullptr, false, &DescribeClassType};
}

// A variable: getter and setter (either may be nullptr: write-only,
// read-only). A member or static data pointer given alone is read-write.
template <class C, Name N, auto G, auto S = nullptr> Entry Var() {
    constexpr bool noGet = std::is_same_v<decltype(G), std::nullptr_t>;
    constexpr bool noSet = std::is_same_v<decltype(S), std::nullptr_t>;
    constexpr bool dataPtr = std::is_member_object_pointer_v<decltype(G)> || kIsStaticData<G>;
    lua_CFunction get = nullptr, set = nullptr;
    if constexpr (!noGet) get = &Getter<C, N, G>;
    if constexpr (!noSet) set = &Setter<C, N, S>;
    else if constexpr (dataPtr) set = &Setter<C, N, G>;
    return Entry{N.text, nullptr, get, set, true, &DescribeVar<C, G, S>};
}
template <class C, auto KeyGet, auto KeySet> Entry Indexer() {
    return Entry{"this", nullptr, &ThisGetter<C, KeyGet, KeySet>, nullptr, true, &DescribeIndexer<C, KeyGet>};
}
// Delegate type D nested in the class, under its own simple name.
template <Name N, class D> Entry Delegate() {
    return Entry{N.text, &DelegateCtor<D>, nullptr, nullptr, false, &DescribeDelegate<D>};
}
// A read-only view of a data member or static variable.
template <class C, Name N, auto G> Entry ReadOnly() {
    return Entry{N.text, nullptr, &Getter<C, N, G>, nullptr, true, &DescribeVar<C, G, nullptr>};
}


// A variable whose adapters pass an enumeration as an int, to refuse the
// numbers outside it: the reference names the enumeration E.
template <class E> Entry AsEnum(Entry e) {
    static_assert(std::is_enum_v<E>);
    e.describe = &DescribeValue<E, true>;
    return e;
}

// A hand-written function (a lua_CFunction that reads its own arguments)
// with the signatures it takes, as function types in the order it tries
// them; a first parameter `C&` makes one an instance method.
//   Raw<Protocal, std::int32_t(std::string, Rest)>("WriteFMT", &WriteFMT)
template <class C, class... Sigs> Entry Raw(const char* name, lua_CFunction fn) {
    static_assert(sizeof...(Sigs) > 0, "a hand-written function declares its signatures");
    return Entry{name, fn, nullptr, nullptr, false, &DescribeFns<C, false, static_cast<std::add_pointer_t<Sigs>>(nullptr)...>};
}
// A variable with hand-written accessors, of value type V (static: on the
// class table).
template <class V, bool Instance = false> Entry RawVar(const char* name, lua_CFunction get, lua_CFunction set) {
    return Entry{name, nullptr, get, set, true, &DescribeValue<V, Instance>};
}

}  // namespace wc::bind
