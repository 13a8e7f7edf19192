/*
 * Supplies the defaults that let the configuration run without a hot update: bundles unload at
 * once, the error query answers no and the restart does nothing. RequiredHooks names the same
 * three fields, so a new required hook belongs in both.
 */
#include "client/config/ConfigHooks.h"

#include "client/config/ClientInfo.h"
#include "engine/assets/AssetBundle.h"
#include "engine/render/Screen.h"

namespace wc {

ScreenSize CurrentScreenSize() { return ScreenSize{engine::Screen::width(), engine::Screen::height()}; }

ConfigHooks ConfigHooks::Defaults() {
    ConfigHooks h;
    h.delayToUnload = [](const std::shared_ptr<engine::AssetBundle>& bundle) {
        if (bundle) bundle->Unload(false);
    };
    h.isUpdateError = [] { return false; };
    h.toFirstTimeGame = [] {};
    return h;
}

RequiredHookList ConfigHooks::RequiredHooks() {
    return {
        WC_REQUIRED_HOOK(ClientInfo::hooks, ConfigHooks::Defaults(), delayToUnload),
        WC_REQUIRED_HOOK(ClientInfo::hooks, ConfigHooks::Defaults(), isUpdateError),
        WC_REQUIRED_HOOK(ClientInfo::hooks, ConfigHooks::Defaults(), toFirstTimeGame),
    };
}

}  // namespace wc
