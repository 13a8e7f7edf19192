/*
 * Times the first screen and lets the web host start the game. Awake publishes the instance and
 * the start time, and outside the web runtime also deactivates the object. HandleMainStart looks
 * up the entry component at call time; OnDestroy releases the picture and logs the elapsed time.
 */
#include "client/FirstScreenCtrl.h"

#include "client/MainStart.h"
#include "core/log/ZLog.h"
#include "core/util/WebGL_Confing.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "script/LuaState.h"

namespace wc {

FirstScreenCtrl* FirstScreenCtrl::Instance = nullptr;

namespace {
float Now() { return engine::Time::realtimeSinceStartup(); }
}  // namespace

void FirstScreenCtrl::Awake() {
    Instance = this;
    mStartTime = Now();
    if (WebGL_Confing::IsWebglRuntime) return;
    gameObject()->SetActive(false);
    engine::Debug::LogWarning("当前平台不是WebGL平台, 请确认是不是需要把平台切到WebGL 再运行游戏");
}

void FirstScreenCtrl::HandleMainStart() {
    engine::GameObject* main = engine::GameObject::Find("GameMain");
    if (!main) {
        ZLog::LogError("Can't find GameMain gameObject");
        return;
    }
    auto* entry = main->GetComponent<MainStart>();
    if (!entry) {
        ZLog::LogError("Can't find MainStart component");
        return;
    }
    ZLog::Log("[timeLog] Begin to handle MainStart. startTime = {0}", Now());
    entry->StartGame();
}

void FirstScreenCtrl::OnDestroy() {
    mPic.reset();
    // Another instance may have taken the slot since, so only the current holder clears it.
    if (Instance == this) Instance = nullptr;
    const float now = Now();
    // The clock counts seconds: a start at 2.0 and an end at 5.5 logs 3500 ms.
    ZLog::Log("[timeLog] 首屏总共耗时 = {0} ms, loadluaTotalTime = {1} ms, currentTime = {2} loadLuaCount = {3}",
              (now - mStartTime) * 1000.0f, LuaStatic::LoadLuaTotalTime, now, LuaStatic::LoadLuaCount);
}

}  // namespace wc
