#pragma once
// Helpers shared by the network tests: a Lua state, a scratch folder, the
// error lines of the logger, and a script host that records the calls.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LogCapture.h"
#include "core/log/ZLog.h"
#include "core/util/WebGL_Confing.h"
#include "net/NetManager.h"
#include "net/NetScriptHost.h"
#include "net/Protocal.h"
#include "net/ProtocalAnalyze.h"

namespace wc::test {

class LuaState {
public:
    LuaState() : L_(luaL_newstate()) { luaL_openlibs(L_); }
    ~LuaState() { lua_close(L_); }
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;
    lua_State* get() const { return L_; }
    operator lua_State*() const { return L_; }

private:
    lua_State* L_;
};

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("wc_net_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Collects the error lines (level 1) written while it lives.
class ErrorLines {
public:
    ErrorLines() {
        previous_ = ZLog::alertWindow;
        ZLog::alertWindow = [this](const std::string&, const std::string& content, bool) {
            std::lock_guard lock(mu_);
            lines_.push_back(content);
        };
    }
    ~ErrorLines() { ZLog::alertWindow = previous_; }
    std::vector<std::string> lines() {
        std::lock_guard lock(mu_);
        return lines_;
    }
    bool Contains(const std::string& part) {
        for (const auto& l : lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::size_t size() { return lines().size(); }

private:
    ZLog::AlertWindow previous_;
    std::mutex mu_;
    std::vector<std::string> lines_;
};

// Everything the logger writes to the console while it lives.
class ConsoleLines {
public:
    std::string Take() { return capture_.Text(); }

private:
    wctest::LogCapture capture_;
};

// Records the script calls of the network layer as text lines such as
// "OnNetAsyncConnected true 3 3" or "OnNetRecv 7 1".
class RecordingScriptHost : public std::enable_shared_from_this<RecordingScriptHost> {
public:
    // The network layer's script calls, into this recorder.
    NetScriptHost::Hooks Hooks() {
        auto self = shared_from_this();
        return {[self](const std::string& name) { return self->GetLuaFunction(name); },
                [self](const std::string& name, std::span<const NetScriptArg> args) { self->CallLuaFunction(name, args); },
                [] { return std::string(); }};
    }
    NetRecvFunction GetLuaFunction(const std::string& name) {
        if (name != "OnNetRecv") return {};
        return [this](std::int32_t type, std::int32_t netId) {
            std::string line = "OnNetRecv ";
            line += std::to_string(type);
            line += ' ';
            line += std::to_string(netId);
            Record(line);
            if (onRecv) onRecv(type, netId);
        };
    }
    void CallLuaFunction(const std::string& name, std::span<const NetScriptArg> args) {
        std::string line = name;
        for (const auto& a : args) {
            if (const bool* b = std::get_if<bool>(&a)) line += *b ? " true" : " false";
            else {
                line += ' ';
                line += std::to_string(std::get<std::int64_t>(a));
            }
        }
        Record(line);
    }
    std::vector<std::string> calls() {
        std::lock_guard lock(mu_);
        return calls_;
    }
    std::function<void(std::int32_t, std::int32_t)> onRecv;

private:
    void Record(std::string line) {
        std::lock_guard lock(mu_);
        calls_.push_back(std::move(line));
    }
    std::mutex mu_;
    std::vector<std::string> calls_;
};

// Runs `step` until `done` holds; false when it never did within `limit`.
// Only a guard against a hang: tests never depend on how long it takes.
inline bool RunUntil(const std::function<void()>& step, const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A started network manager whose script calls are recorded, on the device
// path or on the web build's path (`web`), as start-up would leave it.
class NetManagerFixture : public ::testing::Test {
protected:
    explicit NetManagerFixture(bool web) : web_(web) {}
    void SetUp() override {
        WebGL_Confing::IsWebglRuntime = web_;
        Protocal::ResetForTests();
        host_ = std::make_shared<RecordingScriptHost>();
        NetScriptHost::hooks = host_->Hooks();
        ProtocalAnalyze::RegisterRecvCallback();
        net_ = NetManager::GetInstance();
        net_->OnInit();
        net_->Start();
    }
    void TearDown() override {
        NetScriptHost::hooks = NetScriptHost::Defaults();
        ProtocalAnalyze::onNetRecv = {};
        Protocal::ResetForTests();
        WebGL_Confing::IsWebglRuntime = false;
    }

    NetManager* net_ = nullptr;
    std::shared_ptr<RecordingScriptHost> host_;

private:
    bool web_;
};

}  // namespace wc::test
