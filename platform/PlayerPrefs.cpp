#include "platform/PlayerPrefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <variant>
#include <vector>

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
// A larger file is refused unread (and Save writes none): settings are a
// handful of small values, and a huge file would only cost memory at start.
constexpr std::size_t kMaxFileBytes = 1u << 20;

struct Store {
    bool loaded = false;
    bool changed = false;  // set or deleted since the last successful save
    std::map<std::string, Value> values;
};

Store& S() {
    static Store s;
    return s;
}

// A value the store cannot hold, named with why; the other keys stay.
struct Refused {
    std::string key;
    std::string reason;
};

// The float a number stands for, or nothing when it lies beyond the float
// range (a value that small rounds to zero, which a float holds).
std::optional<float> AsFloat(const nlohmann::json& v) {
    if (v.is_number_integer()) return v.is_number_unsigned() ? static_cast<float>(v.get<std::uint64_t>())
                                                             : static_cast<float>(v.get<std::int64_t>());
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(d);
}

// The int a number stands for, or nothing when it is no integer of 32 bits
// (2^64-1 is no -1, an integer beyond 64 bits arrives as a floating number).
std::optional<int> AsInt(const nlohmann::json& v) {
    if (v.is_number_unsigned()) {
        const std::uint64_t n = v.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
        return static_cast<int>(n);
    }
    if (!v.is_number_integer()) return std::nullopt;
    const std::int64_t n = v.get<std::int64_t>();
    if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
    return static_cast<int>(n);
}

// The file's values; false (with the reason) when the file as a whole is
// damaged. A value of a known type that the store cannot hold is left out
// and named in `refused`.
bool ParseInto(const std::string& text, std::map<std::string, Value>& out, std::vector<Refused>& refused,
               std::string& error) {
    if (text.size() > kMaxFileBytes) {
        error = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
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
    std::vector<Refused> left;
    for (auto& [key, v] : j["values"].items()) {
        if (!v.is_object() || v.size() != 1) {
            error = "value of " + key + " is not one typed entry";
            return false;
        }
        if (v.contains("int") && v["int"].is_number()) {
            if (std::optional<int> n = AsInt(v["int"])) parsed[key] = *n;
            else left.push_back({key, "int out of range or not whole (32-bit integers only)"});
        } else if (v.contains("float") && v["float"].is_number()) {
            if (std::optional<float> f = AsFloat(v["float"])) parsed[key] = *f;
            else left.push_back({key, "float out of range"});
        } else if (v.contains("string") && v["string"].is_string()) {
            parsed[key] = v["string"].get<std::string>();
        } else {
            error = "value of " + key + " has no known type";
            return false;
        }
    }
    out = std::move(parsed);
    refused = std::move(left);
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
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > kMaxFileBytes) {
        ZLog::LogError("saved preferences {0} are too large ({1} bytes, at most {2}); starting with none", path,
                       size, kMaxFileBytes);
        return s;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    std::vector<Refused> refused;
    if (!in || !ParseInto(text.str(), s.values, refused, error))
        ZLog::LogError("saved preferences {0} are damaged ({1}); starting with none", path,
                       error.empty() ? std::string("cannot be read") : error);
    for (const Refused& r : refused)
        ZLog::LogError("saved preference {0} in {1} refused ({2}); the other keys are kept", r.key, path, r.reason);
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
void PlayerPrefs::SetFloat(const std::string& key, float value) {
    // The file holds numbers only: infinity or NaN would be written as null.
    if (!std::isfinite(value)) {
        ZLog::LogError("saved preference {0} refused (a float that is not a finite number); the old value is kept",
                       key);
        return;
    }
    Changing().values[key] = value;
}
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
    if (text.size() > kMaxFileBytes) {
        ZLog::LogError("saved preferences not written: {0} bytes, at most {1}; the old file stays", text.size(),
                       kMaxFileBytes);
        return false;
    }
    const std::string tmp = path + ".tmp";
    // The bytes reach the disk before the rename makes them the file: a power
    // cut leaves the old file or the new one, never an empty one.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (!ok) {
        fs::remove(tmp, ec);
        ZLog::LogError("saved preferences not written to {0}", tmp);
        return false;
    }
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
    std::vector<Refused> refused;
    if (!ParseInto(text, scratch, refused, error)) return false;
    if (refused.empty()) return true;
    error = "value of " + refused.front().key + ": " + refused.front().reason;
    return false;
}

}  // namespace wc
