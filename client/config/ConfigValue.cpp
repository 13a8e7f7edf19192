#include "client/config/ConfigValue.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/helpers/StringUtil.h"
#include "core/text/Format.h"

namespace wc::configvalue {

namespace {

const char* KindName(const LuaValue& value) {
    if (value.IsNil()) return "nil";
    if (value.Is<bool>()) return "boolean";
    if (value.Is<double>() || value.Is<std::int64_t>()) return "number";
    if (value.Is<std::string>()) return "string";
    if (value.Is<LuaTablePtr>()) return "table";
    if (value.Is<LuaFunctionPtr>()) return "function";
    return "userdata";
}

bool ParseNumber(const std::string& text, double& out) {
    const std::string body(StringUtil::Trim(text));
    if (body.empty()) return false;
    // strtod sets errno only on failure, so a stale ERANGE from an earlier call would reject a
    // good number.
    errno = 0;
    char* stop = nullptr;
    double d = std::strtod(body.c_str(), &stop);
    // The parse must use up the whole trimmed text: "12abc" stops after two characters and is
    // refused. "1e999" fails with ERANGE, and "inf" and "nan" parse but are not finite.
    if (stop != body.c_str() + body.size() || errno == ERANGE || !std::isfinite(d)) return false;
    out = d;
    return true;
}

}  // namespace

bool ToDouble(const LuaValue& value, double& out, std::string& error) {
    if (value.IsNil()) {
        out = 0;
        return true;
    }
    if (const bool* b = value.Get<bool>()) {
        out = *b ? 1 : 0;
        return true;
    }
    if (value.Is<double>() || value.Is<std::int64_t>()) {
        out = value.Number();
        return true;
    }
    if (const std::string* s = value.Get<std::string>()) {
        if (ParseNumber(*s, out)) return true;
        error = FormatText("Input string was not in a correct format: \"{0}\"", *s);
        return false;
    }
    error = FormatText("Cannot convert a {0} to a number", KindName(value));
    return false;
}

bool ToInt32(const LuaValue& value, int& out, std::string& error) {
    double d = 0;
    if (!ToDouble(value, d, error)) return false;
    // NaN compares false with both limits below, so without this test it would reach the cast,
    // which is undefined for it.
    if (std::isnan(d)) {
        error = "Value is not a number";
        return false;
    }
    double rounded = std::nearbyint(d);  // the default rounding: halves to even
    // The range is tested after rounding: 2147483647.4 becomes 2147483647 and passes, while
    // 2147483647.5 rounds to 2147483648 and fails.
    if (rounded < static_cast<double>(std::numeric_limits<int>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<int>::max())) {
        error = "Value was either too large or too small for an Int32.";
        return false;
    }
    out = static_cast<int>(rounded);
    return true;
}

bool ToText(const LuaValue& value, std::string& out, std::string& error) {
    if (const std::string* s = value.Get<std::string>()) {
        out = *s;
        return true;
    }
    if (value.Is<double>() || value.Is<std::int64_t>()) {
        out = FormatArg(value.Number()).ToString();
        return true;
    }
    if (const bool* b = value.Get<bool>()) {
        out = *b ? "True" : "False";
        return true;
    }
    error = FormatText("Cannot read a {0} as text", KindName(value));
    return false;
}

}  // namespace wc::configvalue
