// The hot update end to end against the content server: clean installs and
// re-runs of files and packs, resuming from the resume list, every error
// the server can provoke, and replies that come too late.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "client/config/ClientInfo.h"
#include "client/update/config_request/ClientInfoEnv.h"
#include "core/settings/Settings.h"
#include "core/text/Format.h"
#include "net/ConfuseParamUtil.h"
#include "tests/client/update/HotUpdateFixture.h"
#include "tests/support/HttpTestServer.h"

namespace hue2e {
namespace {

class HotUpdateFlow : public HotUpdateTest {
protected:
    // A reply listing one pack "/pack/NAME" of `entries` (served on both
    // roots), and the remote list its file entries are checked against.
    void ServePack(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
        ASSERT_TRUE(MakeZip(srv_ / "main/pack" / name, entries));
        fs::create_directories(srv_ / "bak/pack");
        fs::copy_file(srv_ / "main/pack" / name, srv_ / "bak/pack" / name, fs::copy_options::overwrite_existing);
        const std::string zipBytes = ReadBytes(srv_ / "main/pack" / name);
        nlohmann::json list = {{"list", {{"/pack/" + name, {{"priority", 0}, {"md5", Md5Of(zipBytes)},
                                                            {"version", kRemoteVersion}, {"size", zipBytes.size()}}}}},
                               {"size", zipBytes.size()},
                               {"file_type", 1}};
        WriteReply(0, 1, list);
        nlohmann::json remote = nlohmann::json::object();
        for (const auto& [path, content] : entries)
            if (path.back() != '/') remote["/" + path] = {{"version", kRemote}, {"md5", Md5Of(content)}, {"size", content.size()}};
        Writable("version/remote/android_remote_file.json", remote.dump());
    }
};

TEST_F(HotUpdateFlow, CleanInstallOfFilesThenReRunFetchesNothing) {
    const std::string one = Content(3000, 1), two = Content(70000, 2);
    WriteReply(0, 0, ServeList({{"/a/one.txt", one}, {"/b/c/two.txt", two}}));
    ctl_->ToConfigRequest();
    ASSERT_TRUE(RunUntilState("UpdateFinish")) << ctl_->CurrentStateName() << " error " << ErrorCode();
    EXPECT_EQ(ReadBytes(writable_ / "a/one.txt"), one);
    EXPECT_EQ(ReadBytes(writable_ / "b/c/two.txt"), two);
    EXPECT_EQ(svc_.GetLocalResVersion("/a/one.txt"), kRemote);
    EXPECT_EQ(svc_.GetGlobalVersion(), kRemote);
    EXPECT_TRUE(journal_.Has("driver.Reload"));
    EXPECT_FLOAT_EQ(view_.Progress(), 1.0f);
    for (float p : progressValues_) EXPECT_TRUE(p >= 0 && p <= 1) << p;
    EXPECT_FALSE(view_.UpdateTips().empty());

    server_->ClearRequests();
    ctl_->ToShowPanel();
    ASSERT_TRUE(RunUntilState("UpdateFinish"));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(server_->Requests().empty());
    EXPECT_EQ(journal_.Count("driver.Reload"), 2);
}

TEST_F(HotUpdateFlow, ListedFilesAlreadyUpToDateAreNotFetchedAgain) {
    const std::string one = Content(500, 3), two = Content(800, 4);
    WriteReply(0, 0, ServeList({{"/a/one.txt", one}, {"/a/two.txt", two}}));
    Writable("a/one.txt", one);
    svc_.UpdateRes("/a/one.txt", kRemote, Md5Of(one));
    ctl_->ToConfigRequest();
    ASSERT_TRUE(RunUntilState("UpdateFinish")) << "error " << ErrorCode();
    EXPECT_EQ(Fetched(), std::vector<std::string>{"/main/a/two.txt"});
}

TEST_F(HotUpdateFlow, PacksAreDownloadedExtractedAndRecorded) {
    const std::string lua = "return 'v2'", data = Content(5000, 5);
    ServePack("p1.zip", {{"ui/new.lua", lua}, {"data/", ""}, {"data/x.bin", data}});
    svc_.BCheckMd5 = true;
    ctl_->ToConfigRequest();
    ASSERT_TRUE(RunUntilState("UpdateFinish")) << ctl_->CurrentStateName() << " error " << ErrorCode();
    EXPECT_EQ(ReadBytes(writable_ / "ui/new.lua"), lua);
    EXPECT_EQ(ReadBytes(writable_ / "data/x.bin"), data);
    EXPECT_EQ(svc_.GetLocalResVersion("/ui/new.lua"), kRemote);
    EXPECT_FALSE(fs::exists(writable_ / "ui/new.lua.unzip_tmp"));

    server_->ClearRequests();
    ctl_->ToShowPanel();
    ASSERT_TRUE(RunUntilState("UpdateFinish"));
    EXPECT_TRUE(server_->Requests().empty());
}

// A disk that fills while a pack is extracted: the update ends in the
// storage error for want of space (61), not in "extract failed" (40), and
// the half-written entry does not stay to keep the disk full. The small disk
// is a tmpfs mounted over the folder the entry goes to; without the right to
// mount one the test is skipped.
TEST_F(HotUpdateFlow, DiskFullDuringExtractionShowsTheStorageError) {
    const fs::path small = writable_ / "data";
    fs::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a 64 KiB tmpfs (needs root and the right to mount): " << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    // A megabyte of one letter: a small pack that cannot fit once unpacked.
    const std::string lua = "return 'v2'", data(1 << 20, 'z');
    ServePack("full.zip", {{"ui/new.lua", lua}, {"data/x.bin", data}});
    ctl_->ToConfigRequest();
    ASSERT_TRUE(RunUntilState("UpdateError")) << ctl_->CurrentStateName();
    EXPECT_EQ(ErrorCode(), static_cast<int>(wc::LoadingError::LS_SPACE_NOT_ENOUGH));
    EXPECT_FALSE(fs::exists(small / "x.bin"));
    EXPECT_FALSE(fs::exists(small / "x.bin.unzip_tmp"));
    EXPECT_EQ(svc_.GetLocalResVersion("/data/x.bin"), 0);
}

// A script package whose checksum the list matches but that does not open:
// the update ends with its error before the version is committed, the bad
// file and its record go (the packaged package serves), and the next update
// fetches it again.
TEST_F(HotUpdateFlow, NewScriptPackageThatDoesNotOpenCommitsNoVersion) {
    const std::string garbage = Content(4000, 9);
    const int before = svc_.GetGlobalVersion();
    WriteReply(0, 0, ServeList({{"/scriptspak/android/game.pak", garbage}, {"/a/one.txt", "one"}}));
    ctl_->ToConfigRequest();
    ASSERT_TRUE(RunUntilState("UpdateError")) << ctl_->CurrentStateName();
    EXPECT_EQ(ErrorCode(), 22);
    EXPECT_EQ(svc_.GetGlobalVersion(), before);
    EXPECT_FALSE(journal_.Has("driver.Reload"));
    EXPECT_FALSE(fs::exists(writable_ / "scriptspak/android/game.pak"));
    EXPECT_EQ(svc_.GetLocalResVersion("/scriptspak/android/game.pak"), 0);

    server_->ClearRequests();
    ctl_->ToShowPanel();
    ASSERT_TRUE(RunUntilState("UpdateError")) << ctl_->CurrentStateName();
    const auto fetched = Fetched();
    EXPECT_NE(std::find(fetched.begin(), fetched.end(), "/main/scriptspak/android/game.pak"), fetched.end());
}

TEST_F(HotUpdateFlow, InterruptedRunResumesFromTheResumeList) {
    const std::string one = Content(900, 6), two = Content(1100, 7);
    nlohmann::json full = ServeList({{"/a/one.txt", one}, {"/a/two.txt", two}});
    WriteReply(0, 0, full);
    // An earlier run towards this version stored one.txt and left the rest.
    nlohmann::json rest = full;
    rest["list"].erase("/a/one.txt");
    rest["size"] = two.size();
    Writable(wc::kTmpDownloadFile, rest.dump(4));
    svc_.SetTempVersion(kRemote);
    LogCapture log;
    ctl_->ToConfigRequest();
    ASSERT_TRUE(RunUntilState("UpdateFinish")) << "error " << ErrorCode();
    EXPECT_NE(log.Text().find("[keypath] update with tmp_download.json"), std::string::npos);
    EXPECT_EQ(Fetched(), std::vector<std::string>{"/main/a/two.txt"});
    EXPECT_EQ(ReadBytes(writable_ / "a/two.txt"), two);
}

TEST_F(HotUpdateFlow, BrokenResumeListFallsBackToTheReplyList) {
    const std::string one = Content(900, 8);
    WriteReply(0, 0, ServeList({{"/a/one.txt", one}}));
    Writable(wc::kTmpDownloadFile, "{\"list\": {\"../../x\": {\"version\": 5}}, \"size\": 1, \"file_type\": 0}");
    svc_.SetTempVersion(kRemote);
    LogCapture log;
    ctl_->ToConfigRequest();
    ASSERT_TRUE(RunUntilState("UpdateFinish")) << "error " << ErrorCode();
    EXPECT_NE(log.Text().find("tmp_download.json is broken"), std::string::npos);
    EXPECT_EQ(ReadBytes(writable_ / "a/one.txt"), one);
}

struct ErrorCase {
    const char* name;
    int code;
    const char* text;
    std::function<void(HotUpdateTest&)> setUp;
};

class HotUpdateErrors : public HotUpdateTest, public testing::WithParamInterface<int> {
public:
    void WriteReplyFor(int status, int zipMode, const nlohmann::json& diff) { WriteReply(status, zipMode, diff); }
    void WriteLuaFor(const std::string& lua) { WriteLua(lua); }
    nlohmann::json List(const std::vector<std::pair<std::string, std::string>>& f, bool serve = true) {
        return ServeList(f, serve);
    }
    std::string Lua(int force) { return DefaultLua(force); }
    wc::ConfigRequestEnv& Env() { return cfg_->env; }
    updatetest::RecordingView& View() { return view_; }
    void LoginMode(int m) { cfg_->env.LoginMode = m; }
    wc::ResService& Service() { return svc_; }
    fs::path Srv() { return srv_; }
};

const std::vector<ErrorCase>& ErrorCases() {
    static const std::vector<ErrorCase> cases = {
        {"status1", 20, "请求配置文件失败，请检查网络",
         [](HotUpdateTest& t) { static_cast<HotUpdateErrors&>(t).WriteReplyFor(1, 0, nlohmann::json::object()); }},
        {"forced_client_update", 21, "当前客户端版本过低，请先更新客户端",
         [](HotUpdateTest& t) {
             auto& e = static_cast<HotUpdateErrors&>(t);
             e.WriteReplyFor(0, 0, e.List({{"/a/x.txt", "x"}}));
             e.WriteLuaFor(e.Lua(2));
         }},
        {"file_missing_on_server", 22, "文件下载失败",
         [](HotUpdateTest& t) {
             auto& e = static_cast<HotUpdateErrors&>(t);
             e.WriteReplyFor(0, 0, e.List({{"/a/gone.txt", "gone"}}, false));
         }},
        {"status2", 24, "差异文件生成失败",
         [](HotUpdateTest& t) { static_cast<HotUpdateErrors&>(t).WriteReplyFor(2, 0, nlohmann::json::object()); }},
        {"checksum_login_mode_0", 71, "Orin正在更新，请骚等片刻再进入游戏",
         [](HotUpdateTest& t) {
             auto& e = static_cast<HotUpdateErrors&>(t);
             auto list = e.List({{"/a/x.txt", "right"}});
             list["list"]["/a/x.txt"]["md5"] = Md5Of("wrong");
             e.WriteReplyFor(0, 0, list);
             e.Service().BCheckMd5 = true;
         }},
        {"checksum_login_mode_1", 31, "文件下载校验失败",
         [](HotUpdateTest& t) {
             auto& e = static_cast<HotUpdateErrors&>(t);
             auto list = e.List({{"/a/x.txt", "right"}});
             list["list"]["/a/x.txt"]["md5"] = Md5Of("wrong");
             e.WriteReplyFor(0, 0, list);
             e.Service().BCheckMd5 = true;
             e.LoginMode(1);
         }},
        {"pack_leaving_the_folder", 40, "解压文件失败",
         [](HotUpdateTest& t) {
             auto& e = static_cast<HotUpdateErrors&>(t);
             ASSERT_TRUE(MakeZip(e.Srv() / "main/pack/evil.zip", {{"ok.txt", "ok"}, {"../../evil.txt", "evil"}}));
             const std::string z = restest::ReadBytes(e.Srv() / "main/pack/evil.zip");
             nlohmann::json list = {
                 {"list", {{"/pack/evil.zip", {{"priority", 0}, {"md5", Md5Of(z)}, {"version", kRemoteVersion},
                                               {"size", z.size()}}}}},
                 {"size", z.size()},
                 {"file_type", 1}};
             e.WriteReplyFor(0, 1, list);
         }},
        {"no_network", 60, "没有网络，请检查网络连接",
         [](HotUpdateTest&) {
             native::HostActivity::SetAnswer(native::HostActivity::kNetworkReachableKey, "false");
         }},
        {"no_space", 61, "内存空间不足",
         [](HotUpdateTest& t) {
             auto& e = static_cast<HotUpdateErrors&>(t);
             e.WriteReplyFor(0, 0, e.List({{"/a/x.txt", Content(5000, 9)}}));
             e.Env().getSDCardAvailaleSize = [] { return std::int64_t{4999}; };
         }},
        {"sizes_near_the_64_bit_limit", 61, "内存空间不足",
         [](HotUpdateTest& t) {
             // Summed with wrapping, the total turns negative and passes the
             // free-space check.
             auto& e = static_cast<HotUpdateErrors&>(t);
             auto list = e.List({{"/a/x.txt", "x"}, {"/a/y.txt", "y"}});
             constexpr std::int64_t kNearMax = std::numeric_limits<std::int64_t>::max() - 10;
             list["list"]["/a/x.txt"]["size"] = kNearMax;
             list["list"]["/a/y.txt"]["size"] = kNearMax;
             list["size"] = kNearMax;
             e.WriteReplyFor(0, 0, list);
             e.Env().getSDCardAvailaleSize = [] { return std::int64_t{1} << 40; };
         }},
        {"storage_unusable", 62, "sd卡加载失败",
         [](HotUpdateTest& t) { static_cast<HotUpdateErrors&>(t).Env().checkSDCardUsable = [] { return false; }; }},
        {"user_declines_mobile_data", 70, "您取消了更新",
         [](HotUpdateTest& t) {
             auto& e = static_cast<HotUpdateErrors&>(t);
             e.WriteReplyFor(0, 0, e.List({{"/a/x.txt", "x"}}));
             e.Env().nowifi_download_tips = true;
         }},
    };
    return cases;
}

TEST_P(HotUpdateErrors, EachScenarioEndsInItsCodeAndText) {
    const ErrorCase& c = ErrorCases()[static_cast<std::size_t>(GetParam())];
    WriteReply(0, 0, nlohmann::json::object());
    c.setUp(*this);
    ctl_->ToConfigRequest();
    for (int i = 0; i < 12000 && ctl_->CurrentStateName() != "UpdateError"; ++i) {
        if (view_.PromptPending()) view_.Answer(false);
        Frame();
    }
    ASSERT_EQ(ctl_->CurrentStateName(), "UpdateError") << c.name;
    EXPECT_EQ(ErrorCode(), c.code) << c.name;
    if (c.code == 70) {
        EXPECT_TRUE(Fetched().empty()) << "declined: nothing is downloaded";
        ASSERT_FALSE(view_.ConfirmSizes().empty());
        EXPECT_GT(std::stoll(view_.ConfirmSizes().back()), 0);
        ASSERT_FALSE(view_.Tips().empty());
        EXPECT_EQ(view_.Tips().back(), c.text);
    } else {
        ASSERT_FALSE(view_.ErrTips().empty()) << c.name;
        EXPECT_EQ(view_.ErrTips().back(), wc::FormatText("{0}   {1}({2})", std::string(c.text), "错误码", c.code))
            << c.name;
    }
    EXPECT_FALSE(fs::exists(base_ / "evil.txt"));
    EXPECT_FALSE(fs::exists(writable_.parent_path().parent_path() / "evil.txt"));
    EXPECT_FALSE(fs::exists(writable_ / "ok.txt")) << "a refused pack writes nothing";
}

INSTANTIATE_TEST_SUITE_P(Server, HotUpdateErrors, testing::Range(0, static_cast<int>(ErrorCases().size())), [](const testing::TestParamInfo<int>& i) {
    return std::string(ErrorCases()[static_cast<std::size_t>(i.param)].name);
});

// The encrypted-link mode: the query travels as the encrypted block to the
// gateway interface, never in the address, and the encrypted reply is
// deciphered before its parts are read.
TEST_F(HotUpdateFlow, EncryptedLinkRequestGoesToTheGatewayAndItsReplyIsDeciphered) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    const std::string iv = "abcdef0123456789";
    wc::Settings::Set(wc::kLinkKey.Key(), key);
    wc::Settings::Set(wc::kLinkIV.Key(), iv);
    const std::string reply =
        "zerlith_json_start:{\"status\":0,\"zip_mode\":0}zerlith_json_end"
        "zerlith_lua_start:MobileTable = { remote_version = 1, force_update = 0 }zerlith_lua_end";
    std::optional<nlohmann::json> record;
    std::string seenTarget;
    wctest::HttpTestServer gateway([&](const wctest::HttpTestRequest& req) {
        seenTarget = req.target;
        auto plain = wc::ConfuseParamUtil::AESDecrypt(std::vector<std::uint8_t>(req.body.begin(), req.body.end()), key, iv);
        if (req.method != "POST" || req.Header("content-type") != "application/octet-stream" || !plain)
            return wctest::HttpTestResponse{400, "refused"};
        record = nlohmann::json::parse(*plain);
        auto block = *wc::ConfuseParamUtil::AESEncrypt(reply, key, iv);
        return wctest::HttpTestResponse{200, std::string(block.begin(), block.end())};
    });
    ASSERT_TRUE(gateway.Start());
    cfg_->env.ConfigUrl = gateway.Url("/svc/config.php");
    cfg_->env.ConfigUrl2 = cfg_->env.ConfigUrl;
    cfg_->env.confuseLink = true;
    cfg_->env.query.ditch_name = "demo ch";
    LogCapture log;
    ctl_->ToConfigRequest();
    ASSERT_TRUE(RunUntilState("UpdateFinish", 400)) << log.Text();
    EXPECT_EQ(seenTarget, "/svc/gateway_v2.php");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ((*record)["ts_module"], "config");
    EXPECT_EQ((*record)["ditch_name"], "demo ch");
    EXPECT_EQ((*record)["os_type"], "android");
    EXPECT_EQ((*record)["allow_https"], "1");
    EXPECT_TRUE(record->contains("request_time"));
    EXPECT_EQ(log.Text().find("ditch_name="), std::string::npos) << "the query stays out of the log";
    wc::Settings::Reset();
}

// The reply's script sets this client's addresses and switches, and the
// query names the player's device: the log names them (length and digest)
// and keeps its lines, debug lines included, in both link modes.
TEST_F(HotUpdateFlow, ConfigurationLinesNameTheScriptAndTheParametersWithoutTheirValues) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    const std::string iv = "abcdef0123456789";
    wc::Settings::Set(wc::kLinkKey.Key(), key);
    wc::Settings::Set(wc::kLinkIV.Key(), iv);
    const std::string script = "MobileTable = { remote_version = 1, force_update = 0, token = 'S3CRETTOKEN' }";
    const std::string reply = "zerlith_json_start:{\"status\":0,\"zip_mode\":0}zerlith_json_end"
                              "zerlith_lua_start:" + script + "zerlith_lua_end";
    auto oldDebug = wc::ZLog::getOpenLogDebug;
    wc::ZLog::getOpenLogDebug = [] { return true; };
    struct Case {
        const char* name;
        bool encrypted;
        std::vector<std::string> lines;  // parts of lines the log must hold
    };
    const Case cases[] = {
        {"plain", false, {"[keypath]MobileTable_______   " + wc::ValueSummary(script), "/svc/config.php?("}},
        {"encrypted", true,
         {"[keypath]MobileTable_______   " + wc::ValueSummary(script), "/svc/config.php?(", "Link parameters -->("}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wctest::HttpTestServer server([&](const wctest::HttpTestRequest&) {
            if (!c.encrypted) return wctest::HttpTestResponse{200, reply};
            auto block = *wc::ConfuseParamUtil::AESEncrypt(reply, key, iv);
            return wctest::HttpTestResponse{200, std::string(block.begin(), block.end())};
        });
        ASSERT_TRUE(server.Start());
        cfg_->env.ConfigUrl = server.Url("/svc/config.php");
        cfg_->env.ConfigUrl2 = cfg_->env.ConfigUrl;
        cfg_->env.confuseLink = c.encrypted;
        cfg_->env.query.ditch_name = "SECRETCHANNEL";
        LogCapture log;
        std::string text;
        {
            wctest::FileLogCapture file;  // debug lines reach the file only
            ctl_->ToConfigRequest();
            ASSERT_TRUE(RunUntilState("UpdateFinish", 400)) << log.Text();
            text = file.Text();
        }
        ASSERT_NE(text.find("Enter State: ConfigRequest"), std::string::npos) << "the file has the lines";
        for (const std::string& part : c.lines) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
        for (const char* secret : {"S3CRETTOKEN", "SECRETCHANNEL", "ditch_name"})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
    }
    wc::ZLog::getOpenLogDebug = oldDebug;
    wc::Settings::Reset();
}

TEST_F(HotUpdateFlow, LateFailureReplyAfterAGoodOneChangesNothing) {
    WriteReply(0, 0, ServeList({{"/a/x.txt", "payload"}}));
    cfg_->env.nowifi_download_tips = true;  // holds the state after the good reply
    ctl_->ToConfigRequest();
    for (int i = 0; i < 4000 && !view_.PromptPending(); ++i) Frame();
    ASSERT_TRUE(view_.PromptPending());
    LogCapture log;
    wc::HttpRequestResult late;
    late.Status = 200;
    late.Content = "zerlith_json_start:{\"status\":1,\"zip_mode\":0}zerlith_json_end"
                   "zerlith_lua_start:MobileTable = { remote_version = 99 }zerlith_lua_end";
    late.Buffer.assign(late.Content.begin(), late.Content.end());
    cfg_->MobileConfigCallBack(late);
    late.Status = 404;
    cfg_->MobileConfigCallBack(late);
    cfg_->MobileConfigCallBack(late);
    for (int i = 0; i < 40; ++i) Frame();  // the resend to the second address answers too
    EXPECT_EQ(ctl_->CurrentStateName(), "ConfigRequest");
    EXPECT_EQ(wc::ClientInfo::remoteResVersion, kRemote);
    EXPECT_NE(log.Text().find("already success"), std::string::npos);
    ASSERT_TRUE(view_.Answer(true));
    ASSERT_TRUE(RunUntilState("UpdateFinish")) << "error " << ErrorCode();
    EXPECT_EQ(ReadBytes(writable_ / "a/x.txt"), "payload");
}

TEST_F(HotUpdateFlow, SecondNotFoundRaisesTwentyAndOtherStatusesWait) {
    WriteReply(0, 0, nlohmann::json::object());
    cfg_->env.nowifi_download_tips = false;
    cfg_->env.ConfigUrl = cfgServer_->BaseUrl() + "/no-such-config";
    cfg_->env.ConfigUrl2 = cfgServer_->BaseUrl() + "/no-such-config";
    ctl_->ToConfigRequest();
    // The first address at once, the second after about a second: two 404s.
    ASSERT_TRUE(RunUntilState("UpdateError", 400));
    EXPECT_EQ(ErrorCode(), 20);
}

TEST_F(HotUpdateFlow, UnansweredRequestsEndInTwentyAfterTheFourthTimeOut) {
    // A port nothing listens on any more: no request gets an answer.
    wc::ContentServer::Options o;
    o.root = srv_.string();
    wc::ContentServer gone(o);
    ASSERT_TRUE(gone.Start());
    const std::string dead = gone.BaseUrl() + "/config";
    gone.Stop();
    cfg_->env.ConfigUrl = dead;
    cfg_->env.ConfigUrl2 = dead;
    LogCapture log;
    ctl_->ToConfigRequest();
    int frames = 0;
    while (ctl_->CurrentStateName() == "ConfigRequest" && frames < 2000) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(ctl_->CurrentStateName(), "UpdateError");
    EXPECT_EQ(ErrorCode(), 20);
    // 0 s, 1 s (second address), 15, 30, 45 s, then the error just past 60 s.
    EXPECT_GT(frames * 0.05, 59.9);
    EXPECT_LT(frames * 0.05, 61.0);
    std::size_t sent = 0;
    for (std::size_t at = 0; (at = log.Text().find("[EngineKeyPath] mobile config  : ", at)) != std::string::npos; ++at)
        ++sent;
    EXPECT_EQ(sent, 5u);
}

}  // namespace
}  // namespace hue2e

