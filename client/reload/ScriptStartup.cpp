#include "client/reload/ScriptStartup.h"

#include <exception>

#include "core/log/ZLog.h"
#include "engine/time/Time.h"
#include "resource/ResService.h"
#include "script/LuaLoader.h"
#include "script/LuaScriptMgr.h"

namespace wc {

namespace {

// The script manager throws for a missing per-frame function; here that is
// a logged miss, as for any other missing script function.
template <class F> void Guarded(const char* what, const std::string& name, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ZLog::LogWarning("{0}({1}) failed: {2}", what, name, e.what());
    }
}

}  // namespace

// ---------------------------------------------------------------- default table

ReloadHooks ReloadHooks::Defaults() {
    ReloadHooks h;
    h.ReloadPak = [] { return LuaLoader::GetInstance().ReloadPak(); };
    h.StartLoader = [] { Guarded("LuaLoader.Start", "", [] { LuaLoader::GetInstance().Start(); }); };
    h.ClearResList = [] { ResService::GetInstance().ClearList(); };
    h.SetLuaBool = [](const std::string& name, bool value) { LuaScriptMgr::GetInstance().SetLuaBool(name, value); };
    h.DoFile = [](const std::string& fileName) {
        bool ran = false;
        Guarded("LuaScriptMgr.DoFile", fileName, [&] { ran = LuaScriptMgr::GetInstance().DoFile(fileName).has_value(); });
        return ran;
    };
    h.ReloadFile = [](const std::string& fileName) {
        Guarded("LuaScriptMgr.ReloadFile", fileName, [&] { LuaScriptMgr::GetInstance().ReloadFile(fileName); });
    };
    h.CallLuaFunction = [](const std::string& name) {
        Guarded("LuaScriptMgr.CallLuaFunction", name, [&] { LuaScriptMgr::GetInstance().CallLuaFunction(name); });
    };
    h.SetLuaUpdateFun = [](const std::string& name) {
        Guarded("LuaScriptMgr.SetLuaUpdateFun", name, [&] { LuaScriptMgr::GetInstance().SetLuaUpdateFun(name); });
    };
    h.SetLuaLateUpdateFun = [](const std::string& name) {
        Guarded("LuaScriptMgr.SetLuaLateUpdateFun", name, [&] { LuaScriptMgr::GetInstance().SetLuaLateUpdateFun(name); });
    };
    h.SetLuaFixedUpdateFun = [](const std::string& name) {
        Guarded("LuaScriptMgr.SetLuaFixedUpdateFun", name,
                [&] { LuaScriptMgr::GetInstance().SetLuaFixedUpdateFun(name); });
    };
    auto shaderStart = std::make_shared<float>(0.0f);
    h.StartLoadShaderTime = [shaderStart] { return *shaderStart; };
    h.SetStartLoadShaderTime = [shaderStart](float t) { *shaderStart = t; };
    h.Now = [] { return engine::Time::realtimeSinceStartup(); };
    return h;
}

// ---------------------------------------------------------------- reload

void ScriptStartup::Reload(const std::shared_ptr<ReloadHooks>& hooks, bool isReConnect, bool& loadMainLua,
                           bool& hasUpdate) {
    ReloadHooks& s = *hooks;
    ZLog::Log("[keypath] wClientProxy_Reload_begin at Time: {0}", s.Now());
    if (!s.ReloadPak()) ZLog::Log("[keypath] LuaLoad reload pak error");
    s.ClearResList();
    s.SetLuaBool("OPEN_DEBUG_MODULE", s.OpenDebugModule());
    s.StartLoader();
    LoadMainLua(s, loadMainLua);
    s.ReloadUIResource();
    if (isReConnect) {
        if (hasUpdate) s.ReadEffectDependencyConfig();
        hasUpdate = false;
        s.ReloadFile("reload");
        s.SetLuaUpdateFun("update");
        s.CallLuaFunction("ReConnectSuccess");
    } else {
        const float now = s.Now();
        ZLog::Log("[timeLog] Begin to load shader!! startTime = {0}", now);
        s.SetStartLoadShaderTime(now);
        std::weak_ptr<ReloadHooks> weak = hooks;
        s.LoadShaderBundle([weak] {
            if (std::shared_ptr<ReloadHooks> live = weak.lock()) live->StartTask(StartLuaAfterShaderComplete(live));
        });
    }
    ZLog::Log("[keypath] wClientProxy_Reload_end at Time: {0}", s.Now());
    s.PrintObfuscatorInfo();
}

void ScriptStartup::LoadMainLua(ReloadHooks& s, bool& loadMainLua) {
    if (loadMainLua) return;
    s.DoFile("main.lua");
    // Not run again, also when it failed.
    loadMainLua = true;
}

engine::Task ScriptStartup::StartLuaAfterShaderComplete(std::shared_ptr<ReloadHooks> hooks) {
    ReloadHooks& s = *hooks;
    while (!s.AllShaderLoadComplete()) {
        ZLog::Log("Shader not load complete yet, can't start lua!!!");
        co_await engine::NextFrame{};
    }
    co_await engine::NextFrame{};
    ZLog::Log("[timeLog] end to load shader!! 耗时 = {0} ms", (s.Now() - s.StartLoadShaderTime()) * 1000.0f);
    const float begin = s.Now();
    ZLog::Log("[timeLog] wClientProxy startLua. startTime = {0}", begin);
    StartLua(s);
    ZLog::Log("[timeLog] wClientProxy startLua end. 耗时 = {0} ms", (s.Now() - begin) * 1000.0f);
}

void ScriptStartup::StartLua(ReloadHooks& s) {
    s.DoLuaPerfRecord();
    s.CallLuaFunction("start");
    if (ScriptStartup::onScriptsStarted) ScriptStartup::onScriptsStarted();
    s.SetLuaUpdateFun("update");
    s.SetLuaLateUpdateFun("LateUpdate");
    s.SetLuaFixedUpdateFun("FixedUpdate");
    s.CallLuaFunction("OnCreateUiManager");
    s.ReadModelDataSkinQuality();
    s.RegisterRecvCallback();
    s.SetRealSynchronization(true);
}

}  // namespace wc
