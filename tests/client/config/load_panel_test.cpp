// The loading panel: the view script it runs, the bar's smoothing, the
// texts by language, the window states, the restart after an error and the
// answer of the update prompt.
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "client/config/ClientInfo.h"
#include "client/config/ClientInfo.h"
#include "client/loading/UILoadPanel.h"
#include "client/updateres/UpdateRes.h"
#include "engine/core/GameObject.h"
#include "script/LuaScriptMgr.h"
#include "resource/ResService.h"
#include "native/activity/HostActivity.h"
#include "platform/PlayerPrefs.h"
#include "platform/WDevice.h"
#include "tests/client/config/ClientConfigFixture.h"

namespace cctest {
namespace {

using wc::UILoadPanel;

// A view that counts every call the panel makes and keeps its arguments.
const char* const kView = R"lua(
platform_update_setting = { platform_time_step = "0.05", platform_slider_step = "0.01" }
default_language = "en"
LoadingModule = {
    en = { retry = "Retry", size = 12 },
    zh = { retry = "重试" },
}
calls = {}
steps = {}
local function note(name, ...) calls[name] = (calls[name] or 0) + 1; last = { name, ... } end
function OpenPlatformLoadingView() note("open") end
function ClosePlatformLoadingView() note("close") end
function SetPlatformProcess(v) note("process", v); steps[#steps + 1] = v end
function ShowPlatformTopTips(t) note("top", t) end
function ShowPlatformErrTips(t) note("err", t); errText = t end
function ResetPlatformProcessbar() note("reset") end
function popPlatformUpdateAlertView(force) note("alert", force); alertForced = force end
function ShowConfirmUpdateButton(isShow, size) note("confirm", isShow, size); promptSize = size end
function PressDownload(choice) answered = AnswerConfirmUpdate(choice) end
)lua";

// Runs the loading panel against a small Lua view that records the calls it gets, so the tests can
// check both sides: the panel's own state and what reached the script. Targets go in through the
// panel, frames move the bar in timed steps, and each step is passed to the view. Prompt answers
// travel the other way, from a script function back to a waiting C++ callback. The view file has
// to be written before the first call of Instance, which runs it.
class LoadPanel : public ClientTest {
protected:
    UILoadPanel* Make(const char* view = kView) {
        Packaged("platform/PlatformLoadingView.lua", view);
        return UILoadPanel::Instance();
    }
    // A name the view has never noted is nil in Lua and counts as 0. Needs a view that keeps a
    // calls table, as the default one does.
    int Calls(const std::string& name) {
        std::string n = Global("calls." + name);
        return n == "nil" ? 0 : std::stoi(n);
    }
};

TEST_F(LoadPanel, InstanceRunsTheViewAndReadsItsSteps) {
    // The steps are strings in the script and must arrive as floats.
    UILoadPanel* panel = Make("platform_update_setting = { platform_time_step = '0.2', platform_slider_step = '0.05' }");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(UILoadPanel::Instance(), panel);
    EXPECT_EQ(panel->gameObject()->name(), "UILoadPanel");
    EXPECT_FLOAT_EQ(UILoadPanel::_timeStep, 0.2f);
    EXPECT_FLOAT_EQ(UILoadPanel::_sliderStep, 0.05f);
    EXPECT_EQ(Global("application_platform"), "Android");
}

TEST_F(LoadPanel, BarFillsInSmallStepsAndEndsOnce) {
    UILoadPanel* panel = Make();
    panel->OpenView();
    Frame(0.02);
    // Sets the target directly; the bar itself starts at 0.01, not at 0.
    panel->_percentage = 1;
    double seconds = 0;
    // From 0.01 to 1 takes 99 steps of 0.01, at least 99 x 0.05 = 4.95 s. The loop allows 400 x
    // 0.02 = 8 s, so a bar that is stuck ends the loop and fails the check below.
    for (int i = 0; i < 400; ++i) {
        Frame(0.02);
        seconds += 0.02;
        if (panel->IsProcessEnd) break;
    }
    ASSERT_TRUE(panel->IsProcessEnd);
    EXPECT_FLOAT_EQ(UILoadPanel::_processbarValue, 1.0f);
    EXPECT_GE(seconds, 99 * 0.05);
    EXPECT_EQ(log_->Count("[KeyPath] Loading Process 100% Finish!"), 1u);
    // Steps of at most 0.01, never backwards, ending at 1.
    const int steps = Calls("process");
    EXPECT_GE(steps, 99);
    // Compares neighbouring values as the view received them. The limit is slightly above 0.01 to
    // leave room for float rounding.
    Run("ok = true; for i = 2, #steps do local d = steps[i] - steps[i - 1];"
        " if d <= 0 or d > 0.0101 then ok = false end end");
    EXPECT_EQ(Global("ok"), "true");
    EXPECT_EQ(Global("steps[#steps]"), "1");
    // Two more seconds at the end must bring neither another view call nor a second finish
    // message.
    for (int i = 0; i < 20; ++i) Frame(0.1);
    EXPECT_EQ(Calls("process"), steps);
    EXPECT_EQ(log_->Count("100% Finish!"), 1u);
}

TEST_F(LoadPanel, TargetsAboveOneOrNotANumberDoNotMoveTheBar) {
    UILoadPanel* panel = Make();
    panel->OpenView();
    // 1.5 is out of range, NaN fails every ordered comparison, and 0.005 lies below the starting
    // 0.01, so following it would move the bar backwards. Each gets a full second, far more than
    // one time step, so a still bar is not just one that has not had its turn.
    for (float target : {1.5f, std::numeric_limits<float>::quiet_NaN(), 0.005f}) {
        panel->_percentage = target;
        for (int i = 0; i < 10; ++i) Frame(0.1);
        EXPECT_FLOAT_EQ(UILoadPanel::_processbarValue, 0.01f);
    }
    EXPECT_EQ(Calls("process"), 0);
    // A valid target still works after the refused ones: 0.01, 0.02, 0.03, then the bar stays
    // there although time is left for more steps.
    panel->SetProcess(0.03f);
    for (int i = 0; i < 10; ++i) Frame(0.1);
    EXPECT_FLOAT_EQ(UILoadPanel::_processbarValue, 0.03f);
}

TEST_F(LoadPanel, TextsComeFromTheDeviceLanguageOrTheDefault) {
    struct Case {
        const char* language;
        const char* key;
        const char* expected;
        const char* line;
    };
    // The rows are a language with its own table, one without a table that falls back to
    // default_language, a number returned as text, and a missing key that leaves the caller's text
    // as it was.
    const std::vector<Case> cases = {
        {"zh", "retry", "重试", "ReadLoadingModuleString--->The local language is \"zh\" and loaded."},
        {"fr", "retry", "Retry",
         "The local language is \"fr\", but it not in LanguageMapTable, the loaded language is \"en\"."},
        {"en", "size", "12", "and loaded."},
        {"zh", "missing", "default text", "Read Config Error member not found, key = missing"},
    };
    // Running the view defines LoadingModule and default_language, which the lookups below read.
    Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language + std::string("/") + c.key);
        // A new capture for every row, so that a line logged by an earlier row cannot satisfy this
        // one.
        wctest::LogCapture lines;
        // The player's saved language.
        wc::PlayerPrefs::SetString(wc::WDevice::GetLanguagePrefsKey(), c.language);
        std::string text = "default text";
        wc::ClientInfo::ReadLoadingModuleString(c.key, text);
        EXPECT_EQ(text, c.expected);
        EXPECT_TRUE(lines.Has(c.line));
    }
}

