#pragma once
// The composite text formatter shared by every subsystem: "{0}", "{1:N2}",
// "{0,20}", "{0,-8:X4}", "{0:000}", "{{" and "}}" escapes.
//
// A format item is "{index[,alignment][:formatString]}". Blanks may follow the
// index and surround the alignment. A positive alignment pads on the left, a
// negative one on the right. Numbers take the standard format strings N, F,
// D, X, E, G, P and R (upper or lower case, optional precision 0-99) or a
// custom pattern made of '0', '#', '.', ',', '%', quoted literals and up to
// three ';' sections. Numbers are written with the invariant conventions: '.'
// decimal point, ',' group separator, "NaN", "Infinity", ties rounded away
// from zero. Texts, booleans and null ignore the format string.
//
// A malformed format (an unmatched brace, an index without an argument, a
// format string the argument's kind does not accept) leaves the whole format
// text as it is: a bad log message never loses its text.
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
    FormatArg(T v) : value_(static_cast<std::int64_t>(v)), bytes_(sizeof(T)) {}
    template <class T>
        requires(std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
    FormatArg(T v) : value_(static_cast<std::uint64_t>(v)), bytes_(sizeof(T)) {}
    FormatArg(float v) : value_(static_cast<double>(v)), single_(true) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(const char* v) { if (v) value_ = std::string(v); }
    FormatArg(std::string_view v) : value_(std::string(v)) {}
    FormatArg(const std::string& v) : value_(v) {}
    FormatArg(std::string&& v) : value_(std::move(v)) {}

    const Value& value() const { return value_; }
    // Width in bytes of the integer type the argument came from (hexadecimal
    // output of negative numbers shows that many bytes of two's complement).
    int IntegerBytes() const { return bytes_; }
    // True when the argument came from a float: its default text is the
    // shortest text that reads back as the same float, not as the same double.
    bool IsSingle() const { return single_; }

    // The argument's text with no format string ("True"/"False" for booleans,
    // empty for null).
    std::string ToString() const;

private:
    Value value_;
    unsigned char bytes_ = 8;
    bool single_ = false;
};

// Formats `format` with `args`; see the top of this file.
std::string Format(std::string_view format, std::span<const FormatArg> args);

// The same, appending to `out`. Returns false and appends the format text
// itself when the format is malformed.
bool FormatTo(std::string& out, std::string_view format, std::span<const FormatArg> args);

template <class... A>
std::string FormatText(std::string_view format, A&&... args) {
    std::array<FormatArg, sizeof...(A)> list{FormatArg(std::forward<A>(args))...};
    return Format(format, std::span<const FormatArg>(list.data(), list.size()));
}

}  // namespace wc
