// The demo's start-up through the driver: the configuration is read in the
// first frame, the update screen's bundle and the loading view follow.
#include <memory>
#include <string>

#include "client/ClientBoot.h"
#include "client/CommonConst.h"
#include "client/config/ClientInfo.h"
#include "client/loading/UILoadPanel.h"
#include "client/update/UpdateControllerEx.h"
#include "client/updateres/UpdateRes.h"
#include "client/wClientProxy.h"
#include "core/util/Util.h"
#include "platform/PlayerPrefs.h"
#include "engine/app/Application.h"
#include "engine/core/GameObject.h"
#include "resource/ResService.h"
#include "tests/client/config/ClientConfigFixture.h"

namespace cctest {
namespace {

class DriverStartUp : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        // The path is joined from a build-folder macro and a literal at compile time, so the
        // demo's packaged files must have been built before this test runs.
        engine::Application::streamingAssetsPath = WC_BINARY_DIR "/samples/demo/packaged";
        wc::CommonConst::ResetToDefaults();
        // The driver's statics outlive a test, and a start-up left over from an earlier one would
        // change what the first frame does.
        wc::wClientProxy::ResetStatics();
        wc::PlayerPrefs::DeleteAll();  // a fresh install: no saved game language
    }
    // The driver goes first, while the services it uses are still there. The base fixture is taken
    // down last.
    void TearDown() override {
        wc::wClientProxy::Shutdown();
        wc::ResService::GetInstance().OnDestroy();
        wc::UpdateControllerEx::DestroyInstance();
        ClientTest::TearDown();
    }
};

TEST_F(DriverStartUp, DemoConfigurationBundleAndLoadingViewComeUp) {
    engine::GameObject* camera = engine::GameObject::Create("Main Camera");
    // The tag has to be in place before InstallClient, because the driver attaches to the main
    // camera.
    camera->set_tag("MainCamera");
    wc::InstallClient();
    Frame(0.03);
    EXPECT_EQ(wc::ClientInfo::DitchName.value_or(""), "demo");
    EXPECT_EQ(wc::CommonConst::PlatUrl, "http://127.0.0.1:8080/plat");
    EXPECT_TRUE(wc::ClientInfo::IsHorizontal);
    // The first frame has only read the configuration; the bundle and the loading view are
    // expected after this second one.
    Frame(0.03);
    EXPECT_NE(wc::UpdateRes::updateBundle, nullptr);
    ASSERT_NE(wc::UILoadPanel::Instance(), nullptr);
    EXPECT_EQ(wc::UILoadPanel::windowStat, wc::UILoadPanel::WindowStat::Open);
    EXPECT_EQ(Global("PlatformLoadingView.open"), "true");
    // No language was saved, as the preferences were wiped in SetUp, so the scripts see "en" here.
    EXPECT_EQ(Global("application_default_language"), "en");
}

}  // namespace
}  // namespace cctest
