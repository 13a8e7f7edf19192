// The web build's first screen component: off at creation on this build,
// the web host's call that starts the entry component, and its closing line.
#include <string>

#include "client/FirstScreenCtrl.h"
#include "client/MainStart.h"
#include "script/LuaState.h"
#include "tests/client/ClientFixture.h"

namespace wc::test {
namespace {

class FirstScreenCtrlTest : public ClientTest {
protected:
    void TearDown() override {
        // These counters are statics that the last test sets by hand. Left as they are, they would
        // appear in the closing line of a later component.
        LuaStatic::LoadLuaTotalTime = 0;
        LuaStatic::LoadLuaCount = 0;
        ClientTest::TearDown();
    }
};

TEST_F(FirstScreenCtrlTest, WebFirstScreenSwitchesItselfOffOnThisBuild) {
    // The flag must be set before the component is added, because the component reads it while it
    // is being created. No frame runs between AddComponent and the check.
    WebGL_Confing::IsWebglRuntime = false;
    engine::GameObject* go = engine::GameObject::Create("FirstScreen");
    go->AddComponent<FirstScreenCtrl>();
    EXPECT_FALSE(go->activeSelf());
}

TEST_F(FirstScreenCtrlTest, HandleMainStartStartsTheEntryComponentOrSaysWhatIsMissing) {
    // The three calls walk through the lookup one step at a time: no object named GameMain, then
    // the object without a MainStart, then both. The first two log their line and create no
    // driver.
    auto* ctrl = engine::GameObject::Create("FirstScreen")->AddComponent<FirstScreenCtrl>();
    ctrl->HandleMainStart();
    EXPECT_EQ(Count("Can't find GameMain gameObject"), 1);
    engine::GameObject* gameMain = engine::GameObject::Create("GameMain");
    ctrl->HandleMainStart();
    EXPECT_EQ(Count("Can't find MainStart component"), 1);
    EXPECT_EQ(wClientProxy::instance, nullptr);

    // The driver is attached to the main camera, so the camera must exist before the call that
    // succeeds.
    engine::GameObject* camera = MakeCamera();
    gameMain->AddComponent<MainStart>();
    ctrl->HandleMainStart();
    ASSERT_NE(wClientProxy::instance, nullptr) << "started at once, not at the entry's own start";
    EXPECT_EQ(wClientProxy::instance->gameObject(), camera);
    EXPECT_EQ(Only({"[timeLog] Begin to handle MainStart. startTime = "}).size(), 1u);
}

TEST_F(FirstScreenCtrlTest, ClosingLogsItsLifetimeAndTheScriptLoads) {
    auto* ctrl = engine::GameObject::Create("FirstScreen")->AddComponent<FirstScreenCtrl>();
    ASSERT_EQ(FirstScreenCtrl::Instance, ctrl);
    ctrl->mPic = std::make_shared<engine::Texture2D>(4, 4);
    // A weak pointer does not keep the picture alive, so it expires once the component drops the
    // last owner.
    std::weak_ptr<engine::Texture2D> pic = ctrl->mPic;
    // Three frames of 0.25 s add up to the 750 ms expected in the closing line.
    RunFrames(3, 0.25);
    LuaStatic::LoadLuaTotalTime = 12.5;
    LuaStatic::LoadLuaCount = 3;
    // Destroys the object within this call, so the closing line and the cleared Instance can be
    // checked without running a frame.
    engine::Object::DestroyImmediate(ctrl->gameObject());
    EXPECT_EQ(FirstScreenCtrl::Instance, nullptr);
    EXPECT_TRUE(pic.expired()) << "the picture is let go";
    const auto lines = Only({"[timeLog] 首屏总共耗时 = "});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("首屏总共耗时 = 750 ms, loadluaTotalTime = 12.5 ms"), std::string::npos)
        << lines[0].text;
    EXPECT_NE(lines[0].text.find("loadLuaCount = 3"), std::string::npos) << lines[0].text;
}

}  // namespace
}  // namespace wc::test
