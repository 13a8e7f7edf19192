/*
 * Reloads the script side and starts it. Reload refreshes the script pack and the resource lists,
 * makes sure main.lua has run, and then splits. A reconnect reloads one script and carries on at
 * once; a first start loads the shaders, and their completion launches a task that waits until
 * they are ready and then calls StartLua. Script files and functions are run through Guarded, so a
 * failure is logged and the later steps still follow. ManagerTrace gets a note just before each
 * traced call, which makes the order visible.
 */
#include "client/reload/ScriptStartup.h"

#include <exception>
#include <string>

#include "client/managers/Managers.h"
#include "fx/FxManager.h"
#include "model/ModelDataManager.h"
#include "core/log/ZLog.h"
#include "engine/time/Time.h"
#include "net/ProtocalAnalyze.h"
#include "platform/MiniGameHelper.h"
#include "resource/ResService.h"
#include "scene/ShaderManager.h"
#include "script/LuaLoader.h"
#include "script/LuaScriptMgr.h"
#include "ui/manager/UIResourceManager.h"

namespace wc {

namespace {

// The script manager throws for a missing per-frame function; here that is
// a logged miss, as for any other missing script function.
template <class F> void Guarded(const char* what, const std::string& name, F&& f) {
    // Returns normally whether or not f threw, so the caller can't tell that the step failed and
    // goes on.
    try {
        f();
    } catch (const std::exception& e) {
        ZLog::LogWarning("{0}({1}) failed: {2}", what, name, e.what());
    }
}

float Now() { return engine::Time::realtimeSinceStartup(); }

LuaScriptMgr& Scripts() { return LuaScriptMgr::GetInstance(); }

void SetLuaUpdateFun(const std::string& name) {
    ManagerTrace::Note("LuaScriptMgr.SetLuaUpdateFun", name);
    Guarded("LuaScriptMgr.SetLuaUpdateFun", name, [&] { Scripts().SetLuaUpdateFun(name); });
}

}  // namespace

void ScriptStartup::CallLuaFunction(const std::string& name) {
    ManagerTrace::Note("LuaScriptMgr.CallLuaFunction", name);
    Guarded("LuaScriptMgr.CallLuaFunction", name, [&] { Scripts().CallLuaFunction(name); });
}

// ---------------------------------------------------------------- reload

void ScriptStartup::Reload(const Request& request, bool& loadMainLua, bool& hasUpdate) {
    ZLog::Log("[keypath] wClientProxy_Reload_begin at Time: {0}", Now());
    ManagerTrace::Note("LuaLoader.ReloadPak");
    // A failed pack reload is logged and the rest of the reload still runs.
    if (!LuaLoader::GetInstance().ReloadPak()) ZLog::Log("[keypath] LuaLoad reload pak error");
    ManagerTrace::Note("ResService.ClearList");
    ResService::GetInstance().ClearList();
    ManagerTrace::Note("LuaScriptMgr.SetGlobalBool", "OPEN_DEBUG_MODULE");
    // Set before the loader starts and main.lua runs, so scripts can read it while they load.
    Scripts().SetLuaBool("OPEN_DEBUG_MODULE", request.openDebugModule);
    ManagerTrace::Note("LuaLoader.Start");
    Guarded("LuaLoader.Start", "", [] { LuaLoader::GetInstance().Start(); });
    LoadMainLua(loadMainLua);
    ManagerTrace::Note("UIResourceManager.Reload");
    if (UIResourceManager* ui = UIResourceManager::existing()) ui->Reload();
    if (request.isReConnect) {
        // The flag is used up here: the effect dependencies are read again on a reconnect that
        // brought an update, and the next reconnect doesn't repeat it. A first start leaves the
        // flag alone.
        if (hasUpdate) {
            ManagerTrace::Note("FxManager.ReadEffectDependencyConfig");
            FxManager::GetInstance().ReadEffectDependencyConfig();
        }
        hasUpdate = false;
        ManagerTrace::Note("LuaScriptMgr.ReloadFile", "reload");
        Guarded("LuaScriptMgr.ReloadFile", "reload", [] { Scripts().ReloadFile("reload"); });
        // Hooked up after the file was reloaded, so the name is looked up among the functions as
        // they now stand.
        SetLuaUpdateFun("update");
        CallLuaFunction("ReConnectSuccess");
    } else {
        const float now = Now();
        ZLog::Log("[timeLog] Begin to load shader!! startTime = {0}", now);
        // StartLuaAfterShaderComplete measures the shader loading time from this value.
        ShaderManager::StartLoadShaderTime = now;
        ManagerTrace::Note("ShaderManager.LoadShaderBundle");
        // The registry keeps the completion until the next load replaces it
        // or the registry goes: then the scripts are not started from here.
        // One start per first-start reload: a load restarted before it
        // finished completes twice (its earlier batches still land), and a
        // later reload's completion replaces this one.
        const int reload = ++firstStarts_;
        // startTask is copied into the completion, since request is just a reference and may be
        // gone by the time the shaders are loaded.
        ShaderManager::GetInstance().LoadShaderBundle(
            nullptr,
            [reload, start = request.startTask] {
                // Two first starts in a row get the numbers 1 and 2. A late completion of 1 finds
                // firstStarts_ at 2 and returns. The first completion of 2 sets waitStarted_ to 2,
                // and another one finds it there and returns.
                if (reload != firstStarts_ || waitStarted_ == reload) return;
                waitStarted_ = reload;
                engine::Task wait = StartLuaAfterShaderComplete();
                // A starter given by the caller takes over the task and decides how it runs;
                // otherwise the engine's task system does.
                if (start) {
                    start(std::move(wait));
                } else {
                    engine::Tasks::Start(std::move(wait));
                }
            },
            true);
    }
    ZLog::Log("[keypath] wClientProxy_Reload_end at Time: {0}", Now());
}

void ScriptStartup::LoadMainLua(bool& loadMainLua) {
    // The flag belongs to the caller and outlives this call, so it is what holds main.lua to one
    // run across reloads; once cleared, the next reload runs the file again.
    if (loadMainLua) return;
    ManagerTrace::Note("LuaScriptMgr.DoFile", "main.lua");
    Guarded("LuaScriptMgr.DoFile", "main.lua", [] { Scripts().DoFile("main.lua"); });
    // Not run again, also when it failed.
    loadMainLua = true;
}

engine::Task ScriptStartup::StartLuaAfterShaderComplete() {
    // Asks the shader manager again each frame, whatever the completion said. There is no time
    // limit: the scripts don't start while it reports shaders outstanding.
    while (!ShaderManager::GetInstance().CheckAllShaderLoadComplete()) {
        ZLog::Log("Shader not load complete yet, can't start lua!!!");
        co_await engine::NextFrame{};
    }
    // One more frame passes even if the first check succeeds, so StartLua doesn't run inside the
    // shader completion.
    co_await engine::NextFrame{};
    ZLog::Log("[timeLog] end to load shader!! 耗时 = {0} ms", (Now() - ShaderManager::StartLoadShaderTime) * 1000.0f);
    const float begin = Now();
    ZLog::Log("[timeLog] wClientProxy startLua. startTime = {0}", begin);
    StartLua();
    ZLog::Log("[timeLog] wClientProxy startLua end. 耗时 = {0} ms", (Now() - begin) * 1000.0f);
}

void ScriptStartup::StartLua() {
    ManagerTrace::Note("MiniGameHelper.DoLuaPerfRecord");
    MiniGameHelperInst::Inst().DoLuaPerfRecord();
    // Comes before the per-frame functions are hooked up, so no update reaches scripts that
    // haven't started.
    CallLuaFunction("start");
    // An optional hook. It is called even if the script's start failed, because CallLuaFunction
    // logs that error and returns.
    if (ScriptStartup::onScriptsStarted) ScriptStartup::onScriptsStarted();
    SetLuaUpdateFun("update");
    ManagerTrace::Note("LuaScriptMgr.SetLuaLateUpdateFun", "LateUpdate");
    Guarded("LuaScriptMgr.SetLuaLateUpdateFun", "LateUpdate", [] { Scripts().SetLuaLateUpdateFun("LateUpdate"); });
    ManagerTrace::Note("LuaScriptMgr.SetLuaFixedUpdateFun", "FixedUpdate");
    Guarded("LuaScriptMgr.SetLuaFixedUpdateFun", "FixedUpdate", [] { Scripts().SetLuaFixedUpdateFun("FixedUpdate"); });
    CallLuaFunction("OnCreateUiManager");
    ManagerTrace::Note("ModelDataManager.ReadModelDataSkinQuality");
    ModelDataManager::GetInstance().ReadModelDataSkinQuality();
    ManagerTrace::Note("ProtocalAnalyze.RegisterRecvCallback");
    ProtocalAnalyze::RegisterRecvCallback();
    ManagerTrace::Note("UIResourceManager.mRealSynchronization");
    // Switched on last, when the scripts have been started and the receive callback is registered.
    UIResourceManager::mRealSynchronization = true;
}

}  // namespace wc
