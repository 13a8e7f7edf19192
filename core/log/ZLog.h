#pragma once
// The one logger of the client: a static class that every subsystem, every
// worker thread and the scripts write to. Each message becomes a tagged line
// "[ZLog][yyyy-MM-dd HH:mm:ss] Engine (Level): text" (or "Lua (Level)" for
// script lines) that goes to the console when it is switched on and to a
// rotating log file in the persistent data folder once OpenLog has run.
// Error lines (level 1) are also handed to the alert hook.
//
// Levels: 0 Critical, 1 Error, 2 Maintance, 3 Warn, 4 Info, 5 Debug, 6 Count;
// any other level shows as "Info", and so does every level before OpenLog
// fills the names.
#include "core/util/RequiredHooks.h"
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/Format.h"

namespace wc {

class ZLog {
public:
    using AlertWindow = std::function<void(const std::string& type, const std::string& content, bool isUpload)>;
    using GetOpenLogDebug = std::function<bool()>;

    // The console's three channels; WriteConsole picks one by level.
    enum class ConsoleChannel { Plain, Warning, Error };
    using ConsoleSink = std::function<void(ConsoleChannel channel, std::string_view line)>;

    // Local calendar time as the lines and file names show it.
    struct LocalTime {
        int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    };
    using Clock = std::function<LocalTime()>;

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
    // Written only while getOpenLogDebug is bound and answers true; file only.
    template <class... A> static void LogDebug(std::string_view content, A&&... args) {
        auto list = Args(std::forward<A>(args)...);
        LogDebugArgs(content, list);
    }

    // Host line. Empty content writes nothing; without arguments the content
    // is taken literally, braces included.
    static void EngineLog(int level, std::string_view content, std::span<const FormatArg> args = {});
    // Script line; empty content still makes a line. Main thread.
    static void LuaLog(int level, std::string_view content);
    // File-only line with no prefix. Main thread.
    static void DebugLog(int level, std::string_view content, std::span<const FormatArg> args = {});
    static void LogDebugArgs(std::string_view content, std::span<const FormatArg> args);
    // Level 3 to the warning channel, level 1 to the error channel, every
    // other level to the plain channel.
    static void WriteConsole(int level, std::string_view content);
    // The file sink: one lock over the whole of it (open, rotate, write, flush).
    static void WriteLog(int level, std::string_view content);
    // The console's plain channel, whatever m_out_to_console says.
    static void DummyLog(std::string_view content);
    // Start of logging: binds the Debugger sinks, fills the level names, turns
    // the file sink on in the persistent data folder and moves the previous
    // run's log files to "last_log_N.log".
    static void OpenLog();
    static void QuitGame() {}

    // ---- static state ----
    // Highest level that reaches the file.
    static inline int m_record_level = 5;
    // Console sink on for every level; read by every logging thread, set by
    // start-up. Error and critical lines reach the console whatever it says.
    static inline std::atomic<bool> m_out_to_console{false};
    // Highest level that reaches the console (the file keeps every level up
    // to m_record_level): 5 shows every line, 4 info and below, 1 errors
    // only. The client program sets it from its options.
    static inline std::atomic<int> m_console_level{5};
    // The same error text again within a second is held back on the console
    // and shown a second later with its count (the file keeps every line).
    // The client program turns it on; off, every line is shown.
    static inline std::atomic<bool> m_hold_repeats{false};
    // Script error lines written since the start (the client's exit code
    // reports them when asked).
    static inline std::atomic<long> m_script_errors{0};
    // Whether a line of `level` goes to the console.
    static bool ShowsOnConsole(int level);
    // "log_" + the start date as yyyy_MM_dd.
    static inline std::string m_log_name;
    // Folder of the log files; no file is written while it is empty.
    static inline std::string m_log_path;
    // Full path of the file being written; empty until the first file line.
    static inline std::string m_game_log_path;
    // Descriptor of the current file (-1: none). Each line is handed to the
    // operating system with one write(2), so it survives a crash of the process.
    static inline int m_m_game_log_path_fileStream = -1;
    // The writer's buffer: the line and its line end, UTF-8, no byte-order mark.
    static inline std::string m_m_game_log_path_streamWriter;
    static inline int m_log_line_count = 0;
    static inline int m_log_file_index = 0;
    static inline int m_log_max_line_count = 20000;
    // Level names, filled by OpenLog.
    static inline std::map<int, std::string> mErrorMap;
    // The start date as yyyy-MM-dd, shown in every line.
    static inline std::string ymd;
    // Earlier log names read from "log.in".
    static inline std::vector<std::string> m_log_list;
    // Line builder of LuaLog and DebugLog; one per thread, so a stray call
    // from a worker cannot tear a main-thread line.
    static inline thread_local std::string logStringBuffer;
    static inline AlertWindow alertWindow;  // [required]
    static inline GetOpenLogDebug getOpenLogDebug;  // [required]
    // The [required] fields, each with its still-at-default probe.
    static RequiredHookList RequiredHooks() {
        return {WC_REQUIRED_HOOK_SET(ZLog::alertWindow), WC_REQUIRED_HOOK_SET(ZLog::getOpenLogDebug)};
    }

    // ---- replaceable for tests ----
    // Console output; unset, lines go to the standard error stream.
    static inline ConsoleSink consoleSink;  // [optional]
    // "Now"; unset, the system's local time.
    static inline Clock clock;  // [optional]
    // Back to the state before the first line: file closed, folder, counts,
    // level names and index list forgotten, console off, start date taken
    // again on the next line. Not for use while other threads log.
    static void ResetState();

private:
    template <class... A> static std::array<FormatArg, sizeof...(A)> Args(A&&... args) {
        return {FormatArg(std::forward<A>(args))...};
    }
    static void EnsureStarted();
    static void AppendLinePrefix(std::string& line, int level, std::string_view origin);
    static void WriteFileLine(int level, std::string_view content, bool shownOnConsole);
    // The console side of a line: an error text repeated within a second is
    // held back and counted, and shown again with its count a second later.
    static void ConsoleLine(int level, std::string_view text, std::string_view line);
    static bool OpenCurrentFile(std::string& report);
    static void ReportFileFailure(const std::string& path, int error, std::string& report);
    static void ReportIndexFailure(const std::string& path, int error);
};

}  // namespace wc
