#pragma once
// The mini-game host bridge: the host-independent interface to the services
// of an application that runs small games (screen metrics, loading screens,
// user info, clipboard, shortcuts, saved key-value storage, ...). Every
// operation is virtual with a working default in this base class, which is
// also the active instance outside such hosts: its saved-storage operations
// are the engine's saved preferences, every other one does nothing and calls
// no callback. MiniGameHelperInst holds the active instance; WXHelper is the
// scripts' static facade over it.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/MathVector.h"
#include "engine/render/Math.h"
#include "engine/task/Task.h"
#include "script/LuaValue.h"

namespace engine {
class GameObject;
}

namespace wc {

class MiniGameHelper {
public:
    MiniGameHelper() = default;
    virtual ~MiniGameHelper() = default;

    std::string Platform = "windows";
    int EngineVersion = 0;
    std::string UpLoadClientLogUrl;

    virtual bool IsWxdevtools() { return false; }
    virtual std::string GetPlatForm() { return {}; }
    virtual std::string GetBrandModel() { return {}; }
    virtual std::string GetHostName() { return {}; }
    virtual std::string GetHostVersion() { return {}; }
    virtual void PlayVideoByWX(const std::string& /*video*/, engine::GameObject* /*parent*/,
                               engine::Vector2 /*startPos*/, engine::Vector2 /*size*/, LuaFunctionPtr /*playcb*/,
                               LuaFunctionPtr /*endcb*/, LuaFunctionPtr /*errcb*/) {}
    virtual void StopWxVideo() {}
    virtual void ShowKeyboard(const std::string& /*nowValue*/, std::function<void(const std::string&)> /*cb*/) {}
    virtual void HideKeyboard() {}
    virtual std::int64_t GetDynamicMemorySize() { return 0; }
    virtual int GetWxDeviceMemory() { return 0; }
    virtual engine::Rect GetMenuButtonBoundingRect() { return {}; }
    virtual void SetPreferredFramesPerSecond(float /*fps*/) {}
    virtual float GetPixelRatio() { return 0; }
    virtual int GetWxScreenWidth() { return 0; }
    virtual int GetWxScreenHeight() { return 0; }
    virtual void RemoveDownLoadFile(const std::string& /*filePath*/) {}
    virtual void SetOnShareAppMessage(const std::string& /*defData*/, const std::string& /*callback*/) {}
    virtual std::string OnJsSetInterval(int /*delay*/, LuaFunctionPtr /*func*/, int /*lifeTime*/) { return {}; }
    virtual void OnJsClearInterval(const std::string& /*key*/) {}
    virtual void JsSetIntervalCallback(const std::string& /*msg*/) {}
    virtual void JsBindIntervalId(const std::string& /*msg*/) {}
    virtual void OnMinigameHideCallback(LuaFunctionPtr /*func*/) {}
    virtual void OnMinigameShowCallback(LuaFunctionPtr /*func*/) {}
    virtual void ShowRestartPanel() {}
    virtual void RestartMiniProgram() {}
    virtual void ShowLoading() {}
    virtual void HideLoading() {}
    virtual void ClearWXCache() {}
    virtual void BeginWxResPreload() {}
    virtual void StartGetUserInfo(LuaFunctionPtr /*compeleteCallBack*/, LuaFunctionPtr /*userInfoButtonStartCallBack*/,
                                  LuaFunctionPtr /*avatarDownLoadCallBack*/) {}
    virtual void OpenCustomerServiceChat(LuaFunctionPtr /*compeleteCallBack*/) {}
    virtual void OpenCustomerServiceConversation(const std::string& /*sessionFrom*/,
                                                 LuaFunctionPtr /*compeleteCallBack*/) {}
    virtual double GetMinigameWindowStatusBarHeight() { return 0; }
    virtual void SetInt(const std::string& key, int value);
    virtual int GetInt(const std::string& key, int defaultValue);
    virtual void SetString(const std::string& key, const std::string& value);
    virtual std::string GetString(const std::string& key, const std::string& defaultValue);
    virtual void SetFloat(const std::string& key, float value);
    virtual float GetFloat(const std::string& key, float defaultValue);
    virtual void DeleteKey(const std::string& key);
    virtual bool HasKey(const std::string& key);
    virtual void Save();
    virtual void ClearAllWxCache() {}
    virtual int CreateGameClub(const std::string& /*imagePath*/, int /*left*/, int /*top*/, int /*width*/,
                               int /*height*/, bool /*onlyOne*/, const std::string& /*openLink*/,
                               LuaFunctionPtr /*clickFunc*/) {
        return -1;
    }
    virtual void RemoveGameClub(int /*index*/) {}
    virtual void GetGameClubData(const std::string& /*subKey*/, LuaFunctionPtr /*successAction*/) {}
    virtual void CheckIsAddedToMyMiniProgram(LuaFunctionPtr /*callback*/) {}
    virtual void UploadCurrentWxLog() {}
    virtual void UploadLastWxLog() {}
    // Waits one frame and ends.
    virtual engine::Task UploadLastWxLogCoroutine();
    virtual void ShowClearCachePanel() {}
    virtual void SetClipboardData(const std::string& /*data*/, LuaFunctionPtr /*completCallBack*/) {}
    virtual void DoLuaPerfRecord() {}
    virtual bool CheckTTScene(int /*sceneType*/) { return false; }
    virtual void NavigateToScene(LuaFunctionPtr /*callBack*/) {}
    virtual void SensitiveWordCheck(const std::string& /*word*/, LuaFunctionPtr /*callBack*/) {}
    virtual void AddShortcut(const std::string& /*id*/, const std::string& /*label*/, const std::string& /*target*/,
                             const std::string& /*icon*/, LuaFunctionPtr /*callBack*/) {}
    virtual void QueryShortcut(const std::string& /*id*/, const std::string& /*label*/, const std::string& /*target*/,
                               const std::string& /*icon*/, LuaFunctionPtr /*callBack*/) {}
};

class MiniGameHelperInst {
public:
    // The active instance; a base instance until one is installed.
    static MiniGameHelper& Inst();
    static void SetInstance(std::shared_ptr<MiniGameHelper> helper);

private:
    static inline std::shared_ptr<MiniGameHelper> inst_;
};

// The scripts' static facade: each forwards to the active instance.
class WXHelper {
public:
    static int GetWxDeviceMemory() { return MiniGameHelperInst::Inst().GetWxDeviceMemory(); }
    static engine::Rect GetMenuButtonBoundingRect() { return MiniGameHelperInst::Inst().GetMenuButtonBoundingRect(); }
    static void SetPreferredFramesPerSecond(float fps) { MiniGameHelperInst::Inst().SetPreferredFramesPerSecond(fps); }
    static float GetPixelRatio() { return MiniGameHelperInst::Inst().GetPixelRatio(); }
    static int GetWxScreenWidth() { return MiniGameHelperInst::Inst().GetWxScreenWidth(); }
    static int GetWxScreenHeight() { return MiniGameHelperInst::Inst().GetWxScreenHeight(); }
    static void SetOnShareAppMessage(const std::string& defData, const std::string& callback) {
        MiniGameHelperInst::Inst().SetOnShareAppMessage(defData, callback);
    }
    static void ShowRestartPanel() { MiniGameHelperInst::Inst().ShowRestartPanel(); }
    static void RestartMiniProgram() { MiniGameHelperInst::Inst().RestartMiniProgram(); }
    static void ShowLoading() { MiniGameHelperInst::Inst().ShowLoading(); }
    static void HideLoading() { MiniGameHelperInst::Inst().HideLoading(); }
    static void ClearWXCache() { MiniGameHelperInst::Inst().ClearWXCache(); }
    static void BeginWxResPreload() { MiniGameHelperInst::Inst().BeginWxResPreload(); }
    static void StartGetUserInfo(LuaFunctionPtr a, LuaFunctionPtr b, LuaFunctionPtr c) {
        MiniGameHelperInst::Inst().StartGetUserInfo(std::move(a), std::move(b), std::move(c));
    }
    static void OpenCustomerServiceChat(LuaFunctionPtr cb) { MiniGameHelperInst::Inst().OpenCustomerServiceChat(std::move(cb)); }
    static void OpenCustomerServiceConversation(const std::string& sessionFrom, LuaFunctionPtr cb) {
        MiniGameHelperInst::Inst().OpenCustomerServiceConversation(sessionFrom, std::move(cb));
    }
    static void SetClipboardData(const std::string& data, LuaFunctionPtr cb) {
        MiniGameHelperInst::Inst().SetClipboardData(data, std::move(cb));
    }
    static std::string GetHostName() { return MiniGameHelperInst::Inst().GetHostName(); }
    static std::string GetHostVersion() { return MiniGameHelperInst::Inst().GetHostVersion(); }
    static bool CheckTTScene(int sceneType) { return MiniGameHelperInst::Inst().CheckTTScene(sceneType); }
    static void NavigateToScene(LuaFunctionPtr cb) { MiniGameHelperInst::Inst().NavigateToScene(std::move(cb)); }
    static void SensitiveWordCheck(const std::string& word, LuaFunctionPtr cb) {
        MiniGameHelperInst::Inst().SensitiveWordCheck(word, std::move(cb));
    }
    static void AddShortcut(const std::string& id, const std::string& label, const std::string& target,
                            const std::string& icon, LuaFunctionPtr cb) {
        MiniGameHelperInst::Inst().AddShortcut(id, label, target, icon, std::move(cb));
    }
    static void QueryShortcut(const std::string& id, const std::string& label, const std::string& target,
                              const std::string& icon, LuaFunctionPtr cb) {
        MiniGameHelperInst::Inst().QueryShortcut(id, label, target, icon, std::move(cb));
    }
};

}  // namespace wc
