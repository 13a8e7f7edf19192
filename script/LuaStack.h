#pragma once
// Conversions between host values and the Lua stack: pushes for every host
// kind, and for every script kind a To form (no test) and a Check form
// (tested). Check failures throw LuaStackError: call them only inside a
// script-called host function whose guard turns that into a Lua error
// (LuaStack::Guard) or, in the binding layer, into a logged zero.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "engine/core/MathColor.h"
#include "engine/core/MathQuaternion.h"
#include "engine/core/MathVector.h"
#include "native/kuvra/kuvra.h"
#include "script/HostObject.h"
#include "script/LuaArray.h"
#include "script/LuaBaseRef.h"
#include "script/LuaException.h"
#include "script/LuaState.h"
#include "script/LuaValue.h"
#include "script/ObjectTranslator.h"

namespace wc {

class LuaStack {
public:
    // ---- pushes -------------------------------------------------------------
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
    template <class T>
        requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
    static void Push(lua_State* L, T v) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
    }
    template <class T>
        requires std::is_enum_v<T>
    static void Push(lua_State* L, T v) {
        static_assert(sizeof(std::underlying_type_t<T>) <= sizeof(std::int32_t),
                      "enumerations cross as 32-bit integers");
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::int32_t>(v)));
    }
    static void Push(lua_State* L, const char* v);
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static void Push(lua_State* L, const std::optional<std::string>& v);
    static void Push(lua_State* L, const LuaValue& v);
    static void Push(lua_State* L, const LuaValues& v);  // a new array table
    static void Push(lua_State* L, const HostObject& obj) { PushObject(L, obj); }
    static void Push(lua_State* L, const LuaBaseRef* ref);
    template <class T>
        requires std::is_base_of_v<LuaBaseRef, T>
    static void Push(lua_State* L, const std::shared_ptr<T>& ref) {
        Push(L, static_cast<const LuaBaseRef*>(ref.get()));
    }
    template <class T>
        requires(!std::is_base_of_v<LuaBaseRef, T>)
    static void Push(lua_State* L, const std::shared_ptr<T>& obj) {
        PushObject(L, HostObject::Shared(obj));
    }
    static void Push(lua_State* L, const LuaType* type);  // host type object
    static void Push(lua_State* L, const LuaByteBuffer& b);
    static void Push(lua_State* L, const LuaVector2& v);
    static void Push(lua_State* L, const LuaVector3& v);
    static void Push(lua_State* L, const LuaVector4& v);
    static void Push(lua_State* L, const LuaQuaternion& v);
    static void Push(lua_State* L, const LuaColor& v);
    static void Push(lua_State* L, const LuaLayerMask& v) { PushLayerMask(L, v); }
    static void Push(lua_State* L, const LuaRay& v);
    static void Push(lua_State* L, const LuaBounds& v);
    static void Push(lua_State* L, std::int64_t v);  // 64-bit integer userdata
    // The engine's value types travel as the same value tables.
    static void Push(lua_State* L, const engine::Vector2& v) { Push(L, LuaVector2{v.x, v.y}); }
    static void Push(lua_State* L, const engine::Vector3& v) { Push(L, LuaVector3{v.x, v.y, v.z}); }
    static void Push(lua_State* L, const engine::Vector4& v) { Push(L, LuaVector4{v.x, v.y, v.z, v.w}); }
    static void Push(lua_State* L, const engine::Quaternion& v) { Push(L, LuaQuaternion{v.x, v.y, v.z, v.w}); }
    static void Push(lua_State* L, const engine::Color& v) { Push(L, LuaColor{v.r, v.g, v.b, v.a}); }
    // An engine object: nil when null or destroyed.
    template <class T>
        requires std::is_base_of_v<engine::Object, T>
    static void Push(lua_State* L, T* obj) {
        PushObject(L, HostObject::Engine(obj));
    }
    // Other raw pointers say nothing about ownership: push a shared pointer,
    // HostObject::Unowned or an engine object instead.
    template <class T>
        requires(!std::is_base_of_v<engine::Object, T> && !std::is_same_v<std::remove_cv_t<T>, char> &&
                 !std::is_same_v<T, LuaType> && !std::is_same_v<T, const LuaType> &&
                 !std::is_base_of_v<LuaBaseRef, std::remove_cv_t<T>>)
    static void Push(lua_State* L, T* obj) = delete;
    template <class T> static void Push(lua_State* L, const engine::Ref<T>& ref) { PushObject(L, HostObject::Engine(ref)); }

    static void PushLayerMask(lua_State* L, const LuaLayerMask& v);
    // Built by the script-side constructors "RaycastHit.New" and "Touch.New".
    // flag bits of a hit: 0 collider, 1 normal, 2 point, 3 rigid body,
    // 4 transform (distance always); of a touch: 1 position, 2 raw position,
    // 0 delta position. A failing constructor throws LuaException.
    static void Push(lua_State* L, const LuaRaycastHit& hit, int flag = 31);
    static void Push(lua_State* L, const LuaTouch& touch, int flag = 7);
    // A host object: its class's userdata (the same userdata while it lives),
    // nil for null or a destroyed engine object, nil and "Type {0} not wrap to
    // lua" for a type without a class.
    static void PushObject(lua_State* L, const HostObject& obj);
    static void PushUserData(lua_State* L, const HostObject& obj, int metaRef);
    // A boxed copy of a registered value type.
    static void PushValue(lua_State* L, const HostObject& boxed);
    template <class T> static void PushStruct(lua_State* L, const T& v) {
        PushValue(L, HostObject::Shared(std::make_shared<T>(v)));
    }
    // Replaces the host object behind the userdata at pos (changed value copies).
    static void SetBack(lua_State* L, int pos, const HostObject& obj);
    // Removes the host object behind the userdata at pos from the object table.
    static void Destroy(lua_State* L, int pos);
    // Throws LuaException "no overload for method takes '{0}' arguments".
    static void CheckArgsCount(lua_State* L, int n);

    // ---- reads ----------------------------------------------------------------
    template <class T> static T Check(lua_State* L, int pos);
    template <class T> static T To(lua_State* L, int pos);

    static double CheckNumber(lua_State* L, int pos) {
        double d = lua_tonumber(L, pos);
        if (d == 0 && !lua_isnumber(L, pos)) TypeError(L, pos, "number");
        return d;
    }
    static double ToNumber(lua_State* L, int pos) { return lua_tonumber(L, pos); }
    static bool CheckBoolean(lua_State* L, int pos);
    static bool ToBoolean(lua_State* L, int pos) { return lua_toboolean(L, pos) != 0; }
    // A string (a number as its text) or a host string object; nullopt for nil.
    static std::optional<std::string> CheckString(lua_State* L, int pos);
    static std::optional<std::string> ToString(lua_State* L, int pos);
    // Host-number conversion: halves to even, out of range throws.
    template <class I> static I CheckInteger(lua_State* L, int pos) {
        return NumberToInteger<I>(CheckNumber(L, pos), pos);
    }
    template <class I> static I ToInteger(lua_State* L, int pos) {
        return NumberToInteger<I>(lua_tonumber(L, pos), pos);
    }
    template <class I> static I NumberToInteger(double d, int pos) {
        double r = std::nearbyint(d);
        if (!(r >= static_cast<double>(std::numeric_limits<I>::min()) &&
              r <= static_cast<double>(std::numeric_limits<I>::max())) ||
            (r == static_cast<double>(std::numeric_limits<I>::max()) && std::numeric_limits<I>::digits >= 53 &&
             r >= 9223372036854775807.0))
            throw LuaStackError(pos, "number is out of range of the integer type");
        return static_cast<I>(r);
    }
    static std::int64_t CheckInt64(lua_State* L, int pos);

    // The host object at pos (empty for anything else).
    static HostObject ToObject(lua_State* L, int pos);
    // nil → empty; an object of `type` or derived; else "{0} expected, got {1}".
    static HostObject CheckObject(lua_State* L, int pos, const LuaType* type);
    // Any host object; type error "object" for other values (nil → empty).
    static HostObject CheckObject(lua_State* L, int pos);
    template <class T> static std::shared_ptr<T> CheckObjectAs(lua_State* L, int pos) {
        HostObject o = CheckObject(L, pos, LuaType::Of<T>());
        T* p = o.As<T>();
        return p ? std::shared_ptr<T>(o.pointer(), p) : nullptr;
    }

    // The host object at pos as T without taking a share of it: the fast read
    // of a bound method's instance. Null for nil, for a destroyed engine
    // object and for an object of another class (which throws like
    // CheckObject). Valid while the argument is on the stack and the host
    // does not drop the object.
    template <class T> static T* CheckSelf(lua_State* L, int pos) {
        const HostObject* o = PeekObject(L, pos);
        if (o == nullptr) return CheckObject(L, pos, LuaType::Of<T>()).template As<T>();
        if (o->IsNull()) return nullptr;
        const LuaType* want = LuaType::Of<T>();
        if (o->type() == want) return static_cast<T*>(o->get());
        T* p = o->As<T>();
        if (p == nullptr) CheckObject(L, pos, want);  // throws the class error
        return p;
    }
    static const HostObject* PeekObject(lua_State* L, int pos) {
        int id = native::kuvra_rawnetobj(L, pos);
        if (id <= 1) return nullptr;
        LuaState* s = LuaState::mainState;
        const ObjectTranslator* t = (s && s->L == L) ? s->translator.get() : LuaState::GetTranslator(L);
        const HostObject* o = t ? t->objects.Peek(id) : nullptr;
        return (o && !o->empty()) ? o : nullptr;
    }

    static LuaByteBuffer CheckByteBuffer(lua_State* L, int pos);
    static std::vector<char> CheckCharBuffer(lua_State* L, int pos);
    static std::optional<LuaValues> CheckObjectArray(lua_State* L, int pos);
    static std::optional<std::vector<std::string>> CheckStringArray(lua_State* L, int pos);
    static std::optional<std::vector<double>> CheckNumberArray(lua_State* L, int pos);
    static std::vector<bool> CheckBoolArray(lua_State* L, int pos);  // throws: not defined
    static LuaValues CheckParamsObject(lua_State* L, int pos, int count);
    static LuaValues ToParamsObject(lua_State* L, int pos, int count);

    static LuaFunctionPtr CheckLuaFunction(lua_State* L, int pos);
    static LuaFunctionPtr ToLuaFunction(lua_State* L, int pos);
    static LuaTablePtr CheckLuaTable(lua_State* L, int pos);
    static LuaTablePtr ToLuaTable(lua_State* L, int pos);
    static LuaThreadPtr CheckLuaThread(lua_State* L, int pos);
    static LuaThreadPtr ToLuaThread(lua_State* L, int pos);

    static LuaVector2 CheckVector2(lua_State* L, int pos);
    static LuaVector3 CheckVector3(lua_State* L, int pos);
    static LuaVector4 CheckVector4(lua_State* L, int pos);
    static LuaQuaternion CheckQuaternion(lua_State* L, int pos);
    static LuaColor CheckColor(lua_State* L, int pos);
    static LuaLayerMask CheckLayerMask(lua_State* L, int pos);
    static LuaRay CheckRay(lua_State* L, int pos);
    static LuaBounds CheckBounds(lua_State* L, int pos);
    static LuaVector2 ToVector2(lua_State* L, int pos);
    static LuaVector3 ToVector3(lua_State* L, int pos);
    static LuaVector4 ToVector4(lua_State* L, int pos);
    static LuaQuaternion ToQuaternion(lua_State* L, int pos);
    static LuaColor ToColor(lua_State* L, int pos);
    static LuaRay ToRay(lua_State* L, int pos);
    static LuaBounds ToBounds(lua_State* L, int pos);
    // A hit or a touch handed back by a script: the fields by name (the plain
    // push's form) or in the constructor's argument order; a non-table
    // reads as the default value.
    static LuaRaycastHit ToRaycastHit(lua_State* L, int pos);
    static LuaTouch ToTouch(lua_State* L, int pos);

    // Any value as a host value.
    static LuaValue ToVarObject(lua_State* L, int pos);

    // The global table "kuvra" ("isnull", "tolstring", "typeof", "null") and
    // the global "null".
    static void OpenLibs(lua_State* L);

    // Runs f; a LuaStackError or another exception becomes a Lua error raised
    // from a frame that holds no objects with destructors.
    template <int (*F)(lua_State*)> static int Guard(lua_State* L) {
        int n = GuardedCall<F>(L);
        if (n >= 0) return n;
        return RaiseFromTop(L, -n - 1);
    }
    // Raises a Lua type error "{expected} expected, got {actual}".
    [[noreturn]] static void TypeError(lua_State* L, int pos, const char* expected);

