#pragma once
// The script side of finishing a hot update: reopen the script packages,
// start the Lua state, run "main.lua" once per process and reload the UI
// resource settings; then either start the game scripts (first start: after
// every shader bundle has loaded) or tell them the client reconnected (the
// update ran again while the game was running).
//
// It calls the script package loader, the script manager, the resource
// service, the shader registry, the message codec, the mini-game host and
// the slots of the managers not built yet directly, noting each call of a
// built subsystem on the driver's trace. The driver's Reload and StartLua
// call these; everything runs on the main thread, the shader wait as a
// resumable task on the caller's task host.
#include <functional>
#include <string>

#include "engine/task/Task.h"

namespace wc {

class ScriptStartup {
public:
    // Starts a task on the caller's host (the driver component); empty:
    // engine::Tasks.
    using TaskStarter = std::function<engine::TaskHandle(engine::Task)>;

    // What the caller decides of a reload.
    struct Request {
        // The update ran again while the game runs.
        bool isReConnect = false;
        // The value of the script global "OPEN_DEBUG_MODULE".
        bool openDebugModule = false;
        // The host of the shader wait.
        TaskStarter startTask;
    };

    // loadMainLua: "main.lua" has run in this process (set here).
    // hasUpdate: the last configuration reply sent the update into its
    // download (read and cleared on the reconnect path).
    static void Reload(const Request& request, bool& loadMainLua, bool& hasUpdate);
    static void LoadMainLua(bool& loadMainLua);
    // Waits for the shaders once per frame, then one more frame, then starts
    // the scripts.
    static engine::Task StartLuaAfterShaderComplete();
    static void StartLua();
    // Calls a global script function (a missing one is a logged miss).
    static void CallLuaFunction(const std::string& name);
    // Called once the scripts' "start" has returned (input replay timing).
    static inline std::function<void()> onScriptsStarted;

private:
    // The first-start reloads so far, and the one whose shader wait began.
    static inline int firstStarts_ = 0;
    static inline int waitStarted_ = 0;
};

}  // namespace wc
