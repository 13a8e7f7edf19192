/*
 * Answers device queries for scripts and start-up code, mostly by forwarding, and picks the game
 * language. Calls into the layers above go through the static hooks, which hold defaults from
 * static initialisation until the driver replaces them. The cached model and the two language
 * flags are static as well, so they are shared by all callers and outlive the instance;
 * ResetStatics clears them. The first getLocalLanguage call also runs a script file, so the script
 * manager has to exist before it.
 */
#include "platform/WDevice.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

#include "core/util/RequiredHooks.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "native/activity/HostActivity.h"
#include "platform/MiniGameHelper.h"
#include "platform/Mirel3DHelper.h"
#include "platform/PlatformMsgHandler.h"
#include "platform/PlatformSDK.h"
#include "platform/RunChunk.h"
#include "resource/FileHelperEx.h"
#include "script/LuaScriptMgr.h"

namespace wc {

WDevice::Hooks WDevice::hooks;
std::unique_ptr<WDevice> WDevice::mInstance;

namespace {

// Searched only for membership, so the order has no effect. The size must match the number of
// entries: a spare slot would be an empty name, and an empty system language would then pass as
// known.
constexpr std::array<std::string_view, 43> kSystemLanguages = {
    "Afrikaans", "Arabic",    "Basque",     "Belarusian", "Bulgarian",         "Catalan",           "Chinese",
    "Czech",     "Danish",    "Dutch",      "English",    "Estonian",          "Faroese",           "Finnish",
    "French",    "German",    "Greek",      "Hebrew",     "Icelandic",         "Indonesian",        "Italian",
    "Japanese",  "Korean",    "Latvian",    "Lithuanian", "Norwegian",         "Polish",            "Portuguese",
    "Romanian",  "Russian",   "SerboCroatian", "Slovak",  "Slovenian",         "Spanish",           "Swedish",
    "Thai",      "Turkish",   "Ukrainian",  "Vietnamese", "ChineseSimplified", "ChineseTraditional", "Unknown",
    "Hungarian"};

// Objects in one source file are constructed in the order of their definition, so hooks above
// already exists when this assigns to it. Moved above that definition, it would write to an object
// not yet constructed.
struct InstallDefaults {
    InstallDefaults() { WDevice::ResetHooks(); }
} defaultHooks;

}  // namespace

// Builds a fresh set without touching the installed one, which lets RequiredHooks compare the two.
// The upload defaults look up the message handler when called, not here, so a handler created
// later is still found.
WDevice::Hooks WDevice::DefaultHooks() {
    Hooks h;
    h.localResVersion = [] { return 0; };
    h.startPostUpload = [](const std::string& name, bool reconnect) {
        if (PlatformMsgHandler* handler = PlatformMsgHandler::GetInstance())
            handler->StartPostUpload(name, reconnect);
        else
            ZLog::Log("log upload for {0}: no platform message handler", name);
    };
    h.startPostLogcat = [](const std::string& name) {
        if (PlatformMsgHandler* handler = PlatformMsgHandler::GetInstance())
            handler->StartPostLogcat(name);
        else
            ZLog::Log("logcat upload for {0}: no platform message handler", name);
    };
    return h;
}

void WDevice::ResetHooks() { hooks = DefaultHooks(); }

// Lists localResVersion alone: its default is a fixed 0, while the upload hooks have defaults that
// do real work.
RequiredHookList WDevice::RequiredHooks() {
    return {
        WC_REQUIRED_HOOK(WDevice::hooks, WDevice::DefaultHooks(), localResVersion),
    };
}

WDevice& WDevice::GetInstance() {
    if (!mInstance) mInstance.reset(new WDevice());
    return *mInstance;
}

// Leaves the hooks and the instance as they are; ResetHooks restores the former.
void WDevice::ResetStatics() {
    deviceModel.clear();
    firstGet = false;
    readConfig = false;
}

std::string WDevice::getDeviceId() { return Mirel3DHelper::getDeviceId(); }
std::string WDevice::getStaticDeviceid() { return Mirel3DHelper::getStaticDeviceid(); }
// No answer from the platform becomes an empty string, so callers cannot tell the two apart.
std::string WDevice::getChannelId() {
    return PlatformSDK::GetInstance().CallPlatformFunc("GetChanelId", "", "").value_or(std::string());
}
std::string WDevice::getMacAddress() { return Mirel3DHelper::getMacAddress(); }
bool WDevice::isWifiConnected() { return Mirel3DHelper::isWifiConnected(); }
bool WDevice::is2GConnected() { return Mirel3DHelper::is2GConnected(); }
bool WDevice::is3GConnected() { return Mirel3DHelper::is3GConnected(); }
bool WDevice::is4GConnected() { return Mirel3DHelper::is4GConnected(); }
void WDevice::jumpToLink(const std::string& address) { Mirel3DHelper::JumpToLink(address); }

// An empty string means not cached yet, so a source that answers with an empty model is asked
// again on the next call. The mini-game test comes first, so a mini-game that also counts as a
// WebGL runtime still gets its brand model.
std::string WDevice::getDeviceModel() {
    if (!deviceModel.empty()) return deviceModel;
    std::string model;
    if (Util::IsMiniGame()) {
        model = MiniGameHelperInst::Inst().GetBrandModel();
    } else if (WebGL_Confing::IsWebglRuntime && !engine::Application::isEditor) {
        return {};
    } else {
        model = native::HostActivity::DeviceModel();
    }
    deviceModel = model;
    return model;
}

std::string WDevice::GetPlatForm() { return Util::GetPlatForm(); }
std::string WDevice::GetPackageName() { return Mirel3DHelper::getPackageName(); }
int WDevice::GetLocalResVersion() { return hooks.localResVersion(); }
int WDevice::GetUsedMemory() { return static_cast<int>(Mirel3DHelper::getNativeHeapAllocateSize()); }

void WDevice::PostUploadLog(const std::string& platformUserName) { hooks.startPostUpload(platformUserName, false); }

// Does nothing, and logs nothing, when there is no data folder or no saved logcat. The error_code
// overload makes a failed file check count as absent instead of throwing.
void WDevice::PostUploadLogcat(const std::string& platformUserName) {
    const std::string& root = engine::Application::persistentDataPath;
    if (root.empty()) return;
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(root) / "Documents" / "last_logcat.log", ec))
        hooks.startPostLogcat(platformUserName);
}

