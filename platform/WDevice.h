#pragma once
// The device facade of the scripts and the start-up code: forwards most
// queries to Mirel3DHelper, caches the device model and decides the game
// language (saved preference, else the scripts' language map, else their
// default, else "en").
//
// Main thread only.
#include "core/util/RequiredHooks.h"
#include <functional>
#include <memory>
#include <string>

#include "core/settings/Settings.h"

namespace wc {

// The application's product name; the saved language lives under it.
inline constexpr Setting kProductName{"platform.product_name", "wclient"};

class WDevice {
public:
    // What the facade needs of the layers above it; installed by the driver.
    struct Hooks {
        // ClientInfo.localResVersion.
        std::function<int()> localResVersion;  // [required]
        // PlatformMsgHandler.StartPostUpload(name, reconnect) and
        // StartPostLogcat(name); default: a log line.
        std::function<void(const std::string& userName, bool reconnect)> startPostUpload;  // [optional]
        std::function<void(const std::string& userName)> startPostLogcat;  // [optional]
    };
    static Hooks hooks;
    static void ResetHooks();
    static Hooks DefaultHooks();
    // The [required] fields, each with its still-at-default probe.
    static RequiredHookList RequiredHooks();

    static WDevice& GetInstance();
    // Forgets the cached model and the once-per-process language flags
    // (tests, as a new process).
    static void ResetStatics();

    int getTargetPlatform() { return 3; }
    std::string getDeviceId();
    std::string getStaticDeviceid();
    std::string getChannelId();
    std::string getMacAddress();
    bool isWifiConnected();
    bool is2GConnected();
    bool is3GConnected();
    bool is4GConnected();
    void jumpToLink(const std::string& address);
    std::string getDeviceSystemInfo() { return "android"; }
    std::string getDeviceModel();
    std::string GetPlatForm();
    std::string GetPackageName();
    int GetLocalResVersion();
    int GetUsedMemory();
    float getNativeVirtualSize() { return 0; }
    void PostUploadLog(const std::string& platformUserName);
    void PostUploadLogcat(const std::string& platformUserName);
    std::string getLocalLanguage();
    void saveLanguage(const std::string& language);
    std::string getSystemLanguage();
    static std::string GetLanguagePrefsKey();

    static inline std::string deviceModel;
    static inline bool firstGet = false;
    static inline bool readConfig = false;

private:
    static std::unique_ptr<WDevice> mInstance;
};

}  // namespace wc
