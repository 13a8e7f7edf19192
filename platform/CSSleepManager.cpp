/*
 * Counts checks without a touch and switches between an awake and a sleeping state. OnTick gathers
 * frame time, samples the touch and calls SetLight or ResetLight only when the state changes, so
 * the platform and the script callbacks hear of each change once. IsWakeUp holds the state and
 * idelCount the idle checks in a row.
 */
#include "platform/CSSleepManager.h"

#include <string>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/app/Application.h"
#include "engine/input/Input.h"
#include "engine/time/Time.h"
#include "platform/MiniGameHelper.h"
#include "platform/PlatformSDK.h"
#include "script/LuaFunction.h"

namespace wc {

std::unique_ptr<CSSleepManager> CSSleepManager::instance;

CSSleepManager& CSSleepManager::GetInstance() {
    // Created on first use; after DestroyInstance the next call builds a fresh manager, with its
    // checks off until StartSleepManager.
    if (!instance) instance = std::make_unique<CSSleepManager>();
    return *instance;
}

void CSSleepManager::DestroyInstance() { instance.reset(); }

void CSSleepManager::StartSleepManager(int light, int normal, int specific, int maxIdle) {
    ZLog::Log("[key-path] StartSleepManager");
    sleepLight = light;
    normalFrameRate = normal;
    pecificFrameRate = specific;
    maxIdelCount = maxIdle;
    canCheck = true;
}

void CSSleepManager::OnTick() {
    if (!canCheck) return;
    curCheckTime += engine::Time::deltaTime();
    // With frames of 0.02 s and a step of 0.05 s, the check falls on every third frame, at 0.06 s.
    if (curCheckTime < checkDeltaTime) return;
    // The remainder is dropped: at most one check per frame.
    curCheckTime = 0;
    touch = touchProbe ? touchProbe() : engine::Input::touchCount() > 0;
    if (touch) {
        idelCount = 0;
        if (!IsWakeUp) {
            ResetLight();
            IsWakeUp = true;
        }
        return;
    }
    if (IsWakeUp) {
        ++idelCount;
        // The comparison is strict: a limit of 6000 sleeps on idle check 6001, about 360 s at 0.06
        // s per check.
        if (idelCount > maxIdelCount) {
            SetLight(sleepLight);
            IsWakeUp = false;
        }
    } else {
        idelCount = 0;
    }
}

void CSSleepManager::SetLight(int light) {
    ZLog::Log("[key-path] SleepManager sleep, set light to {0} and set targetFrameRate to {1}", light, pecificFrameRate);
    if (Util::IsMiniGame())
        MiniGameHelperInst::Inst().SetPreferredFramesPerSecond(static_cast<float>(pecificFrameRate));
    else
        engine::Application::targetFrameRate = pecificFrameRate;
    IsWakeUp = false;
    idelCount = 0;
    if (onSleep && !IsNull(onSleep)) onSleep->Call();
    PlatformSDK::GetInstance().CallPlatformFunc("SetLight", std::to_string(light), "");
}

void CSSleepManager::ResetLight() {
    ZLog::Log("[key-path] SleepManager wakeup, reset light and set targetFrameRate to {0}", normalFrameRate);
    engine::Application::targetFrameRate = normalFrameRate;
    if (Util::IsMiniGame()) MiniGameHelperInst::Inst().SetPreferredFramesPerSecond(static_cast<float>(normalFrameRate));
    idelCount = 0;
    if (onWakeUp && !IsNull(onWakeUp)) onWakeUp->Call();
    PlatformSDK::GetInstance().CallPlatformFunc("ResetLight", "", "");
}

}  // namespace wc
