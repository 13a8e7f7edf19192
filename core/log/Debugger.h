#pragma once
// The Lua bridge's log facade: four replaceable sinks that ZLog::OpenLog binds
// to the logger. A sink that is not bound drops the line.
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/text/Format.h"

namespace wc {

class Debugger {
public:
    using FormatSink = std::function<void(std::string_view format, std::span<const FormatArg> args)>;
    using LevelSink = std::function<void(int level, std::string_view text)>;

    static inline FormatSink log;
    static inline FormatSink logWarning;
    static inline FormatSink logError;
    static inline LevelSink luaLog;
    // The script's traceback, appended to every LogError line; the script
    // manager binds it once the Lua state runs. Unbound, the trace is empty.
    static inline std::function<std::string()> tracebackText;

    template <class... A> static void Log(std::string_view format, A&&... args) {
        std::array<FormatArg, sizeof...(A)> list{FormatArg(std::forward<A>(args))...};
        if (log) log(format, list);
    }
    template <class... A> static void LogWarning(std::string_view format, A&&... args) {
        std::array<FormatArg, sizeof...(A)> list{FormatArg(std::forward<A>(args))...};
        if (logWarning) logWarning(format, list);
    }
    template <class... A> static void LogError(std::string_view format, A&&... args) {
        std::array<FormatArg, sizeof...(A)> list{FormatArg(std::forward<A>(args))...};
        LogErrorArgs(format, list);
    }
    static void LogErrorArgs(std::string_view format, std::span<const FormatArg> args);
    static void LuaLog(int level, std::string_view text);
};

}  // namespace wc
