#pragma once
// The static client configuration: the platform file (script table
// "PlatformTable", its "common" part copied into fields here), the engine
// configuration (script table "ConfigTable", read by dotted keys into the
// settings of many subsystems) and, after the configuration reply, the
// fields the reply fills. Every subsystem reads the fields directly.
#include <optional>
#include <string>

#include "client/config/ConfigHooks.h"
#include "client/config/ConfigTargets.h"

namespace wc {

enum class ForceUpdateOption : int { NO_UPDATE = 0, NEED_CONFIRM_UPDATE = 1, FORCE_UPDATE = 2 };

class ClientInfo {
public:
    // The configuration's calls upward and to subsystems not built yet.
    static ConfigHooks hooks;

    // Fields, in the order of their description; defaults as the client starts.
    static std::optional<std::string> resRootValue;
    static std::optional<std::string> resRootBak;
    static int remoteResVersion;
    static std::optional<std::string> sdkVersion;
    static std::optional<std::string> forceUpdateUrl;
    static std::optional<std::string> errorUrlValue;
    static std::string upLoad_clientLog_url;
    static bool upLoad_last_clientLog_flag;
    static int ResConfigVer;
    static bool bSkipUpdate;
    static bool bOpenUrlRewrite;
    static int LoginMode;
    static int InitSdkInHost;
    static std::optional<std::string> DitchName;
    static std::optional<std::string> ConfigUrl;
    static std::optional<std::string> ConfigUrl2;
    static std::optional<std::string> StaticUrl;
    static std::optional<std::string> RemoteVersionUrl;
    static std::optional<std::string> LocalSDKVersion;
    static bool bIsAppstore;
    static bool bNoLoadingLogo;
    static int logoPositionX;
    static int logoPositionY;
    static bool IsOpenDllUpdate;
    static bool IsUpdateAfterLogin;
    static ForceUpdateOption UpdateOption;
    static bool login_in_loading;
    static bool nowifi_download_tips;
    static bool open_report_statics;
    static bool minigame_use_mobile_config;
    static std::string minigame_app_version;
    static bool IsCheckServer;
    static bool IsHorizontal;
    static bool IsPrivateCfuLink;
    static bool IsTimeCfuLink;
    static bool IsConfuseHostCode;
    static bool IsConfuseBaseLib;
    static const std::string EncryptedVersion;
    static const std::string Egateway;
    static int PlayerLevel;

    // What the configuration read for other subsystems.
    static ConfigTargets targets;

    // The resource root of the reply: assigned only when it differs.
    static const std::optional<std::string>& resRoot() { return resRootValue; }
    static void SetResRoot(const std::optional<std::string>& value) {
        if (value != resRootValue) resRootValue = value;
    }
    // The error upload address; when unset, "upload_error_url" of the
    // platform table.
    static std::optional<std::string> error_url();
    static void SetErrorUrl(std::optional<std::string> value) { errorUrlValue = std::move(value); }

    // Over the resource service.
    static int localResVersion();
    static void SetLocalResVersion(int version);
    static int ResLevel();
    static void SetResLevel(int level);
    static bool IsFullPackage() { return ResLevel() == 40; }
    static void SetIsFullPackage(bool full) { SetResLevel(full ? 40 : 0); }
    static bool bSceneResDownload() { return !IsFullPackage(); }
    static bool bPlayResDownload() { return !IsFullPackage(); }
    static int LevelForRequest() { return IsFullPackage() ? ResLevel() : 0; }
    static int VersionForRequest() { return IsFullPackage() ? localResVersion() : 0; }
    static bool AllowDownloadSqlite();

    // Start-up: orientation, the platform file, the engine configuration.
    static void ReadAllConfig();
    static void ReadPlatformConfig();
    static void ReadPlaformConfigLogic();
    static void ReadEngineConfig();
    static void ReadDebugConfig();

    // Readers of "ConfigTable" by dotted key. The ref forms keep the
    // variable when the read fails; ReadConfigNumber also keeps it for 0.
    static void ReadConfigNumber(const std::string& key, int& value);
    static int ReadConfigNumber(const std::string& key);
    static void ReadConfigBool(const std::string& key, bool& value);
    static bool ReadConfigBool(const std::string& key);
    static void ReadConfigFloat(const std::string& key, float& value);
    static void ReadConfigDouble(const std::string& key, double& value);
    static void ReadConfigString(const std::string& key, std::string& value);
    // Splits at the last dot: returns the table path below "ConfigTable" and
    // shortens key to the member.
    static std::string GetTableName(std::string& key);

    static void ReadLoadingModuleString(const std::string& key, std::string& str);
    static bool NeedInitSdk() { return InitSdkInHost == 1 && (LoginMode == 1 || LoginMode == 5); }
    static bool SkipCheckInternetReachability() { return bIsAppstore; }
    static bool CheckClientNeedUpdate();

    // The engine configuration's debug variant is read inside the editor.
    static std::string EngineConfigFileName();

    // Every field back to its start value (tests, a second start-up).
    static void ResetToDefaults();
};

}  // namespace wc
