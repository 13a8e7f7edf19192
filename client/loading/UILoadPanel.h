#pragma once
// Host of the platform loading view: the view is drawn by the packaged
// script "platform/PlatformLoadingView.lua"; the panel forwards tips,
// errors, prompts and progress to that script's global functions, smooths
// the bar towards the progress the update sets, reads the localised texts
// of the tables "LoadingModule.<language>", and restarts the update after an
// error when the network returns or the application regains focus.
//
// The view answers the update prompt by calling the global script function
// "AnswerConfirmUpdate" (registered on the state by Instance) with its
// choice; the answer reaches the pending callback once.
#include <functional>
#include <string>

#include "engine/core/Component.h"

struct lua_State;

namespace wc {

class UILoadPanel : public engine::Behaviour {
public:
    enum class WindowStat : int { Open = 0, Close = 1 };

    // The panel, made on first use (none on the web build).
    static UILoadPanel* Instance();

    static float _processbarValue;
    static float _timeStep;
    static float _sliderStep;
    static WindowStat windowStat;
    static std::string default_language;

    bool IsShowComplete = false;
    bool IsProcessEnd = false;
    float _percentage = 0.01f;
    float _processTime = 0;

    void OpenView();
    void Init() { ShowLoadCircle(true); }
    void ShowLoadCircle(bool isShow);
    void SetProcess(float percent) { _percentage = percent; }
    void ReadLoadingModuleString(const std::string& key, std::string& str);

    void ShowTips(const std::string& tips);
    void ShowTopTips(const std::string& tips);
    void ShowUpdateTips(const std::string& tips);
    void ShowErrTips(const std::string& tips);
    void ShowSimpleTipsPanel(const std::string& text);
    void CloseSimpletipsPanel();
    void ResetProcessbar();
    void popUpdateAlertView(bool isForce);
    void ShowForceUpdateButton(bool isShow, bool isForce);
    // Stores answer as the prompt's pending answer, then shows the prompt.
    void ShowConfirmUpdateButton(bool isShow, long long size, std::function<void(bool)> answer);
    void SetDownLoadFinishProcessBarStep() {}
    void UnshowViewBg() {}

    void RestartResUpdate();
    void Destroy();

    // The view's answer to the prompt: hands it to the pending answer, which
    // is then cleared. False (logged) when no answer was pending.
    static bool AnswerConfirmUpdate(bool download);
    // The same for the scripts: AnswerConfirmUpdate(download) -> boolean.
    static int LuaAnswerConfirmUpdate(lua_State* L);
    // Name of that global function.
    static constexpr const char* kAnswerFunction = "AnswerConfirmUpdate";

    // Forgets the panel and the statics (tests); the scene object is left.
    static void ResetStatics();

    void Update() override;
    void OnApplicationFocus(bool focus) override;
    void OnDestroy() override;

private:
    static UILoadPanel* _inst;
};

}  // namespace wc
