#include "platform/PlayerPrefs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/log/ZLog.h"
#include "engine/app/Application.h"

namespace wc {
namespace {

namespace fs = std::filesystem;
using Value = std::variant<int, float, std::string>;

constexpr const char* kFileName = "player_prefs.json";
constexpr const char* kFormat = "wclient-player-prefs";
constexpr int kVersion = 1;

struct Store {
    bool loaded = false;
    bool changed = false;  // set or deleted since the last successful save
    std::map<std::string, Value> values;
};

Store& S() {
    static Store s;
    return s;
}

bool ParseInto(const std::string& text, std::map<std::string, Value>& out, std::string& error) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    if (!j.contains("format") || j["format"] != kFormat) {
        error = "not a preferences file (format field)";
        return false;
    }
    if (!j.contains("version") || !j["version"].is_number_integer() || j["version"] != kVersion) {
        error = "unknown version";
        return false;
    }
    if (!j.contains("values") || !j["values"].is_object()) {
        error = "no values object";
        return false;
    }
    std::map<std::string, Value> parsed;
    for (auto& [key, v] : j["values"].items()) {
        if (!v.is_object() || v.size() != 1) {
            error = "value of " + key + " is not one typed entry";
            return false;
        }
        if (v.contains("int") && v["int"].is_number_integer()) {
            auto n = v["int"].get<long long>();
            if (n < INT32_MIN || n > INT32_MAX) {
                error = "int of " + key + " out of range";
                return false;
            }
            parsed[key] = static_cast<int>(n);
        } else if (v.contains("float") && v["float"].is_number()) {
            parsed[key] = v["float"].get<float>();
        } else if (v.contains("string") && v["string"].is_string()) {
            parsed[key] = v["string"].get<std::string>();
        } else {
            error = "value of " + key + " has no known type";
            return false;
        }
    }
    out = std::move(parsed);
    return true;
}

Store& Loaded() {
    Store& s = S();
    if (s.loaded) return s;
    s.loaded = true;
    s.values.clear();
    const std::string path = PlayerPrefs::FilePath();
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return s;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!in || !ParseInto(text.str(), s.values, error))
        ZLog::LogError("saved preferences {0} are damaged ({1}); starting with none", path,
                       error.empty() ? std::string("cannot be read") : error);
    return s;
}

template <class T> std::optional<T> Get(const std::string& key) {
    Store& s = Loaded();
    auto it = s.values.find(key);
    if (it == s.values.end()) return std::nullopt;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return std::nullopt;
}

// Every change goes through here, so the quit-time save knows whether the file
// is behind memory.
Store& Changing() {
    Store& s = Loaded();
    s.changed = true;
    return s;
}

}  // namespace

std::string PlayerPrefs::FilePath() {
    const std::string& dir = engine::Application::persistentDataPath;
    if (dir.empty()) return {};
    return (fs::path(dir) / kFileName).string();
}

void PlayerPrefs::SetInt(const std::string& key, int value) { Changing().values[key] = value; }
int PlayerPrefs::GetInt(const std::string& key, int defaultValue) { return Get<int>(key).value_or(defaultValue); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { Changing().values[key] = value; }
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    return Get<float>(key).value_or(defaultValue);
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Changing().values[key] = value; }
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return Get<std::string>(key).value_or(defaultValue);
}
bool PlayerPrefs::HasKey(const std::string& key) { return Loaded().values.count(key) != 0; }
void PlayerPrefs::DeleteKey(const std::string& key) { Changing().values.erase(key); }
void PlayerPrefs::DeleteAll() { Changing().values.clear(); }

bool PlayerPrefs::Save() {
    Store& s = Loaded();
    const std::string path = FilePath();
    if (path.empty()) {
        ZLog::LogError("saved preferences not written: no writable folder");
        return false;
    }
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, v] : s.values) {
        if (const int* i = std::get_if<int>(&v)) values[key] = {{"int", *i}};
        else if (const float* f = std::get_if<float>(&v)) values[key] = {{"float", *f}};
        else values[key] = {{"string", std::get<std::string>(v)}};
    }
    nlohmann::json j = {{"format", kFormat}, {"version", kVersion}, {"values", values}};
    const std::string text = j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            ZLog::LogError("saved preferences not written to {0}", tmp);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        ZLog::LogError("saved preferences not moved into place: {0}", path);
        return false;
    }
    s.changed = false;
    return true;
}

bool PlayerPrefs::SaveIfChanged() { return !S().changed || Save(); }

void PlayerPrefs::Unload() {
    S().loaded = false;
    S().changed = false;
    S().values.clear();
}

bool PlayerPrefs::Parse(const std::string& text, std::string& error) {
    std::map<std::string, Value> scratch;
    return ParseInto(text, scratch, error);
}

}  // namespace wc
