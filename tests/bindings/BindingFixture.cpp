/*
 * Builds a fresh script host around each test and takes it down again. SetUp redirects the log and
 * the script manager's static path and file hooks, then creates the manager, registers the
 * bindings and starts it; TearDown undoes this. In between, Run executes chunks, Eval builds on
 * Run to read a value, and Errors filters the captured log lines.
 */
#include "tests/bindings/BindingFixture.h"

#include "bindings/LuaBinder.h"
#include "engine/core/Scene.h"
#include "script/BridgeLog.h"
#include "script/CoreBootstrap.h"
#include "script/LuaState.h"
#include "script/cookies/CookieManager.h"

namespace bindtest {

// The host's minimal bootstrap, with a traceback that adds nothing so the
// error texts the tests compare stay exact.
const std::string kBootstrap = std::string(wc::kCoreBootstrap) + "function traceback(msg) return \"\" end\n";

void BindingTest::SetUp() {
    wc::BridgeLog::sink = [this](bool lua, int level, const std::string& text) {
        lines.push_back({lua, level, text});
    };
    // The hooks are static and outlive the fixture, so they are kept here for TearDown to put
    // back.
    savedPath_ = wc::LuaScriptMgr::mLuaPath;
    savedBuf_ = wc::LuaScriptMgr::mLuaGetBuf;
    wc::LuaScriptMgr::DestroyInstance();
    wc::LuaScriptMgr::LuaPath([](const std::string& name) { return name; });
    wc::LuaScriptMgr::LuaGetBuf([this](const std::string& name)
                                    -> std::optional<std::vector<std::uint8_t>> {
        std::string text;
        // The test's own table is searched first, so an entry named core/global.lua replaces the
        // bootstrap.
        if (auto it = files.find(name); it != files.end())
            text = it->second;
        else if (name == "core/global.lua")
            text = kBootstrap;
        else
            return std::nullopt;
        return std::vector<std::uint8_t>(text.begin(), text.end());
    });
    mgr = &wc::LuaScriptMgr::GetInstance();
    state = mgr->lua.get();
    L = state->L;
    wc::LuaBinder::Bind(*state);
    RegisterMore(*state);
    mgr->Start();
    // Lines logged during start are dropped, so a test sees only what it caused itself.
    lines.clear();
}

void BindingTest::TearDown() {
    wc::CookieManager::DestroyInstance();
    wc::LuaScriptMgr::DestroyInstance();
    wc::LuaScriptMgr::mLuaPath = savedPath_;
    wc::LuaScriptMgr::mLuaGetBuf = savedBuf_;
    engine::Scene::DestroyAll();
    // The sink captures this, so it must be cleared before the fixture goes; clearing it last
    // still records lines logged during the teardown.
    wc::BridgeLog::sink = nullptr;
}

std::string BindingTest::Run(const std::string& code) {
    std::string err;
    state->LuaLoadBuffer(
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(code.data()), code.size()), "test",
        err);
    return err;
}

std::string BindingTest::Eval(const std::string& expression) {
    // The value passes through the global __result as text, so 1 == 1 comes back as "true" and nil
    // as "nil".
    std::string err = Run("__result = tostring(" + expression + ")");
    if (!err.empty()) return "<error: " + err + ">";
    lua_getglobal(L, "__result");
    std::string v = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    // The text was copied into v first, because Lua may free the string once it is off the stack.
    lua_pop(L, 1);
    return v;
}

std::vector<std::string> BindingTest::Errors() const {
    std::vector<std::string> out;
    for (const Line& l : lines)
        if (l.level == 1) out.push_back(l.text);
    return out;
}

}  // namespace bindtest
