#pragma once
// The component through which the platform side talks back to the host: the
// host activity sends named messages with one text argument to the component
// on "GameMain", each name a method here. It also takes the engine's pause,
// focus and quit callbacks and carries the client reports: the upload of log
// files, the upload of the platform's logcat file and the milestone GETs.
//
// Reports never stop the game: a missing address, a switch that is off, a
// missing file or a failed request is logged and the report dropped.
//
// Main thread only.
#include "core/util/RequiredHooks.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/settings/Settings.h"
#include "engine/core/Component.h"
#include "engine/task/Task.h"
#include "net/HttpAccessor.h"
#include "script/LuaValue.h"

namespace wc {

// A log upload address given in plain HTTP is used only for a loopback host
// unless this is "true": the files carry device ids and user names.
inline constexpr Setting kReportAllowPlainHttp{"report.allow_plain_http", "false"};

class PlatformMsgHandler : public engine::Behaviour {
public:
    // What the reports read of the client configuration and the constants
    // above this layer; the driver installs them. Each default is empty/false.
    struct Hooks {
        std::function<std::string()> ditchName;          // [required] ClientInfo.DitchName
        std::function<bool()> uploadLogFlag;             // [required] ClientInfo.upLoad_last_clientLog_flag
        std::function<std::string()> uploadLogUrl;       // [required] ClientInfo.upLoad_clientLog_url
        std::function<std::string()> staticUrl;          // [required] ClientInfo.StaticUrl
        std::function<bool()> storeReview;               // [required] CommonConst.mIsIosShenhe
        std::function<int()> globalVersion;              // [required] ResService.GetGlobalVersion
        // The desktop mini-game host's wheel and pointer (UICamera statics).
        std::function<void(float delta)> mouseWheel;  // [optional]
        std::function<void(float x, float y, float dx, float dy)> mouseMove;  // [optional]
    };
    static Hooks hooks;
    static void ResetHooks();
    static Hooks DefaultHooks();
    // The [required] fields, each with its still-at-default probe.
    static RequiredHookList RequiredHooks();

    // Adds the component to "GameMain" when it has none, keeps it as the
    // instance, and routes the host activity's messages to it.
    static void Init();
    static PlatformMsgHandler* GetInstance();
    // Parks the script callback of the next "HttpGetResponse".
    static void SetHttpCallBack(LuaFunctionPtr callback) { call_back = std::move(callback); }
    // The platform-side GET of the HTTP layer (HttpHooks::PlatformGet): the
    // callback is parked here, then the platform is asked.
    static void PlatformGet(const std::string& address, LuaFunctionPtr callback);
    static std::string GetNetType();
    // PlatformTable.common[key] as an integer, non-zero is true; on an error
    // logs "Read Config Error: {0}" and leaves `value` unchanged.
    static void ReadPlatformConfigBool(const std::string& key, bool& value);

    // ---- reports ----
    void StartPostUpload(const std::string& platUserName, bool reconnect);
    void StartPostLogcat(const std::string& platUserName);
    static void WebLog(const std::string& ac, int code);

    // The upload context of one log upload.
    struct UploadContext {
        std::string address;
        std::string netType;
        std::string clientUid;
        std::string platUserName;
    };
    // The text fields of a log or logcat form, in the order they are sent.
    static std::vector<HttpFormPart> ReportFields(const UploadContext& ctx, const std::string& fileType);
    // The log files one upload sends, sorted by name: the previous runs'
    // ("*last_log*") or, on a reconnect, this run's.
    static std::vector<std::string> LogFilesToSend(bool reconnect);
    // The address to send the log files to, or empty (with its reason
    // logged). Without a scheme the address is HTTPS.
    static std::string LogUploadAddress(const std::string& configured);
    void PostLog(const std::string& path, const UploadContext& ctx);
    // One POST of a multipart form, as a resumable task.
    engine::Task PostData(std::string address, std::vector<HttpFormPart> form);

    // ---- inbound messages ----
    void LoginResult(std::string result);
    void CallScriptFunc(std::string message);
    void DYJBHS(std::string message);
    void HttpGetResponse(std::string response);
    void ImagePicker_OnPickFinish(std::string file);
    void SoundRecorderHelper_OnRecordFinish(std::string result);
    void SoundRecorderHelper_VolumeChanged(std::string volume);
    void AndroidJavaLog(std::string text);
    void IosOcLog(std::string text);
    void QuitGame(std::string ignored);
    void ClearVersionFile();
    void OnStart() { LifeCycle("OnStart"); }
    void OnPause() { LifeCycle("OnPause"); }
    void OnStop() { LifeCycle("OnStop"); }
    void OnRestart() { LifeCycle("OnRestart"); }
    void OnResume() { LifeCycle("OnResume"); }
    void StartPostNetProfilerFile();
    void OnMouseWheel(std::string delta);
    void OnMouseMove(std::string values);

    // ---- engine callbacks ----
    void OnEnable() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // Every inbound message name, as the platform sends them.
    static const std::vector<std::string>& MessageNames();
    // A new process (tests): the run's flags, the parked callback, the instance.
    static void ResetStatics();

    bool isPause = false;
    bool isFocus = false;
    static inline bool is_open_zlcrash = false;
    static inline bool is_upload_last_log = false;
    static inline bool is_upload_logcat = false;
    static inline LuaFunctionPtr call_back;
    static inline int maxUploadSize = 4194304;
    static inline PlatformMsgHandler* instance = nullptr;

    // Engine version number and title the reports name.
    static constexpr const char* kEngineVersion = "137544";
    static constexpr const char* kAppName = "Velmaris";

private:
    static void RegisterMessages();
    void LifeCycle(const char* name);
    engine::TaskHandle StartPost(engine::Task task);
};

}  // namespace wc
