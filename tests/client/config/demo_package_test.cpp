// The demo game's packaged files as the client reads them at start-up: the
// platform file, the engine configuration, the update-screen bundle made at
// build time and the loading view script.
#include <string>

#include "client/config/ClientInfo.h"
#include "client/firstscreen/FirstScreenCtrlProgress.h"
#include "client/loading/UILoadPanel.h"
#include "client/updateres/UpdateRes.h"
#include "sound/soundManager.h"
#include "core/util/Util.h"
#include "engine/app/Application.h"
#include "engine/core/GameObject.h"
#include "resource/ResService.h"
#include "tests/client/config/ClientConfigFixture.h"

namespace cctest {
namespace {

// Runs the client's start-up steps as one sequence against the demo's built package:
// configuration, update bundle, then loading view. The fixture points the streaming path at the
// packaged files, and the test carries state from step to step. The bundle that LoadRes sets is
// gone again once the panel is destroyed, so the order of the blocks matters.
class DemoPackage : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        engine::Application::streamingAssetsPath = WC_BINARY_DIR "/samples/demo/packaged";
        // Has to follow the assignment above, so that paths are set up with the demo package in
        // place.
        wc::Util::Initpath();
    }
    void TearDown() override {
        wc::soundManager::DestroyInstance();
        ClientTest::TearDown();
    }
};

TEST_F(DemoPackage, StartUpReadsEveryFileWithoutAnError) {
    // Attached before the configuration is read, so that a read failure can show up as its error
    // state; its text is then printed with the failed check.
    wc::FirstScreenCtrlProgress* first =
        wc::FirstScreenCtrlProgress::Attach(engine::GameObject::Create("FirstScreenCamera"));
    wc::ClientInfo::ReadAllConfig();
    EXPECT_FALSE(first->inErrorState) << first->mErrorInfo;
    EXPECT_FALSE(log_->Has("Read Config Error"));
    EXPECT_FALSE(log_->Has("ReadEngineConfig exception"));
    EXPECT_EQ(wc::ClientInfo::DitchName.value_or(""), "demo");
    EXPECT_TRUE(wc::ClientInfo::ConfigUrl.has_value());
    EXPECT_EQ(wc::ResService::GetInstance().ResDownloadTimeoutSecond, 60);
    EXPECT_TRUE(wc::ResService::GetInstance().BCheckMd5);

    wc::UpdateRes::LoadRes();
    ASSERT_NE(wc::UpdateRes::updateBundle, nullptr);
    wc::UpdateRes::PlayBGMusic("update_bgm", true, 1);
    EXPECT_EQ(wc::soundManager::GetInstance().curBgMusicName(), "update_bgm");
    EXPECT_NE(wc::UpdateRes::LoadTextureFromPng("platform/loading_bg.png"), nullptr);

    wc::UILoadPanel* panel = wc::UILoadPanel::Instance();
    ASSERT_NE(panel, nullptr);
    panel->OpenView();
    EXPECT_EQ(Global("PlatformLoadingView.open"), "true");
    std::string text = "none";
    // The text starts as "none", so a lookup that leaves it untouched fails the check.
    wc::ClientInfo::ReadLoadingModuleString("confirm_download", text);
    EXPECT_EQ(text, "Download the update over mobile data?");

    // The demo's view answers the prompt itself; left open, its buttons'
    // function answers it.
    bool answered = false, download = false;
    // The callback has to run before this call returns, since the flags are checked with no frame
    // in between.
    panel->ShowConfirmUpdateButton(true, 2048, [&](bool d) {
        answered = true;
        download = d;
    });
    EXPECT_EQ(Global("PlatformLoadingView.lastConfirm.size"), "2048");
    EXPECT_TRUE(answered);
    EXPECT_TRUE(download);
    // Without this global the view leaves the prompt open, so the answer must come from
    // ConfirmUpdateChoice.
    Run("demo_confirm_answer = nil");
    answered = download = false;
    panel->ShowConfirmUpdateButton(true, 4096, [&](bool d) {
        answered = true;
        download = d;
    });
    EXPECT_EQ(Global("PlatformLoadingView.confirm.size"), "4096");
    EXPECT_FALSE(answered);
    Run("ConfirmUpdateChoice(true)");
    EXPECT_TRUE(answered);
    EXPECT_TRUE(download);

    panel->SetProcess(1);
    // The bar needs frames to reach its target; 400 frames of 0.06 s cap the wait at 24 simulated
    // seconds.
    for (int i = 0; i < 400 && !panel->IsProcessEnd; ++i) Frame(0.06);
    EXPECT_TRUE(panel->IsProcessEnd);
    EXPECT_EQ(Global("PlatformLoadingView.progress"), "1");
    panel->Destroy();
    EXPECT_EQ(Global("PlatformLoadingView.open"), "false");
    EXPECT_EQ(wc::UpdateRes::updateBundle, nullptr);
}

}  // namespace
}  // namespace cctest
