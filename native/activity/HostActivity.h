#pragma once
// Stand-in for the phone's host activity on the desktop: named platform calls
// answered from a table (loaded from a "key = value" settings file, or set by
// tests), and reads of the files packaged with the application from
// engine::Application::streamingAssetsPath.
//
// An answer may be absent (the activity's null) or empty; a key without an
// answer or handler answers null. Every call is recorded so tests can see
// what the host asked for.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace native {

class HostActivity {
public:
    using Bytes = std::vector<unsigned char>;
    // Computes the answer of a key from the call's data and callback name.
    using Handler = std::function<std::optional<std::string>(const std::string& data, const std::string& luaCallback)>;

    struct CallRecord {
        std::string key;
        std::string data;
        std::string luaCallback;
    };

    // The activity's named call: the handler of the key, else its answer from
    // the table, else null.
    static std::optional<std::string> CallPlatformFunc(const std::string& key, const std::string& data,
                                                       const std::string& lua_callback);
    // The same call with a null answer read as the empty text.
    static std::string Call(const std::string& key, const std::string& arg, const std::string& callbackName);

    static void SetAnswer(const std::string& key, const std::string& answer);
    static void SetHandler(const std::string& key, Handler handler);
    static void ClearAnswers();
    // Reads "key = value" lines (blank lines and lines starting with '#'
    // skipped; the value is everything after the first '=', blanks around it
    // trimmed). Returns false and changes nothing when the file cannot be
    // read or a line has no '=' or no key.
    static bool LoadAnswers(const std::string& path);

    // The calls made since the last TakeCalls, oldest first; clears the record.
    static std::vector<CallRecord> TakeCalls();

    // A file packaged with the application, by its path relative to the
    // packaged folder; null when it is missing, is not a regular file, or its
    // path leads outside the packaged folder.
    static std::optional<Bytes> ReadBytesFromAssets4K(const std::string& path);
    static std::optional<Bytes> readBytesFromAssets(const std::string& path);
    static std::optional<Bytes> ReadPackaged(const std::string& relativePath);
};

}  // namespace native
