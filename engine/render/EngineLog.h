#pragma once
// The engine layer's log stream. Engine objects report bad input (a damaged
// bundle, an undecodable image) here; the host installs a receiver at start
// that forwards the lines to its own logger. Without one, lines go to stderr.
#include <functional>
#include <string_view>

namespace engine {

enum class LogType { Error = 0, Warning = 2, Log = 3 };

class EngineLog {
public:
    using Receiver = std::function<void(LogType type, std::string_view text)>;

    static void Error(std::string_view text);
    static void Warning(std::string_view text);
    static void Info(std::string_view text);
    // Replaces the receiver; an empty one restores stderr.
    static void SetReceiver(Receiver receiver);
};

}  // namespace engine