TEST_F(LoadPanel, DeviceLanguageStaysAValue) {
    UILoadPanel* panel = Make();
    // The quote would end a Lua string and the rest would run as code if the value were pasted
    // into script source. It must arrive unchanged, backslash included, and broken must stay
    // unset.
    wc::PlayerPrefs::SetString(wc::WDevice::GetLanguagePrefsKey(), "en\"; broken = true --\\");
    panel->OpenView();
    EXPECT_EQ(Global("broken"), "nil");
    EXPECT_EQ(Global("application_default_language"), "en\"; broken = true --\\");
    // The script's own default is kept apart from the device's language and does not change with
    // it.
    EXPECT_EQ(UILoadPanel::default_language, "en");
}

TEST_F(LoadPanel, WindowOpensOnceAndClosesOnce) {
    UILoadPanel* panel = Make();
    panel->OpenView();
    EXPECT_TRUE(panel->IsShowComplete);
    // A second open is logged but does not reach the view, so the count stays at 1.
    panel->OpenView();
    EXPECT_TRUE(log_->Has("Attemp Open Loading View twice"));
    EXPECT_EQ(Calls("open"), 1);
    panel->Destroy();
    // The window is already closed, so the view must not be told again. Destroy closes the window
    // but leaves the panel usable, as the later OpenView shows.
    panel->Destroy();
    EXPECT_EQ(Calls("close"), 1);
    EXPECT_TRUE(panel->IsProcessEnd);
    panel->OpenView();  // a later update opens it again
    EXPECT_EQ(Calls("open"), 2);
    EXPECT_EQ(UILoadPanel::windowStat, UILoadPanel::WindowStat::Open);
}

TEST_F(LoadPanel, RestartOnlyFromTheErrorState) {
    UILoadPanel* panel = Make();
    bool inError = false;
    int restarts = 0;
    // Both hooks hold references to locals of this test, so inError can be switched between steps
    // and restarts counts every restart.
    wc::ClientInfo::hooks.isUpdateError = [&] { return inError; };
    wc::ClientInfo::hooks.toFirstTimeGame = [&] { ++restarts; };
    // Outside the error state, neither a direct call nor regaining focus may restart anything.
    panel->RestartResUpdate();
    loop_->SetFocus(false);
    loop_->SetFocus(true);
    EXPECT_EQ(restarts, 0);
    EXPECT_FALSE(log_->Has("[KeyPath] RestartResUpdate"));
    // The restart resets the resource service: its databases open.
    wc::ResService::GetInstance().CloseAllDB();

    inError = true;
    // Gives the view an old text, so that the empty one checked below proves the restart cleared
    // it.
    Run("errText = 'old error'");
    panel->RestartResUpdate();
    EXPECT_EQ(restarts, 1);
    // The databases were closed just before, so an open one here comes from the restart.
    EXPECT_TRUE(wc::ResService::GetInstance().InfoDbOpen());
    EXPECT_EQ(Global("errText"), "");
    EXPECT_EQ(Calls("reset"), 1);
    // Coming back into focus while the error lasts takes the same restart path, which makes the
    // count 2.
    loop_->SetFocus(false);
    loop_->SetFocus(true);
    EXPECT_TRUE(log_->Has("[KeyPath] OnApplicationFocus reconnect"));
    EXPECT_EQ(restarts, 2);
}

