#pragma once
// The small text helpers every subsystem shares: ordinal (byte by byte,
// case-sensitive, culture-free) prefix and suffix tests, ASCII white-space
// trimming and lower-casing, and a strict decimal integer.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace wc {

class StringUtil {
public:
    static bool CustomStartsWith(std::string_view value, std::string_view start) { return value.starts_with(start); }
    static bool CustomEndsWith(std::string_view value, std::string_view end) { return value.ends_with(end); }

    // The text without leading and trailing ASCII white space (space, tab,
    // line feed, carriage return, vertical tab, form feed).
    static std::string_view Trim(std::string_view text) {
        constexpr std::string_view ws = " \t\n\r\v\f";
        const std::size_t begin = text.find_first_not_of(ws);
        if (begin == std::string_view::npos) return {};
        return text.substr(begin, text.find_last_not_of(ws) - begin + 1);
    }

    // ASCII letters lowered; every other byte kept.
    static std::string ToLowerAscii(std::string text) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return text;
    }

    // A decimal 32-bit integer: white space around it, an optional sign
    // ('+' or '-') and digits; nothing for any other text or one out of range.
    static std::optional<int> ParseInt(std::string_view text) {
        text = Trim(text);
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        if (text.empty()) return std::nullopt;
        int out = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, out);
        if (ec != std::errc() || ptr != end) return std::nullopt;
        return out;
    }

    // A packaged version or level file ("version/version.txt"): the number
    // as ParseInt reads it, after a UTF-8 byte-order mark when the file
    // starts with one (it is part of the encoding, not of the text).
    static std::optional<int> ParseVersionText(std::string_view text) {
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        return ParseInt(text);
    }
};

}  // namespace wc