private:
    template <int (*F)(lua_State*)> static int GuardedCall(lua_State* L) {
        try {
            return F(L);
        } catch (const LuaStackError& e) {
            lua_pushstring(L, e.what());
            return -e.argument() - 1;
        } catch (const std::exception& e) {
            lua_pushstring(L, e.what());
            return -1;
        } catch (...) {
            lua_pushliteral(L, "unknown host exception");
            return -1;
        }
    }
    static int RaiseFromTop(lua_State* L, int argument);
};

// Overload tests of the bindings.
class TypeChecker {
public:
    static bool CheckType(lua_State* L, const LuaType* type, int pos);
    template <class... T> static bool CheckTypes(lua_State* L, int first) {
        int pos = first;
        return (CheckType(L, LuaType::Of<T>(), pos++) && ...);
    }
    static bool CheckTypes(lua_State* L, int first, std::initializer_list<const LuaType*> types);
    static bool IsValueType(const LuaType* t) { return t && t->isValueType; }
};

// Types the stack layer names that are not host classes of their own.
const LuaType* LuaFunctionType();
const LuaType* LuaTableType();
const LuaType* LuaThreadType();
const LuaType* LightUserDataType();
const LuaType* ByteArrayType();
const LuaType* CharArrayType();

// ---- typed reads -------------------------------------------------------------

