/*
 * Drives the loading view through global script functions and keeps the state the host needs: the
 * single panel, whether the view is open, and the target and shown values of the bar. Instance has
 * to come first, since it runs the view script that the later calls rely on. OpenView then resets
 * the bar, and Update moves the shown value towards the target in timed steps, sending each to the
 * script and to the drawn screen. Destroy closes both. An update prompt parks its callback in
 * UpdateRes until the script answers.
 */
#include "client/loading/UILoadPanel.h"

#include "resource/ResService.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <exception>

extern "C" {
#include <lua.h>
}

#include "client/config/ClientInfo.h"
#include "client/loading/UpdateScreenDraw.h"
#include "client/updateres/UpdateRes.h"
#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/WebGL_Confing.h"
#include "platform/Mirel3DHelper.h"
#include "platform/WDevice.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "resource/FileHelperEx.h"
#include "script/LuaScriptMgr.h"

namespace wc {

UILoadPanel* UILoadPanel::_inst = nullptr;
float UILoadPanel::_processbarValue = 0.01f;
float UILoadPanel::_timeStep = 0.05f;
float UILoadPanel::_sliderStep = 0.01f;
UILoadPanel::WindowStat UILoadPanel::windowStat = UILoadPanel::WindowStat::Close;
std::string UILoadPanel::default_language = "en";

namespace {

constexpr const char* kViewFile = "platform/PlatformLoadingView.lua";

// A member of platform_update_setting read as text and parsed as a float;
// the value stays when it is missing or not a number.
void ReadSetting(const LuaTablePtr& setting, const char* member, float& value) {
    if (!setting) return;
    std::optional<std::string> text = setting->GetStringField(member);
    if (!text) return;
    // strtof sets errno on overflow but doesn't clear it on success, so an old ERANGE would reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    float parsed = std::strtof(text->c_str(), &end);
    // The whole text has to be a finite number: "0.1" is taken, while "", "0.1s", "1e99" and "nan"
    // are refused.
    if (end == text->c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(parsed)) {
        ZLog::LogWarning("platform_update_setting.{0} is not a number: {1}", member, *text);
        return;
    }
    value = parsed;
}

// A Lua string literal of text: quotes, backslashes and control characters
// escaped, so the text stays a value whatever it holds.
std::string LuaQuoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            // Three digits are written each time, so a digit that follows isn't read as part of
            // the escape: a newline before "5" becomes \0105, which Lua reads as \010 and then 5.
            std::snprintf(escaped, sizeof escaped, "\\%03d", static_cast<int>(c));
            out += escaped;
        } else {
            // Bytes from 0x80 up pass unchanged, so UTF-8 text survives. The unsigned loop
            // variable matters here: as negative chars they would count as control characters
            // above.
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

}  // namespace

UILoadPanel* UILoadPanel::Instance() {
    // On the web build no panel is made, so callers there have to expect null.
    if (_inst || WebGL_Confing::IsWebglRuntime) return _inst;
    engine::GameObject* go = engine::GameObject::Create("UILoadPanel");
    engine::Object::DontDestroyOnLoad(go);
    _inst = go->AddComponent<UILoadPanel>();

    LuaScriptMgr& lua = LuaScriptMgr::GetInstance();
    lua_State* L = lua.GetL();
    // Registered before the view script runs, so the script finds the function even while it
    // loads.
    lua_pushcfunction(L, &UILoadPanel::LuaAnswerConfirmUpdate);
    lua_setglobal(L, kAnswerFunction);

    std::optional<Bytes> view = FileHelperEx::Instance().ReadAllBytesInStreamingAsset(kViewFile);
    if (view) {
        lua.DoFile(&*view, "PlatformLoadingView");
    } else {
        ZLog::LogError("Load {0} failed", kViewFile);
    }
    lua.DoString("application_platform = \"Android\"");
    // Read after the view script has run, so a table it defines is seen. Without the table both
    // steps keep their values, 0.05 s and 0.01 by default.
    LuaTablePtr setting = lua.GetLuaTable("platform_update_setting", true);
    ReadSetting(setting, "platform_time_step", _timeStep);
    ReadSetting(setting, "platform_slider_step", _sliderStep);
    return _inst;
}

void UILoadPanel::OpenView() {
    // Refused before anything is reset, so a bar already under way keeps its place.
    if (windowStat == WindowStat::Open) {
        ZLog::LogError("Attemp Open Loading View twice");
        return;
    }
    LuaScriptMgr& lua = LuaScriptMgr::GetInstance();
    // The device language is outside text: it goes in as a quoted literal.
    lua.DoString("application_default_language = " + LuaQuoted(WDevice::GetInstance().getLocalLanguage()));
    // A missing or non-string value keeps the current fallback language, which
    // ReadLoadingModuleString uses.
    LuaValue language = (*lua.lua)["default_language"];
    if (const std::string* s = language.Get<std::string>()) default_language = *s;
    windowStat = WindowStat::Open;
    // Destroy and a full bar both set this flag, and Update would return at once if it stayed set
    // after a reopening. Target and shown value start equal, so the bar rests until SetProcess
    // raises the target.
    IsProcessEnd = false;
    _processbarValue = 0.01f;
    _percentage = 0.01f;
    lua.CallLuaFunction("OpenPlatformLoadingView");
    UpdateScreenDraw::Show();
    IsShowComplete = true;
}

void UILoadPanel::ShowLoadCircle(bool isShow) {
    if (isShow)
        Mirel3DHelper::showProgress("Loading...");
    else
        Mirel3DHelper::closeProgress();
}

// Tries the table of the device language, then that of default_language. The key is looked up in
// one table only: if the device table exists but lacks the key, the fallback isn't searched. str
// is written at the very end, so after an error the caller still has the text it passed in.
void UILoadPanel::ReadLoadingModuleString(const std::string& key, std::string& str) {
    const std::string local = WDevice::GetInstance().getLocalLanguage();
    LuaScriptMgr& lua = LuaScriptMgr::GetInstance();
    LuaTablePtr table = lua.GetLuaTable(FormatText("LoadingModule.{0}", local), false);
    if (!table) {
        table = lua.GetLuaTable(FormatText("LoadingModule.{0}", default_language), false);
        ZLog::Log("The local language is \"{0}\", but it not in LanguageMapTable, the loaded language is \"{1}\".",
                  local, default_language);
    } else {
        ZLog::Log("ReadLoadingModuleString--->The local language is \"{0}\" and loaded.", local);
    }
    if (!table) {
        ZLog::LogError("Read Config Error {0}, key = {1}",
                       FormatText("table LoadingModule.{0} not found", default_language), key);
        return;
    }
    std::optional<std::string> text = table->GetStringField(key);
    if (!text) {
        ZLog::LogError("Read Config Error {0}, key = {1}", std::string("member not found"), key);
        return;
    }
    str = *text;
}

void UILoadPanel::ShowTips(const std::string& tips) {
    LuaScriptMgr::GetInstance().CallLuaFunction("ShowPlatformTopTips", tips);
}
void UILoadPanel::ShowTopTips(const std::string& tips) {
    LuaScriptMgr::GetInstance().CallLuaFunction("ShowPlatformTopTips", tips);
}
void UILoadPanel::ShowUpdateTips(const std::string& tips) {
    LuaScriptMgr::GetInstance().CallLuaFunction("ShowPlatformUpdateTips", tips);
}
void UILoadPanel::ShowErrTips(const std::string& tips) {
    LuaScriptMgr::GetInstance().CallLuaFunction("ShowPlatformErrTips", tips);
}
void UILoadPanel::ShowSimpleTipsPanel(const std::string& text) {
    LuaScriptMgr::GetInstance().CallLuaFunction("ShowPlatformSimpleTipsPanel", text);
}
void UILoadPanel::CloseSimpletipsPanel() {
    LuaScriptMgr::GetInstance().CallLuaFunction("ClosePlatformSimpletipsPanel");
}
void UILoadPanel::ResetProcessbar() { LuaScriptMgr::GetInstance().CallLuaFunction("ResetPlatformProcessbar"); }
void UILoadPanel::popUpdateAlertView(bool isForce) {
    LuaScriptMgr::GetInstance().CallLuaFunction("popPlatformUpdateAlertView", isForce);
}
void UILoadPanel::ShowForceUpdateButton(bool isShow, bool isForce) {
    LuaScriptMgr::GetInstance().CallLuaFunction("ShowPlatformForceUpdateButton", isShow, isForce);
}

void UILoadPanel::ShowConfirmUpdateButton(bool isShow, long long size, std::function<void(bool)> answer) {
    // Stored before the script call, so a view that answers while it is still showing the prompt
    // finds the callback. A new prompt replaces an answer still waiting, and an empty function
    // leaves nothing to answer.
    UpdateRes::confirmCallback = std::move(answer);
    LuaScriptMgr::GetInstance().CallLuaFunction("ShowConfirmUpdateButton", isShow, size);
}

bool UILoadPanel::AnswerConfirmUpdate(bool download) {
    if (!UpdateRes::confirmCallback) {
        ZLog::LogWarning("AnswerConfirmUpdate({0}): no update prompt is waiting", download);
        return false;
    }
    // Cleared before the call: the answer is delivered once, also when the
    // callback shows the prompt again.
    std::function<void(bool)> answer = std::move(UpdateRes::confirmCallback);
    // A moved-from std::function isn't guaranteed to be empty, and the check at the top relies on
    // emptiness, so it is emptied explicitly.
    UpdateRes::confirmCallback = nullptr;
    ZLog::Log("[KeyPath] Update prompt answered: {0}", download);
    answer(download);
    return true;
}

int UILoadPanel::LuaAnswerConfirmUpdate(lua_State* L) {
    // Follows Lua truth: nil, false or no argument declines the download, and any other value
    // accepts it, the number 0 included.
    const bool download = lua_toboolean(L, 1) != 0;
    bool delivered = false;
    // No host exception may unwind through the script's call.
    try {
        delivered = AnswerConfirmUpdate(download);
    } catch (const std::exception& e) {
        ZLog::LogError("AnswerConfirmUpdate error: {0}", e.what());
        // The pending answer was already used up when the callback threw, so the script hears
        // true; answering again would find nothing waiting.
        delivered = true;
    }
    lua_pushboolean(L, delivered ? 1 : 0);
    return 1;
}

void UILoadPanel::Update() {
    if (IsProcessEnd) return;
    _processTime += engine::Time::deltaTime();
    // With the default steps, a target of 0.5 set while the bar shows 0.01 takes about 49 steps,
    // each more than 0.05 s after the last, so about 2.5 s. The min makes the last step land on
    // the target. A frame makes one step at most, and time left over is dropped. A target above 1
    // or below the shown value moves nothing, so the bar doesn't run backwards.
    if (_percentage > _processbarValue && _percentage <= 1 && _processTime > _timeStep) {
        _processbarValue = std::min(_processbarValue + _sliderStep, _percentage);
        _processTime = 0;
        LuaScriptMgr::GetInstance().CallLuaFunction("SetPlatformProcess", _processbarValue);
        UpdateScreenDraw::SetProgress(_processbarValue);
    }
    // The steps end on the target, so they get here with a target of exactly 1. From then on
    // frames are skipped until OpenView clears the flag.
    if (_processbarValue >= 1) {
        ZLog::Log("[KeyPath] Loading Process 100% Finish!");
        IsProcessEnd = true;
    }
}

void UILoadPanel::RestartResUpdate() {
    // Without an update error this does nothing, so a stray call can't restart an update that is
    // running well. The old error text, the bar and the resource service are reset before the hook
    // starts the update over.
    if (!ClientInfo::hooks.isUpdateError()) return;
    ZLog::Log("[KeyPath] RestartResUpdate");
    ShowErrTips("");
    ResetProcessbar();
    ResService::GetInstance().Reset();
    ClientInfo::hooks.toFirstTimeGame();
}

void UILoadPanel::Destroy() {
    // A second close does nothing, so the resources aren't unloaded twice. The component itself
    // stays alive, and OpenView can show the view again.
    if (windowStat == WindowStat::Close) return;
    windowStat = WindowStat::Close;
    IsProcessEnd = true;
    UpdateRes::UnloadRes();
    UpdateScreenDraw::Hide();
    LuaScriptMgr::GetInstance().CallLuaFunction("ClosePlatformLoadingView");
}

void UILoadPanel::OnApplicationFocus(bool focus) {
    if (!focus || !ClientInfo::hooks.isUpdateError()) return;
    ZLog::Log("[KeyPath] OnApplicationFocus reconnect");
    RestartResUpdate();
}

void UILoadPanel::OnDestroy() {
    // ResetStatics forgets a panel without destroying it, so an old one may go after a new one was
    // made; the test keeps it from clearing its successor.
    if (_inst == this) _inst = nullptr;
}

void UILoadPanel::ResetStatics() {
    _inst = nullptr;
    _processbarValue = 0.01f;
    _timeStep = 0.05f;
    _sliderStep = 0.01f;
    windowStat = WindowStat::Close;
    default_language = "en";
}

}  // namespace wc
