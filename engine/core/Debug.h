#pragma once
// The engine's own log stream. Engine code reports through it; receivers
// (the client's driver, tests) may listen. Without receivers of its own
// choosing it also writes to the console.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

// The type's name as receivers see it ("Error", "Assert", "Warning", "Log",
// "Exception").
const char* LogTypeName(LogType type);

class Debug {
public:
    // condition, stack trace (empty: none is taken), type.
    using Receiver = std::function<void(const std::string& condition, const std::string& stackTrace, LogType type)>;

    static void Log(std::string_view text) { Write(LogType::Log, text); }
    static void LogWarning(std::string_view text) { Write(LogType::Warning, text); }
    static void LogError(std::string_view text) { Write(LogType::Error, text); }
    static void Write(LogType type, std::string_view text);

    // Returns an id for RemoveReceiver.
    static std::uint64_t AddReceiver(Receiver receiver);
    static void RemoveReceiver(std::uint64_t id);
    static void RemoveAllReceivers();
    // Console echo of engine lines (on by default).
    static void SetConsoleEcho(bool on);
};

}  // namespace engine