template <class T> T LuaStack::Check(lua_State* L, int pos) {
    if constexpr (std::is_same_v<T, bool>) return CheckBoolean(L, pos);
    else if constexpr (std::is_same_v<T, std::int64_t>) return CheckInt64(L, pos);
    else if constexpr (std::is_enum_v<T>) return static_cast<T>(CheckInteger<std::int32_t>(L, pos));
    else if constexpr (std::is_integral_v<T>) return CheckInteger<T>(L, pos);
    else if constexpr (std::is_floating_point_v<T>) return static_cast<T>(CheckNumber(L, pos));
    else if constexpr (std::is_same_v<T, std::string>) return CheckString(L, pos).value_or(std::string());
    else if constexpr (std::is_same_v<T, std::optional<std::string>>) return CheckString(L, pos);
    else if constexpr (std::is_same_v<T, LuaValue>) return ToVarObject(L, pos);
    else if constexpr (std::is_same_v<T, HostObject>) return CheckObject(L, pos);
    else if constexpr (std::is_same_v<T, LuaFunctionPtr>) return CheckLuaFunction(L, pos);
    else if constexpr (std::is_same_v<T, LuaTablePtr>) return CheckLuaTable(L, pos);
    else if constexpr (std::is_same_v<T, LuaThreadPtr>) return CheckLuaThread(L, pos);
    else if constexpr (std::is_same_v<T, LuaByteBuffer>) return CheckByteBuffer(L, pos);
    else if constexpr (std::is_same_v<T, LuaVector2>) return CheckVector2(L, pos);
    else if constexpr (std::is_same_v<T, LuaVector3>) return CheckVector3(L, pos);
    else if constexpr (std::is_same_v<T, LuaVector4>) return CheckVector4(L, pos);
    else if constexpr (std::is_same_v<T, LuaQuaternion>) return CheckQuaternion(L, pos);
    else if constexpr (std::is_same_v<T, LuaColor>) return CheckColor(L, pos);
    else if constexpr (std::is_same_v<T, LuaLayerMask>) return CheckLayerMask(L, pos);
    else if constexpr (std::is_same_v<T, LuaRay>) return CheckRay(L, pos);
    else if constexpr (std::is_same_v<T, LuaBounds>) return CheckBounds(L, pos);
    else if constexpr (std::is_same_v<T, engine::Vector2>) {
        LuaVector2 v = CheckVector2(L, pos);
        return engine::Vector2(v.x, v.y);
    } else if constexpr (std::is_same_v<T, engine::Vector3>) {
        LuaVector3 v = CheckVector3(L, pos);
        return engine::Vector3(v.x, v.y, v.z);
    } else if constexpr (std::is_same_v<T, engine::Vector4>) {
        LuaVector4 v = CheckVector4(L, pos);
        return engine::Vector4(v.x, v.y, v.z, v.w);
    } else if constexpr (std::is_same_v<T, engine::Quaternion>) {
        LuaQuaternion v = CheckQuaternion(L, pos);
        return engine::Quaternion(v.x, v.y, v.z, v.w);
    } else if constexpr (std::is_same_v<T, engine::Color>) {
        LuaColor v = CheckColor(L, pos);
        return engine::Color(v.r, v.g, v.b, v.a);
    } else if constexpr (requires { typename T::element_type; }) return CheckObjectAs<typename T::element_type>(L, pos);
    else static_assert(sizeof(T) == 0, "no stack check for this type");
}

