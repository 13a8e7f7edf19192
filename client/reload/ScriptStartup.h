#pragma once
// The script side of finishing a hot update: reopen the script packages,
// start the Lua state, run "main.lua" once per process and reload the UI
// resource settings; then either start the game scripts (first start: after
// every shader bundle has loaded) or tell them the client reconnected (the
// update ran again while the game was running).
//
// The driver's Reload and StartLua call these; everything runs on the main
// thread, the shader wait as a resumable task on the driver.
#include <functional>
#include <memory>
#include <string>

#include "engine/task/Task.h"

namespace wc {

// The calls the reload and the script start make, one per neighbour
// operation. The default speaks to the script package loader, the script
// manager and the resource service; the managers that do not exist yet
// (UI resources, effects, shaders, models, the mini-game host) do nothing,
// and the shaders count as loaded.
class IReloadServices {
public:
    virtual ~IReloadServices() = default;
    // Script package loader.
    virtual bool ReloadPak();
    virtual void StartLoader();
    // Resource service.
    virtual void ClearResList();
    // Script manager.
    virtual void SetLuaBool(const std::string& name, bool value);
    virtual bool DoFile(const std::string& fileName);
    virtual void ReloadFile(const std::string& fileName);
    virtual void CallLuaFunction(const std::string& name);
    virtual void SetLuaUpdateFun(const std::string& name);
    virtual void SetLuaLateUpdateFun(const std::string& name);
    virtual void SetLuaFixedUpdateFun(const std::string& name);
    // UI resource manager.
    virtual void ReloadUIResource() {}
    virtual void SetRealSynchronization(bool on) { (void)on; }
    // Effects, models, the message codec, the mini-game host.
    virtual void ReadEffectDependencyConfig() {}
    virtual void ReadModelDataSkinQuality() {}
    virtual void RegisterRecvCallback() {}
    virtual void DoLuaPerfRecord() {}
    // Shader manager: restart loading (clearing what was loaded); forUpdate
    // is called once every shader bundle has loaded.
    virtual void LoadShaderBundle(std::function<void()> forUpdate) {
        if (forUpdate) forUpdate();
    }
    virtual bool AllShaderLoadComplete() { return true; }
    virtual float StartLoadShaderTime() { return shaderStart_; }
    virtual void SetStartLoadShaderTime(float t) { shaderStart_ = t; }
    // The value of the script global "OPEN_DEBUG_MODULE".
    virtual bool OpenDebugModule() { return false; }
    // The protection-switch report of the driver.
    virtual void PrintObfuscatorInfo() {}
    // Starts a task on the driver.
    virtual engine::TaskHandle StartTask(engine::Task task) { return engine::Tasks::Start(std::move(task)); }
    // Seconds since start-up.
    virtual float Now();

private:
    float shaderStart_ = 0;
};

class ScriptStartup {
public:
    // isReConnect: the update ran again while the game runs (read only).
    // loadMainLua: "main.lua" has run in this process (set here).
    // hasUpdate: the last configuration reply sent the update into its
    // download (read and cleared on the reconnect path).
    // The services are kept alive by the shader wait until it ends.
    static void Reload(const std::shared_ptr<IReloadServices>& services, bool isReConnect, bool& loadMainLua,
                       bool& hasUpdate);
    static void LoadMainLua(IReloadServices& services, bool& loadMainLua);
    // Waits for the shaders once per frame, then one more frame, then starts
    // the scripts.
    static engine::Task StartLuaAfterShaderComplete(std::shared_ptr<IReloadServices> services);
    // Called once the scripts' "start" has returned (input replay timing).
    static inline std::function<void()> onScriptsStarted;
    static void StartLua(IReloadServices& services);

    // The services of this process (the default until one is installed).
    static std::shared_ptr<IReloadServices> Services();
    static void SetServices(std::shared_ptr<IReloadServices> services);
};

}  // namespace wc
