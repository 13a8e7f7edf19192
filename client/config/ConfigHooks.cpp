#include "client/config/ConfigHooks.h"

#include <ctime>
#include <set>

#include "engine/assets/AssetBundle.h"
#include "engine/render/Shader.h"
#include "native/activity/HostActivity.h"

namespace wc {

namespace {
std::set<std::string>& MiniGameKeys() {
    static std::set<std::string> keys;
    return keys;
}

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
    h.showProgress = [](const std::string&) {};
    h.closeProgress = [] {};
    h.addShader = [](const std::shared_ptr<engine::Shader>& shader) {
        if (shader) engine::Shader::Register(shader);
    };
    h.loadPackagedShader = [](const std::string&) { return std::shared_ptr<engine::Shader>(); };
    h.delayToUnload = [](const std::shared_ptr<engine::AssetBundle>& bundle) {
        if (bundle) bundle->Unload(false);
    };
    h.isUpdateError = [] { return false; };
    h.toFirstTimeGame = [] {};
    h.uiRoot = []() -> engine::GameObject* { return nullptr; };
    MiniGameKeys().clear();
    h.miniGameHasKey = [](const std::string& key) { return MiniGameKeys().count(key) > 0; };
    h.miniGameSetInt = [](const std::string& key, int) { MiniGameKeys().insert(key); };
    return h;
}

}  // namespace wc
