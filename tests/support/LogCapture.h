#pragma once
// Collects the console lines the logger writes while it lives, with the
// console switched on; restores the previous sink and switch afterwards.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/log/ZLog.h"

namespace wctest {

class LogCapture {
public:
    LogCapture() : oldSink_(wc::ZLog::consoleSink), oldConsole_(wc::ZLog::m_out_to_console.load()) {
        wc::ZLog::consoleSink = [this](wc::ZLog::ConsoleChannel, std::string_view line) {
            std::lock_guard<std::mutex> g(lock_);
            lines_.emplace_back(line);
            text_.append(line).push_back('\n');
        };
        wc::ZLog::m_out_to_console = true;
    }
    ~LogCapture() {
        wc::ZLog::consoleSink = oldSink_;
        wc::ZLog::m_out_to_console = oldConsole_;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every captured line, each followed by a line end.
    std::string Text() {
        std::lock_guard<std::mutex> g(lock_);
        return text_;
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> g(lock_);
        return lines_;
    }
    bool Has(std::string_view part) { return Text().find(part) != std::string::npos; }
    size_t Count(std::string_view part) {
        std::string t = Text();
        size_t n = 0;
        for (size_t pos = t.find(part); pos != std::string::npos; pos = t.find(part, pos + 1)) ++n;
        return n;
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
    std::string text_;
    wc::ZLog::ConsoleSink oldSink_;
    bool oldConsole_;
};

// The log file's lines (debug lines go to the file only) while it lives:
// the file is written into a temporary folder, and the logger is reset
// afterwards. Make it before the code under test starts threads that log.
class FileLogCapture {
public:
    FileLogCapture() {
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("wc_filelog_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        std::filesystem::create_directories(dir_);
        Reset();
        wc::ZLog::m_log_path = dir_.string();
    }
    ~FileLogCapture() {
        Reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    FileLogCapture(const FileLogCapture&) = delete;
    FileLogCapture& operator=(const FileLogCapture&) = delete;

    std::string Text() const {
        std::string all;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            all += text.str();
        }
        return all;
    }

private:
    // The logger's file state forgotten; the console switch kept.
    static void Reset() {
        const bool console = wc::ZLog::m_out_to_console;
        wc::ZLog::ResetState();
        wc::ZLog::m_out_to_console = console;
    }
    std::filesystem::path dir_;
};

}  // namespace wctest
