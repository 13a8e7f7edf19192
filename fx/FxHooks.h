#pragma once
// What the effects take from the layers above them (the client), one table
// of replaceable functions with working defaults; the composition root
// installs the real ones at start-up.
// - tuning: the constants and the quality tier's effect settings, read at
//   each use [required].
// - firstScreenShowing: the first-screen progress object exists, so effect
//   loads are held back until FxManager::OnFirstScreenClose [required;
//   default: no first screen].
// - driverRunning: the driver exists; held-back loads released without it
//   are dropped [required; default: running].
// - collectGarbage: the driver's garbage collection after the dependency
//   file is read [optional; default: nothing].
// - unloadUnusedAssets: adds a weight to the driver's asset-unload counter
//   when a template expires [optional; default: nothing].
#include <functional>

#include "core/util/RequiredHooks.h"

namespace wc {

struct FxHooks {
    struct Tuning {
        // CommonConst
        bool OpenFXCountLimit = true;
        int EffectLayer = 0;
        int SceneEffectLayer = 0;
        // The quality tier: the particle budget, the expiry period and the
        // idle time after which an unused template goes.
        int ParticleBalanceCount = 60;
        float FxUpdateFrequency = 2;
        float FxTemplateLiveTime = 4;
    };
    std::function<Tuning()> tuning;  // [required]
    std::function<bool()> firstScreenShowing;  // [required]
    std::function<bool()> driverRunning;  // [required]
    std::function<void()> collectGarbage;  // [optional]
    std::function<void(int weight)> unloadUnusedAssets;  // [optional]

    static FxHooks& Get();
    // Every field back to its default (tests).
    static void Reset();
    static RequiredHookList RequiredHooks();

    // The calls, through the hook when set, else the default.
    static Tuning GetTuning() { return Get().tuning ? Get().tuning() : Tuning{}; }
    static bool FirstScreenShowing() { return Get().firstScreenShowing && Get().firstScreenShowing(); }
    static bool DriverRunning() { return !Get().driverRunning || Get().driverRunning(); }
    static void CollectGarbage() {
        if (Get().collectGarbage) Get().collectGarbage();
    }
    static void UnloadUnusedAssets(int weight) {
        if (Get().unloadUnusedAssets) Get().unloadUnusedAssets(weight);
    }
};

}  // namespace wc
