#pragma once
// One place for built-in keys, seeds and addresses. Each module declares its
// own settings next to its code as `inline const wc::Setting kName{"key", "default"};`
// and reads them through Value(). A deployment overrides them from a settings
// file (or tests through Set). Values are secrets as often as not: nothing
// here ever logs a value.
#include <string>
#include <string_view>

namespace wc {

class Settings {
public:
    // Overrides a setting for the rest of the process (or until Reset).
    static void Set(std::string key, std::string value);
    // True and the override when one was given.
    static bool TryGet(std::string_view key, std::string& out);
    // Reads "key = value" lines; blank lines and lines starting with '#' are
    // skipped. Returns false (and changes nothing) when the file cannot be
    // read or a line has no '='.
    static bool LoadFile(const std::string& path);
    // Drops every override (tests).
    static void Reset();
};

class Setting {
public:
    constexpr Setting(const char* key, const char* defaultValue) : key_(key), default_(defaultValue) {}
    std::string Value() const;
    const char* Key() const { return key_; }
    const char* Default() const { return default_; }

private:
    const char* key_;
    const char* default_;
};

}  // namespace wc
