// The update bound to the real client configuration, over the real loading
// panel (the demo's loading view script) and resource service on a fresh writable
// folder.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/config/ClientInfo.h"
#include "client/config/ClientInfo.h"
#include "client/loading/UILoadPanel.h"
#include "client/update/ClientUpdateBinding.h"
#include "client/update/UpdateControllerEx.h"
#include "core/text/Format.h"
#include "core/util/WebGL_Confing.h"
#include "resource/ResService.h"
#include "tests/client/config/ClientConfigFixture.h"
#include "tests/client/update/UpdateFakes.h"

namespace {

std::string SourceFile(const std::string& relative) {
    std::ifstream in(std::string(WC_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class BoundUpdate : public cctest::ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        Packaged("platform/PlatformLoadingView.lua", SourceFile("samples/demo/packaged/platform/PlatformLoadingView.lua"));
        Packaged("version/version.txt", "7\n");
        Packaged("version/level.txt", "40\n");
        wc::ResService::GetInstance().Reset();
        c = std::make_unique<wc::UpdateControllerEx>();
        c->hooks.Reload = updatetest::HooksOf(std::make_shared<updatetest::FakeReloader>(&j));
        wc::BindClientUpdate(*c);
        c->Init();
    }
    void TearDown() override {
        c.reset();
        wc::ResService::GetInstance().CloseAllDB();
        ClientTest::TearDown();
    }

    updatetest::Journal j;
    std::unique_ptr<wc::UpdateControllerEx> c;
};

TEST_F(BoundUpdate, WalkShowsItsTextsOnTheViewAndRestartsThroughThePanel) {
    wc::UILoadPanel* panel = wc::UILoadPanel::Instance();
    ASSERT_NE(panel, nullptr);
    c->ToShowPanel();
    Frame(0.1);
    c->Update(0.1f);
    EXPECT_EQ(c->CurrentStateName(), "ShowLoadingPanel") << "the view is not open yet";
    panel->OpenView();
    c->Update(0.1f);
    c->Update(0.1f);
    ASSERT_EQ(c->CurrentStateName(), "UpdateFinish");
    EXPECT_EQ(j.Count("driver.Reload"), 1);
    // The demo view's own text in its default language.
    EXPECT_EQ(Global("PlatformLoadingView.tips"), "Entering the game...");

    // First-start records in the update database; no reply, no version 0.
    wc::ResService& res = wc::ResService::GetInstance();
    EXPECT_FALSE(res.CheckFirstEnterGame());
    EXPECT_EQ(res.GetOriginVersion(), 7);
    EXPECT_EQ(wc::ClientInfo::localResVersion(), 7);

    c->ToShowPanel();
    c->ToUpdateError(wc::LoadingError::LS_CONFIG_FILE_ERROR);
    EXPECT_TRUE(wc::ClientInfo::hooks.isUpdateError());
    EXPECT_EQ(Global("PlatformLoadingView.errTips"), "请求配置文件失败，请检查网络   错误码(20)");

    panel->OnApplicationFocus(true);
    EXPECT_EQ(Global("PlatformLoadingView.errTips"), "");
    EXPECT_EQ(c->CurrentStateName(), "ConfigRequest") << "restarted at FirstTimeGame";
    EXPECT_FALSE(wc::ClientInfo::hooks.isUpdateError());
}

// Every call the update makes on the panel reaches the demo's view. The view
// answers the mobile-data prompt itself (yes unless its script says no), and
// its download texts make the progress line a sentence.
TEST_F(BoundUpdate, PromptTipsAndProgressReachTheDemoView) {
    ASSERT_NE(wc::UILoadPanel::Instance(), nullptr);
    wc::UILoadPanel::Instance()->OpenView();
    wc::UpdateLoadView panel = c->LoadPanel();

    panel.ShowSimpleTipsPanel("checking");
    EXPECT_EQ(Global("PlatformLoadingView.simpleTips"), "checking");
    panel.CloseSimpletipsPanel();
    EXPECT_EQ(Global("PlatformLoadingView.simpleTips"), "nil");

    std::vector<bool> answers;
    const long long bytes = 44040192;  // 42 MiB
    panel.ShowConfirmUpdateButton(true, bytes, [&](bool d) { answers.push_back(d); });
    EXPECT_EQ(Global("PlatformLoadingView.lastConfirm.size"), "44040192");
    EXPECT_EQ(answers, std::vector<bool>{true});

    Run("demo_confirm_answer = false");
    panel.ShowConfirmUpdateButton(true, bytes, [&](bool d) { answers.push_back(d); });
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));

    // The download state's line: its texts around downloaded, total and speed.
    std::string t[4] = {"1", "2", "3", "4"};
    for (int i = 0; i < 4; ++i) t[i] = c->LoadingText("downloading_tips" + std::to_string(i + 1), t[i]);
    const std::string line =
        wc::FormatText("{0}{1:N2}{2}{3:N2}{4}{5:N2}{6}", t[0], 12.5f, t[1], 42.0f, t[2], 1234.5f, t[3]);
    EXPECT_EQ(line, "Downloaded 12.50 MB of 42.00 MB at 1,234.50 KB/s");
    panel.ShowUpdateTips(line);
    EXPECT_EQ(Global("PlatformLoadingView.updateTips"), line);
    // The waiting tip takes its dots after a word.
    EXPECT_EQ(c->LoadingText("downing_files", ""), "Downloading the update");
    EXPECT_EQ(c->LoadingText("extracting_file", ""), "Unpacking the update");
}

// Without a panel (the web build) nothing answers the prompt for the user:
// the update waits.
TEST_F(BoundUpdate, PromptIsNeverAnsweredWithoutAPanel) {
    wc::WebGL_Confing::IsWebglRuntime = true;
    ASSERT_EQ(wc::UILoadPanel::Instance(), nullptr);
    bool answered = false;
    c->LoadPanel().ShowConfirmUpdateButton(true, 10, [&](bool) { answered = true; });
    EXPECT_FALSE(answered);
    EXPECT_FALSE(c->LoadPanel().IsShowComplete()) << "the update waits in its first state";
}

TEST_F(BoundUpdate, StoreReviewFinishKeepsTheRecordsAndTheVersion) {
    wc::ResService& res = wc::ResService::GetInstance();
    ASSERT_TRUE(res.CheckFirstEnterGame());
    c->ToUpdateFinish();
    EXPECT_EQ(c->CurrentStateName(), "UpdateFinish");
    EXPECT_FALSE(res.CheckFirstEnterGame()) << "the next start is not a first start";
    EXPECT_EQ(res.GetOriginLevel(), 40);
    EXPECT_EQ(wc::ClientInfo::localResVersion(), 7) << "not the unread remote version 0";
    EXPECT_EQ(j.Count("driver.Reload"), 1);
}

TEST_F(BoundUpdate, ReplyTakenCommitsTheRemoteVersion) {
    wc::ClientInfo::remoteResVersion = 12;
    c->ToShowPanel();
    c->MarkConfigReplyTaken();
    c->ToUpdateFinish();
    EXPECT_EQ(wc::ClientInfo::localResVersion(), 12);
}

}  // namespace
