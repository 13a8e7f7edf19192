/*
 * Answers key lookups on possibly null JSON, reads whole numbers from several JSON forms into 64
 * bits, and undoes the resource cipher on JSON text when it is switched on.
 */
#include "core/json/JsonHelper.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/crypto/DataEncrypt.h"
#include "core/crypto/TextEncrypt.h"

namespace wc {

bool JsonHelper::JsonDataContainsKey(const nlohmann::json* data, std::string_view key) {
    return data != nullptr && JsonDataContainsKey(*data, key);
}

bool JsonHelper::JsonDataContainsKey(const nlohmann::json& data, std::string_view key) {
    return data.is_object() && data.contains(key);
}

// Values out of range are clamped to the nearest limit rather than refused. When the result is
// false, out is left untouched.
bool JsonHelper::Integer(const nlohmann::json& j, std::int64_t& out, bool textToo) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // Tested before the integer case, which is also true for unsigned values; there, 2^64 - 1
    // would turn negative instead of giving kMax.
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        out = u > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(u);
        return true;
    }
    if (j.is_number_integer()) {
        out = j.get<std::int64_t>();
        return true;
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // 3.0 passes as 3; 3.5, NaN and infinity are refused.
        if (!std::isfinite(d) || std::trunc(d) != d) return false;
        // 2^63 is the first double past the range; every double below it converts.
        out = d >= 9223372036854775808.0 ? kMax : d < -9223372036854775808.0 ? kMin : static_cast<std::int64_t>(d);
        return true;
    }
    if (textToo && j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        std::size_t i = 0;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        // strtoll stops at a NUL, so without this test digits followed by a NUL and more text
        // would pass.
        if (i == s.size() || s.find('\0') != std::string::npos) return false;
        char* end = nullptr;
        // strtoll does not clear errno on success, so an old error would otherwise be taken for
        // its own.
        errno = 0;
        const long long v = std::strtoll(s.c_str() + i, &end, 10);  // saturates past the range
        if (end == s.c_str() + i || (errno != 0 && errno != ERANGE)) return false;
        while (*end == ' ' || *end == '\t') ++end;
        // Only blanks may follow the digits: "42 " gives 42, "4 2" fails.
        if (*end != '\0') return false;
        out = v;
        return true;
    }
    return false;
}

std::string JsonHelper::Decipher(std::string_view json) {
    if (!TextEncrypt::Enabled) return std::string(json);
    std::vector<std::uint8_t> bytes(json.begin(), json.end());
    // Works on a copy, so a failure can still return the text as it came.
    if (!DataEncrypt::LoadEncryptBufferFromMemory(bytes)) return std::string(json);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace wc
