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
// Registration happens on the main thread before the messages are sent.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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

class Messages {
public:
    using Invoker = std::function<bool(Component&, const MessageArg&)>;

    template <class T>
    static void Register(std::string name, void (T::*fn)()) {
        Add(std::move(name), typeid(T), [fn](Component& c, const MessageArg&) {
            T* t = dynamic_cast<T*>(&c);
            if (!t) return false;
            (t->*fn)();
            return true;
        });
    }

    template <class T, class A>
    static void Register(std::string name, void (T::*fn)(A)) {
        using Plain = std::remove_cvref_t<A>;
        Add(std::move(name), typeid(T), [fn](Component& c, const MessageArg& arg) {
            T* t = dynamic_cast<T*>(&c);
            if (!t) return false;
            Plain value{};
            if (!Convert(arg, value)) return false;
            (t->*fn)(value);
            return true;
        });
    }

    // Runs the handler of `name` for the component's type (its exact type
    // first, else the first registered base type it derives from). False
    // when there is none or the argument does not fit the handler.
    static bool Deliver(Component& target, std::string_view name, const MessageArg& arg);
    static bool Answers(const Component& target, std::string_view name);

private:
    static void Add(std::string name, std::type_index type, Invoker invoker);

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
