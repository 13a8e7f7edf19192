#pragma once
// Idle sleep: after a long time without a touch the frame rate drops and the
// platform is asked to set the screen light to a sleep level; the next touch
// restores both. Checks run every `checkDeltaTime` seconds of frame time,
// from the first StartSleepManager on.
//
// Main thread only.
#include <functional>
#include <memory>

#include "script/LuaValue.h"

namespace wc {

class CSSleepManager {
public:
    static CSSleepManager& GetInstance();
    // A new process (tests).
    static void DestroyInstance();

    void StartSleepManager(int sleepLight, int normalFrameRate, int pecificFrameRate, int maxIdelCount);
    // The idle check; the driver calls it every frame.
    void OnTick();

    bool canCheck = false;
    bool IsWakeUp = true;
    bool touch = false;
    int idelCount = 0;
    int sleepLight = 0;
    int normalFrameRate = 0;
    int pecificFrameRate = 0;
    int maxIdelCount = 6000;
    float checkDeltaTime = 0.05f;
    float curCheckTime = 0;
    LuaFunctionPtr onWakeUp;
    LuaFunctionPtr onSleep;

    // Whether a touch is on the screen now; unset, the engine's input.
    static inline std::function<bool()> touchProbe;

private:
    void SetLight(int light);
    void ResetLight();
    static std::unique_ptr<CSSleepManager> instance;
};

}  // namespace wc
