#pragma once
// The composite text formatter shared by every subsystem: "{0}", "{1:N2}",
// "{0,20}", "{0,-8:X4}", "{{" and "}}" escapes.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace wc {

class FormatArg {
public:
    using Value = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string>;

    FormatArg() = default;
    FormatArg(std::nullptr_t) {}
    FormatArg(bool v) : value_(v) {}
    FormatArg(char v) : value_(std::string(1, v)) {}
    template <class T>
        requires(std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>)
    FormatArg(T v) : value_(static_cast<std::int64_t>(v)) {}
    template <class T>
        requires(std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
    FormatArg(T v) : value_(static_cast<std::uint64_t>(v)) {}
    FormatArg(float v) : value_(static_cast<double>(v)) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(const char* v) { if (v) value_ = std::string(v); }
    FormatArg(std::string_view v) : value_(std::string(v)) {}
    FormatArg(const std::string& v) : value_(v) {}
    FormatArg(std::string&& v) : value_(std::move(v)) {}

    const Value& value() const { return value_; }
    // The argument's text with no format string ("True"/"False" for booleans,
    // empty for null).
    std::string ToString() const;

private:
    Value value_;
};

// Formats `format` with `args`. A placeholder whose index has no argument, or
// a malformed placeholder, leaves the whole format text as it is.
std::string Format(std::string_view format, std::span<const FormatArg> args);

template <class... A>
std::string FormatText(std::string_view format, A&&... args) {
    std::array<FormatArg, sizeof...(A)> list{FormatArg(std::forward<A>(args))...};
    return Format(format, std::span<const FormatArg>(list.data(), list.size()));
}

}  // namespace wc
