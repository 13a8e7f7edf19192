/*
 * Stands between the platform and the game on the "GameMain" object. Init registers the message
 * names and the receiver, Update has the host deliver its waiting messages, and the handlers hand
 * their text on to PlatformSDK, the image picker, the recorder, the script callback or a hook. In
 * the other direction, log and logcat uploads go out as multipart forms through ReportFields,
 * StartPost and PostData, and WebLog sends milestone requests. Settings of the game come in
 * through the static hooks, and static flags keep an upload from being started twice.
 */
#include "platform/PlatformMsgHandler.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "core/http/AddressPolicy.h"
#include "core/log/ZLog.h"
#include "core/util/RequiredHooks.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "engine/app/SystemInfo.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/loop/FrameLoop.h"
#include "native/activity/HostActivity.h"
#include "native/activity/NetInterfaces.h"
#include "net/HttpManager.h"
#include "platform/ImagePicker.h"
#include "platform/MiniGameHelper.h"
#include "platform/Mirel3DHelper.h"
#include "platform/PlatformSDK.h"
#include "platform/SoundRecorder.h"
#include "platform/WDevice.h"
#include "script/LuaFunction.h"
#include "script/LuaScriptMgr.h"
#include "script/LuaTable.h"

namespace wc {

// Must stay above defaultHooks. Statics of one source file are constructed in the order of their
// definitions, so hooks exists by the time InstallDefaults assigns to it; the other way round it
// would be assigned before its own construction.
PlatformMsgHandler::Hooks PlatformMsgHandler::hooks;

namespace {

namespace fs = std::filesystem;

// Its constructor fills the hooks during static initialisation, so no set-up call is needed before
// they can be used.
struct InstallDefaults {
    InstallDefaults() { PlatformMsgHandler::ResetHooks(); }
} defaultHooks;

const char* TrueFalse(bool v) { return v ? "True" : "False"; }

// The whole text must be one number. from_chars stops at the first character it cannot use, so
// "1.5x" leaves end short of the text's end and gives nothing, as does an empty text. It does not
// accept a leading plus either, which is why that is cut off first.
std::optional<float> ParseFloat(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

HttpFormPart Field(const char* name, std::string value) {
    HttpFormPart p;
    p.name = name;
    p.value = std::move(value);
    return p;
}

// The file field of a log or logcat form; its bytes follow.
HttpFormPart LogFilePart() {
    HttpFormPart file;
    file.name = "clientLog";
    file.fileName = "clientLog.dat";
    file.contentType = "application/octet-stream";
    return file;
}

// Gathers what the forms of one upload share. Every call asks the platform for the network kind
// and the device id, so StartPostUpload builds one context and reuses it for all its files.
PlatformMsgHandler::UploadContext Context(std::string address, const std::string& platUserName) {
    PlatformMsgHandler::UploadContext ctx;
    ctx.address = std::move(address);
    ctx.netType = PlatformMsgHandler::GetNetType();
    ctx.clientUid = Mirel3DHelper::getDeviceId();
    ctx.platUserName = platUserName;
    return ctx;
}

std::string MirelVersion() {
    engine::SystemInfo& info = engine::SystemInfo::Get();
    // engineVersion is a hook that may be unset; the field is then sent empty.
    return info.engineVersion ? info.engineVersion() : std::string();
}

}  // namespace

PlatformMsgHandler::Hooks PlatformMsgHandler::DefaultHooks() {
    // The code below calls these hooks without testing them, so each must hold something callable.
    // With the defaults nothing leaves the device: the upload switch is off, and the upload and
    // milestone addresses are empty.
    Hooks h;
    h.ditchName = [] { return std::string(); };
    h.uploadLogFlag = [] { return false; };
    h.uploadLogUrl = [] { return std::string(); };
    h.staticUrl = [] { return std::string(); };
    h.storeReview = [] { return false; };
    h.globalVersion = [] { return 0; };
    h.mouseWheel = [](float) {};
    h.mouseMove = [](float, float, float, float) {};
    return h;
}

void PlatformMsgHandler::ResetHooks() { hooks = DefaultHooks(); }

RequiredHookList PlatformMsgHandler::RequiredHooks() {
    // mouseWheel and mouseMove have defaults too but are not listed here: their default simply
    // drops the input.
    return {
        WC_REQUIRED_HOOK(PlatformMsgHandler::hooks, PlatformMsgHandler::DefaultHooks(), ditchName),
        WC_REQUIRED_HOOK(PlatformMsgHandler::hooks, PlatformMsgHandler::DefaultHooks(), uploadLogFlag),
        WC_REQUIRED_HOOK(PlatformMsgHandler::hooks, PlatformMsgHandler::DefaultHooks(), uploadLogUrl),
        WC_REQUIRED_HOOK(PlatformMsgHandler::hooks, PlatformMsgHandler::DefaultHooks(), staticUrl),
        WC_REQUIRED_HOOK(PlatformMsgHandler::hooks, PlatformMsgHandler::DefaultHooks(), storeReview),
        WC_REQUIRED_HOOK(PlatformMsgHandler::hooks, PlatformMsgHandler::DefaultHooks(), globalVersion),
    };
}

void PlatformMsgHandler::ResetStatics() {
    // Lets both uploads run again and forgets the script callback and the component. The hooks
    // keep their values, since ResetHooks is what restores those, and GetInstance looks the
    // component up again when next asked.
    is_open_zlcrash = false;
    is_upload_last_log = false;
    is_upload_logcat = false;
    call_back.reset();
    instance = nullptr;
}

// ---------------------------------------------------------------- set-up

const std::vector<std::string>& PlatformMsgHandler::MessageNames() {
    // Kept by hand beside RegisterMessages, and the two agree name for name. A message added to
    // one must be added to the other.
    static const std::vector<std::string> names = {
        "LoginResult", "CallScriptFunc", "DYJBHS", "HttpGetResponse", "ImagePicker_OnPickFinish",
        "SoundRecorderHelper_OnRecordFinish", "SoundRecorderHelper_VolumeChanged", "AndroidJavaLog", "IosOcLog",
        "QuitGame", "ClearVersionFile", "OnStart", "OnPause", "OnStop", "OnRestart", "OnResume",
        "StartPostNetProfilerFile", "OnMouseWheel", "OnMouseMove"};
    return names;
}

void PlatformMsgHandler::RegisterMessages() {
    // The initialiser of a function-local static runs once, so the names are registered a single
    // time however often Init is called.
    static const bool once = [] {
        using P = PlatformMsgHandler;
        using engine::Messages;
        Messages::Register<P>("LoginResult", &P::LoginResult);
        Messages::Register<P>("CallScriptFunc", &P::CallScriptFunc);
        Messages::Register<P>("DYJBHS", &P::DYJBHS);
        Messages::Register<P>("HttpGetResponse", &P::HttpGetResponse);
        Messages::Register<P>("ImagePicker_OnPickFinish", &P::ImagePicker_OnPickFinish);
        Messages::Register<P>("SoundRecorderHelper_OnRecordFinish", &P::SoundRecorderHelper_OnRecordFinish);
        Messages::Register<P>("SoundRecorderHelper_VolumeChanged", &P::SoundRecorderHelper_VolumeChanged);
        Messages::Register<P>("AndroidJavaLog", &P::AndroidJavaLog);
        Messages::Register<P>("IosOcLog", &P::IosOcLog);
        Messages::Register<P>("QuitGame", &P::QuitGame);
        Messages::Register<P>("ClearVersionFile", &P::ClearVersionFile);
        Messages::Register<P>("OnStart", &P::OnStart);
        Messages::Register<P>("OnPause", &P::OnPause);
        Messages::Register<P>("OnStop", &P::OnStop);
        Messages::Register<P>("OnRestart", &P::OnRestart);
        Messages::Register<P>("OnResume", &P::OnResume);
        Messages::Register<P>("StartPostNetProfilerFile", &P::StartPostNetProfilerFile);
        Messages::Register<P>("OnMouseWheel", &P::OnMouseWheel);
        Messages::Register<P>("OnMouseMove", &P::OnMouseMove);
        return true;
    }();
    (void)once;
}

void PlatformMsgHandler::Init() {
    RegisterMessages();
    engine::GameObject* main = engine::GameObject::Find("GameMain");
    // A component already on the object is left alone, so a second Init adds no duplicate that
    // would answer each message again. In that case instance is not set here; GetInstance finds
    // the component on demand.
    if (main && !main->GetComponent<PlatformMsgHandler>()) instance = main->AddComponent<PlatformMsgHandler>();
    // Messages go to every component of "GameMain" that answers the name,
    // as the phone's activity sends them.
    native::HostActivity::SetMessageReceiver([](const std::string& method, const std::string& arg) {
        // The object is looked up for each message, so no pointer to it is held between messages.
        // A message that comes while there is no "GameMain" is dropped.
        if (engine::GameObject* target = engine::GameObject::Find("GameMain")) target->SendMessage(method, arg);
    });
}

void PlatformMsgHandler::PlatformGet(const std::string& address, LuaFunctionPtr callback) {
    // The callback is set before the request goes out, so that it is in place when the answer
    // comes back as an HttpGetResponse message.
    SetHttpCallBack(std::move(callback));
    PlatformSDK::GetInstance().CallPlatformFunc("DoGetRequest", address, "");
}

// Finds the component on first need and remembers it. Gives null while there is no "GameMain" or
// the object does not carry the component, and then searches again on the next call.
PlatformMsgHandler* PlatformMsgHandler::GetInstance() {
    if (!instance) {
        if (engine::GameObject* main = engine::GameObject::Find("GameMain"))
            instance = main->GetComponent<PlatformMsgHandler>();
    }
    return instance;
}

void PlatformMsgHandler::OnDestroy() {
    // Clears the remembered pointer only when it is this object's own, so the end of an older
    // component does not make the class forget a newer one.
    if (instance == this) instance = nullptr;
}

std::string PlatformMsgHandler::GetNetType() {
    // All four are asked every time; a mobile kind wins over Wi-Fi.
    const bool g2 = Mirel3DHelper::is2GConnected();
    const bool g3 = Mirel3DHelper::is3GConnected();
    const bool g4 = Mirel3DHelper::is4GConnected();
    const bool wifi = Mirel3DHelper::isWifiConnected();
    // Among mobile kinds the lowest wins: 2G and 4G together give "2g", while 3G with Wi-Fi gives
    // "3g". Since a refused answer counts as false, "default" covers both no connection and no
    // usable answers.
    if (g2 || g3 || g4) return g2 ? "2g" : g3 ? "3g" : "4g";
    return wifi ? "wifi" : "default";
}

// Changes value only when the key holds a number or a text that is wholly an integer. On a missing
// table or any other content it logs a line and leaves value alone, so the caller must set its
// default beforehand.
void PlatformMsgHandler::ReadPlatformConfigBool(const std::string& key, bool& value) {
    LuaTablePtr common = LuaScriptMgr::GetInstance().GetLuaTable("PlatformTable.common", false);
    if (!common) {
        ZLog::Log("Read Config Error: {0}", std::string("PlatformTable.common is not a table"));
        return;
    }
    LuaValue v = common->Get(key);
    if (v.Is<double>() || v.Is<std::int64_t>()) {
        // The cast drops the fraction before the comparison, so 0.5 reads as false and 1.5 as
        // true.
        value = static_cast<std::int64_t>(v.Number()) != 0;
        return;
    }
    if (v.Is<std::string>()) {
        std::int64_t n = 0;
        const std::string& s = *v.Get<std::string>();
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        // Blanks are not trimmed here: "1" and "-1" give true and "0" gives false, while " 1",
        // "1.0" and an empty text are refused and reach the error line below.
        if (ec == std::errc() && end == s.data() + s.size()) {
            value = n != 0;
            return;
        }
    }
    ZLog::Log("Read Config Error: {0}", "PlatformTable.common." + key + " is not an integer");
}

engine::TaskHandle PlatformMsgHandler::StartPost(engine::Task task) {
    // The component runs the task itself only while it is alive and its object is active in the
    // hierarchy. Otherwise the task goes to the engine's general task runner, so an upload can
    // still start when the object is inactive.
    if (!IsDestroyed() && gameObject() && gameObject()->activeInHierarchy()) return StartTask(std::move(task));
    return engine::Tasks::Start(std::move(task));
}

// ---------------------------------------------------------------- engine callbacks

void PlatformMsgHandler::OnEnable() {
    isPause = false;
    isFocus = false;
}

void PlatformMsgHandler::Update() {
    // The platform's messages reach the game between frames' work, in order.
    native::HostActivity::DeliverMessages();
}

void PlatformMsgHandler::OnApplicationPause(bool paused) {
    isPause = paused;
    ZLog::Log("OnApplicationPause {0} {1}", TrueFalse(isPause), TrueFalse(isFocus));
    LuaScriptMgr& scripts = LuaScriptMgr::GetInstance();
    // The pause can come while there is no script state, so the state is tested first. Scripts
    // hear of the change before the platform event below; a focus change, by contrast, is only
    // stored and logged.
    if (scripts.GetL()) scripts.CallLuaFunction("OnBackstageFlag", paused);
    if (paused)
        PlatformSDK::GetInstance().CallPauseEvent();
    else
        PlatformSDK::GetInstance().CallReBackEvent();
}

void PlatformMsgHandler::OnApplicationFocus(bool focused) {
    isFocus = focused;
    std::string line = "OnApplicationFocus  ";
    line += TrueFalse(isPause);
    line += "  ";
    line += TrueFalse(isFocus);
    engine::Debug::Log(line);
}

void PlatformMsgHandler::OnApplicationQuit() { ZLog::QuitGame(); }

// ---------------------------------------------------------------- inbound messages

void PlatformMsgHandler::LoginResult(std::string result) {
    // The result names the player's account: only its arrival is logged.
    ZLog::Log("PlatformMsgHandler LoginResult arrived");
    PlatformSDK::GetInstance().nativeLoginCallback(result);
}

// Ends in the same PlatformSDK call as the DYJBHS message, but writes no log line.
void PlatformMsgHandler::CallScriptFunc(std::string message) { PlatformSDK::GetInstance().DYJBHS(message); }

void PlatformMsgHandler::DYJBHS(std::string message) {
    if (!WebGL_Confing::IsWebglRuntime) ZLog::Log("DYJBHS message = {0}", ValueSummary(message));
    PlatformSDK::GetInstance().DYJBHS(message);
}

void PlatformMsgHandler::HttpGetResponse(std::string response) {
    // The body is an answer of a request like any other: the log gets its
    // size, never its content (it may carry tokens).
    ZLog::Log("HttpGetResponse callback response = ({0} bytes)", static_cast<std::int64_t>(response.size()));
    // The script gets 1 for an answer and -1 for a failure. An empty body and the exact text
    // "error" both count as failure, and in both cases the script sees an empty text, never the
    // word "error". The callback is kept after the call, so a further response reaches the same
    // function.
    int status = 1;
    if (response.empty() || response == "error") {
        status = -1;
        response.clear();
    }
    if (call_back && !IsNull(call_back))
        call_back->Call(status, response, static_cast<double>(Utf8Length(response)), true);
}

void PlatformMsgHandler::ImagePicker_OnPickFinish(std::string file) {
    ZLog::Log(">>>>><<<<< ImagePicker_OnPickFinish -> {0}", file);
    ImagePicker::GetInstance().OnPickFinish(file);
}

void PlatformMsgHandler::SoundRecorderHelper_OnRecordFinish(std::string result) {
    SoundRecorder::GetInstance().nativeOnRecordFinish(result);
}

void PlatformMsgHandler::SoundRecorderHelper_VolumeChanged(std::string volume) {
    SoundRecorder::GetInstance().nativeOnVolumeChanged(volume);
}

void PlatformMsgHandler::AndroidJavaLog(std::string text) { ZLog::Log("AndroidJavaLog : {0}", text); }

void PlatformMsgHandler::IosOcLog(std::string text) { ZLog::Log("IosOcLog : {0}", text); }

void PlatformMsgHandler::QuitGame(std::string) {
    ZLog::Log("QuitGame begin");
    engine::FrameLoop::RequestQuit();
}

// Asks for the same quit as QuitGame; no file is touched here.
void PlatformMsgHandler::ClearVersionFile() { engine::FrameLoop::RequestQuit(); }

void PlatformMsgHandler::LifeCycle(const char* name) {
    ZLog::Log(std::string("PlatformMsgHandler>>>>><<<<< ") + name + " -> ");
}

void PlatformMsgHandler::StartPostNetProfilerFile() { ZLog::Log("webgl环境兼容提示：StartPostNetProfilerFile"); }

void PlatformMsgHandler::OnMouseWheel(std::string delta) {
    // A text that is not a number is dropped without a log line.
    if (auto v = ParseFloat(delta)) hooks.mouseWheel(*v);
}

void PlatformMsgHandler::OnMouseMove(std::string values) {
    // Four numbers, separated by commas or blanks.
    float out[4];
    // Counts the numbers read so far. A run of separators counts as one, so "1, 2,3 4" gives 1, 2,
    // 3 and 4. A piece that is not a number ends the method at once, and the hook is not called
    // with part of the values.
    int n = 0;
    std::string_view rest = values;
    while (n < 4) {
        const auto start = rest.find_first_not_of(", \t");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const auto stop = rest.find_first_of(", \t");
        auto v = ParseFloat(rest.substr(0, stop));
        if (!v) return;
        out[n++] = *v;
        if (stop == std::string_view::npos) {
            rest = {};
            break;
        }
        rest.remove_prefix(stop);
    }
    // Exactly four numbers are wanted. "1,2,3" stops with n at 3, and "1,2,3,4,5" leaves ",5" in
    // rest, so both are dropped; a trailing separator, as in "1,2,3,4,", does no harm.
    if (n != 4 || rest.find_first_not_of(", \t") != std::string_view::npos) return;
    hooks.mouseMove(out[0], out[1], out[2], out[3]);
}

// ---------------------------------------------------------------- reports

std::vector<HttpFormPart> PlatformMsgHandler::ReportFields(const UploadContext& ctx, const std::string& fileType) {
    // Both kinds of upload start from these fields, and the caller appends the file part after
    // them. fileType, "log" or "logcat", tells the two apart.
    std::vector<HttpFormPart> parts;
    parts.push_back(Field("appName", kAppName));
    parts.push_back(Field("appVersion", std::to_string(hooks.globalVersion())));
    parts.push_back(Field("engineVersion", kEngineVersion));
    parts.push_back(Field("mirelVersion", MirelVersion()));
    parts.push_back(Field("client_uid", ctx.clientUid));
    parts.push_back(Field("deviceInfo", WDevice::GetInstance().getDeviceModel()));
    parts.push_back(Field("ditch_name", hooks.ditchName()));
    parts.push_back(Field("fileType", fileType));
    parts.push_back(Field("game", "w4kgame"));
    parts.push_back(Field("netType", ctx.netType));
    parts.push_back(Field("problemMsg", "log upload"));
    // The field stays for the peer's form; a user name never leaves the
    // device in a log upload.
    parts.push_back(Field("platUserName", ""));
    return parts;
}

std::string PlatformMsgHandler::LogUploadAddress(const std::string& configured) {
    if (configured.empty()) {
        ZLog::LogWarning("StartPostUpload error, request_url is null or empty");
        return {};
    }
    if (AddressScheme(configured).empty()) return "https://" + configured;
    if (SecureOrAllowedAddress(configured, kReportAllowPlainHttp)) return configured;
    ZLog::LogWarning("StartPostUpload error, the log upload address {0} is not HTTPS, nothing is sent",
                     std::string(AddressWithoutQuery(configured)));
    return {};
}

std::vector<std::string> PlatformMsgHandler::LogFilesToSend(bool reconnect) {
    std::vector<std::string> files;
    const std::string& root = engine::Application::persistentDataPath;
    if (root.empty()) return files;
    std::string part = "last_log";
    if (reconnect) part = ZLog::m_log_name;  // the current run's base name, without ".log"
    std::error_code ec;
    // The error-code overloads keep a missing or unreadable folder from throwing: the loop ends
    // and the list stays empty. An error on a single entry only skips that entry, because
    // increment sets ec anew before the loop condition reads it.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        // The part may stand anywhere in the name, so several files of one run can match.
        if (name.find(part) != std::string::npos) files.push_back(name);
    }
    // Directory order is unspecified, so sorting fixes the order of sending. It compares text: a
    // name ending in "10" comes before one ending in "2".
    std::sort(files.begin(), files.end());
    for (std::string& name : files) name = (fs::path(root) / name).string();
    return files;
}

// Sends the matching log files, one request each. The returns before the loop leave
// is_upload_last_log clear, so a call made while the switch is off or the address unusable can be
// repeated later. With reconnect set, the current run's log is sent instead of the last one's.
void PlatformMsgHandler::StartPostUpload(const std::string& platUserName, bool reconnect) {
    if (WebGL_Confing::IsWebglRuntime) return;
    ZLog::Log("[Key Path] PostUpload Start Upload");
    if (is_upload_last_log) return;
    // Every channel sends where the configuration says, and only while the
    // upload switch is on.
    if (!hooks.uploadLogFlag()) {
        ZLog::Log("upload log ===> False Open");
        return;
    }
    std::string address = LogUploadAddress(hooks.uploadLogUrl());
    if (address.empty()) return;
    const UploadContext ctx = Context(std::move(address), platUserName);
    for (const std::string& path : LogFilesToSend(reconnect)) PostLog(path, ctx);
    // Set once the posts have been started, not when they are answered, and also when no file
    // matched. Later calls then return early.
    is_upload_last_log = true;
    ZLog::Log("upload log ===> StartPostUpload");
}

// Builds one form whose file part is the name, a line break and then the file's bytes. A path that
// is no longer a regular file is skipped without a log line.
void PlatformMsgHandler::PostLog(const std::string& path, const UploadContext& ctx) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;
    std::vector<HttpFormPart> form = ReportFields(ctx, "log");
    ZLog::Log(" Upload Last GameLog " + path);
    HttpFormPart file = LogFilePart();
    // The line naming the file gives its name only: the folder is the
    // device's, not the peer's to know.
    const std::string name = fs::path(path).filename().string();
    file.data.assign(name.begin(), name.end());
    file.data.push_back('\n');
    std::ifstream in(path, std::ios::binary);
    const std::uintmax_t size = fs::file_size(path, ec);
    // A file longer than maxUploadSize loses its end, not its beginning. If the size cannot be
    // read, take is 0 and only the name line is sent.
    const std::size_t take = ec ? 0 : static_cast<std::size_t>(std::min<std::uintmax_t>(size, maxUploadSize));
    const std::size_t head = file.data.size();
    file.data.resize(head + take);
    in.read(reinterpret_cast<char*>(file.data.data() + head), static_cast<std::streamsize>(take));
    // Cuts the buffer to what was really read. With a 13-byte name line and take at 1000, the
    // buffer grows to 1013; if the read yields 900 bytes, it shrinks to 913. An unopened file
    // yields 0.
    file.data.resize(head + static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    form.push_back(std::move(file));
    StartPost(PostData(ctx.address, std::move(form)));
}

// Both parameters are taken by value because the coroutine outlives its caller: the context that
// PostLog and StartPostLogcat pass from is gone while the answer is still awaited. References here
// would dangle after the first suspension.
engine::Task PlatformMsgHandler::PostData(std::string address, std::vector<HttpFormPart> form) {
    HttpTransfer transfer;
    transfer.url = address;
    transfer.post = true;
    transfer.body = HttpTransfer::Body::Multipart;
    transfer.parts = std::move(form);
    ZLog::Log("PlatformMsgHandler PostData");
    // The slot is shared between the coroutine and the callback, so an answer that comes after the
    // coroutine has been destroyed still writes to live memory. It stays empty until the transfer
    // ends, which is what the wait below tests.
    auto result = std::make_shared<std::optional<HttpTransferResult>>();
    HttpAccessor::GetInstance().Send(std::move(transfer), [result](const HttpTransferResult& r) { *result = r; });
    // A named awaiter: a lambda temporary inside the co_await expression is
    // destroyed twice by this compiler.
    engine::WaitUntil answered{[result] { return result->has_value(); }};
    co_await answered;
    const HttpTransferResult& r = **result;
    is_upload_last_log = true;
    ZLog::Log("Status Code: " + std::to_string(r.status));
    // On success the line shows the peer's answer as text, otherwise the transfer's error.
    if (r.outcome == HttpOutcome::Success)
        ZLog::Log(std::string(r.body.begin(), r.body.end()));
    else
        ZLog::Log(r.error);
}

// Follows the order of StartPostUpload: the once-only flag, the switch, then the address. The
// early returns leave is_upload_logcat clear, so a later call can try again.
void PlatformMsgHandler::StartPostLogcat(const std::string& platUserName) {
    if (is_upload_logcat) {
        ZLog::Log("Upload logcat error, logcat has already uploaded, is_upload_logcat = {0}", is_upload_logcat);
        return;
    }
    ZLog::Log("upload logcat ===> StartPostLogcat");
    const bool flag = hooks.uploadLogFlag();
    if (!flag) {
        ZLog::LogWarning("upload logcat error. ClientInfo.upLoad_last_clientLog_flag = {0}", flag);
        return;
    }
    const std::string configured = hooks.uploadLogUrl();
    // Tested here so that the warning names the logcat; LogUploadAddress would report an empty
    // address under StartPostUpload's name.
    if (configured.empty()) {
        ZLog::LogWarning("StartPostLogcat error, upLoad_logcat_url is null or empty");
        return;
    }
    std::string address = LogUploadAddress(configured);
    if (address.empty()) return;
    const UploadContext ctx = Context(std::move(address), platUserName);
    std::vector<HttpFormPart> form = ReportFields(ctx, "logcat");
    const std::string path = (fs::path(engine::Application::persistentDataPath) / "Documents" / "last_logcat.log").string();
    ZLog::Log("last logcat Report-last_log.log path[{0}]", path);
    std::error_code ec;
    // A missing file does not stop the upload: the form then goes out with its report fields
    // alone. When the file is there, its bytes go in without the name line that PostLog puts
    // first.
    if (fs::is_regular_file(path, ec)) {
        HttpFormPart file = LogFilePart();
        std::ifstream in(path, std::ios::binary);
        file.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        form.push_back(std::move(file));
    } else {
        ZLog::LogWarning("upload logcat error. file not exist, log_path = {0}", path);
    }
    StartPost(PostData(ctx.address, std::move(form)));
    // Marks the upload as started, whatever its outcome, and also when there was no file to
    // attach.
    is_upload_logcat = true;
    ZLog::Log("Upload logcat finished.");
}

// Sends one milestone named by ac, and nothing at all while the storeReview hook says true.
// Nothing is returned to the caller, whether or not a request went out.
void PlatformMsgHandler::WebLog(const std::string& ac, int code) {
    if (hooks.storeReview()) return;
    const std::string address = hooks.staticUrl();
    if (address.empty()) {
        // The code is not part of the milestone request; the line keeps it.
        ZLog::Log("WebLog {0}({1}): no milestone address, nothing sent", ac, code);
        return;
    }
    auto request = HttpManager::Create();
    request->SetUrl(address);
    request->SetParams("ditch_name", hooks.ditchName());
    request->SetParams("client_uid", Mirel3DHelper::getDeviceId());
    request->SetParams("static_deviceid", Mirel3DHelper::getStaticDeviceid());
    request->SetParams("client_type", WDevice::GetInstance().getDeviceModel());
    const std::string platform = Util::GetPlatForm();
    // On "minigame" the system type is the one the active helper reports, which the base helper
    // leaves empty. Elsewhere system_type and game_type carry the same text.
    request->SetParams("system_type", platform == "minigame" ? MiniGameHelperInst::Inst().GetPlatForm() : platform);
    request->SetParams("game_type", platform);
    request->SetParams("ac", ac);
    request->connect_time_out = 10000;
    request->SetRetryCount(3);
    // The answer is not used.
    request->hostCallback = [](int, const std::optional<std::string>&, std::int64_t, bool) {};
    request->AsyncHttpRequest();
}

}  // namespace wc
