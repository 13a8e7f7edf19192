#include "client/config/ConfigHooks.h"

#include <ctime>

#include "client/config/ClientInfo.h"
#include "engine/assets/AssetBundle.h"
#include "engine/render/Screen.h"

namespace wc {

namespace {
int LocalDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

}  // namespace

ScreenSize CurrentScreenSize() { return ScreenSize{engine::Screen::width(), engine::Screen::height()}; }

ConfigHooks ConfigHooks::Defaults() {
    ConfigHooks h;
    h.today = [] { return LocalDate(); };
    h.delayToUnload = [](const std::shared_ptr<engine::AssetBundle>& bundle) {
        if (bundle) bundle->Unload(false);
    };
    h.isUpdateError = [] { return false; };
    h.toFirstTimeGame = [] {};
    return h;
}

RequiredHookList ConfigHooks::RequiredHooks() {
    return {
        WC_REQUIRED_HOOK(ClientInfo::hooks, ConfigHooks::Defaults(), isUpdateError),
        WC_REQUIRED_HOOK(ClientInfo::hooks, ConfigHooks::Defaults(), toFirstTimeGame),
    };
}

}  // namespace wc
