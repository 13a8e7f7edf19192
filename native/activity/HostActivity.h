#pragma once
// Stand-in for the phone's host activity: named platform calls answered from
// a table, and reads of files packaged with the application.
#include <optional>
#include <string>
#include <vector>

namespace native {

class HostActivity {
public:
    // Answers a named platform call; the empty text when the key is unknown.
    static std::string Call(const std::string& key, const std::string& arg, const std::string& callbackName);
    // Sets the answer of a key (tests, and the settings file on the desktop).
    static void SetAnswer(const std::string& key, const std::string& answer);
    static void ClearAnswers();
    // Reads a packaged file by its path relative to the packaged folder.
    static std::optional<std::vector<unsigned char>> ReadPackaged(const std::string& relativePath);
};

}  // namespace native
