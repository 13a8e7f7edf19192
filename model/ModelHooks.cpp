/*
 * Supplies the fallback bind-bone list, static so the returned reference stays valid, and empties
 * the hooks for a reset.
 */
#include "model/ModelHooks.h"

namespace wc {

const std::vector<std::string>& ModelHooks::ModelBindBone() {
    static const std::vector<std::string> byDefault{"wing", "pf"};
    return modelBindBone ? modelBindBone() : byDefault;
}

void ModelHooks::ResetHooks() {
    tuning = {};
    modelBindBone = {};
    fxPoolUpdate = {};
    fxClearAllCache = {};
    attachedFx = {};
}

}  // namespace wc
