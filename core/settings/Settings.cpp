/*
 * Keeps overrides in one process-wide map behind a mutex. A Setting looks there on each Value call
 * and falls back to its built-in default, so a later Set shows at the next read.
 */
#include "core/settings/Settings.h"

#include "engine/app/KeyValueText.h"

#include <map>
#include <mutex>
#include <vector>

namespace wc {
namespace {

struct Store {
    std::mutex lock;
    // The transparent comparison lets TryGet search by string_view without building a string.
    std::map<std::string, std::string, std::less<>> values;
};

Store& TheStore() {
    static Store store;
    return store;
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
    // Parsed in full before the first Set, so a failed read leaves the overrides as they were.
    std::vector<std::pair<std::string, std::string>> parsed;
    if (!engine::ReadKeyValueFile(path, parsed)) return false;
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
