#pragma once
// Helpers shared by the network tests: a Lua state, a scratch folder, the
// error lines of the logger, and scripts that record the network layer's
// calls.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LogCapture.h"
#include "core/log/ZLog.h"
#include "core/util/WebGL_Confing.h"
#include "net/NetManager.h"
#include "net/Protocal.h"
#include "net/ProtocalAnalyze.h"
#include "script/CoreBootstrap.h"
#include "script/LuaScriptMgr.h"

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

// The scripts the network layer calls, in a real script manager: a small
// script records every call as a text line such as "OnNetAsyncConnected
// true 3 3" or "OnNetRecv 7 1", and a receive also runs `onRecv` (through
// the function "test_on_recv" the host gives the script).
class ScriptedHost {
public:
    ScriptedHost() {
        savedPath_ = LuaScriptMgr::mLuaPath;
        savedBuf_ = LuaScriptMgr::mLuaGetBuf;
        LuaScriptMgr::DestroyInstance();
        LuaScriptMgr::LuaPath([](const std::string& name) { return name; });
        LuaScriptMgr::LuaGetBuf([](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
            if (name != "core/global.lua") return std::nullopt;
            const std::string text = std::string(kCoreBootstrap) + kScript;
            return std::vector<std::uint8_t>(text.begin(), text.end());
        });
        LuaScriptMgr& mgr = LuaScriptMgr::GetInstance();
        current_ = this;
        lua_register(mgr.GetL(), "test_on_recv", &OnRecvFromScript);
        mgr.Start();
    }
    ~ScriptedHost() {
        current_ = nullptr;
        LuaScriptMgr::DestroyInstance();
        LuaScriptMgr::mLuaPath = savedPath_;
        LuaScriptMgr::mLuaGetBuf = savedBuf_;
    }
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    // The lines recorded so far, in order.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        lua_State* L = LuaScriptMgr::GetInstance().GetL();
        lua_getglobal(L, "calls");
        for (int i = 1, n = static_cast<int>(lua_objlen(L, -1)); i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            out.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }
    std::function<void(std::int32_t, std::int32_t)> onRecv;

private:
    static constexpr const char* kScript = R"LUA(
calls = {}
local function record(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
    calls[#calls + 1] = table.concat(parts, " ")
end
function OnNetRecv(type, netId)
    record("OnNetRecv", type, netId)
    test_on_recv(type, netId)
end
function OnNetAsyncConnected(ok, handle, netId) record("OnNetAsyncConnected", ok, handle, netId) end
function OnNetDisconnect(netId) record("OnNetDisconnect", netId) end
)LUA";

    static int OnRecvFromScript(lua_State* L) {
        const auto type = static_cast<std::int32_t>(lua_tonumber(L, 1));
        const auto netId = static_cast<std::int32_t>(lua_tonumber(L, 2));
        if (current_ && current_->onRecv) current_->onRecv(type, netId);
        return 0;
    }

    static inline ScriptedHost* current_ = nullptr;
    LuaScriptMgr::LuaPathDelegate savedPath_;
    LuaScriptMgr::LuaGetBuffDelegate savedBuf_;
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
        host_ = std::make_unique<ScriptedHost>();
        ProtocalAnalyze::RegisterRecvCallback();
        net_ = NetManager::GetInstance();
        net_->OnInit();
        net_->Start();
    }
    void TearDown() override {
        ProtocalAnalyze::onNetRecv = {};
        host_.reset();
        Protocal::ResetForTests();
        WebGL_Confing::IsWebglRuntime = false;
    }

    NetManager* net_ = nullptr;
    std::unique_ptr<ScriptedHost> host_;

private:
    bool web_;
};

}  // namespace wc::test
