#pragma once
// Host callbacks (std::function members of host classes) as script values.
//
// A script makes one from a function with a class's delegate constructor
// (`UIScrollView.OnPressCallback(f)`), stores it in a callback field, and
// gets back a callable value when it reads the field. On the script side a
// callback is a userdata with a per-type metatable whose "__call" runs the
// host callback; a field's setter also takes a plain function (wrapped on the
// spot) or nil (empties it).
//
// The host callback made from a script function owns the function through a
// small guard: when the last copy of the callback goes (the field replaced,
// the script value collected) and nothing else holds the function, its
// reference is released — the rule of ReplaceScriptFunction. A script error
// inside the function is logged by the call and the host gets a zero/false/
// empty result, so the caller goes on.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "script/BridgeLog.h"
#include "script/DelegateFactory.h"
#include "script/HostObject.h"
#include "script/LuaFunction.h"
#include "script/LuaType.h"
#include "script/LuaValue.h"

namespace wc::bind {

template <class T> struct IsStdFunction : std::false_type {};
template <class R, class... A> struct IsStdFunction<std::function<R(A...)>> : std::true_type {};

namespace delegate_detail {

// Text crosses to scripts as UTF-8.
std::string Utf16ToUtf8(const std::u16string& s);
std::u16string Utf8ToUtf16(std::string_view s);

// The script-side form of a host argument.
template <class A> decltype(auto) ToScript(const A& a) {
    if constexpr (std::is_same_v<A, std::u16string>) return Utf16ToUtf8(a);
    else if constexpr (std::is_same_v<A, char16_t> || std::is_same_v<A, char32_t>) return static_cast<double>(a);
    else return (a);
}

// Releases a script function once the last callback holding it is gone and
// no other holder shares it.
struct FunctionGuard {
    LuaFunctionPtr fn;
    explicit FunctionGuard(LuaFunctionPtr f) : fn(std::move(f)) {}
    FunctionGuard(const FunctionGuard&) = delete;
    FunctionGuard& operator=(const FunctionGuard&) = delete;
    ~FunctionGuard() {
        if (fn && fn.use_count() == 1 && fn->IsAlive()) fn->Dispose();
    }
};

template <class D> struct Maker;
template <class R, class... A> struct Maker<std::function<R(A...)>> {
    static std::function<R(A...)> Make(LuaFunctionPtr f) {
        auto guard = std::make_shared<FunctionGuard>(std::move(f));
        return [guard](A... args) -> R {
            LuaFunction* fn = guard->fn.get();
            if (fn == nullptr || !fn->IsAlive()) return R();
            try {
                if constexpr (std::is_void_v<R>) {
                    if constexpr (sizeof...(A) == 0) fn->Call();
                    else fn->Call(ToScript(args)...);
                } else if constexpr (std::is_same_v<R, char16_t> || std::is_same_v<R, char32_t>) {
                    return static_cast<R>(fn->template Invoke<double>(ToScript(args)...));
                } else {
                    return fn->template Invoke<R>(ToScript(args)...);
                }
            } catch (const std::exception& e) {
                BridgeLog::LogError("Error {0}", std::string(e.what()));
                if constexpr (!std::is_void_v<R>) return R();
            }
        };
    }
};

// Reads argument `pos` of a script-side call of a callback value.
template <class A> A FromScript(lua_State* L, int pos);

template <class D> struct Caller;
template <class R, class... A> struct Caller<std::function<R(A...)>> {
    template <std::size_t... I> static int Run(lua_State* L, const std::function<R(A...)>& d, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            d(FromScript<std::remove_cvref_t<A>>(L, static_cast<int>(I) + 2)...);
            return 0;
        } else {
            R r = d(FromScript<std::remove_cvref_t<A>>(L, static_cast<int>(I) + 2)...);
            PushScriptResult(L, r);
            return 1;
        }
    }
    static int Call(lua_State* L, const std::function<R(A...)>& d) {
        if (!d) return 0;
        return Run(L, d, std::index_sequence_for<A...>{});
    }
    template <class T> static void PushScriptResult(lua_State* L, const T& v);
};

// The metatable of callback values of `type`, made on first use.
void PushDelegateMeta(lua_State* L, const LuaType* type, lua_CFunction call);
// The callback value at pos when it is one of `type`, else nullptr.
const HostObject* ToDelegateValue(lua_State* L, int pos, const LuaType* type);
// Wraps a script callback value's host object in a new userdata.
void PushDelegateValue(lua_State* L, HostObject obj, const LuaType* type, lua_CFunction call);
void LogNotCallback(lua_State* L, int pos, const LuaType* type);
LuaFunctionPtr FunctionAt(lua_State* L, int pos);

template <class D> int CallEntry(lua_State* L) noexcept {
    try {
        const HostObject* o = ToDelegateValue(L, 1, LuaType::Of<D>());
        if (o == nullptr || o->get() == nullptr) return 0;
        D d = *static_cast<const D*>(o->get());  // a copy: the call may replace the field holding it
        return Caller<D>::Call(L, d);
    } catch (const std::exception& e) {
        BridgeLog::LogError("Error {0}", std::string(e.what()));
        return 0;
    }
}

}  // namespace delegate_detail