// With the default product name the key is "wclient_LocalLanguage". Changing the name hides a
// language saved under the old one.
std::string WDevice::GetLanguagePrefsKey() { return kProductName.Value() + "_LocalLanguage"; }

// The match is exact and case-sensitive: "German" passes, while "german" and an empty name become
// "Unknown". The result is therefore never empty.
std::string WDevice::getSystemLanguage() {
    std::string name = native::HostActivity::SystemLanguage();
    if (std::find(kSystemLanguages.begin(), kSystemLanguages.end(), name) == kSystemLanguages.end()) return "Unknown";
    return name;
}

std::string WDevice::getLocalLanguage() {
    if (!readConfig) {
        // Set before the attempt, so the script is tried once: a missing file or script manager is
        // not retried until ResetStatics. It runs even when a language is saved, and ahead of the
        // lookups below so they see the globals it sets.
        readConfig = true;
        bool ran = false;
        std::optional<Bytes> bytes = FileHelperEx::Instance().ReadFileByPath("misc/loading.lua");
        if (bytes)
            ran = RunChunk(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                           "misc/loading.lua");
        if (!ran) ZLog::Log("[KeyPath] Read loading.lua error, reloading from streamingassets");
    }
    // An empty saved value counts as none, so saving "" returns to the automatic choice. That
    // choice is not saved here and is worked out again on each call.
    std::string language = MiniGameHelperInst::Inst().GetString(GetLanguagePrefsKey(), "");
    if (!language.empty()) {
        ZLog::Log("Get player saved language = {0}", language);
    } else {
        const std::string system = getSystemLanguage();
        ZLog::Log("Not find player saved language, get language from systemLanguage, systemLanguage = {0}", system);
        std::optional<std::string> mapped;
        std::optional<std::string> fallback;
        if (LuaScriptMgr::mInstance) {
            if (!system.empty()) {
                LuaTablePtr map = LuaScriptMgr::mInstance->GetLuaTable("LanguageMapTable", false);
                if (map) {
                    LuaValue entry = map->Get(system);
                    // With "German" mapped to "de" the result is "de". Without an entry, mapped
                    // stays empty and default_language is asked next.
                    if (!entry.IsNil()) mapped = map->GetStringField(system);
                }
            }
            if (!mapped) {
                LuaValue def = (*LuaScriptMgr::mInstance->lua)["default_language"];
                // A default_language that is nil or a table leaves fallback empty, which leads to
                // "en".
                if (def.Is<std::string>()) fallback = def.String();
            }
        }
        if (mapped) {
            language = *mapped;
        } else if (fallback) {
            language = *fallback;
            ZLog::LogWarning("Language is unknow and get default language from lua, default language = {0}", language);
        } else {
            language = "en";
            ZLog::LogWarning("systemLanguage is unknow and not get default language from lua, set default language to en");
        }
    }
    // Limits only this log line to the first call; the language itself is not cached.
    if (!firstGet) {
        firstGet = true;
        ZLog::Log("Get Local Language :{0}", language);
    }
    return language;
}

// Must use the same key and helper as getLocalLanguage, or the choice would not be found again.
void WDevice::saveLanguage(const std::string& language) {
    ZLog::Log("Save Language To:{0}", language);
    MiniGameHelper& helper = MiniGameHelperInst::Inst();
    helper.SetString(GetLanguagePrefsKey(), language);
    helper.Save();
}

}  // namespace wc
