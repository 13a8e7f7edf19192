/*
 * Reads one trimmed answer text as a boolean, an integer or a finite number. Each parser demands
 * that the whole text fit its form; whatever fails, including a missing answer, falls through to
 * Refuse, which logs the key and text, and the caller gets nullopt.
 */
#include "platform/PlatformAnswer.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/log/ZLog.h"
#include "engine/app/KeyValueText.h"

namespace wc {
namespace {

void Refuse(const std::string& key, const std::optional<std::string>& answer, const char* form) {
    ZLog::LogError("platform answer of {0} is not {1}: \"{2}\"", key, std::string(form),
                   answer ? *answer : std::string("null"));
}

}  // namespace

std::optional<bool> ParseBoolAnswer(const std::string& key, const std::optional<std::string>& answer) {
    if (answer) {
        std::string t(engine::TrimSpace(*answer));
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (t == "true") return true;
        if (t == "false") return false;
    }
    Refuse(key, answer, "a boolean");
    return std::nullopt;
}

std::optional<std::int64_t> ParseInt64Answer(const std::string& key, const std::optional<std::string>& answer) {
    if (answer) {
        std::string_view t = engine::TrimSpace(*answer);
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        std::int64_t v = 0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // The end test refuses leftovers, so "12.0" and "12a" fail although 12 was read. A value
        // beyond 64 bits sets ec and is refused, not clamped.
        if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) return v;
    }
    Refuse(key, answer, "an integer");
    return std::nullopt;
}

std::optional<double> ParseNumberAnswer(const std::string& key, const std::optional<std::string>& answer) {
    if (answer) {
        std::string_view t = engine::TrimSpace(*answer);
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        double v = 0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // from_chars also reads "inf" and "nan" as numbers, so isfinite is needed to refuse them;
        // "1e3" passes as 1000.
        if (ec == std::errc() && end == t.data() + t.size() && !t.empty() && std::isfinite(v)) return v;
    }
    Refuse(key, answer, "a number");
    return std::nullopt;
}

}  // namespace wc