// A host callback of D that calls the script function `f`.
template <class D> D MakeScriptDelegate(LuaFunctionPtr f) { return delegate_detail::Maker<D>::Make(std::move(f)); }

// Teaches the delegate factory the callback type D under its script name.
template <class D> void RegisterScriptDelegate(const char* fullName) {
    LuaType::Of<D>()->SetName(fullName);
    DelegateFactory::Register(LuaType::Of<D>(), [](LuaFunctionPtr f) -> HostObject {
        if (!f || !f->IsAlive()) return HostObject::Shared(std::make_shared<D>());
        return HostObject::Shared(std::make_shared<D>(MakeScriptDelegate<D>(std::move(f))));
    });
}

// Pushes a callback value (nil for an empty callback).
template <class D> void PushDelegate(lua_State* L, const D& d) {
    if (!d) {
        lua_pushnil(L);
        return;
    }
    delegate_detail::PushDelegateValue(L, HostObject::Shared(std::make_shared<D>(d)), LuaType::Of<D>(),
                                       &delegate_detail::CallEntry<D>);
}
template <class D> void PushDelegateObject(lua_State* L, HostObject obj) {
    delegate_detail::PushDelegateValue(L, std::move(obj), LuaType::Of<D>(), &delegate_detail::CallEntry<D>);
}

// Reads a callback: a callback value of D, a script function, or nil (empty).
// Anything else is logged and reads empty.
template <class D> D CheckDelegate(lua_State* L, int pos) {
    if (lua_isnoneornil(L, pos)) return D();
    if (const HostObject* o = delegate_detail::ToDelegateValue(L, pos, LuaType::Of<D>()))
        return o->get() ? *static_cast<const D*>(o->get()) : D();
    if (lua_isfunction(L, pos)) return MakeScriptDelegate<D>(delegate_detail::FunctionAt(L, pos));
    delegate_detail::LogNotCallback(L, pos, LuaType::Of<D>());
    return D();
}

namespace delegate_detail {
template <class A> A FromScript(lua_State* L, int pos) {
    if constexpr (std::is_same_v<A, bool>) return lua_toboolean(L, pos) != 0;
    else if constexpr (std::is_arithmetic_v<A>) return static_cast<A>(lua_tonumber(L, pos));
    else if constexpr (std::is_same_v<A, std::string>) {
        size_t n = 0;
        const char* s = lua_isstring(L, pos) ? lua_tolstring(L, pos, &n) : nullptr;
        return s ? std::string(s, n) : std::string();
    } else if constexpr (std::is_same_v<A, std::u16string>) {
        size_t n = 0;
        const char* s = lua_isstring(L, pos) ? lua_tolstring(L, pos, &n) : nullptr;
        return s ? Utf8ToUtf16(std::string_view(s, n)) : std::u16string();
    } else {
        static_assert(sizeof(A) == 0, "no script reader for this callback parameter");
    }
}
template <class R, class... A>
template <class T>
void Caller<std::function<R(A...)>>::PushScriptResult(lua_State* L, const T& v) {
    if constexpr (std::is_same_v<T, bool>) lua_pushboolean(L, v ? 1 : 0);
    else if constexpr (std::is_arithmetic_v<T>) lua_pushnumber(L, static_cast<lua_Number>(v));
    else if constexpr (std::is_same_v<T, std::u16string>) {
        std::string s = Utf16ToUtf8(v);
        lua_pushlstring(L, s.data(), s.size());
    } else {
        static_assert(sizeof(T) == 0, "no script push for this callback result");
    }
}
}  // namespace delegate_detail

}  // namespace wc::bind
