/*
 * Fills the client's static settings, and the `targets` values meant for other modules, from two
 * Lua configuration tables. ReadAllConfig drives the sequence: it settles the orientation, runs
 * the platform script and passes its keys to a handler list, then runs the engine script and
 * copies out its values through the typed readers. The order matters, because the platform step
 * writes the orientation back into its table and the engine values exist only after their script
 * has run. Conversion failures travel as ConfigError and are logged close to the key, so one bad
 * value leaves the other keys readable.
 */
#include "client/config/ClientInfo.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/render/Screen.h"
#include "platform/PlatformSDK.h"
#include "client/config/ClientInfo.h"
#include "client/config/ConfigValue.h"
#include "client/firstscreen/FirstScreenCtrlProgress.h"
#include "client/loading/UILoadPanel.h"
#include "core/helpers/StringUtil.h"
#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "engine/time/Time.h"
#include "resource/FileHelperEx.h"
#include "resource/ResService.h"
#include "script/LuaScriptMgr.h"

namespace wc {

ConfigHooks ClientInfo::hooks = ConfigHooks::Defaults();

// The initial values from here on are repeated in ResetToDefaults, so a changed default or an
// added field has to be edited in both places. `hooks` above is not part of that reset.
std::optional<std::string> ClientInfo::resRootValue;
std::optional<std::string> ClientInfo::resRootBak;
int ClientInfo::remoteResVersion = 0;
std::optional<std::string> ClientInfo::sdkVersion;
std::optional<std::string> ClientInfo::forceUpdateUrl;
std::optional<std::string> ClientInfo::errorUrlValue;
std::string ClientInfo::upLoad_clientLog_url;
bool ClientInfo::upLoad_last_clientLog_flag = true;
int ClientInfo::ResConfigVer = 2;
bool ClientInfo::bSkipUpdate = false;
bool ClientInfo::bOpenUrlRewrite = false;
int ClientInfo::LoginMode = 0;
int ClientInfo::InitSdkInHost = 0;
std::optional<std::string> ClientInfo::DitchName;
std::optional<std::string> ClientInfo::ConfigUrl;
std::optional<std::string> ClientInfo::ConfigUrl2;
std::optional<std::string> ClientInfo::StaticUrl;
std::optional<std::string> ClientInfo::RemoteVersionUrl;
std::optional<std::string> ClientInfo::LocalSDKVersion;
bool ClientInfo::bIsAppstore = false;
bool ClientInfo::bNoLoadingLogo = false;
int ClientInfo::logoPositionX = 0;
int ClientInfo::logoPositionY = 90;
bool ClientInfo::IsOpenDllUpdate = false;
bool ClientInfo::IsUpdateAfterLogin = false;
ForceUpdateOption ClientInfo::UpdateOption = ForceUpdateOption::NO_UPDATE;
bool ClientInfo::login_in_loading = false;
bool ClientInfo::nowifi_download_tips = false;
bool ClientInfo::open_report_statics = false;
bool ClientInfo::minigame_use_mobile_config = false;
namespace {
// Must stay above minigame_app_version: objects in one source file are initialised in order of
// definition, and the copy below needs a constructed string.
const std::string kDefaultAppVersion = "1";
}
std::string ClientInfo::minigame_app_version = kDefaultAppVersion;
bool ClientInfo::IsCheckServer = false;
bool ClientInfo::IsHorizontal = false;
bool ClientInfo::IsPrivateCfuLink = false;
bool ClientInfo::IsTimeCfuLink = false;
bool ClientInfo::IsConfuseHostCode = false;
bool ClientInfo::IsConfuseBaseLib = false;
const std::string ClientInfo::EncryptedVersion = "2.0";
const std::string ClientInfo::Egateway = "gateway_v2";
int ClientInfo::PlayerLevel = 0;
ConfigTargets ClientInfo::targets;

namespace {

constexpr const char* kPlatformFile = "platform/platform.lua";
constexpr const char* kEngineConfigFile = "scriptspak/engineconfig.lua";
constexpr const char* kEngineConfigDebugFile = "scriptspak/engineconfig_debug.lua";

// A value of a configuration table that does not convert.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns the converter's false-plus-message result into an exception, which lets a handler convert
// and assign in one expression. The throw comes before the assignment, so the target keeps its old
// value.
int IntOf(const LuaValue& v) {
    int out = 0;
    std::string error;
    if (!configvalue::ToInt32(v, out, error)) throw ConfigError(error);
    return out;
}

double NumberOf(const LuaValue& v) {
    double out = 0;
    std::string error;
    if (!configvalue::ToDouble(v, out, error)) throw ConfigError(error);
    return out;
}

// A text key of the platform file: a string, or nil for none.
std::optional<std::string> TextOf(const LuaValue& v) {
    // No conversion takes place here: a number where text is expected is an error, while an empty
    // string is kept as a present but empty value.
    if (v.IsNil()) return std::nullopt;
    if (const std::string* s = v.Get<std::string>()) return *s;
    throw ConfigError("the value is not a string");
}

// Any value in its text form (the keys read "as a string").
std::string AsString(const LuaValue& v) {
    std::string out, error;
    if (!configvalue::ToText(v, out, error)) throw ConfigError(error);
    return out;
}

// Runs script bytes as a chunk; false with the reason in `error`.
bool RunChunk(std::optional<Bytes> bytes, const std::string& name, std::string& error) {
    // ReadEngineConfig passes the same string to a second attempt, so text left from the first
    // must not make a later success look like a failure.
    error.clear();
    if (!bytes) {
        error = FormatText("cannot read {0}", name);
        return false;
    }
    // Success is judged by the error text alone. The bytes belong to this function's parameter and
    // stay alive for the whole call.
    LuaScriptMgr::GetInstance().DoFile(&*bytes, name, error);
    return error.empty();
}

void FirstScreenError(FirstScreenCtrlProgress::FirstScreenErrorState state) {
    // The first screen may not exist; the failure then shows only in what the caller logged.
    if (FirstScreenCtrlProgress::Instance) FirstScreenCtrlProgress::Instance->EnterErrorState(state, "");
}

// Store review: the end date written yyyymmdd against the local date.
void ApplyShenheEndTime(int endDate) {
    // Whole numbers written yyyymmdd sort in date order: within one year, January 31 ends in 0131
    // and is below February 1 with 0201. The end day itself still counts as inside the period,
    // since only a smaller end date clears the flag. This function can switch the flag off but not
    // on, and it records the end date even when the flag is already off.
    ConfigTargets::CommonConstValues& cc = ClientInfo::targets.CommonConst;
    cc.ShenheEndTime = endDate;
    const int today = engine::Time::localDate();
    ZLog::Log("[KeyPath]  ShenheEndTime {0} , NowTime {1}", cc.ShenheEndTime, today);
    if (!cc.mIsIosShenhe) return;
    if (cc.ShenheEndTime < today) {
        ZLog::Log("[KeyPath] No Longer Within ShenHe Time");
        cc.mIsIosShenhe = false;
    } else {
        ZLog::Log("[KeyPath] Within ShenHe Time");
    }
}

using KeyHandler = std::function<void(const LuaValue&)>;

// The keys of "PlatformTable.common", in the order they are read.
const std::vector<std::pair<std::string, KeyHandler>>& PlatformKeys() {
    // A vector of pairs keeps this order, which some keys depend on. is_ios_shenhe has to come
    // before shenhe_end_time, whose handler tests that flag, and is_sssprivate_link before
    // force_open_cfslinkl, which may override it. The list is built once, on the first call.
    static const std::vector<std::pair<std::string, KeyHandler>> keys = {
        {"login_mode", [](const LuaValue& v) { ClientInfo::LoginMode = IntOf(v); }},
        {"ditch_name", [](const LuaValue& v) { ClientInfo::DitchName = TextOf(v); }},
        {"config_url", [](const LuaValue& v) { ClientInfo::ConfigUrl = TextOf(v); }},
        {"config_url2", [](const LuaValue& v) { ClientInfo::ConfigUrl2 = TextOf(v); }},
        {"init_sdk_host",
         [](const LuaValue& v) {
             // Reset before the conversion, so on a repeated read both a missing key and a value
             // that does not convert end as 0 instead of keeping the earlier number.
             ClientInfo::InitSdkInHost = 0;
             if (!v.IsNil()) ClientInfo::InitSdkInHost = IntOf(v);
         }},
        {"remote_version_url",
         [](const LuaValue& v) {
             if (!WebGL_Confing::IsWebglRuntime) return;
             ClientInfo::RemoteVersionUrl = TextOf(v);
             ZLog::Log("remote_version_url = {0}", ClientInfo::RemoteVersionUrl.value_or(""));
             // A missing key and an empty string are reported alike; the field has already been
             // replaced by then.
             if (ClientInfo::RemoteVersionUrl.value_or("").empty())
                 ZLog::LogError("Platform not contain remote_version_url configuration, check it !");
         }},
        {"upLoad_clientLog_url",
         [](const LuaValue& v) {
             if (!v.IsNil()) ClientInfo::targets.MiniGameHelper.UpLoadClientLogUrl = TextOf(v).value_or("");
         }},
        {"is_sssprivate_link", [](const LuaValue& v) { ClientInfo::IsPrivateCfuLink = IntOf(v) == 1; }},
        {"sdk_version", [](const LuaValue& v) { ClientInfo::LocalSDKVersion = TextOf(v); }},
        {"skip_update", [](const LuaValue& v) { ClientInfo::bSkipUpdate = IntOf(v) == 1; }},
        // Written back, not read: the orientation as text.
        {"is_horizontal", nullptr},
        {"res_config_ver",
         [](const LuaValue& v) {
             // The nil test keeps the current value when the key is absent, so a platform file
             // without res_config_ver leaves the built-in 2 in place. Handlers without such a test
             // pass nil on to the conversion.
             if (!v.IsNil()) ClientInfo::ResConfigVer = IntOf(v);
         }},
        {"plat_url_device_static", [](const LuaValue& v) { ClientInfo::StaticUrl = TextOf(v); }},
        {"appstore", [](const LuaValue& v) { ClientInfo::bIsAppstore = IntOf(v) == 1; }},
        {"no_loading_logo", [](const LuaValue& v) { ClientInfo::bNoLoadingLogo = IntOf(v) == 1; }},
        {"logo_position_x",
         [](const LuaValue& v) {
             if (!v.IsNil()) ClientInfo::logoPositionX = IntOf(v);
         }},
        {"logo_position_y",
         [](const LuaValue& v) {
             // A written 0 is accepted here and replaces the built-in 90; only an absent key keeps
             // it. ReadConfigNumber treats 0 differently.
             if (!v.IsNil()) ClientInfo::logoPositionY = IntOf(v);
         }},
        {"sound_path",
         [](const LuaValue& v) {
             if (!v.IsNil()) Util::sound_path = TextOf(v).value_or("");
         }},
        {"opensdk_in_loading",
         [](const LuaValue& v) {
             if (!v.IsNil()) ClientInfo::login_in_loading = IntOf(v) == 1;
         }},
        {"nowifi_download_tips",
         [](const LuaValue& v) {
             if (!v.IsNil()) ClientInfo::nowifi_download_tips = IntOf(v) == 1;
         }},
        {"open_report_statics",
         [](const LuaValue& v) {
             if (v.IsNil()) return;
             ClientInfo::open_report_statics = IntOf(v) == 1;
             // UIHelper has its own copy of the switch, so both must change together.
             ClientInfo::targets.UIHelper.openReportStatics = ClientInfo::open_report_statics;
         }},
        {"is_ios_shenhe",
         [](const LuaValue& v) {
             if (!v.IsNil()) ClientInfo::targets.CommonConst.mIsIosShenhe = IntOf(v) == 1;
         }},
        {"shenhe_end_time",
         [](const LuaValue& v) {
             if (!v.IsNil()) ApplyShenheEndTime(IntOf(v));
         }},
        {"plat_url",
         [](const LuaValue& v) {
             // Read through AsString, so a value written without quotes is taken in its text form,
             // where TextOf would reject it.
             if (!v.IsNil()) ClientInfo::targets.CommonConst.PlatUrl = AsString(v);
         }},
        {"force_open_cfslinkl",
         [](const LuaValue& v) {
             // Works in one direction: 1 turns both flags on, and another value leaves
             // IsPrivateCfuLink as is_sssprivate_link set it. A later read with another value does
             // not turn IsTimeCfuLink off.
             if (IntOf(v) == 1) ClientInfo::IsPrivateCfuLink = ClientInfo::IsTimeCfuLink = true;
         }},
        {"minigame_use_mobile_config",
         [](const LuaValue& v) {
             if (!v.IsNil()) ClientInfo::minigame_use_mobile_config = IntOf(v) == 1;
         }},
        {"minigame_app_version",
         [](const LuaValue& v) {
             if (!v.IsNil()) ClientInfo::minigame_app_version = AsString(v);
         }},
        {"cdn",
         [](const LuaValue& v) {
             if (WebGL_Confing::IsTTRuntime && !v.IsNil()) Util::ResetWebResRootUrl(AsString(v));
         }},
    };
    return keys;
}

// The member `key` (dotted, below "ConfigTable"); throws ConfigError when
// the table is missing.
LuaValue ConfigMember(std::string& key) {
    // GetTableName also shortens `key` to its last part, which is why callers pass a copy they can
    // lose. "EngineModule.http_thread" becomes table "ConfigTable.EngineModule" with key
    // "http_thread"; "check_md5" has no dot and is looked up in "ConfigTable" itself. A missing
    // table throws, whereas a missing member comes back as nil for the caller to judge.
    std::string path = ClientInfo::GetTableName(key);
    std::string full = path.empty() ? std::string("ConfigTable") : "ConfigTable." + path;
    LuaTablePtr table = LuaScriptMgr::GetInstance().GetLuaTable(full, true);
    if (!table) throw ConfigError(FormatText("table {0} not found", full));
    return table->Get(key);
}

void LogReadError(const std::exception& e, const std::string& key) {
    ZLog::LogWarning("Read Config Error, error = {0}, table = {1}", e.what(), key);
}

}  // namespace

// ---------------------------------------------------------------- properties

std::optional<std::string> ClientInfo::error_url() {
    // Only a non-empty address counts as cached. While it is empty, each call looks in the table
    // again, so the address can still appear once the platform file has been loaded. Once found,
    // it is kept across further reads until ResetToDefaults clears it.
    if (errorUrlValue && !errorUrlValue->empty()) return errorUrlValue;
    LuaTablePtr common = LuaScriptMgr::GetInstance().GetLuaTable("PlatformTable.common", false);
    if (!common) {
        ZLog::LogError("获取PlatformTable.common.upload_error_url，webgl平台请检查是否能连上服务器");
        return errorUrlValue;
    }
    errorUrlValue = common->GetStringField("upload_error_url");
    return errorUrlValue;
}

// These four accessors keep no copy: the numbers live in ResService, so ResetToDefaults does not
// affect them.
int ClientInfo::localResVersion() { return ResService::GetInstance().GetGlobalVersion(); }
void ClientInfo::SetLocalResVersion(int version) { ResService::GetInstance().SetGlobalVersion(version); }
int ClientInfo::ResLevel() { return ResService::GetInstance().GetLocalLevel(); }
void ClientInfo::SetResLevel(int level) { ResService::GetInstance().SetLocalLevel(level); }

bool ClientInfo::AllowDownloadSqlite() {
    ResService& service = ResService::GetInstance();
    // All three conditions must hold. The tests stop at the first failure, so the database is
    // verified only when the resource level is below zero.
    return ResLevel() < 0 && !service.VerifyDataDB() && !service.NeverDownloadSqlite();
}

// ---------------------------------------------------------------- start-up read

void ClientInfo::ReadAllConfig() {
    IsHorizontal = false;
    std::optional<std::string> orientation = PlatformSDK::GetInstance().CallPlatformFunc("GetOrientation", "", "");
    const ScreenSize screen = CurrentScreenSize();
    // Either source is enough for horizontal. A 1920 by 1080 screen is horizontal whatever the
    // platform answers, while a square 1000 by 1000 screen is vertical unless the platform says
    // "landscape".
    if (orientation.value_or("") == "landscape" || screen.width > screen.height) IsHorizontal = true;
    targets.UIHelper.IsHorizontal = IsHorizontal;
    ZLog::Log(
        "[Engine KeyPath] The Screen.width And Screen.height of Game is {0}, {1}. Game is {2}. The "
        "PlatformSDK_CallPlatformFunc_GetOrientation is {3}",
        screen.width, screen.height, IsHorizontal ? "Horizontal Screen" : "Vertical Screen", orientation.value_or(""));

    LuaScriptMgr& lua = LuaScriptMgr::GetInstance();
    // Emptied before the script runs, so that a key dropped from the file does not linger from an
    // earlier read.
    lua.ClearTable("PlatformTable");
    ReadPlatformConfig();
    lua.ClearTable("ConfigTable");
    // ReadEngineConfig signals failure through the first screen and returns normally, so the
    // values are still read afterwards. An exception from ReadDebugConfig ends that pass early,
    // and the settings it had assigned up to that point stay.
    try {
        ReadEngineConfig();
        ReadDebugConfig();
    } catch (const std::exception& e) {
        ZLog::LogWarning("ReadEngineConfig exception. {0}", e.what());
    }
}

void ClientInfo::ReadPlatformConfig() {
    const std::string fileName = kPlatformFile;
    ZLog::Log("ReadPlatformConfig fileName = {0}", fileName);
    std::optional<Bytes> bytes = FileHelperEx::Instance().ReadAllBytesInStreamingAsset(fileName);
    // An unreadable file or a script error does not end the read here. ReadPlaformConfigLogic runs
    // in either case and reports the missing PlatformTable.common.
    if (bytes) {
        std::string error;
        LuaScriptMgr::GetInstance().DoFile(&*bytes, fileName, error);
    }
    ReadPlaformConfigLogic();
}

void ClientInfo::ReadPlaformConfigLogic() {
    LuaTablePtr common = LuaScriptMgr::GetInstance().GetLuaTable("PlatformTable.common", true);
    if (!common) {
        ZLog::LogError(
            "读取platform 文件失败, PlatformTable.common为空, 如果是webgl, 检查一下platform.lua 编码是不是带了bom");
        FirstScreenError(FirstScreenCtrlProgress::FirstScreenErrorState::ReadPlatformError);
        return;
    }
    for (const auto& [key, handle] : PlatformKeys()) {
        // A null handler means the orientation is written, not that the key is skipped. A second
        // entry with a null handler would receive the orientation as well.
        if (!handle) {
            common->Set(key, IsHorizontal ? "1" : "0");
            continue;
        }
        // The try block sits inside the loop so that one bad value costs just its own key.
        // Exceptions other than ConfigError pass through to the caller.
        try {
            handle(common->Get(key));
        } catch (const ConfigError& e) {
            // A value of the wrong kind keeps the field as it was.
            LogReadError(e, "PlatformTable.common." + key);
        }
    }
}

std::string ClientInfo::EngineConfigFileName() {
    // The debug file is chosen in the editor, except when the web runtime is active there; that
    // case uses the normal file.
    if (!WebGL_Confing::IsWebglRuntime && engine::Application::isEditor) return kEngineConfigDebugFile;
    return kEngineConfigFile;
}

void ClientInfo::ReadEngineConfig() {
    const std::string fileName = EngineConfigFileName();
    ZLog::Log("Load Engine Config {0}", fileName);
    FileHelperEx& files = FileHelperEx::Instance();
    try {
        std::string error;
        // The recorded script is tried first and the packaged copy second. This path handles
        // failures that come back as error text; reads or script calls that throw land in the
        // handler below.
        if (RunChunk(ResService::GetInstance().ReadRecordedScript(fileName), fileName, error)) return;
        ZLog::LogError(
            "EngineConfig Lua may have compile error, try load engineconfig from read only path, error = {0}", error);
        if (RunChunk(files.ReadAllBytesInStreamingAsset(fileName), fileName, error)) return;
        ZLog::LogError("Load engineconfig error, stop the game, error = {0}", error);
        FirstScreenError(FirstScreenCtrlProgress::FirstScreenErrorState::ReadEngineConfigError);
    } catch (const std::exception& e) {
        ZLog::Log("Load engineconfig error, try to reload engineconfig from asset : {0}", e.what());
        try {
            std::string error;
            // Raising the error text as an exception gives a failed script and a failed read the
            // same exit, which shows the first screen error.
            if (!RunChunk(files.ReadAllBytesInStreamingAsset(fileName), fileName, error)) throw ConfigError(error);
        } catch (const std::exception& again) {
            ZLog::Log("Load engineconfig error, stop the game : {0}", again.what());
            FirstScreenError(FirstScreenCtrlProgress::FirstScreenErrorState::ReadEngineConfigError);
        }
    }
}

// Distributes the engine values to `targets`, ResService, ZLog and Util. The readers leave their
// argument alone on failure, so what a failed read yields is decided by the value assigned just
// before it: a reset to false gives false, and no reset keeps the current setting.
void ClientInfo::ReadDebugConfig() {
    ZLog::Log("ClientInfo Reload Debug Config");
    ConfigTargets& t = targets;
    ResService& service = ResService::GetInstance();

    ReadConfigNumber("EngineModule.http_thread", t.HttpAccessor.threadNum);

    bool errorPrinter = false;
    ReadConfigBool("PrintModule.error_printer", errorPrinter);
    t.StatHelper.NeedShowErrorWindow = errorPrinter;
    ZLog::Log("PrintModule.error_printer {0}", errorPrinter);

    // Starts from the current setting, so a failed read changes nothing. The web runtime inside
    // the editor then logs to the console whatever was configured.
    bool toConsole = ZLog::m_out_to_console;
    ReadConfigBool("PrintModule.out_to_console", toConsole);
    if (WebGL_Confing::IsWebglRuntime && engine::Application::isEditor) toConsole = true;
    ZLog::m_out_to_console = toConsole;

    // Both upload switches are reset first and end as off when their key cannot be read. The two
    // switches after them have no reset and keep their earlier state in that case.
    t.StatHelper.m_upload_lua_error = false;
    ReadConfigBool("upload_lua_error", t.StatHelper.m_upload_lua_error);
    t.wClientProxy.m_upload_host_error = false;
    ReadConfigBool("upload_host_error", t.wClientProxy.m_upload_host_error);
    ReadConfigBool("open_zlcrash", t.PlatformMsgHandler.is_open_zlcrash);
    ReadConfigBool("open_hook", t.UIHelper.is_open_hook);

    service.BResReadOutSide = false;
    ReadConfigBool("read_out_res_first", service.BResReadOutSide);
    ZLog::Log("ResService BResReadOutSide: {0}", service.BResReadOutSide);
    // The platform file was read before this flag was known, so it is read a second time with the
    // flag set. The platform handlers therefore run twice in one start-up and must tolerate it;
    // the orientation is written back into the fresh table as well.
    if (service.BResReadOutSide && !WebGL_Confing::IsWebglRuntime) {
        LuaScriptMgr::GetInstance().ClearTable("PlatformTable");
        ReadPlatformConfig();
    }

    // Checksums stay on unless the configuration turns them off by name: a
    // configuration that merely lacks the key keeps them.
    service.BCheckMd5 = true;
    try {
        std::string member = "check_md5";
        // The member is looked up first to tell nil apart from a written value, because
        // ReadConfigBool turns off the switch for whatever converts to something other than 1. A
        // value that does not convert leaves the checks on. The separate string is needed because
        // ConfigMember alters its argument.
        if (ConfigMember(member).IsNil())
            ZLog::LogWarning("ConfigTable has no check_md5: checksum checks stay on");
        else
            ReadConfigBool("check_md5", service.BCheckMd5);
    } catch (const std::exception& e) {
        LogReadError(e, "check_md5");
    }

    // The returning overload gives 0 on failure, so failed, zero and negative values share one
    // fallback: 0 and -5 become 120, while 1 and 30 are kept.
    int timeout = ReadConfigNumber("res_download_timeout_second");
    service.ResDownloadTimeoutSecond = timeout < 1 ? 120 : timeout;

    // A missing correction reads as 0; it keeps its built-in value instead,
    // since an advance of 0 would pile every SDF glyph on one spot.
    auto readCorrection = [](const std::string& key, float& value) {
        // Starting from 0 makes a failed read count as missing. The finite test is needed besides,
        // because NaN also compares unequal to 0. Negative corrections are accepted.
        float v = 0;
        ReadConfigFloat(key, v);
        if (v != 0 && std::isfinite(v)) value = v;
    };
    readCorrection("sdf_baseline_correction", t.UILabelSDFExt.baselineCorrection);
    readCorrection("sdf_advance_correction", t.UILabelSDFExt.advanceCorrection);
    readCorrection("sdf_space_correction", t.UILabelSDFExt.sdfSpaceMultiplier);
    readCorrection("effect_advance_percentage_addition", t.UILabelSDFExt.effect_advance);

    t.UIHelper.OnlyUseDynamicFont = false;
    ReadConfigBool("only_use_dynamic_font", t.UIHelper.OnlyUseDynamicFont);
    ZLog::Log("only_use_dynamic_font {0}", t.UIHelper.OnlyUseDynamicFont);
    t.CommonConst.OpenDynamicIcon = false;
    ReadConfigBool("EngineModule.open_dynamic_icon", t.CommonConst.OpenDynamicIcon);

    ZLog::Log("m_upload_host_error = {0}, m_upload_lua_error = {1}", t.wClientProxy.m_upload_host_error,
              t.StatHelper.m_upload_lua_error);

    ReadConfigBool("EngineModule.open_drawcall_static_batch", t.UIPanel.EnableStaticBatch);
    ZLog::Log(std::string("Open UIDrawcall Static Batch ") + (t.UIPanel.EnableStaticBatch ? "True" : "False"));

    // One variable serves three reads, so a read that fails passes the previous number on. With
    // atlas_min_cache at 30 and an atlas_max_cache that does not convert, the maximum is also 30.
    double cache = 0;
    ReadConfigDouble("EngineModule.atlas_min_cache", cache);
    t.UIResourceManager.MinResCacheTime = cache;
    ReadConfigDouble("EngineModule.atlas_max_cache", cache);
    t.UIResourceManager.MaxResCacheTime = cache;
    // The cache time in use starts at the minimum, so this has to follow the assignment of
    // MinResCacheTime.
    t.UIResourceManager.ResCacheTime = t.UIResourceManager.MinResCacheTime;
    ReadConfigDouble("EngineModule.icon_cache", cache);
    t.UIResourceManager.IconCacheTime = cache;

    std::string fontName;
    ReadConfigString("EngineModule.force_default_font_name", fontName);
    // An empty or unreadable name leaves the label's current forced font unchanged.
    if (!fontName.empty()) {
        t.UILabel.ForceDefaultFontName = fontName;
        ZLog::Log("Use force Default Font Name [{0}]", fontName);
    }

    ReadConfigNumber("EngineModule.auto_use_bitmap_max_font", t.UILabel.autoUseBitmapMaxFontSize);
    ZLog::Log("Auto Use BitMap Font Max Font Size = {0}", t.UILabel.autoUseBitmapMaxFontSize);

    ReadConfigBool("EngineModule.use_const_bounds", t.UIDrawCall.useConstBounds);
    ZLog::Log("UI DrawCall use const boundingbox! {0}", t.UIDrawCall.useConstBounds);
    // The same key keeps the pooled list buffers from shrinking.
    t.UIHelper.betterListTrimNeverDown = t.UIDrawCall.useConstBounds;
    ZLog::Log("BetterList never trim down {0}", t.UIHelper.betterListTrimNeverDown);

    std::string standard = ")_-";
    ReadConfigString("EngineModule.label_standard_char", standard);
    // A missing key keeps the preset characters; this catches a key that is present but empty, for
    // which front() would be undefined. The exception leaves the function, so thread_stack_size
    // and lua_key_path are then not read.
    if (standard.empty()) throw ConfigError("EngineModule.label_standard_char is empty");
    // From ")_-" the single character is ')' and the string keeps all three. front() takes one
    // byte, so the first character has to be plain ASCII to arrive whole.
    t.BrimText.standardChar = standard.front();
    t.BrimText.standardString = standard;

    ReadConfigNumber("thread_stack_size", t.HttpAccessor.threadStackSize);

    // Read without the typed readers, so an absent lua_key_path keeps the current path and logs no
    // warning. A missing table throws, but the settings above have been applied by then.
    LuaTablePtr config = LuaScriptMgr::GetInstance().GetLuaTable("ConfigTable", false);
    if (!config) throw ConfigError("ConfigTable is missing");
    LuaValue keyPath = config->Get("lua_key_path");
    if (!keyPath.IsNil()) {
        // The std::string is built in the same statement as the AsString temporary, so a trimmed
        // view into that temporary would still be valid while it is copied. A value of " lua\keys
        // " ends up as "lua/keys".
        std::string path(StringUtil::Trim(AsString(keyPath)));
        std::replace(path.begin(), path.end(), '\\', '/');
        Util::lua_key_path = path;
    }
}

// ---------------------------------------------------------------- typed readers

std::string ClientInfo::GetTableName(std::string& key) {
    // Splits at the last dot, so "A.B.c" returns "A.B" and leaves "c" in `key`. Without a dot the
    // result is empty and `key` is unchanged. The path is copied out before `key` is overwritten,
    // since both parts come from the same string.
    std::size_t dot = key.rfind('.');
    if (dot == std::string::npos) return {};
    std::string path = key.substr(0, dot);
    key = key.substr(dot + 1);
    return path;
}

// A 0 counts as not set: with `value` at 4, a configured 8 replaces it, but a configured 0 leaves
// 4. A setting for which 0 is meaningful needs the returning overload.
void ClientInfo::ReadConfigNumber(const std::string& key, int& value) {
    std::string member = key;
    try {
        int read = IntOf(ConfigMember(member));
        if (read != 0) value = read;
    } catch (const std::exception& e) {
        LogReadError(e, member);
    }
}

// Here a configured 0 and a failed read give the same result, so the caller has to treat 0 as no
// usable value.
int ClientInfo::ReadConfigNumber(const std::string& key) {
    int value = 0;
    std::string member = key;
    try {
        value = IntOf(ConfigMember(member));
    } catch (const std::exception& e) {
        LogReadError(e, member);
        value = 0;
    }
    return value;
}

// Just 1 means true; 0 and 2 both store false. A failed conversion or a missing table leaves the
// caller's preset, which is how a default survives.
void ClientInfo::ReadConfigBool(const std::string& key, bool& value) {
    std::string member = key;
    try {
        value = IntOf(ConfigMember(member)) == 1;
    } catch (const std::exception& e) {
        LogReadError(e, member);
    }
}

// Failure and a configured 0 both come back as false.
bool ClientInfo::ReadConfigBool(const std::string& key) {
    bool value = false;
    ReadConfigBool(key, value);
    return value;
}

// Unlike the integer reader, this one stores a 0 it has read. Callers for which 0 is unusable must
// filter it, as the correction reader does.
void ClientInfo::ReadConfigFloat(const std::string& key, float& value) {
    std::string member = key;
    try {
        value = static_cast<float>(NumberOf(ConfigMember(member)));
    } catch (const std::exception& e) {
        LogReadError(e, member);
    }
}

void ClientInfo::ReadConfigDouble(const std::string& key, double& value) {
    std::string member = key;
    try {
        value = NumberOf(ConfigMember(member));
    } catch (const std::exception& e) {
        LogReadError(e, member);
    }
}

void ClientInfo::ReadConfigString(const std::string& key, std::string& value) {
    std::string member = key;
    try {
        LuaValue v = ConfigMember(member);
        // Throwing on nil sends a missing key through the same log path and keeps the caller's
        // default, instead of storing a text form of nil. An empty string is a valid value and
        // does replace the default.
        if (v.IsNil()) throw ConfigError("the member is missing");
        value = AsString(v);
    } catch (const std::exception& e) {
        LogReadError(e, member);
    }
}

// ---------------------------------------------------------------- other operations

void ClientInfo::ReadLoadingModuleString(const std::string& key, std::string& str) {
    // Without a loading panel `str` stays as the caller set it.
    if (UILoadPanel* panel = UILoadPanel::Instance()) panel->ReadLoadingModuleString(key, str);
}

bool ClientInfo::CheckClientNeedUpdate() {
    const std::string switchFile =
        FormatText("{0}/../{1}/switch.mode", engine::Application::dataPath, std::string("StreamingAssets"));
    std::error_code ec;
    // A switch.mode file in the StreamingAssets folder beside the data folder suppresses the whole
    // check. A lookup that fails counts as no file, so the update option then decides.
    if (std::filesystem::exists(switchFile, ec)) return false;
    switch (UpdateOption) {
        case ForceUpdateOption::NEED_CONFIRM_UPDATE:
            if (UILoadPanel* panel = UILoadPanel::Instance()) panel->popUpdateAlertView(false);
            // An optional update only raises the alert and lets the caller go on. The forced case
            // below returns true even when there is no panel to show it.
            return false;
        case ForceUpdateOption::FORCE_UPDATE:
            ZLog::Log("key-path>>>>>>>> app need force update");
            if (UILoadPanel* panel = UILoadPanel::Instance()) panel->popUpdateAlertView(true);
            return true;
        case ForceUpdateOption::NO_UPDATE:
        default:
            ZLog::Log("key-path>>>>>>>> app no need to force update");
            return false;
    }
}

// Restores the fields of this class only. Values that the reads pushed into ResService, Util and
// ZLog, and the Lua tables themselves, stay as they are.
void ClientInfo::ResetToDefaults() {
    resRootValue.reset();
    resRootBak.reset();
    remoteResVersion = 0;
    sdkVersion.reset();
    forceUpdateUrl.reset();
    errorUrlValue.reset();
    upLoad_clientLog_url.clear();
    upLoad_last_clientLog_flag = true;
    ResConfigVer = 2;
    bSkipUpdate = false;
    bOpenUrlRewrite = false;
    LoginMode = 0;
    InitSdkInHost = 0;
    DitchName.reset();
    ConfigUrl.reset();
    ConfigUrl2.reset();
    StaticUrl.reset();
    RemoteVersionUrl.reset();
    LocalSDKVersion.reset();
    bIsAppstore = false;
    bNoLoadingLogo = false;
    logoPositionX = 0;
    logoPositionY = 90;
    IsOpenDllUpdate = false;
    IsUpdateAfterLogin = false;
    UpdateOption = ForceUpdateOption::NO_UPDATE;
    login_in_loading = false;
    nowifi_download_tips = false;
    open_report_statics = false;
    minigame_use_mobile_config = false;
    minigame_app_version = kDefaultAppVersion;
    IsCheckServer = false;
    IsHorizontal = false;
    IsPrivateCfuLink = false;
    IsTimeCfuLink = false;
    IsConfuseHostCode = false;
    IsConfuseBaseLib = false;
    PlayerLevel = 0;
    // Assigns a fresh value to the same object, so references to `targets` stay valid while each
    // of its members returns to its initial value.
    targets = ConfigTargets{};
}

}  // namespace wc
