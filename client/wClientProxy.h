#pragma once
// The driver: one component per process, on the object tagged "MainCamera".
// Its creation step prepares logging, hooks and diagnostics and starts the
// start-up task, which reads the client settings, creates the managers in a
// fixed order one frame later and starts the hot update. From then on it owns
// the frame loop: the managers do no per-frame work of their own, the driver
// calls them in a fixed order in its update, late update and fixed update.
// It also hosts the resumable tasks of every subsystem, collects unload and
// garbage-collection requests, answers the low-memory notice, forwards engine
// errors to the logger when asked to and runs the quit sequence.
//
// Everything here runs on the engine's main thread.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Debug.h"
#include "engine/task/Task.h"

namespace wc {

class wClientProxy : public engine::Behaviour {
public:
    // ---- start-up state ----
    static inline wClientProxy* instance = nullptr;
    // The hot update runs again while the game runs; Reload takes the
    // reconnect path. Cleared in the creation step only.
    static inline bool IsReConnect = false;
    // Forward engine errors to the logger (configuration key "upload_host_error").
    static inline bool m_upload_host_error = false;
    // "main.lua" has run in this process.
    static inline bool mLoadMainLua = false;

    bool mAwakeInitOver = false;
    float mGameStartTime = 0;
    float mInitTimer = 0;
    bool mLoadRequiredResOver = false;

    // ---- clock and memory ----
    // Seconds since application start (real time), stored at the start of
    // every frame: the time base of every cache, pool and time-out.
    static inline float GlobalNowTime = 0;
    static inline int mNeedUnloadUnusedAssetsWeight = 0;
    static inline int mNeedUnloadUnusedAssetsThreshold = 600;
    static inline bool mNeedUnloadUnusedAssets = false;
    static inline float mLastGcTime = 0;
    static double mGCDelayTime;
    static inline float mLastLowMemoryTime = 0;

    // ---- engine callbacks ----
    // The creation step (the engine runs it when the component is added).
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    // Every engine log receiver goes.
    void OnDisable() override;
    // The driver lives as long as the process; should it still be destroyed,
    // tasks started afterwards run unowned.
    void OnDestroy() override;
    void OnApplicationQuit() override { OnQuitGame(std::string()); }
    // The engine's low-memory notice; the hook hub's low-memory hook comes
    // here too.
    void OnLowMemory() override;

    // ---- start-up ----
    // Installs the driver's functions into the hook tables of the subsystems
    // below that call upward (configuration, paths, hot update); the creation
    // step does it.
    static void InstallHooks();
    // Logs (error level) each [required] hook field still at its default;
    // the number of such fields.
    static int CheckRequiredHooks();
    // The hub's hooks with targets in client/ (the driver, the synchronous
    // loader), put in where the UI resource manager installs its own.
    static void InstallDriverHubHooks();
    // Every hook of and into the effect manager.
    static void InstallFxHooks();
    // After the quit: drops the hot update's request, download and
    // extraction work.
    static void Shutdown();
    void Reload();
    void StartLua();
    static void PrintObfuscatorInfo();

    // ---- tasks of every subsystem ----
    // Started on the driver (without one: unowned); the first step runs now.
    static engine::TaskHandle StartCoroutineFunc(engine::Task task);
    static bool StopCoroutineFunc(const engine::TaskHandle& handle);

    // ---- memory ----
    static void UnloadUnusedAssets(int weight);
    static void DoUnloadUnusedAssets(bool OnlyDoGcCollect);
    static void DoGCCollect();
    static void CheckUnloadUnusedAssets();
    static void SetGCWeightThreshold(int threshold) { mNeedUnloadUnusedAssetsThreshold = threshold; }
    static void ImmediateClearCache();

    // ---- engine log receiver and quit ----
    static void HandleLog(const std::string& condition, const std::string& stackTrace, engine::LogType type);
    static void OnQuitGame(const std::string& unused);

    // ---- message targets reachable by name from outside ----
    void Restart();
    void OnCancleGameStart() { OnQuitGame(std::string()); }
    // Mini-game hosts only: the login result, and the host's interval
    // timers handed to the active mini-game helper (which does nothing
    // outside those hosts).
    void WxLoginResult(std::string result);
    void CWXJsSetIntervalCallback(std::string msg);
    void CWXJsBindIntervalId(std::string msg);
    void CWXJsClearInterval(std::string key);
    // Registers the message targets with the engine (once).
    static void RegisterMessages();

    // ---- helpers and stubs of this build ----
    void LogTime(const std::string& head);
    static engine::Component* GetFirstScreenInstance() { return nullptr; }
    static bool GetIsLocalTest() { return false; }
    static void GetCmdLine() {}
    static void PrintWxMemory() {}

    // Every static back to its start value (a new process, for tests).
    static void ResetStatics();

private:
    engine::Task AwakeInit();
    void Setting();
    void FirstInit();
    void Init();
    static void InitIosShenheInfo();
    static void SetLogTraceType();
    static engine::Task UnloadTask();

    static inline std::uint64_t logReceiver_ = 0;
};

}  // namespace wc
