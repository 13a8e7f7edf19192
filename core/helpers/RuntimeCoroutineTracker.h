#pragma once
// Starts a resumable routine on a component (header-only; users link
// engine_core).
#include "engine/core/Component.h"
#include "engine/task/Task.h"

namespace wc {

class RuntimeCoroutineTracker {
public:
    // The routine's handle; a null or destroyed initiator starts nothing and
    // gives a handle that is not running.
    static engine::TaskHandle InvokeStart(engine::Behaviour* initiator, engine::Task routine) {
        if (engine::IsNull(initiator)) return {};
        return initiator->StartTask(std::move(routine));
    }
};

}  // namespace wc
