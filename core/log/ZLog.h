#pragma once
// The one logger of the client: console and rotating-file sinks, level names,
// the alert hook for error lines. Every thread may log.
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/text/Format.h"

namespace wc {

class ZLog {
public:
    using AlertWindow = std::function<void(const std::string& type, const std::string& content, bool isUpload)>;
    using GetOpenLogDebug = std::function<bool()>;

    template <class... A> static void Log(std::string_view content, A&&... args) {
        auto list = Args(std::forward<A>(args)...);
        EngineLog(4, content, list);
    }
    template <class... A> static void LogWarning(std::string_view content, A&&... args) {
        auto list = Args(std::forward<A>(args)...);
        EngineLog(3, content, list);
    }
    template <class... A> static void LogWarningOrError(std::string_view content, A&&... args) {
        auto list = Args(std::forward<A>(args)...);
        EngineLog(3, content, list);
    }
    template <class... A> static void LogError(std::string_view content, A&&... args) {
        auto list = Args(std::forward<A>(args)...);
        EngineLog(1, content, list);
    }
    template <class... A> static void LogDebug(std::string_view content, A&&... args) {
        auto list = Args(std::forward<A>(args)...);
        LogDebugArgs(content, list);
    }

    static void EngineLog(int level, std::string_view content, std::span<const FormatArg> args = {});
    static void LuaLog(int level, std::string_view content);
    static void DebugLog(int level, std::string_view content, std::span<const FormatArg> args = {});
    static void LogDebugArgs(std::string_view content, std::span<const FormatArg> args);
    static void WriteConsole(int level, std::string_view content);
    static void WriteLog(int level, std::string_view content);
    static void DummyLog(std::string_view content);
    static void OpenLog();
    static void QuitGame() {}

    static AlertWindow alertWindow;
    static GetOpenLogDebug getOpenLogDebug;
    static bool m_out_to_console;

private:
    template <class... A> static std::array<FormatArg, sizeof...(A)> Args(A&&... args) {
        return {FormatArg(std::forward<A>(args))...};
    }
};

}  // namespace wc
