#pragma once
// Messages by method name. Each component type registers the names it
// answers and the member function that handles each; sending a name that a
// component does not answer does nothing. A handler takes no argument or
// one (bool, an integer, a floating-point number, a text, an object, a
// callback, which is how a script function travels as the argument, or a
// 2D vector: a pan or drag amount).
//
//   engine::Messages::Register<Driver>("Restart", &Driver::Restart);
//   engine::Messages::Register<Driver>("OnQuitGame", &Driver::OnQuitGame);
//
// Hot senders resolve a name once (`Messages::Id`) and send the id: every
// component keeps a pointer to its type's dispatch table (built on its
// first delivery, rebuilt after any registration), so a delivery is one
// indexed load and one call, with no name hash and no cast at run time.
//
// Registration happens on the main thread before the messages are sent.
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>
#include <type_traits>
#include <typeindex>
#include <variant>

#include "engine/core/MathVector.h"
#include "engine/core/Object.h"

namespace engine {

class Component;

using MessageCallback = std::function<void()>;
// New kinds go at the end: the index of a kind names it in logs.
using MessageArg =
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Ref<Object>, MessageCallback, Vector2>;

// A message name resolved ahead of time.
using MessageId = std::uint32_t;
inline constexpr MessageId kNoMessage = 0xFFFFFFFFu;

class Messages {
public:
    // One registered handler: a thunk that knows the component type and the
    // argument type, and the member function it calls.
    struct Handler {
        using Call = bool (*)(const Handler&, Component&, const MessageArg&);
        using CallArgs = bool (*)(const Handler&, Component&, std::span<const MessageArg>);
        using Is = bool (*)(const Component&);
        Call call = nullptr;
        // Every handler also takes its arguments as a list (one per
        // parameter, each of its kind); parameterTypes names those kinds.
        CallArgs callArgs = nullptr;
        std::vector<std::string> parameterTypes;
        Is is = nullptr;  // the target is of the registered type (or derives from it)
        std::type_index type = typeid(void);
        alignas(alignof(std::max_align_t)) unsigned char fn[2 * sizeof(void*)]{};
    };

    template <class T>
    static void Register(std::string name, void (T::*fn)()) {
        Handler h = Make<T>(fn);
        h.call = [](const Handler& self, Component& c, const MessageArg&) {
            (static_cast<T&>(c).*Load<void (T::*)()>(self))();
            return true;
        };
        h.callArgs = [](const Handler& self, Component& c, std::span<const MessageArg> args) {
            return args.empty() && self.call(self, c, MessageArg{});
        };
        Add(std::move(name), h);
    }

    template <class T, class A>
    static void Register(std::string name, void (T::*fn)(A)) {
        Handler h = Make<T>(fn);
        h.call = [](const Handler& self, Component& c, const MessageArg& arg) {
            using Plain = std::remove_cvref_t<A>;
            Plain value{};
            if (!Convert(arg, value)) return false;
            (static_cast<T&>(c).*Load<void (T::*)(A)>(self))(value);
            return true;
        };
        h.callArgs = [](const Handler& self, Component& c, std::span<const MessageArg> args) {
            return args.size() == 1 && self.call(self, c, args[0]);
        };
        h.parameterTypes = {KindName<std::remove_cvref_t<A>>()};
        Add(std::move(name), h);
    }

    // Handlers of several parameters are reached with an argument list
    // (named methods with parameters of callback lists); a single argument
    // never fits them.
    template <class T, class A, class B, class... More>
    static void Register(std::string name, void (T::*fn)(A, B, More...)) {
        Handler h = Make<T>(fn);
        h.call = [](const Handler&, Component&, const MessageArg&) { return false; };
        h.callArgs = [](const Handler& self, Component& c, std::span<const MessageArg> args) {
            return CallWith<T, A, B, More...>(self, c, args, std::index_sequence_for<A, B, More...>{});
        };
        h.parameterTypes = {KindName<std::remove_cvref_t<A>>(), KindName<std::remove_cvref_t<B>>(),
                            KindName<std::remove_cvref_t<More>>()...};
        Add(std::move(name), h);
    }

    // The id of a name (made when new; ids stay valid for the process).
    static MessageId Id(std::string_view name);
    // The id of a name that was registered or resolved before, else
    // kNoMessage (unknown names never grow the table).
    static MessageId Find(std::string_view name);

