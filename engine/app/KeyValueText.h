#pragma once
// The "key = value" text files of the desktop build (settings, platform
// answers): one pair a line, blank lines and lines starting with '#' skipped.
#include <fstream>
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

// Reads every pair of the file. False, with `out` left empty, when the file
// cannot be read or a line has no '=' or an empty key: a half-read file is
// never taken.
inline bool ReadKeyValueFile(const std::string& path, std::vector<std::pair<std::string, std::string>>& out) {
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<std::pair<std::string, std::string>> parsed;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view t = TrimSpace(line);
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

}  // namespace engine
