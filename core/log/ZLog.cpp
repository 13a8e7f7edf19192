#include "core/log/ZLog.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "core/log/Debugger.h"
#include "engine/app/Application.h"
#include "engine/time/Time.h"

namespace wc {
namespace {

namespace fs = std::filesystem;

// A line quoting outside data (a reply, a file, a message) may be any
// length; past this it is cut at a character boundary and its whole length
// noted, so one hostile field cannot fill the disk.
constexpr std::size_t kMaxLineText = 16 * 1024;

std::string_view Capped(std::string_view text, std::string& room) {
    if (text.size() <= kMaxLineText) return text;
    std::size_t cut = kMaxLineText;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    room.assign(text.substr(0, cut));
    room += " ... [cut, ";
    room += std::to_string(text.size());
    room += " bytes in all]";
    return room;
}

// Guards the whole file sink and the once-only start dates.
std::mutex gWriteLock;
std::mutex gStartLock;
std::atomic<bool> gStarted{false};
// The failure of the log folder has been shown on the console; cleared when
// a file opens again, so a later failure is shown again.
bool gFailureReported = false;

ZLog::LocalTime SystemNow() {
    // The clock is read for every line; the broken-down time is worked out
    // once per second and thread.
    thread_local std::time_t cachedSecond = -1;
    thread_local ZLog::LocalTime cached;
    std::time_t now = std::time(nullptr);
    if (now != cachedSecond) {
        std::tm tm{};
        localtime_r(&now, &tm);
        cached = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
        cachedSecond = now;
    }
    return cached;
}

ZLog::LocalTime Now() { return ZLog::clock ? ZLog::clock() : SystemNow(); }

void AppendTwo(std::string& s, int v) {
    s.push_back(static_cast<char>('0' + (v / 10) % 10));
    s.push_back(static_cast<char>('0' + v % 10));
}

void WriteAll(int fd, const char* data, size_t size, int& error) {
    error = 0;
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void DefaultConsole(ZLog::ConsoleChannel, std::string_view line) {
    std::string out;
    out.reserve(line.size() + 1);
    out.append(line);
    out.push_back('\n');
    int error = 0;
    WriteAll(STDERR_FILENO, out.data(), out.size(), error);
}

// A name read from "log.in" that is a plain file name of the log folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string StemOf(const std::string& logName) {
    constexpr std::string_view ext = ".log";
    if (logName.size() >= ext.size() && logName.compare(logName.size() - ext.size(), ext.size(), ext) == 0)
        return logName.substr(0, logName.size() - ext.size());
    return logName;
}

// The file names of `folder` that match "*" + stem + "*.log".
void CollectMatching(const fs::path& folder, const std::string& stem, std::vector<std::string>& out) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::string name = entry.path().filename().string();
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".log") != 0) continue;
        if (std::string_view(name).substr(0, name.size() - 4).find(stem) != std::string_view::npos)
            out.push_back(std::move(name));
    }
}

// Replaces the index file's content through a temporary file, so a crash
// never leaves half a name in it. Returns 0 or the error number.
int WriteIndexFile(const fs::path& index, const std::string& content) {
    fs::path temp = index;
    temp += ".tmp";
    errno = 0;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return errno ? errno : EIO;
        out << content;
        out.flush();
        if (!out) {
            int error = errno ? errno : EIO;
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            return error;
        }
    }
    std::error_code ec;
    fs::rename(temp, index, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return ec.value();
    }
    return 0;
}

}  // namespace

