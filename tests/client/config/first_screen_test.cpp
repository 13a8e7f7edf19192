// The first screen: error texts, the shares of the bar, the bar's smoothing
// and its tips.
#include <string>
#include <vector>

#include "client/config/ClientInfo.h"
#include "client/firstscreen/FirstScreenCtrlProgress.h"
#include "core/util/WebGL_Confing.h"
#include "engine/core/GameObject.h"
#include "platform/MiniGameHelper.h"
#include "tests/client/config/ClientConfigFixture.h"

namespace cctest {
namespace {

using wc::FirstScreenCtrlProgress;
using State = FirstScreenCtrlProgress::FirstScreenErrorState;

// Drives the first screen through its static progress value and its error state, then reads the
// result from the slider and label. SetProgressValue turns a stage's own progress into a place on
// the whole bar, and each frame moves the slider toward that place and picks a tip from it. An
// error takes over the label but not the bar. Tests that look at the slider or label hang their
// own on the component before running frames.
class FirstScreen : public ClientTest {
protected:
    FirstScreenCtrlProgress* Make() {
        return FirstScreenCtrlProgress::Attach(engine::GameObject::Create("FirstScreenCamera"));
    }
};

TEST_F(FirstScreen, ErrorTextJoinsTableTextAndExtra) {
    struct Case {
        State state;
        const char* extra;
        const char* shown;
    };
    // The rows cover the ways of joining: table text alone, extra alone where the state has no
    // table text, a fixed fallback when both are empty, and both parts with a colon between them.
    const std::vector<Case> cases = {
        {State::ReadEngineConfigError, "", "读取EngineConfig文件失败, 请尝试删除游戏后重进游戏"},
        {State::LuaProgressError, "script stopped", "script stopped"},
        {State::LuaProgressError, "", "未定义错误"},
        {State::ConfigRequestError, "404", "请求MobileConfig失败, 请检查网络连接是否正常:404"},
        {State::ReadPlatformError, "", "读取platform文件失败, 请尝试删除游戏后重进游戏"},
    };
    FirstScreenCtrlProgress* first = Make();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FirstScreenCtrlProgress::Instance, first);
    first->mLabel = std::make_shared<wc::FirstScreenLabel>();
    // One component goes through all the rows, so every new error must replace the text of the one
    // before, not add to it.
    for (const Case& c : cases) {
        first->EnterErrorState(c.state, c.extra);
        EXPECT_TRUE(first->inErrorState);
        EXPECT_EQ(first->mErrorInfo, c.shown);
        EXPECT_EQ(first->mLabel->text, c.shown);
        EXPECT_EQ(first->mLabel->color.r, 1);
        EXPECT_EQ(first->mLabel->color.g, 0);
    }
}

TEST_F(FirstScreen, ProgressSharesFollowTheScriptsPercentage) {
    // The script gives Lua 0.3 of the bar, which leaves 0.7 for the host. A finished host stage is
    // 0.7, and Lua at one half gives 0.7 + 0.3 x 0.5 = 0.85.
    Run("PlatformTable = { common = { luaLoadingPercentage = 0.3 } }");
    FirstScreenCtrlProgress::SetProgressValue(wc::FirstScreenCtrlProgressType::Host, 1);
    EXPECT_NEAR(FirstScreenCtrlProgress::mProgress, 0.7, 1e-6);
    FirstScreenCtrlProgress::SetProgressValue(wc::FirstScreenCtrlProgressType::Lua, 0.5f);
    EXPECT_NEAR(FirstScreenCtrlProgress::mProgress, 0.85, 1e-6);
    // A type that is neither Host nor Lua must leave the progress where it was.
    FirstScreenCtrlProgress::SetProgressValue(static_cast<wc::FirstScreenCtrlProgressType>(5), 0.1f);
    EXPECT_NEAR(FirstScreenCtrlProgress::mProgress, 0.85, 1e-6);
}

TEST_F(FirstScreen, WithoutPlatformTableTheHostHasTheWholeBar) {
    FirstScreenCtrlProgress::SetProgressValue(wc::FirstScreenCtrlProgressType::Host, 0.4f);
    EXPECT_NEAR(FirstScreenCtrlProgress::mProgress, 0.4, 1e-6);
    // The second call misses the table as well, yet the message may be logged just once.
    FirstScreenCtrlProgress::SetProgressValue(wc::FirstScreenCtrlProgressType::Host, 0.5f);
    EXPECT_EQ(log_->Count("获取PlatformTable.common.loadingDesc失败"), 1u);
}

TEST_F(FirstScreen, BarMovesTowardTheClampedTargetAndShowsTips) {
    Run("PlatformTable = { common = { FirstLoadingDesc = { 'one', 'two', 'three' },"
        " SecondLoadingDesc = { 'again' } } }");
    FirstScreenCtrlProgress* first = Make();
    first->mSlider = std::make_shared<wc::FirstScreenSlider>();
    first->mLabel = std::make_shared<wc::FirstScreenLabel>();
    Frame(0.1);  // the first frame has no elapsed time
    // Above the range on purpose: the target is clamped to 1, so the slider goes from 0 to 0.5,
    // not to 0.75.
    FirstScreenCtrlProgress::mProgress = 1.5f;
    Frame(0.1);  // half of the way: 0.1 s x 5
    EXPECT_NEAR(first->mSlider->value, 0.5, 1e-5);
    EXPECT_FLOAT_EQ(FirstScreenCtrlProgress::mProgress, 1.0f);
    // 0.5 x 3 tips = 1.5, halves to even: the third tip.
    EXPECT_EQ(first->mLabel->text, "three");
    // Clamped to 0. The frame's factor is 0.5 x 5 = 2.5, which must count as the whole way and not
    // overshoot; the slider at 0 selects the first tip.
    FirstScreenCtrlProgress::mProgress = -2;
    Frame(0.5);  // the whole way at once
    EXPECT_NEAR(first->mSlider->value, 0, 1e-6);
    EXPECT_EQ(first->mLabel->text, "one");
    // Showing the tips leaves this key behind, and its presence makes the next start use the
    // second list.
    EXPECT_TRUE(wc::MiniGameHelperInst::Inst().HasKey("FirstEnter"));

    // From here the label belongs to the error: the next frame moves the bar about half way but
    // must not write a tip over the red text.
    first->EnterErrorState(State::DownLoadLuaPakError, "");
    FirstScreenCtrlProgress::mProgress = 1;
    Frame(0.1);
    EXPECT_GT(first->mSlider->value, 0.4f);  // the bar still moves
    EXPECT_EQ(first->mLabel->text, "下载Lua文件失败, 请检查网络连接是否正常");
    EXPECT_EQ(first->mLabel->color.g, 0);
}

TEST_F(FirstScreen, ASecondStartShowsTheSecondTips) {
    // Stored before the component exists, as an earlier start would have left it.
    wc::MiniGameHelperInst::Inst().SetInt("FirstEnter", 1);
    Run("PlatformTable = { common = { FirstLoadingDesc = { 'one' }, SecondLoadingDesc = { 'again' } } }");
    FirstScreenCtrlProgress* first = Make();
    first->mSlider = std::make_shared<wc::FirstScreenSlider>();
    first->mLabel = std::make_shared<wc::FirstScreenLabel>();
    Frame(0.1);
    EXPECT_EQ(first->mLabel->text, "again");
}

TEST_F(FirstScreen, DestroyedFirstScreenIsAbsent) {
    FirstScreenCtrlProgress* first = Make();
    ASSERT_EQ(FirstScreenCtrlProgress::Instance, first);
    // Destroys at once, so first is no longer valid here; the static Instance must read as null,
    // not keep the old pointer.
    engine::Object::DestroyImmediate(first->gameObject());
    EXPECT_EQ(FirstScreenCtrlProgress::Instance, nullptr);
    EXPECT_TRUE(FirstScreenCtrlProgress::StopTimeLog);
}

TEST_F(FirstScreen, WebFirstScreenSwitchesItselfOffOnThisBuild) {
    engine::GameObject* go = engine::GameObject::Create("FirstScreen");
    // No frame is run before the check, so the object has to be switched off while the component
    // is being added.
    go->AddComponent<wc::FirstScreenCtrl>();
    EXPECT_FALSE(go->activeSelf());
}

}  // namespace
}  // namespace cctest
