#pragma once
// The phone's host activity on the desktop: named platform calls answered
// from a table (the host's settings file "platform/host.txt" in the packaged
// folder, or set by tests) and, for the device facts the desktop can know,
// from the machine itself (storage of the writable folder, network
// interfaces, memory); reads of the files packaged with the application from
// engine::Application::streamingAssetsPath; and named messages back to the
// game, queued until the game's receiver takes them.
//
// An answer may be absent (the activity's null) or empty; a key without an
// answer, handler or built-in answer answers null. Every call is recorded so
// tests can see what the host asked for.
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
    // the table, else what the desktop answers by itself (BuiltInAnswer),
    // else null.
    static std::optional<std::string> CallPlatformFunc(const std::string& key, const std::string& data,
                                                       const std::string& lua_callback);
    // The same call with a null answer read as the empty text.
    static std::string Call(const std::string& key, const std::string& arg, const std::string& callbackName);

    // What the desktop answers by itself for a key the table does not hold:
    //   "GetPakFiles": the sorted, comma-separated file names of that packaged
    //     folder;
    //   "CheckSDCardUsable": "true" when the writable folder can be asked for
    //     its file system (statvfs), is not on a read-only one and can be
    //     written;
    //   "GetSDCardAvailaleSize": bytes free for the user on that file system;
    //   "IsWifiConnected": "true" when an interface other than loopback is up
    //     with an address; "Is2GConnected", "Is3GConnected",
    //     "Is4GConnected": "false";
    //   "GetNativeHeapAllocateSize": bytes of the process's heap in use;
    //   "GetVailMemory": bytes of the machine's free memory;
    //   "GetMacAddress": "00:00:00:00:00:00".
    static std::optional<std::string> BuiltInAnswer(const std::string& key, const std::string& data);

    // Settings of the host that are not call keys.
    static inline const char* const kDeviceModelKey = "DeviceModel";
    static inline const char* const kSystemLanguageKey = "SystemLanguage";
    static inline const char* const kNetworkReachableKey = "NetworkReachable";
    // The host's settings file, relative to the packaged folder.
    static inline const char* const kSettingsFile = "platform/host.txt";

    enum class SettingsLoad { Loaded, Absent, Unreadable };
    // Loads "platform/host.txt" of the packaged folder into the table. A
    // missing file leaves the defaults; a file that cannot be read or parsed
    // leaves them too, with one warning on the engine log.
    static SettingsLoad LoadHostSettings();

    // The engine's device model: the "DeviceModel" setting, else "desktop".
    static std::string DeviceModel();
    // The engine's system-language name: the "SystemLanguage" setting, else
    // "English".
    static std::string SystemLanguage();
    // The engine's reachability of the content at contentRoot: the
    // "NetworkReachable" setting ("true"/"false") when given; else true when
    // contentRoot is on loopback or an interface other than loopback is up.
    static bool IsNetworkReachable(const std::string& contentRoot);

    // A named message from the platform to the game (method name, argument),
    // as the phone's activity sends them to the game's message component.
    // Delivered in order by DeliverMessages to the receiver.
    using MessageReceiver = std::function<void(const std::string& method, const std::string& arg)>;
    static void SendMessage(const std::string& method, const std::string& arg);
    static void SetMessageReceiver(MessageReceiver receiver);
    // Hands every queued message to the receiver (main thread); without a
    // receiver they stay queued. Returns how many were delivered.
    static std::size_t DeliverMessages();

    static void SetAnswer(const std::string& key, const std::string& answer);
    static void SetHandler(const std::string& key, Handler handler);
    // Drops the answers, handlers, recorded calls and queued messages.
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