void ZLog::EnsureStarted() {
    if (gStarted.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> g(gStartLock);
    if (gStarted.load(std::memory_order_relaxed)) return;
    LocalTime t = Now();
    m_log_name = FormatText("log_{0:D4}_{1:D2}_{2:D2}", t.year, t.month, t.day);
    ymd = FormatText("{0:D4}-{1:D2}-{2:D2}", t.year, t.month, t.day);
    m_log_list.reserve(2);
    gStarted.store(true, std::memory_order_release);
}

// "[ZLog][{0} {1}] <origin> ({2}): " with the start date, the time of day and
// the level name.
void ZLog::AppendLinePrefix(std::string& line, int level, std::string_view origin) {
    LocalTime t = Now();
    line += "[ZLog][";
    line += ymd;
    line.push_back(' ');
    AppendTwo(line, t.hour);
    line.push_back(':');
    AppendTwo(line, t.minute);
    line.push_back(':');
    AppendTwo(line, t.second);
    line += "] ";
    line += origin;
    line += " (";
    auto it = mErrorMap.find(level);
    line += it == mErrorMap.end() ? std::string_view("Info") : std::string_view(it->second);
    line += "): ";
}

void ZLog::EngineLog(int level, std::string_view content, std::span<const FormatArg> args) {
    if (content.empty()) return;
    EnsureStarted();
    std::string text;
    if (args.empty()) text.assign(content);
    else FormatTo(text, content, args);
    if (text.size() > kMaxLineText) {
        std::string room;
        text = std::string(Capped(text, room));
    }
    if (level == 1 && alertWindow) alertWindow("host", text, true);
    std::string line;
    line.reserve(48 + text.size());
    AppendLinePrefix(line, level, "Engine");
    line += text;
    const bool console = ShowsOnConsole(level);
    if (console) ConsoleLine(level, text, line);
    WriteFileLine(level, line, console);
}

void ZLog::LuaLog(int level, std::string_view content) {
    EnsureStarted();
    std::string room;
    content = Capped(content, room);
    if (level == 1 && alertWindow) alertWindow("lua", std::string(content), true);
    if (level == 0 || level == 1) m_script_errors.fetch_add(1, std::memory_order_relaxed);
    std::string& line = logStringBuffer;
    line.clear();
    line.reserve(400);
    AppendLinePrefix(line, level, "Lua");
    line += content;
    const bool console = ShowsOnConsole(level);
    if (console) ConsoleLine(level, content, line);
    WriteFileLine(level, line, console);
    line.clear();
}

bool ZLog::ShowsOnConsole(int level) {
    // Levels outside 0..5 show as info, and are filtered as info.
    const int shown = level >= 0 && level <= 5 ? level : 4;
    if (shown > m_console_level.load(std::memory_order_relaxed)) return false;
    return shown <= 1 || m_out_to_console.load(std::memory_order_relaxed);
}

namespace {

// Error texts shown on the console lately: when each was last shown and how
// often it came since. Bounded: a flood of different texts only forgets
// older counts.
struct RepeatedText {
    double shownAt = 0;
    long heldBack = 0;
};
std::mutex gRepeatLock;
std::map<std::string, RepeatedText, std::less<>> gRepeats;
constexpr std::size_t kMaxRepeatTexts = 64;
constexpr double kRepeatSeconds = 1.0;

}  // namespace

void ZLog::ConsoleLine(int level, std::string_view text, std::string_view line) {
    if ((level != 0 && level != 1) || !m_hold_repeats.load(std::memory_order_relaxed)) {
        WriteConsole(level, line);
        return;
    }
    long held = 0;
    {
        const double now = engine::Time::realtimeSinceStartup();
        std::lock_guard<std::mutex> g(gRepeatLock);
        auto it = gRepeats.find(text);
        if (it != gRepeats.end() && now - it->second.shownAt < kRepeatSeconds) {
            it->second.heldBack += 1;
            return;
        }
        if (it == gRepeats.end()) {
            if (gRepeats.size() >= kMaxRepeatTexts) gRepeats.clear();
            it = gRepeats.emplace(std::string(text), RepeatedText{}).first;
        }
        held = it->second.heldBack;
        it->second = RepeatedText{now, 0};
    }
    if (held == 0) {
        WriteConsole(level, line);
        return;
    }
    std::string counted(line);
    counted += FormatText(" (repeated {0} times)", held);
    WriteConsole(level, counted);
}

void ZLog::DebugLog(int level, std::string_view content, std::span<const FormatArg> args) {
    EnsureStarted();
    std::string& text = logStringBuffer;
    text.clear();
    text.reserve(400);
    if (content.find("LuaLog") != std::string_view::npos) {
        text += content;
        for (const auto& a : args) {
            text.push_back(' ');
            text += a.ToString();
        }
    } else if (args.empty()) {
        text += content;
    } else {
        FormatTo(text, content, args);
    }
    std::string room;
    WriteFileLine(level, Capped(text, room), false);
    text.clear();
}

void ZLog::LogDebugArgs(std::string_view content, std::span<const FormatArg> args) {
    if (getOpenLogDebug && getOpenLogDebug()) DebugLog(5, content, args);
}

void ZLog::WriteConsole(int level, std::string_view content) {
    ConsoleChannel channel = level == 3 ? ConsoleChannel::Warning
                             : level == 1 ? ConsoleChannel::Error
                                          : ConsoleChannel::Plain;
    if (consoleSink) consoleSink(channel, content);
    else DefaultConsole(channel, content);
}

void ZLog::WriteLog(int level, std::string_view content) {
    EnsureStarted();
    WriteFileLine(level, content, false);
}

void ZLog::DummyLog(std::string_view content) { WriteConsole(4, content); }

// Called under the write lock: the report is only composed here and shown by
// the caller once the lock is released. One report until a file opens again.
void ZLog::ReportFileFailure(const std::string& path, int error, std::string& report) {
    if (gFailureReported) return;
    gFailureReported = true;
    report = FormatText("[ZLog] {0} cannot be written ({1}); log lines go on to the console", path,
                        std::strerror(error));
}

void ZLog::ReportIndexFailure(const std::string& path, int error) {
    std::string report;
    {
        std::lock_guard<std::mutex> g(gWriteLock);
        ReportFileFailure(path, error, report);
    }
    if (!report.empty()) WriteConsole(1, report);
}

bool ZLog::OpenCurrentFile(std::string& report) {
    int fd = ::open(m_game_log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        ReportFileFailure(m_game_log_path, errno, report);
        return false;
    }
    m_m_game_log_path_fileStream = fd;
    gFailureReported = false;
    return true;
}

void ZLog::WriteFileLine(int level, std::string_view content, bool shownOnConsole) {
    if (level > m_record_level || content.empty()) return;
    std::string report;
    int error = EBADF;
    {
        std::lock_guard<std::mutex> g(gWriteLock);
        if (m_game_log_path.empty() || m_log_line_count >= m_log_max_line_count) {
            // Before OpenLog file lines are dropped, not queued.
            if (m_log_path.empty()) return;
            std::string base = (fs::path(m_log_path) / m_log_name).string();
            std::replace(base.begin(), base.end(), '\\', '/');
            std::string path;
            if (m_log_line_count < m_log_max_line_count) {
                path = base + ".log";
            } else {
                m_log_file_index += 1;
                m_log_line_count = 0;
                path = FormatText("{0}_{1}.log", base, m_log_file_index);
            }
            if (m_m_game_log_path_fileStream >= 0) {
                ::close(m_m_game_log_path_fileStream);
                m_m_game_log_path_fileStream = -1;
            }
            m_game_log_path = std::move(path);
            OpenCurrentFile(report);
        } else if (m_m_game_log_path_fileStream < 0) {
            // The file could not be opened before; the folder may be writable now.
            OpenCurrentFile(report);
        }
        if (m_m_game_log_path_fileStream >= 0) {
            m_log_line_count += 1;
            std::string& w = m_m_game_log_path_streamWriter;
            w.assign(content);
            w.push_back('\n');
            WriteAll(m_m_game_log_path_fileStream, w.data(), w.size(), error);
            if (w.capacity() > 4096) std::string().swap(w);
            if (error) ReportFileFailure(m_game_log_path, error, report);
        }
    }
    // The console is written outside the lock: whatever listens to it may log
    // in turn.
    if (!report.empty()) WriteConsole(1, report);
    // A line the file did not take still reaches the console, marked as the
    // logger's own like every console line of it.
    if (error && !shownOnConsole) {
        if (content.starts_with("[ZLog]")) WriteConsole(level, content);
        else WriteConsole(level, "[ZLog] " + std::string(content));
    }
}

void ZLog::OpenLog() {
    EnsureStarted();
    Debugger::log = [](std::string_view f, std::span<const FormatArg> a) { EngineLog(4, f, a); };
    Debugger::logWarning = [](std::string_view f, std::span<const FormatArg> a) { EngineLog(3, f, a); };
    Debugger::logError = [](std::string_view f, std::span<const FormatArg> a) { EngineLog(1, f, a); };
    Debugger::luaLog = [](int level, std::string_view text) { LuaLog(level, text); };

    mErrorMap.clear();
    mErrorMap[1] = "Error";
    mErrorMap[4] = "Info";
    mErrorMap[5] = "Debug";
    mErrorMap[3] = "Warn";
    mErrorMap[0] = "Critical";
    mErrorMap[6] = "Count";
    mErrorMap[2] = "Maintance";

    if (engine::Application::isEditor) m_out_to_console = true;

    // Without a data folder there is nowhere to write; the index file is never
    // looked for in the working folder.
    if (engine::Application::persistentDataPath.empty()) return;
    {
        std::lock_guard<std::mutex> g(gWriteLock);
        // A second start of logging in the same run and folder must not move
        // this run's own file aside as if it were the previous run's.
        if (m_log_path == engine::Application::persistentDataPath) return;
        m_log_path = engine::Application::persistentDataPath;
    }
    const fs::path folder(m_log_path);
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string current = m_log_name + ".log";
    const fs::path index = folder / "log.in";

    if (!fs::exists(index, ec)) {
        if (int error = WriteIndexFile(index, current)) ReportIndexFailure(index.string(), error);
        return;
    }

    m_log_list.clear();
    std::string previous;
    {
        std::ifstream in(index, std::ios::binary);
        std::string line;
        bool first = true;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (first) {
                if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
                previous = line;
                first = false;
                continue;
            }
            if (line.empty()) break;
            m_log_list.push_back(line);
        }
    }
    fs::resize_file(index, 0, ec);

    if (!previous.empty()) {
        try {
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.is_regular_file() && entry.path().filename().string().find("last_log") != std::string::npos)
                    fs::remove(entry.path());
            }
            if (IsPlainName(previous) && fs::is_regular_file(folder / previous)) {
                std::vector<std::string> names;
                // A name whose stem is empty would take every log file of the
                // folder, whoever wrote it; such a line is skipped.
                std::string stem = StemOf(previous);
                if (!stem.empty()) CollectMatching(folder, stem, names);
                for (const auto& earlier : m_log_list) {
                    std::string s = StemOf(earlier);
                    if (IsPlainName(earlier) && !s.empty()) CollectMatching(folder, s, names);
                }
                std::sort(names.begin(), names.end());
                names.erase(std::unique(names.begin(), names.end()), names.end());
                for (size_t i = 0; i < names.size(); ++i)
                    fs::rename(folder / names[i], folder / FormatText("last_log_{0}.log", i));
            }
        } catch (const std::exception& e) {
            LogError("Rename log file to lastLog failed, platform = {0} error = {1}", engine::Application::platform,
                     e.what());
        }
    }

    if (int error = WriteIndexFile(index, current)) ReportIndexFailure(index.string(), error);
}