    // Runs the handler of `name` for the component's type (its exact type
    // first, else the first registered base type it derives from). False
    // when there is none or the argument does not fit the handler.
    static bool Deliver(Component& target, std::string_view name, const MessageArg& arg);
    static bool Deliver(Component& target, MessageId id, const MessageArg& arg);
    static bool Answers(const Component& target, std::string_view name);
    static bool Answers(const Component& target, MessageId id);
    // The handler of the target's exact type with its arguments as a list;
    // false when there is none or the arguments do not fit it.
    static bool DeliverArgs(Component& target, MessageId id, std::span<const MessageArg> args);
    // The parameter kinds ("bool", "int", "float", "string", "Object") of
    // the target's own handler of `id`; null when it has none.
    static const std::vector<std::string>* ParameterTypes(const Component& target, MessageId id);
    // The kind name of an argument value ("null" for none).
    static std::string ArgKindName(const MessageArg& arg);

private:
    template <class T, class F>
    static Handler Make(F fn) {
        static_assert(sizeof(F) <= sizeof(Handler::fn), "member function pointer too large");
        Handler h;
        h.type = typeid(T);
        h.is = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        std::memcpy(h.fn, &fn, sizeof(F));
        return h;
    }
    template <class F>
    static F Load(const Handler& h) {
        F f;
        std::memcpy(&f, h.fn, sizeof(F));
        return f;
    }

    static void Add(std::string name, const Handler& handler);

    template <class P>
    static std::string KindName() {
        if constexpr (std::is_same_v<P, bool>) return "bool";
        else if constexpr (std::is_integral_v<P>) return "int";
        else if constexpr (std::is_floating_point_v<P>) return "float";
        else if constexpr (std::is_same_v<P, std::string>) return "string";
        else if constexpr (std::is_same_v<P, MessageCallback>) return "function";
        else if constexpr (std::is_same_v<P, Vector2>) return "Vector2";
        else return "Object";
    }
    template <class T, class... P, std::size_t... I>
    static bool CallWith(const Handler& self, Component& c, std::span<const MessageArg> args,
                         std::index_sequence<I...>) {
        if (args.size() != sizeof...(P)) return false;
        std::tuple<std::remove_cvref_t<P>...> values{};
        if (!(Convert(args[I], std::get<I>(values)) && ...)) return false;
        (static_cast<T&>(c).*Load<void (T::*)(P...)>(self))(std::get<I>(values)...);
        return true;
    }
    // The component's cached dispatch table (the type's, possibly stale).
    static const void*& CachedTable(const Component& c);

    static bool Convert(const MessageArg& arg, bool& out) {
        if (auto* b = std::get_if<bool>(&arg)) return out = *b, true;
        return false;
    }
    static bool Convert(const MessageArg& arg, std::string& out) {
        if (auto* s = std::get_if<std::string>(&arg)) return out = *s, true;
        return false;
    }
    static bool Convert(const MessageArg& arg, Vector2& out) {
        if (auto* v = std::get_if<Vector2>(&arg)) return out = *v, true;
        return false;
    }
    // No argument clears a callback.
    static bool Convert(const MessageArg& arg, MessageCallback& out) {
        if (auto* f = std::get_if<MessageCallback>(&arg)) return out = *f, true;
        if (std::holds_alternative<std::monostate>(arg)) return out = nullptr, true;
        return false;
    }
    template <class N>
        requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>)
    static bool Convert(const MessageArg& arg, N& out) {
        if (auto* i = std::get_if<std::int64_t>(&arg)) return out = static_cast<N>(*i), true;
        if (auto* d = std::get_if<double>(&arg)) return out = static_cast<N>(*d), true;
        return false;
    }
    template <class O>
        requires std::is_base_of_v<Object, O>
    static bool Convert(const MessageArg& arg, O*& out) {
        if (auto* r = std::get_if<Ref<Object>>(&arg)) {
            out = dynamic_cast<O*>(r->get());
            return out != nullptr || r->get() == nullptr;
        }
        if (std::holds_alternative<std::monostate>(arg)) return out = nullptr, true;
        return false;
    }
};

}  // namespace engine
