/*
 * Keeps one hook table, built on first use, resets it by assigning a fresh one, and lists the
 * required entries.
 */
#include "fx/FxHooks.h"

namespace wc {

FxHooks& FxHooks::Get() {
    static FxHooks hooks;
    return hooks;
}

void FxHooks::Reset() { Get() = FxHooks{}; }

RequiredHookList FxHooks::RequiredHooks() {
    return {WC_REQUIRED_HOOK(FxHooks::Get(), FxHooks{}, tuning),
            WC_REQUIRED_HOOK(FxHooks::Get(), FxHooks{}, firstScreenShowing),
            WC_REQUIRED_HOOK(FxHooks::Get(), FxHooks{}, driverRunning)};
}

}  // namespace wc
