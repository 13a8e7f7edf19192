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
// operation, as a table of plain functions. The defaults (Defaults()) speak
// to the script package loader, the script manager and the resource service;
// the managers that do not exist yet (UI resources, effects, shaders, models,
// the message layer's receive function, the mini-game host) do nothing, and
// the shaders count as loaded. The driver installs its own table.
struct ReloadHooks {
    // Script package loader.
    std::function<bool()> ReloadPak;  // [optional]
    std::function<void()> StartLoader;  // [optional]
    // Resource service.
    std::function<void()> ClearResList;  // [optional]
    // Script manager.
    std::function<void(const std::string& name, bool value)> SetLuaBool;  // [optional]
    std::function<bool(const std::string& fileName)> DoFile;  // [optional]
    std::function<void(const std::string& fileName)> ReloadFile;  // [optional]
    std::function<void(const std::string& name)> CallLuaFunction;  // [optional]
    std::function<void(const std::string& name)> SetLuaUpdateFun;  // [optional]
    std::function<void(const std::string& name)> SetLuaLateUpdateFun;  // [optional]
    std::function<void(const std::string& name)> SetLuaFixedUpdateFun;  // [optional]
    // UI resource manager.
    std::function<void()> ReloadUIResource = [] {};  // [optional]
    std::function<void(bool on)> SetRealSynchronization = [](bool) {};  // [optional]
    // Effects, models, the message codec, the mini-game host.
    std::function<void()> ReadEffectDependencyConfig = [] {};  // [optional]
    std::function<void()> ReadModelDataSkinQuality = [] {};  // [optional]
    std::function<void()> RegisterRecvCallback = [] {};  // [optional]
    std::function<void()> DoLuaPerfRecord = [] {};  // [optional]
    // Shader manager: restart loading (clearing what was loaded); forUpdate
    // is called once every shader bundle has loaded.
    std::function<void(std::function<void()> forUpdate)> LoadShaderBundle = [](std::function<void()> forUpdate) {  // [optional]
        if (forUpdate) forUpdate();
    };
    std::function<bool()> AllShaderLoadComplete = [] { return true; };  // [optional]
    std::function<float()> StartLoadShaderTime;  // [optional]
    std::function<void(float)> SetStartLoadShaderTime;  // [optional]
    // The value of the script global "OPEN_DEBUG_MODULE".
    std::function<bool()> OpenDebugModule = [] { return false; };  // [optional]
    // The protection-switch report of the driver.
    std::function<void()> PrintObfuscatorInfo = [] {};  // [optional]
    // Starts a task on the driver.
    std::function<engine::TaskHandle(engine::Task task)> StartTask = [](engine::Task task) {  // [optional]
        return engine::Tasks::Start(std::move(task));
    };
    // Seconds since start-up.
    std::function<float()> Now;  // [optional]

    static ReloadHooks Defaults();
};

class ScriptStartup {
public:
    // isReConnect: the update ran again while the game runs (read only).
    // loadMainLua: "main.lua" has run in this process (set here).
    // hasUpdate: the last configuration reply sent the update into its
    // download (read and cleared on the reconnect path).
    // The table is kept alive by the shader wait until it ends.
    static void Reload(const std::shared_ptr<ReloadHooks>& hooks, bool isReConnect, bool& loadMainLua,
                       bool& hasUpdate);
    static void LoadMainLua(ReloadHooks& hooks, bool& loadMainLua);
    // Waits for the shaders once per frame, then one more frame, then starts
    // the scripts.
    static engine::Task StartLuaAfterShaderComplete(std::shared_ptr<ReloadHooks> hooks);
    static void StartLua(ReloadHooks& hooks);
    // Called once the scripts' "start" has returned (input replay timing).
    static inline std::function<void()> onScriptsStarted;

    // The table of this process's default reload (the defaults until one is
    // installed).
    static inline std::shared_ptr<ReloadHooks> hooks = std::make_shared<ReloadHooks>(ReloadHooks::Defaults());
};

}  // namespace wc
