#include "client/config/ConfigHooks.h"

#include <ctime>

#include "client/config/ClientInfo.h"
#include "engine/assets/AssetBundle.h"
#include "native/activity/HostActivity.h"

namespace wc {

namespace {
int LocalDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

}  // namespace

ConfigHooks ConfigHooks::Defaults() {
    ConfigHooks h;
    h.callPlatformFunc = [](const std::string& key, const std::string& data, const std::string& callback) {
        return native::HostActivity::CallPlatformFunc(key, data, callback);
    };
    h.screenSize = [] { return ScreenSize{}; };
    h.localLanguage = [] { return std::string("en"); };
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
        WC_REQUIRED_HOOK(ClientInfo::hooks, ConfigHooks::Defaults(), callPlatformFunc),
        WC_REQUIRED_HOOK(ClientInfo::hooks, ConfigHooks::Defaults(), localLanguage),
        WC_REQUIRED_HOOK(ClientInfo::hooks, ConfigHooks::Defaults(), isUpdateError),
        WC_REQUIRED_HOOK(ClientInfo::hooks, ConfigHooks::Defaults(), toFirstTimeGame),
    };
}

}  // namespace wc