namespace hue2e {
namespace {

// The demo's second version as the build lays it out: a partial package
// fetches the remote list and the pack, and unpacks the new script package.
TEST_F(HotUpdateFlow, DemoSecondVersionArrivesAsAPack) {
    const fs::path served = fs::path(WC_BINARY_DIR) / "samples/demo/v2/served";
    if (!fs::exists(served / "config.json")) GTEST_SKIP() << "the demo's second version is not built";
    for (const char* root : {"main", "bak"})
        fs::copy(served, srv_ / root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteJson(ReadBytes(served / "config.json"));
    WriteLua(ReadBytes(served / "config.lua"));
    svc_.SetLocalLevel(0);  // not a full package
    ctl_->ToConfigRequest();
    ASSERT_TRUE(RunUntilState("UpdateFinish")) << ctl_->CurrentStateName() << " error " << ErrorCode();
    const std::string pak = ReadBytes(writable_ / "scriptspak/android/game.pak");
    EXPECT_EQ(pak, ReadBytes(fs::path(WC_BINARY_DIR) / "samples/demo/v2/game.pak"));
    EXPECT_NE(pak, ReadBytes(fs::path(WC_BINARY_DIR) / "samples/demo/packaged/scriptspak/android/game.pak"));
    EXPECT_EQ(ReadBytes(writable_ / "data/news.txt"), ReadBytes(fs::path(WC_SOURCE_DIR) / "samples/demo/v2/pack/news.txt"));
    EXPECT_EQ(svc_.GetLocalResVersion("/scriptspak/android/game.pak"), 2);
    EXPECT_EQ(svc_.GetGlobalVersion(), 2);
    EXPECT_TRUE(journal_.Has("driver.Reload"));
}

}  // namespace
}  // namespace hue2e

namespace hue2e {
namespace {

// The request read from and written back to the client configuration.
TEST_F(HotUpdateFlow, RequestFollowsTheClientConfiguration) {
    wc::ClientInfo::ResetToDefaults();
    wc::ClientInfo::ConfigUrl = cfgServer_->BaseUrl() + "/config";
    wc::ClientInfo::ConfigUrl2 = cfgServer_->BaseUrl() + "/config";
    wc::ClientInfo::DitchName = "demo&level=99";
    wc::BindRequestEnvToClientInfo(cfg_->env);
    WriteReply(0, 0, ServeList({{"/a/x.txt", "x"}}));
    WriteLua(DefaultLua() + "\nMobileTable.error_url = 'http://127.0.0.1/err' MobileTable.is_shenhe = 1");
    ctl_->ToConfigRequest();
    ASSERT_TRUE(RunUntilState("UpdateFinish")) << "error " << ErrorCode();
    EXPECT_EQ(cfg_->lastUrl.rfind(cfgServer_->BaseUrl() + "/config?ditch_name=demo%26level%3D99&os_type=", 0), 0u)
        << cfg_->lastUrl;
    EXPECT_EQ(wc::ClientInfo::resRoot().value_or(""), server_->BaseUrl() + "/main");
    EXPECT_EQ(wc::ClientInfo::resRootBak.value_or(""), server_->BaseUrl() + "/bak");
    EXPECT_EQ(wc::ClientInfo::error_url().value_or(""), "http://127.0.0.1/err");
    EXPECT_TRUE(wc::ClientInfo::IsCheckServer);
    wc::ClientInfo::ResetToDefaults();
}

}  // namespace
}  // namespace hue2e

namespace hue2e {
namespace {

TEST_F(HotUpdateFlow, ResourceCheckExaminesAHundredEntriesPerFrame) {
    // Nothing answers, so the state stays while the check runs.
    wc::ContentServer::Options o;
    o.root = srv_.string();
    wc::ContentServer gone(o);
    ASSERT_TRUE(gone.Start());
    cfg_->env.ConfigUrl = cfg_->env.ConfigUrl2 = gone.BaseUrl() + "/config";
    gone.Stop();
    ctl_->ToConfigRequest();
    Frame();
    wc::MobileJsonTable table;
    table.diff_file_list.emplace();
    for (int i = 0; i < 250; ++i) {
        wc::DataInfo d;
        d.version = kRemote;
        d.size = 1;
        table.diff_file_list->list.emplace("/c/" + std::to_string(i), d);
    }
    // A third of them are up to date already.
    for (int i = 0; i < 250; i += 3) svc_.UpdateRes("/c/" + std::to_string(i), kRemote, "");
    LogCapture log;
    cfg_->DoUpdateStaff(table);
    EXPECT_FALSE(log.Has("ResourceCheck begin")) << "the check starts in the next frame";
    Frame();
    EXPECT_TRUE(log.Has("ResourceCheck begin"));
    Frame();
    EXPECT_FALSE(log.Has("ResourceCheck end"));
    Frame();
    EXPECT_TRUE(log.Has("ResourceCheck end"));
    EXPECT_TRUE(log.Has("outResList.list.Count[166]")) << log.Text();
    EXPECT_EQ(ctl_->CurrentStateName(), "FileDownload");
}

}  // namespace
}  // namespace hue2e
