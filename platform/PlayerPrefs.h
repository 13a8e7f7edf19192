#pragma once
// The engine's saved preferences: typed values (integer, float, text) by
// key, kept in memory and written as a whole by Save to
// "player_prefs.json" in the writable folder (through a temporary file and
// a rename, so a crash never leaves half a file). The file is read on first
// use; a damaged file is refused with one error line and the preferences
// start empty. Format: docs/formats/player-prefs.md.
//
// Main thread only.
#include <optional>
#include <string>

namespace wc {

class PlayerPrefs {
public:
    static void SetInt(const std::string& key, int value);
    static int GetInt(const std::string& key, int defaultValue);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the file; false (with an error line) when that failed, the old
    // file then stays as it was.
    static bool Save();
    // Saves when something was set or deleted since the last save (the host
    // calls it at quit, so values stored without an explicit save survive);
    // true when there was nothing to write or the write succeeded.
    static bool SaveIfChanged();

    // The file's path in the writable folder.
    static std::string FilePath();
    // Forgets what is in memory; the next access reads the file again (a
    // restart, in tests).
    static void Unload();
    // Checks the file's text as Save writes it: false (with the reason) when
    // it is damaged or holds a value the store refuses.
    static bool Parse(const std::string& text, std::string& error);
};

}  // namespace wc
