#include "bindings/ScriptRunner.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "bindings/LuaBinder.h"
#include "core/settings/Settings.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "engine/app/Application.h"
#include "engine/loop/FrameLoop.h"
#include "engine/task/Task.h"
#include "net/HttpAccessor.h"
#include "net/ProtocalAnalyze.h"
#include "resource/ResService.h"
#include "resource/bundle/BatchManager.h"
#include "script/BridgeLog.h"
#include "script/CoreBootstrap.h"
#include "script/LuaScriptMgr.h"
#include "script/LuaState.h"
#include "script/cookies/CookieManager.h"

namespace wc {
namespace {

// Longest wait for the answers of a script's HTTP requests.
constexpr Setting kScriptHttpWaitMs{"script.http_wait_ms", "30000"};


std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& p) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool g_scriptError = false;

// Frames the runner waits at most for the file's bundle loads.
constexpr int kMaxLoadFrames = 600;

// The scripts' `error` logs and goes on; the runner also remembers it.
int RecordingError(lua_State* L) {
    g_scriptError = true;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
}

// Restores the script manager's static hooks and folders when the run ends.
struct HostScope {
    LuaScriptMgr::LuaPathDelegate path = LuaScriptMgr::mLuaPath;
    LuaScriptMgr::LuaGetBuffDelegate buf = LuaScriptMgr::mLuaGetBuf;
    // Game messages and connection events reach the file's functions; the
    // file defines "OnNetRecv" while it runs, so it is looked up per message.
    NetRecvFunction recv = ProtocalAnalyze::onNetRecv;
    HostScope() { ProtocalAnalyze::onNetRecv = ProtocalAnalyze::CallByName("OnNetRecv"); }
    ~HostScope() {
        ProtocalAnalyze::onNetRecv = recv;
        CookieManager::DestroyInstance();  // writes its pending saves while the state lives
        LuaScriptMgr::DestroyInstance();
        LuaScriptMgr::mLuaPath = path;
        LuaScriptMgr::mLuaGetBuf = buf;
    }
};

}  // namespace

int RunScriptFile(const std::string& path, const std::string& writableDir) {
    if (!writableDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(writableDir, ec);
        engine::Application::persistentDataPath = writableDir;
        Util::m_persistent_data_path = writableDir;
    }
    std::filesystem::path file(path);
    std::optional<std::vector<std::uint8_t>> bytes = ReadFile(file);
    if (!bytes) {
        BridgeLog::LuaLog(1, FormatText("Load lua file failed: {0}", path));
        return 1;
    }
    const std::string folder = file.parent_path().empty() ? std::string(".") : file.parent_path().string();

    HostScope scope;
    CookieManager::DestroyInstance();  // bound to the state that goes now
    LuaScriptMgr::DestroyInstance();
    // Modules come from the file's folder; a name that would leave it finds nothing.
    LuaScriptMgr::LuaPath([](const std::string& name) { return name; });
    LuaScriptMgr::LuaGetBuf([folder](const std::string& name)
                                -> std::optional<std::vector<std::uint8_t>> {
        std::string full = Util::JoinRootPath(folder + "/", name);
        if (!full.empty())
            if (auto b = ReadFile(full)) return b;
        if (name == "core/global.lua") return std::vector<std::uint8_t>(kCoreBootstrap, kCoreBootstrap + sizeof(kCoreBootstrap) - 1);
        return std::nullopt;
    });

    LuaScriptMgr& mgr = LuaScriptMgr::GetInstance();
    LuaState& state = *mgr.lua;
    try {
        LuaBinder::Bind(state);
        mgr.Start();
    } catch (const std::exception& e) {
        BridgeLog::LuaLog(1, e.what());
        return 1;
    }
    lua_State* L = state.L;
    // No engine configuration runs here; the one the file sees by default
    // shows what it prints (the file may define its own).
    lua_getglobal(L, "ConfigTable");
    const bool haveConfig = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!haveConfig) mgr.DoString("ConfigTable = { open_lua_print = \"1\" }");
    lua_getglobal(L, "error");
    lua_pushcclosure(L, RecordingError, 1);
    lua_setglobal(L, "error");
    g_scriptError = false;

    // Resources are read as they lie in the writable folder.
    ResService& res = ResService::GetInstance();
    const bool readOutSide = res.BResReadOutSide;
    res.BResReadOutSide = true;
    std::string err;
    state.LuaLoadBuffer(*bytes, file.filename().string(), err);
    // Bundle loads and HTTP requests the file started finish across frames:
    // frames run while any is in flight, within bounds, so each callback
    // still reaches the file's functions.
    if (err.empty()) {
        engine::FrameLoop loop;
        HttpAccessor& http = HttpAccessor::GetInstance();
        const long httpWaitMs = std::strtol(kScriptHttpWaitMs.Value().c_str(), nullptr, 10);
        const auto httpEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(httpWaitMs);
        for (int frame = 0;; ++frame) {
            const bool bundles = frame < kMaxLoadFrames && BatchManager::HasInstance() &&
                                 BatchManager::instance().HasWorkInFlight();
            const bool requests = http.Busy() && std::chrono::steady_clock::now() < httpEnd;
            if (!bundles && !requests) break;
            if (requests) http.WaitForActivity(bundles ? 0 : 10);
            loop.RunFrame();
            if (BatchManager::HasInstance()) BatchManager::instance().OnLateUpdate();
        }
    }
    // What is still outstanding holds script functions of a state that goes
    // with the run: it is dropped before.
    if (HttpAccessor::GetInstance().Busy())
        BridgeLog::LuaLog(3, "HTTP requests of the script got no answer in time; they are dropped");
    HttpAccessor::GetInstance().CancelAll();
    // So do the tasks it started and that wait for frames no longer run.
    engine::Tasks::Clear();
    res.BResReadOutSide = readOutSide;
    const bool failed = !err.empty() || g_scriptError;
    g_scriptError = false;
    return failed ? 1 : 0;
}

}  // namespace wc
