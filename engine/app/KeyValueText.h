#pragma once
// The "key = value" text files of the desktop build (settings, platform
// answers): one pair a line, blank lines and lines starting with '#' skipped.
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// The text without leading and trailing white space.
inline std::string_view TrimSpace(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Reads every pair of a text. False, with `out` left empty, when a line has
// no '=' or an empty key: a half-read text is never taken.
inline bool ParseKeyValueText(std::string_view text, std::vector<std::pair<std::string, std::string>>& out) {
    out.clear();
    std::vector<std::pair<std::string, std::string>> parsed;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view t = TrimSpace(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (t.empty() || t[0] == '#') continue;
        auto eq = t.find('=');
        if (eq == std::string_view::npos) return false;
        std::string_view key = TrimSpace(t.substr(0, eq));
        if (key.empty()) return false;
        parsed.emplace_back(std::string(key), std::string(TrimSpace(t.substr(eq + 1))));
    }
    out = std::move(parsed);
    return true;
}

// Reads every pair of the file, as ParseKeyValueText; false too when the
// file cannot be read.
inline bool ReadKeyValueFile(const std::string& path, std::vector<std::pair<std::string, std::string>>& out) {
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    return ParseKeyValueText(text, out);
}

}  // namespace engine
