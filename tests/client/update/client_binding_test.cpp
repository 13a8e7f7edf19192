// The update bound to the real client configuration, loading panel (over the
// demo's loading view script) and resource service on a fresh writable
// folder.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "client/config/ClientInfo.h"
#include "client/config/ClientInfo.h"
#include "client/loading/UILoadPanel.h"
#include "client/update/ClientUpdateBinding.h"
#include "client/update/UpdateControllerEx.h"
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