void ZLog::ResetState() {
    {
        std::lock_guard<std::mutex> g(gRepeatLock);
        gRepeats.clear();
    }
    m_console_level = 5;
    m_hold_repeats = false;
    m_script_errors = 0;
    {
        std::lock_guard<std::mutex> g(gWriteLock);
        if (m_m_game_log_path_fileStream >= 0) ::close(m_m_game_log_path_fileStream);
        m_m_game_log_path_fileStream = -1;
        m_m_game_log_path_streamWriter.clear();
        m_game_log_path.clear();
        m_log_path.clear();
        m_log_line_count = 0;
        m_log_file_index = 0;
        gFailureReported = false;
    }
    mErrorMap.clear();
    m_log_list.clear();
    m_out_to_console = false;
    std::lock_guard<std::mutex> g(gStartLock);
    m_log_name.clear();
    ymd.clear();
    gStarted.store(false, std::memory_order_release);
}

std::string ValueSummary(std::string_view value) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    std::string hex;
    if (EVP_Digest(value.data(), value.size(), digest, &len, EVP_sha256(), nullptr) == 1) {
        static const char kHex[] = "0123456789abcdef";
        for (unsigned int i = 0; i < 4 && i < len; ++i) {
            hex += kHex[digest[i] >> 4];
            hex += kHex[digest[i] & 15];
        }
    }
    std::string summary = "(";
    summary += std::to_string(value.size());
    summary += " bytes, sha256 ";
    summary += hex;
    summary += "\u2026)";
    return summary;
}

}  // namespace wc
