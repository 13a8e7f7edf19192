/*
 * Holds the replaceable calls through which client code reaches the platform, the device, the
 * screen and other subsystems. A static object in this unit runs ResetToDefaults before main, and
 * later assignments replace single slots. The slots are shared, process-wide state, so calling
 * ResetToDefaults again also drops whatever was bound at start-up.
 */
#include "client/config/ClientServices.h"

#include <ctime>
#include <set>

#include "engine/assets/AssetBundle.h"
#include "engine/render/Shader.h"
#include "native/activity/HostActivity.h"
#include "resource/ResService.h"

namespace wc {

// These slots must stay defined above defaultsAtStart: statics of one unit are initialised in
// order of definition, and a slot constructed after the defaults were bound would end up empty.
decltype(ClientServices::callPlatformFunc) ClientServices::callPlatformFunc;
decltype(ClientServices::screenSize) ClientServices::screenSize;
decltype(ClientServices::localLanguage) ClientServices::localLanguage;
decltype(ClientServices::today) ClientServices::today;
decltype(ClientServices::showProgress) ClientServices::showProgress;
decltype(ClientServices::closeProgress) ClientServices::closeProgress;
decltype(ClientServices::addShader) ClientServices::addShader;
decltype(ClientServices::delayToUnload) ClientServices::delayToUnload;
decltype(ClientServices::isUpdateError) ClientServices::isUpdateError;
decltype(ClientServices::toFirstTimeGame) ClientServices::toFirstTimeGame;
decltype(ClientServices::resetResService) ClientServices::resetResService;
decltype(ClientServices::uiRoot) ClientServices::uiRoot;
decltype(ClientServices::miniGameHasKey) ClientServices::miniGameHasKey;
decltype(ClientServices::miniGameSetInt) ClientServices::miniGameSetInt;

namespace {
std::set<std::string>& MiniGameKeys() {
    static std::set<std::string> keys;
    return keys;
}

// Packs the date into decimal digits, so a later day is always the larger number. tm_year counts
// from 1900 and tm_mon from 0: 100, 0 and 9 give 20000109.
int LocalDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// Binds the defaults before main runs, so the services are never empty.
struct DefaultsAtStart {
    DefaultsAtStart() { ClientServices::ResetToDefaults(); }
} defaultsAtStart;
}  // namespace

void ClientServices::ResetToDefaults() {
    callPlatformFunc = [](const std::string& key, const std::string& data, const std::string& callback) {
        return native::HostActivity::CallPlatformFunc(key, data, callback);
    };
    screenSize = [] { return ScreenSize{}; };
    localLanguage = [] { return std::string("en"); };
    today = [] { return LocalDate(); };
    showProgress = [](const std::string&) {};
    closeProgress = [] {};
    addShader = [](const std::shared_ptr<engine::Shader>& shader) {
        if (shader) engine::Shader::Register(shader);
    };
    delayToUnload = [](const std::shared_ptr<engine::AssetBundle>& bundle) {
        if (bundle) bundle->Unload(false);
    };
    isUpdateError = [] { return false; };
    toFirstTimeGame = [] {};
    resetResService = [] { ResService::GetInstance().Reset(); };
    uiRoot = []() -> engine::GameObject* { return nullptr; };
    // The key set outlives the lambdas, so it is emptied here; otherwise "FirstEnter" would still
    // count as present after a reset.
    MiniGameKeys().clear();
    miniGameHasKey = [](const std::string& key) { return MiniGameKeys().count(key) > 0; };
    // Only the presence of the key is kept and the value is dropped, which is enough for
    // miniGameHasKey.
    miniGameSetInt = [](const std::string& key, int) { MiniGameKeys().insert(key); };
}

}  // namespace wc
