#pragma once
// The host's one outbound channel to the platform's SDK layer (the host
// activity): every request is a named call (key, one text argument, the name
// of a script callback) answered at once with a text. Login, payment, user
// info, statistics, the load circle and the platform's script calls go
// through here; answers that come later arrive as inbound messages.
//
// Main thread only.
#include "core/util/RequiredHooks.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/activity/NetInterfaces.h"
#include "script/LuaValue.h"

namespace wc {

class PlatformSDK {
public:
    // What the bridge needs of the layers above it (client configuration,
    // driver, loading panel, update controller, reports). The driver installs
    // them at start-up; each default is harmless.
    struct Hooks {
        // ClientInfo.login_in_loading: the login screen shows during loading.
        std::function<bool()> loginInLoading;  // [required]
        // wClientProxy.mLoadMainLua: "main.lua" has been loaded.
        std::function<bool()> mainLuaLoaded;  // [required]
        // A milestone report (default: a log line).
        std::function<void(const std::string& milestone)> webLog;  // [optional]
        // The application-version check: ClientInfo.IsUpdateAfterLogin,
        // ClientInfo.UpdateOption, UILoadPanel.UnshowViewBg,
        // ClientInfo.CheckClientNeedUpdate.
        std::function<bool()> isUpdateAfterLogin;  // [required]
        std::function<int()> updateOption;  // [required]
        std::function<void()> unshowViewBg;  // [required]
        std::function<bool()> checkClientNeedUpdate;  // [required]
        // Reload without restart: wClientProxy.IsReConnect = true, the
        // loading panel opened and initialised, the update restarted at its
        // panel state.
        std::function<void()> setReconnect;  // [required]
        std::function<void()> openLoadingPanel;  // [required]
        std::function<void()> toShowPanel;  // [required]
        // The machine's interfaces for GetUserIPAddress.
        std::function<std::vector<native::NetInterface>()> interfaces;  // [optional]
    };
    static Hooks hooks;
    // Puts every default back (tests, and the driver before it installs).
    static void ResetHooks();
    static Hooks DefaultHooks();
    // The [required] fields, each with its still-at-default probe.
    static RequiredHookList RequiredHooks();

    static PlatformSDK& GetInstance();
    // Drops the instance and the stored login result (tests).
    static void DestroyInstance();

    // The named call. Logs "KeyPath: CallPlatformFunc key=..., data=...,
    // lua_callback=..." when data is not empty; the data of payment, user
    // info and logout calls is never written to the log.
    std::optional<std::string> CallPlatformFunc(const std::string& key, const std::string& data,
                                                const std::string& lua_callback);
    // Installs CallPlatformFunc as the resource hook hub's platform call.
    void Init();

    void SetPauseCallback(LuaFunctionPtr fn) { PauseCallback = std::move(fn); }
    void SetRebackCallback(LuaFunctionPtr fn) { RebackCallback = std::move(fn); }
    void CallPauseEvent();
    void CallReBackEvent();

    void OpenLogin(LuaFunctionPtr callback);
    void OpenYYBLogin(int type, LuaFunctionPtr callback);
    void nativeLoginCallback(const std::optional<std::string>& message);

    void OpenPay(int chargeId, int amount, int price, int pid, int sid, int rid, const std::string& platformUserId,
                 const std::string& platformUserName, const std::string& serverName, const std::string& moneyName,
                 float exchange, const std::string& roleName, const std::string& extra, const std::string& ext1,
                 const std::string& ext2, const std::string& ext3);
    void setUserInfo(int pid, int sid, int rid, const std::string& platformUserId,
                     const std::string& platformUserName, const std::string& serverName, const std::string& roleName,
                     int roleLevel, const std::string& extraInfo);
    void SendStatistic(const std::string& type, const std::string& msg);
    void OpenUserPanel();
    void Logout(const std::string& username);
    void ShowLoadCircle(bool show);
    bool CheckClientUpdate();
    std::string GetUserIPAddress();
    int GetPlatForm() { return 1; }
    void Free() {}
    void DYJBHS(const std::optional<std::string>& message);
    void ReStartResourceUpdate();

    // The data texts of the payment and user-info calls (compact JSON, keys
    // in the order the platform expects).
    static std::string PayJson(int chargeId, int amount, int price, int pid, int sid, int rid,
                               const std::string& platformUserId, const std::string& platformUserName,
                               const std::string& serverName, const std::string& moneyName, float exchange,
                               const std::string& roleName, const std::string& extra, const std::string& ext1,
                               const std::string& ext2, const std::string& ext3);
    static std::string UserInfoJson(int pid, int sid, int rid, const std::string& platformUserId,
                                    const std::string& platformUserName, const std::string& serverName,
                                    const std::string& roleName, int roleLevel, const std::string& extraInfo);

    LuaFunctionPtr mCallback;
    LuaFunctionPtr PauseCallback;
    LuaFunctionPtr RebackCallback;
    static inline std::string login_result;

private:
    static std::unique_ptr<PlatformSDK> mInstance;
};

}  // namespace wc
