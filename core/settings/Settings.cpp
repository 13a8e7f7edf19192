#include "core/settings/Settings.h"

#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace wc {
namespace {

struct Store {
    std::mutex lock;
    std::map<std::string, std::string, std::less<>> values;
};

Store& TheStore() {
    static Store store;
    return store;
}

std::string Trim(std::string_view s) {
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

void Settings::Set(std::string key, std::string value) {
    auto& s = TheStore();
    std::lock_guard<std::mutex> g(s.lock);
    s.values[std::move(key)] = std::move(value);
}

bool Settings::TryGet(std::string_view key, std::string& out) {
    auto& s = TheStore();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.values.find(key);
    if (it == s.values.end()) return false;
    out = it->second;
    return true;
}

bool Settings::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<std::pair<std::string, std::string>> parsed;
    std::string line;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        auto eq = t.find('=');
        if (eq == std::string::npos) return false;
        parsed.emplace_back(Trim(std::string_view(t).substr(0, eq)), Trim(std::string_view(t).substr(eq + 1)));
    }
    for (auto& [k, v] : parsed) Set(std::move(k), std::move(v));
    return true;
}

void Settings::Reset() {
    auto& s = TheStore();
    std::lock_guard<std::mutex> g(s.lock);
    s.values.clear();
}

std::string Setting::Value() const {
    std::string v;
    if (Settings::TryGet(key_, v)) return v;
    return default_;
}

}  // namespace wc
