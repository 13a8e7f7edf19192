#pragma once
// The Lua bridge's log channel. Every line of the bridge goes through one
// replaceable sink (tests capture it); by default it writes to ZLog: host
// lines through EngineLog, script lines through LuaLog.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "core/text/Format.h"

namespace wc {

class BridgeLog {
public:
    // (script line?, level, text)
    using Sink = std::function<void(bool lua, int level, const std::string& text)>;
    static Sink sink;  // empty: ZLog

    template <class... A> static void Log(std::string_view fmt, A&&... args) { Write(false, 4, Fmt(fmt, args...)); }
    template <class... A> static void LogWarning(std::string_view fmt, A&&... args) {
        Write(false, 3, Fmt(fmt, args...));
    }
    // Error lines carry the script traceback: "{message} \nLua statck trace: {traceback}".
    template <class... A> static void LogError(std::string_view fmt, A&&... args) {
        Write(false, 1, Fmt(fmt, args...) + " \nLua statck trace: " + Traceback());
    }
    static void LuaLog(int level, const std::string& text) { Write(true, level, text); }

    static void Write(bool lua, int level, const std::string& text);
    // The current script traceback of the main state (empty without one).
    static std::function<std::string()> traceback;

private:
    template <class... A> static std::string Fmt(std::string_view fmt, A&&... args) {
        if constexpr (sizeof...(A) == 0)
            return std::string(fmt);
        else
            return FormatText(fmt, std::forward<A>(args)...);
    }
    static std::string Traceback() { return traceback ? traceback() : std::string(); }
};

}  // namespace wc