// The waiting side of the prompt: the download state waits until the
// player's choice arrives.
struct WaitingForChoice {
    // Empty means not answered yet, which a plain bool could not tell from a refusal.
    std::optional<bool> choice;
    int answers = 0;
};

TEST_F(LoadPanel, PromptAnswerReachesTheWaitingStateOnce) {
    UILoadPanel* panel = Make();
    WaitingForChoice waiting;
    panel->ShowConfirmUpdateButton(true, 4096, [&](bool download) {
        waiting.choice = download;
        ++waiting.answers;
    });
    EXPECT_EQ(Global("promptSize"), "4096");
    EXPECT_FALSE(waiting.choice.has_value());
    // The press goes from Lua to AnswerConfirmUpdate, which runs the waiting callback and returns
    // whether there was one; the script keeps that result in answered.
    Run("PressDownload(true)");
    ASSERT_TRUE(waiting.choice.has_value());
    EXPECT_TRUE(*waiting.choice);
    EXPECT_EQ(Global("answered"), "true");
    // The first answer used up the callback, so this press returns false, leaves the count at 1
    // and is logged.
    Run("PressDownload(false)");  // a second press finds nothing waiting
    EXPECT_EQ(waiting.answers, 1);
    EXPECT_EQ(Global("answered"), "false");
    EXPECT_TRUE(log_->Has("no update prompt is waiting"));
}

TEST_F(LoadPanel, NewPromptReplacesThePendingAnswer) {
    UILoadPanel* panel = Make();
    WaitingForChoice first, second;
    // The second prompt drops this callback without calling it, so a caller whose prompt is
    // replaced gets no answer.
    panel->ShowConfirmUpdateButton(true, 10, [&](bool d) { first.choice = d; });
    panel->ShowConfirmUpdateButton(true, 20, [&](bool d) { second.choice = d; });
    // The argument is the player's choice and the result says whether a prompt was waiting, so a
    // refusal still returns true.
    EXPECT_TRUE(UILoadPanel::AnswerConfirmUpdate(false));
    EXPECT_FALSE(first.choice.has_value());
    ASSERT_TRUE(second.choice.has_value());
    EXPECT_FALSE(*second.choice);
}

TEST_F(LoadPanel, ForceUpdateAlertUnlessTheSwitchFileExists) {
    Make();
    // A forced update returns true and passes true to the alert. With NEED_CONFIRM_UPDATE the
    // alert is shown as well, but with false, and the check returns false.
    wc::ClientInfo::UpdateOption = wc::ForceUpdateOption::FORCE_UPDATE;
    EXPECT_TRUE(wc::ClientInfo::CheckClientNeedUpdate());
    EXPECT_EQ(Global("alertForced"), "true");
    EXPECT_TRUE(log_->Has("key-path>>>>>>>> app need force update"));
    wc::ClientInfo::UpdateOption = wc::ForceUpdateOption::NEED_CONFIRM_UPDATE;
    EXPECT_FALSE(wc::ClientInfo::CheckClientNeedUpdate());
    EXPECT_EQ(Global("alertForced"), "false");
    EXPECT_EQ(Calls("alert"), 2);

    // The folder is made first so that the switch file can be written into it. The file is empty:
    // its presence is enough to turn the forced update off, and the alert count stays at 2.
    std::filesystem::create_directories(root_ + "/StreamingAssets");
    Writable("../StreamingAssets/switch.mode", "");
    wc::ClientInfo::UpdateOption = wc::ForceUpdateOption::FORCE_UPDATE;
    EXPECT_FALSE(wc::ClientInfo::CheckClientNeedUpdate());
    EXPECT_EQ(Calls("alert"), 2);
}

TEST_F(LoadPanel, LoadCircleUsesThePlatformProgress) {
    UILoadPanel* panel = Make();
    // Throws away the host calls recorded so far, so that the list below starts with those of
    // Init.
    native::HostActivity::TakeCalls();
    panel->Init();
    panel->ShowLoadCircle(false);
    std::vector<std::string> seen;
    // Keeps just the two progress calls, in the order they were made; other host calls do not
    // affect the result.
    for (const auto& call : native::HostActivity::TakeCalls()) {
        if (call.key == "ShowProgress") seen.push_back("show " + call.data);
        if (call.key == "CloseProgress") seen.push_back("close");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"show Loading...", "close"}));
}

}  // namespace
}  // namespace cctest