template <class T> T LuaStack::To(lua_State* L, int pos) {
    if constexpr (std::is_same_v<T, bool>) return ToBoolean(L, pos);
    else if constexpr (std::is_same_v<T, std::int64_t>) return static_cast<std::int64_t>(lua_tonumber(L, pos));
    else if constexpr (std::is_enum_v<T>) return static_cast<T>(ToInteger<std::int32_t>(L, pos));
    else if constexpr (std::is_integral_v<T>) return ToInteger<T>(L, pos);
    else if constexpr (std::is_floating_point_v<T>) return static_cast<T>(lua_tonumber(L, pos));
    else if constexpr (std::is_same_v<T, std::string>) return ToString(L, pos).value_or(std::string());
    else if constexpr (std::is_same_v<T, LuaValue>) return ToVarObject(L, pos);
    else if constexpr (std::is_same_v<T, HostObject>) return ToObject(L, pos);
    else if constexpr (std::is_same_v<T, LuaFunctionPtr>) return ToLuaFunction(L, pos);
    else if constexpr (std::is_same_v<T, LuaTablePtr>) return ToLuaTable(L, pos);
    else if constexpr (std::is_same_v<T, LuaVector2>) return ToVector2(L, pos);
    else if constexpr (std::is_same_v<T, LuaVector3>) return ToVector3(L, pos);
    else if constexpr (std::is_same_v<T, LuaVector4>) return ToVector4(L, pos);
    else if constexpr (std::is_same_v<T, LuaQuaternion>) return ToQuaternion(L, pos);
    else if constexpr (std::is_same_v<T, LuaColor>) return ToColor(L, pos);
    else return Check<T>(L, pos);
}

template <class T> void LuaArrayOf<T>::PushElement(lua_State* L, int i) const {
    if (i < 0 || i >= Length()) {
        lua_pushnil(L);
        return;
    }
    if constexpr (std::is_same_v<T, bool>)
        LuaStack::Push(L, static_cast<bool>(items[static_cast<std::size_t>(i)]));
    else
        LuaStack::Push(L, items[static_cast<std::size_t>(i)]);
}
template <class T> bool LuaArrayOf<T>::SetElement(lua_State* L, int i, int pos) {
    if (i < 0 || i >= Length()) return false;
    items[static_cast<std::size_t>(i)] = LuaStack::Check<T>(L, pos);
    return true;
}

}  // namespace wc
