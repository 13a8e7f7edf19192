/*
 * Turns typed requests such as login, payment and statistics into a key plus one text argument,
 * and hands them to the host activity through a single logging funnel, CallPlatformFunc. Login
 * answers come back through nativeLoginCallback, which either calls the script callback stored by
 * the last login request or keeps the text in the static login_result until OpenLogin asks for it.
 * DYJBHS takes platform messages, restarts the login on a logout that comes before the main script
 * is loaded, and otherwise forwards them to Lua. Decisions that belong to higher layers go through
 * hooks, whose defaults are in place before main runs.
 */
#include "platform/PlatformSDK.h"

#include <charconv>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "core/util/RequiredHooks.h"
#include "core/log/ZLog.h"
#include "core/util/WebGL_Confing.h"
#include "native/activity/HostActivity.h"
#include "net/HttpAccessor.h"
#include "platform/PlatformMsgHandler.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaFunction.h"
#include "script/LuaScriptMgr.h"

namespace wc {

PlatformSDK::Hooks PlatformSDK::hooks;
std::unique_ptr<PlatformSDK> PlatformSDK::mInstance;

namespace {

using OrderedJson = nlohmann::ordered_json;

// The float as the shortest decimal that reads back as the same float, so
// that 1.1f goes out as 1.1 and not as its double widening.
double ShortestDecimal(float v) {
    // For 1.1f, to_chars writes "1.1" and strtod reads that back as the double 1.1, where a plain
    // cast would give about 1.10000002. to_chars adds no terminator, so one is written before
    // strtod reads the buffer.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return static_cast<double>(v);
    *end = '\0';
    return std::strtod(buf, nullptr);
}

std::string Compact(const OrderedJson& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// The player's ids, each as a decimal text.
void PutIds(OrderedJson& j, int pid, int sid, int rid) {
    j["pid"] = std::to_string(pid);
    j["sid"] = std::to_string(sid);
    j["rid"] = std::to_string(rid);
}

// Keys whose data holds what the player paid, who they are or their
// account name: the log gets the key only.
bool DataIsPrivate(const std::string& key) { return key == "OpenPay" || key == "SetUserInfo" || key == "Logout"; }

}  // namespace

// Each hook needs a target here, because the methods below call hooks without testing them and an
// empty std::function throws when called.
PlatformSDK::Hooks PlatformSDK::DefaultHooks() {
    Hooks h;
    h.loginInLoading = [] { return false; };
    h.mainLuaLoaded = [] { return false; };
    h.webLog = [](const std::string& milestone) { PlatformMsgHandler::WebLog(milestone, 0); };
    h.isUpdateAfterLogin = [] { return false; };
    h.updateOption = [] { return 0; };
    h.unshowViewBg = [] {};
    h.checkClientNeedUpdate = [] { return false; };
    h.setReconnect = [] {};
    h.openLoadingPanel = [] {};
    h.toShowPanel = [] {};
    h.interfaces = [] { return native::ReadNetInterfaces(); };
    return h;
}

// Replaces the whole struct, so hooks installed earlier are lost; call it before installing, not
// after.
void PlatformSDK::ResetHooks() { hooks = DefaultHooks(); }

// webLog and interfaces are left out because their defaults already do real work. A new required
// hook needs an entry here as well as a default above.
RequiredHookList PlatformSDK::RequiredHooks() {
    return {
        WC_REQUIRED_HOOK(PlatformSDK::hooks, PlatformSDK::DefaultHooks(), loginInLoading),
        WC_REQUIRED_HOOK(PlatformSDK::hooks, PlatformSDK::DefaultHooks(), mainLuaLoaded),
        WC_REQUIRED_HOOK(PlatformSDK::hooks, PlatformSDK::DefaultHooks(), isUpdateAfterLogin),
        WC_REQUIRED_HOOK(PlatformSDK::hooks, PlatformSDK::DefaultHooks(), updateOption),
        WC_REQUIRED_HOOK(PlatformSDK::hooks, PlatformSDK::DefaultHooks(), unshowViewBg),
        WC_REQUIRED_HOOK(PlatformSDK::hooks, PlatformSDK::DefaultHooks(), checkClientNeedUpdate),
        WC_REQUIRED_HOOK(PlatformSDK::hooks, PlatformSDK::DefaultHooks(), setReconnect),
        WC_REQUIRED_HOOK(PlatformSDK::hooks, PlatformSDK::DefaultHooks(), openLoadingPanel),
        WC_REQUIRED_HOOK(PlatformSDK::hooks, PlatformSDK::DefaultHooks(), toShowPanel),
    };
}

namespace {
// Runs during static initialisation. It must stay below the definition of hooks, since objects in
// one source file are initialised in order and the assignment needs a constructed target.
struct InstallDefaults {
    InstallDefaults() { PlatformSDK::ResetHooks(); }
} defaultHooks;
}  // namespace

// Created on first use without a lock. After DestroyInstance the next call builds a new object
// with no callbacks, and references taken earlier dangle.
PlatformSDK& PlatformSDK::GetInstance() {
    if (!mInstance) mInstance.reset(new PlatformSDK());
    return *mInstance;
}

// login_result is static and outlives the object, so it has to be cleared separately.
void PlatformSDK::DestroyInstance() {
    mInstance.reset();
    login_result.clear();
}

std::optional<std::string> PlatformSDK::CallPlatformFunc(const std::string& key, const std::string& data,
                                                         const std::string& lua_callback) {
    if (!data.empty()) {
        // The match is on the exact key, so renaming a private call without updating DataIsPrivate
        // would put its data in the log.
        if (DataIsPrivate(key))
            ZLog::Log("KeyPath: CallPlatformFunc key={0}, data=(not logged), lua_callback={1}", key, lua_callback);
        else if (key == "DoGetRequest")
            // An address as the HTTP layer logs it: queries may carry tokens.
            ZLog::Log("KeyPath: CallPlatformFunc key={0}, data={1}, lua_callback={2}", key,
                      std::string(AddressWithoutQuery(data)), lua_callback);
        else
            ZLog::Log("KeyPath: CallPlatformFunc key={0}, data={1}, lua_callback={2}", key, data, lua_callback);
    }
    return native::HostActivity::CallPlatformFunc(key, data, lua_callback);
}

void PlatformSDK::Init() {
    ResCommon::instance().callPlatformFunc = [](const std::string& key, const std::string& data,
                                                const std::string& lua_callback) {
        // The instance is looked up on each call rather than captured, so the hook keeps working
        // after DestroyInstance. A missing answer becomes an empty string, and the hook's caller
        // can't tell the two apart.
        return GetInstance().CallPlatformFunc(key, data, lua_callback).value_or(std::string());
    };
}

void PlatformSDK::CallPauseEvent() {
    if (!IsNull(PauseCallback)) PauseCallback->Call();
}

void PlatformSDK::CallReBackEvent() {
    if (!IsNull(RebackCallback)) RebackCallback->Call();
}

void PlatformSDK::OpenLogin(LuaFunctionPtr callback) {
    // Stored before either branch, so that both a replayed result and a later answer find the new
    // callback.
    mCallback = std::move(callback);
    if (login_result.empty()) {
        CallPlatformFunc("OpenLogin", "", "");
        return;
    }
    ZLog::Log(" OpenLogin  login_result!= null");
    std::string stored = login_result;
    nativeLoginCallback(stored);
    // Cleared after delivery, so one stored result is not replayed to a second OpenLogin.
    login_result.clear();
}

void PlatformSDK::OpenYYBLogin(int type, LuaFunctionPtr callback) {
    ZLog::Log("OpenYYBLogin type = {0}", type);
    // Unlike OpenLogin, this doesn't look at login_result and asks the platform every time.
    mCallback = std::move(callback);
    CallPlatformFunc("OpenYYBLogin", std::to_string(type), "");
}

void PlatformSDK::nativeLoginCallback(const std::optional<std::string>& message) {
    // The callback stays stored after the call, so later results reach it too. Without a callback
    // only a present message is kept, and a newer one overwrites the older.
    if (!IsNull(mCallback)) {
        ZLog::Log("Login callback is not null, start callback");
        LuaFunctionPtr keep = mCallback;  // the call may replace the stored one
        keep->Call(message);
    } else if (message) {
        login_result = *message;
        ZLog::Log("login result stored until the scripts open the login");
    }
    // Depends only on the hook, not on whether the message was delivered or stored.
    if (hooks.loginInLoading()) hooks.webLog("sdk_success");
}

std::string PlatformSDK::PayJson(int chargeId, int amount, int price, int pid, int sid, int rid,
                                 const std::string& platformUserId, const std::string& platformUserName,
                                 const std::string& serverName, const std::string& moneyName, float exchange,
                                 const std::string& roleName, const std::string& extra, const std::string& ext1,
                                 const std::string& ext2, const std::string& ext3) {
    // The ordered type writes keys in the order of assignment, so moving a line changes the text
    // sent. Integers go out as strings, for example price 600 as "600", while exchange stays a
    // JSON number.
    OrderedJson j = OrderedJson::object();
    j["chargeId"] = std::to_string(chargeId);
    j["amount"] = std::to_string(amount);
    j["price"] = std::to_string(price);
    PutIds(j, pid, sid, rid);
    j["platformUserId"] = platformUserId;
    j["platformUserName"] = platformUserName;
    j["serverName"] = serverName;
    j["moneyName"] = moneyName;
    j["mName"] = moneyName;
    j["exchange"] = ShortestDecimal(exchange);
    j["roleName"] = roleName;
    j["extra"] = extra;
    j["ext1"] = ext1;
    j["ext2"] = ext2;
    j["ext3"] = ext3;
    return Compact(j);
}

std::string PlatformSDK::UserInfoJson(int pid, int sid, int rid, const std::string& platformUserId,
                                      const std::string& platformUserName, const std::string& serverName,
                                      const std::string& roleName, int roleLevel, const std::string& extraInfo) {
    OrderedJson j = OrderedJson::object();
    PutIds(j, pid, sid, rid);
    j["platformUserId"] = platformUserId;
    j["platformUserName"] = platformUserName;
    j["serverName"] = serverName;
    j["roleName"] = roleName;
    j["roleLevel"] = std::to_string(roleLevel);
    j["extraInfo"] = extraInfo;
    return Compact(j);
}

void PlatformSDK::OpenPay(int chargeId, int amount, int price, int pid, int sid, int rid,
                          const std::string& platformUserId, const std::string& platformUserName,
                          const std::string& serverName, const std::string& moneyName, float exchange,
                          const std::string& roleName, const std::string& extra, const std::string& ext1,
                          const std::string& ext2, const std::string& ext3) {
    CallPlatformFunc("OpenPay",
                     PayJson(chargeId, amount, price, pid, sid, rid, platformUserId, platformUserName, serverName,
                             moneyName, exchange, roleName, extra, ext1, ext2, ext3),
                     "");
}

void PlatformSDK::setUserInfo(int pid, int sid, int rid, const std::string& platformUserId,
                              const std::string& platformUserName, const std::string& serverName,
                              const std::string& roleName, int roleLevel, const std::string& extraInfo) {
    CallPlatformFunc("SetUserInfo",
                     UserInfoJson(pid, sid, rid, platformUserId, platformUserName, serverName, roleName, roleLevel,
                                  extraInfo),
                     "");
}

void PlatformSDK::SendStatistic(const std::string& type, const std::string& msg) {
    OrderedJson j = OrderedJson::object();
    j["msgtype"] = type;
    // msg is embedded as a string, so JSON passed in it arrives escaped: {"a":1} becomes
    // "{\"a\":1}".
    j["msg"] = msg;
    CallPlatformFunc("SendStatistic", Compact(j), "");
}

void PlatformSDK::OpenUserPanel() { CallPlatformFunc("OpenUserPanel", "", ""); }

// Only sends the request; login_result is cleared when a logout message reaches DYJBHS.
void PlatformSDK::Logout(const std::string& username) {
    OrderedJson j = OrderedJson::object();
    j["username"] = username;
    CallPlatformFunc("Logout", Compact(j), "");
}

void PlatformSDK::ShowLoadCircle(bool show) {
    if (show)
        CallPlatformFunc("ShowProgress", "Loading...", "");
    else
        CallPlatformFunc("CloseProgress", "", "");
}

bool PlatformSDK::CheckClientUpdate() {
    if (!hooks.isUpdateAfterLogin()) return false;
    const int option = hooks.updateOption();
    // Options 1 and 2 only add this call before the check; the result comes from
    // checkClientNeedUpdate for every option.
    if (option == 1 || option == 2) hooks.unshowViewBg();
    return hooks.checkClientNeedUpdate();
}

std::string PlatformSDK::GetUserIPAddress() { return native::LastIPv4Address(hooks.interfaces()); }

void PlatformSDK::DYJBHS(const std::optional<std::string>& message) {
    if (!message || message->empty()) return;
    if (!WebGL_Confing::IsWebglRuntime) ZLog::Log("DYJBHS message = {0}", *message);
    // Matches "logout" anywhere in the text, case-sensitively.
    if (message->find("logout") != std::string::npos) {
        // Must come before OpenLogin, which would otherwise replay the old result instead of
        // asking the platform.
        login_result.clear();
        if (hooks.loginInLoading() && !hooks.mainLuaLoaded()) {
            ZLog::Log("DYJBHS openlogin");
            // The null callback makes the coming answer wait in login_result until the scripts
            // call OpenLogin. The return skips forwarding, as the main script isn't loaded yet.
            OpenLogin(nullptr);
            return;
        }
    }
    if (!LuaScriptMgr::mInstance) return;
    // The message travels as a Lua string argument, never as script text.
    LuaScriptMgr::mInstance->CallLuaFunction("PlatformInterface.CallScriptFunc", *message);
}

void PlatformSDK::ReStartResourceUpdate() {
    hooks.setReconnect();
    // Without a script manager only this step is skipped; the panel steps still run.
    if (LuaScriptMgr::mInstance) LuaScriptMgr::mInstance->SetLuaUpdateFun("");
    hooks.openLoadingPanel();
    hooks.toShowPanel();
}

}  // namespace wc
