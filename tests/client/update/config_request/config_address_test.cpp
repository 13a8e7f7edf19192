// Which addresses the configuration request and its reply may use: the
// configuration and resource addresses only over HTTPS (plain HTTP on
// loopback, or with the deployment's setting), the reply's upload
// addresses only over HTTPS on a host the packaged configuration names.
#include <gtest/gtest.h>

#include "core/settings/Settings.h"
#include "tests/client/update/HotUpdateFixture.h"

namespace hue2e {
namespace {

// Drives the configuration request by hand-run frames with one address rule varied at a time. A
// test sets addresses or writes a reply, enters the request state, then reads the outcome from the
// controller's state, the error code, the request's env and the content server's log. The settings
// are reset before the base teardown because they are static and would carry an allowed plain HTTP
// into later tests.
class ConfigAddresses : public HotUpdateTest {
protected:
    void TearDown() override {
        wc::Settings::Reset();
        HotUpdateTest::TearDown();
    }
};

TEST_F(ConfigAddresses, PlainHttpConfigurationAddressOffLoopbackIsRefused) {
    struct Case {
        const char* name;
        std::string url;
        const char* allowPlain;
        bool sent;
    };
    // Built at run time because the loopback address holds the port the server was given. The
    // .invalid names never resolve, so the allowed case can prove only that a request was
    // attempted.
    for (const Case& c : std::vector<Case>{
             {"plain HTTP off loopback", "http://config.example.invalid/config", "false", false},
             {"another scheme", "ftp://config.example.invalid/config", "false", false},
             {"plain HTTP allowed by the setting", "http://config.example.invalid/config", "true", true},
             {"plain HTTP on loopback", cfgServer_->BaseUrl() + "/config", "false", true}}) {
        SCOPED_TRACE(c.name);
        wc::Settings::Set(wc::kUpdateAllowPlainHttp.Key(), c.allowPlain);
        // Both addresses get the same value, so a fallback to the second one cannot hide a refusal
        // of the first.
        cfg_->env.ConfigUrl = cfg_->env.ConfigUrl2 = c.url;
        // An empty lastUrl after the frame is the sign that nothing was sent, so the previous
        // round's address has to go first.
        cfg_->lastUrl.clear();
        ctl_->ToConfigRequest();
        Frame();
        EXPECT_EQ(!cfg_->lastUrl.empty(), c.sent);
        if (!c.sent) {
            EXPECT_EQ(ctl_->CurrentStateName(), "UpdateError");
            EXPECT_EQ(ErrorCode(), static_cast<int>(wc::LoadingError::LS_CONFIG_FILE_ERROR));
        }
        ctl_->ToUpdateError(wc::LoadingError::LS_CONFIG_FILE_ERROR);  // the next case enters afresh
        Frame();
    }
}

TEST_F(ConfigAddresses, PlainHttpResourceRootOffLoopbackIsRefused) {
    // The file is really served, so the empty request log below means the reply was refused and
    // not that there was nothing to fetch.
    WriteReply(0, 0, ServeList({{"/a/x.txt", "x"}}));
    // Only the main root breaks the rule; the backup is on loopback and would be accepted, yet the
    // whole reply must fail.
    WriteLua("MobileTable = { remote_version = 5, res_root = 'http://cdn.example.invalid/main',"
             " res_root_bak = '" + server_->BaseUrl() + "/bak' }");
    ctl_->ToConfigRequest();
    ASSERT_TRUE(RunUntilState("UpdateError", 2000)) << ctl_->CurrentStateName();
    EXPECT_EQ(ErrorCode(), static_cast<int>(wc::LoadingError::LS_CONFIG_PARAMTER_ERROR));
    EXPECT_TRUE(cfg_->env.resRoot.empty());
    EXPECT_FALSE(fs::exists(writable_ / "a/x.txt"));
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(ConfigAddresses, ReplyUploadAddressesNeedHttpsOnAPackagedHost) {
    cfg_->env.uploadHosts = {"uploads.example.com"};
    struct Case {
        const char* url;
        bool used;
    };
    // The host is compared without regard to case or port and must match in full, so a longer name
    // starting with it fails. In the last address the host ends at the question mark, which leaves
    // elsewhere.example.com. The used addresses come first, so a value kept from an earlier round
    // would show in the refused ones.
    for (const Case& c : std::vector<Case>{{"https://uploads.example.com/err", true},
                                           {"https://UPLOADS.example.com:8443/err", true},
                                           {"http://uploads.example.com/err", false},
                                           {"https://elsewhere.example.com/err", false},
                                           {"https://uploads.example.com.elsewhere.net/err", false},
                                           {"https://elsewhere.example.com?x@uploads.example.com", false}}) {
        SCOPED_TRACE(c.url);
        // With an empty list there is nothing to download, and the update must finish even when
        // the upload addresses are dropped.
        WriteReply(0, 0, ServeList({}));
        WriteLua(DefaultLua() + "\nMobileTable.error_url = '" + c.url + "' MobileTable.upLoad_clientLog_url = '" +
                 c.url + "'");
        ctl_->ToConfigRequest();
        ASSERT_TRUE(RunUntilState("UpdateFinish", 2000)) << "error " << ErrorCode();
        EXPECT_EQ(cfg_->env.error_url, c.used ? c.url : "");
        EXPECT_EQ(cfg_->env.upLoad_clientLog_url.value_or(""), c.used ? c.url : "");
    }
}

}  // namespace
}  // namespace hue2e
