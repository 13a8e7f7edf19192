/*
 * Gives each logger test its own folder and a known set of static hooks on ZLog, Debugger and
 * Application. SetUp resets the logger state before it installs the hooks, and TearDown clears
 * them again because two of them capture the fixture. Lines sent to the console collect in
 * console_ under consoleLock_, and ConsoleTexts copies them out under the same lock. ReadFile and
 * ReadLines give a test what reached the disk.
 */
#pragma once
// Shared fixture of the logger tests: a fresh data folder, a fixed clock and
// a console that records its lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/log/Debugger.h"
#include "core/log/ZLog.h"
#include "engine/app/Application.h"

namespace logtest {

namespace fs = std::filesystem;

struct ConsoleLine {
    wc::ZLog::ConsoleChannel channel;
    std::string text;
};

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const fs::path& p, const std::string& content) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

// Binary mode keeps a carriage return as part of the line. A missing file gives an empty list, and
// a last line without a line end still counts.
inline std::vector<std::string> ReadLines(const fs::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

class LogFixture : public testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // The process id and a random number keep test processes that run side by side out of each
        // other's folder.
        dir_ = fs::path(testing::TempDir()) /
               ("zlog_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        fs::create_directories(dir_);
        engine::Application::persistentDataPath = dir_.string();
        engine::Application::isEditor = false;
        engine::Application::platform = "Android";
        wc::ZLog::ResetState();
        wc::ZLog::clock = [this] { return now_; };
        // The sink may be called from several threads, hence the lock. The view does not own its
        // text, so it is copied before the call returns.
        wc::ZLog::consoleSink = [this](wc::ZLog::ConsoleChannel ch, std::string_view line) {
            std::lock_guard<std::mutex> g(consoleLock_);
            console_.push_back({ch, std::string(line)});
        };
        wc::ZLog::alertWindow = nullptr;
        wc::ZLog::getOpenLogDebug = nullptr;
        wc::Debugger::tracebackText = nullptr;
    }

    void TearDown() override {
        wc::ZLog::ResetState();
        wc::ZLog::clock = nullptr;
        wc::ZLog::consoleSink = nullptr;
        wc::ZLog::alertWindow = nullptr;
        wc::ZLog::getOpenLogDebug = nullptr;
        wc::Debugger::log = nullptr;
        wc::Debugger::logWarning = nullptr;
        wc::Debugger::logError = nullptr;
        wc::Debugger::luaLog = nullptr;
        wc::Debugger::tracebackText = nullptr;
        engine::Application::persistentDataPath.clear();
        // The error_code form reports a failed removal without throwing.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::vector<std::string> ConsoleTexts() {
        std::lock_guard<std::mutex> g(consoleLock_);
        std::vector<std::string> out;
        for (auto& l : console_) out.push_back(l.text);
        return out;
    }

    // The line prefix the fixed clock gives.
    static std::string Prefix(const std::string& origin, const std::string& level) {
        return "[ZLog][2026-03-04 05:06:07] " + origin + " (" + level + "): ";
    }

    fs::path FirstFile() const { return dir_ / "log_2026_03_04.log"; }

    fs::path dir_;
    // Prefix and FirstFile spell this time out as literals, so the three must change together.
    wc::ZLog::LocalTime now_{2026, 3, 4, 5, 6, 7};
    std::mutex consoleLock_;
    std::vector<ConsoleLine> console_;
};

}  // namespace logtest
