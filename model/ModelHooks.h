#pragma once
// What the model side takes from the layers above it, one table of
// replaceable functions with working defaults; the client installs its own
// at start-up.
// - tuning: the constants and the quality tier's pool times, read at each
//   use (defaults: the constants' own defaults).
// - modelBindBone: CommonConst.ModelBindBone, the bind-bone names a dummy's
//   children keep when the real object replaces it (default: "wing", "pf").
// - fxPoolUpdate, fxClearAllCache: the effect manager's pool update and
//   clear-all, reached through PoolManager (required; default: nothing).
// - the attached effects a model carries (default: none can be rented, so
//   AttachFx gives null and the lists stay empty).
#include <functional>
#include <string>
#include <vector>

#include "core/util/RequiredHooks.h"

namespace wc {

class ModelData;
class AttachedFX;
class AttachFxBuildInfo;

class ModelHooks {
public:
    struct Tuning {
        float TemplateFactoryCacheTime = 60;
        float FactorySubTimeAfterChangeScene = 10;
        int TemplateFactoryWarningCount = 3;
        int MaxGameObjectReleaseOneFrame = 4;
        int UserLayer = 0;
        int PlayerLayer = 0;
        int DefaultLayer = 0;
        // The quality tier's shrink period and worn time of idle objects.
        float UpdateFrequency = 5;
        float WornTime = 15;
        // The model resource cache: the common cache time, its floor in
        // the timed sweep, the ageing at a scene change, and the extra time
        // by entity kind.
        float ModelResCacheTime = 60;
        float ModelLeastResCacheTime = 6;
        float ModelResSubTimeAfterChangeScene = 5;
        float MainRoleResExtraCacheTime = 120;
        float PlayerResExtraCacheTime = 90;
        float PetResExtraCacheTime = 40;
        float MountResExtraCacheTime = 60;
        float WingResExtraCacheTime = 60;
    };
    static inline std::function<Tuning()> tuning;  // [required]
    static inline std::function<const std::vector<std::string>&()> modelBindBone;  // [required]

    static inline std::function<void()> fxPoolUpdate;  // [required]
    static inline std::function<void(bool clearHighWeightResource)> fxClearAllCache;  // [required]

    // The attached-effect side (all [optional] until the effects on models
    // land): the effect name and kind of a request, renting an effect from
    // the effect pool, building it on a model, its per-frame update and
    // time-out test, clearing it, and dropping it (back to the pool when
    // giveBack, else for good).
    struct AttachedFx {
        std::function<std::string(const AttachFxBuildInfo&)> name;
        std::function<int(const AttachFxBuildInfo&)> type;
        std::function<AttachedFX*()> rent;
        std::function<bool(AttachedFX&, ModelData&, const AttachFxBuildInfo&)> create;
        std::function<void(AttachedFX&)> update;
        std::function<bool(AttachedFX&)> isTimeOut;
        std::function<void(AttachedFX&)> clear;
        std::function<void(AttachedFX&, bool giveBack)> destroy;
    };
    static inline AttachedFx attachedFx;  // [optional]

    static RequiredHookList RequiredHooks() {
        return {WC_REQUIRED_HOOK_SET(ModelHooks::tuning), WC_REQUIRED_HOOK_SET(ModelHooks::modelBindBone),
                WC_REQUIRED_HOOK_SET(ModelHooks::fxPoolUpdate), WC_REQUIRED_HOOK_SET(ModelHooks::fxClearAllCache)};
    }

    // The calls, through the hook when set, else the default.
    static Tuning GetTuning() { return tuning ? tuning() : Tuning{}; }
    static const std::vector<std::string>& ModelBindBone();
    static void FxPoolUpdate() {
        if (fxPoolUpdate) fxPoolUpdate();
    }
    static void FxClearAllCache(bool high) {
        if (fxClearAllCache) fxClearAllCache(high);
    }
    // Every hook back to its default (tests).
    static void ResetHooks();
};

}  // namespace wc
