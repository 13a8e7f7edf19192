// The web build's start-up loading with the web runtime switched on,
// against the local content server program on loopback: the version file,
// the MD5-addressed files through the HTTP layer, a tampered script package
// refused, and the mobile configuration request.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"
#include "net/HttpAccessor.h"
#include "platform/web/MiniGameConfigRequest.h"
#include "platform/web/WebGLConfing.h"
#include "platform/web/WebHooks.h"
#include "platform/web/WebResLoader.h"
#include "tests/platform/PlatformFixture.h"
#include "tests/support/Servers.h"

namespace platformtest {
namespace {

namespace fs = std::filesystem;
using namespace wc::web;

// Requests here go over real HTTP to a child process, so these tests run on real time, unlike
// those with a test clock.
class WebContentTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ResetWeb();
        Hooks().firstScreenError = [this](FirstScreenError code, const std::string&) {
            errors_.push_back(static_cast<int>(code));
        };
        // A fixed stamp makes the name of the version file known in advance, so the test can write
        // it before the loader asks for it.
        Hooks().localTimeStamp = [] { return std::string("T"); };
        served_ = fs::path(root_) / "served";
        fs::create_directories(served_);
    }
    void TearDown() override {
        wc::HttpAccessor::GetInstance().ResetForTests();
        ResetWeb();
        PlatformTest::TearDown();
    }
    // Serves `text` under the MD5-addressed name of `path` and lists it.
    void Serve(const std::string& path, const std::string& text, nlohmann::json& version,
               const std::string& listedText = "") {
        // The MD5 is taken from listedText when it is given. The file name and the version list
        // then still agree with each other, while the served bytes don't match them, as in a
        // tampered file.
        const std::string md5 = wc::Util::MD5Buffer(
            std::vector<std::uint8_t>(listedText.empty() ? text.begin() : listedText.begin(),
                                      listedText.empty() ? text.end() : listedText.end()));
        version[path] = md5;
        std::string file;
        // For "/misc/android/effect.json" this returns "/misc/android" and sets file to
        // "effect.json", so the file is written as misc/android/_res_md5_<md5>_effect.json.
        const std::string dir = WebResLoader::GetRemoteFileKey(path, file);
        // The leading slash has to go, because joining a path with an absolute one would discard
        // served_ and write outside the test folder.
        Write((served_ / wc::Util::StripFirstSplash(dir)).string() + "/_res_md5_" + md5 + "_" + file, text);
    }
    bool StartServer() {
        const std::string exe = std::string(WC_BINARY_DIR) + "/apps/wcontent/wcontent";
        // Port 0 lets the system pick a free port, so parallel runs don't collide. The server
        // reports its choice in a first line such as "port 40123".
        if (!server_.Spawn({exe, "--root", served_.string(), "--port", "0"}, true)) return false;
        const std::string line = server_.Line();
        if (line.rfind("port ", 0) != 0) return false;
        // The offset 5 skips "port ", leaving the digits.
        root_url_ = "http://127.0.0.1:" + std::to_string(std::atoi(line.c_str() + 5));
        wc::WebGL_Confing::IsWebglRuntime = true;
        // Both the content network address and the origin address point at the same server, so the
        // route a request takes makes no difference here.
        wc::Util::m_streaming_assets_path = root_url_;
        wc::Util::m_gotAssetsPath = true;
        wc::Util::m_nocdn_streaming_assets_path = root_url_;
        return true;
    }
    // Runs frames (the HTTP layer's pump among the tasks) until done holds,
    // at most ten seconds.
    bool RunUntil(const std::function<bool()>& done) {
        // The deadline uses the steady clock, so a change of the system time can't shorten or
        // stretch it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            wc::HttpAccessor::GetInstance().WaitForActivity(10);
            engine::Time::BeginFrame();
            engine::Tasks::ResumeFrame();
        }
        // The condition is asked once more, so a result that arrives in the very last round still
        // counts.
        return done();
    }

    fs::path served_;
    // Has no trailing slash, so paths appended to it must start with one.
    std::string root_url_;
    wctest::Child server_;
    std::vector<int> errors_;
};

TEST_F(WebContentTest, StartUpFilesComeMd5AddressedFromTheContentServer) {
    nlohmann::json version = nlohmann::json::object();
    Serve("/misc/android/panel_setting.lua", "panel = 1", version);
    Serve("/misc/android/effect.json", "{}", version);
    Serve("/misc/android/model_shader.json", "[]", version);
    Serve("/scriptspak/android/game.pak", "game bytes", version);
    Serve("/scriptspak/android/evil.pak", "tampered bytes", version, "the listed bytes");
    // Written after the Serve calls, since they fill version. This name carries the time stamp "T"
    // where other files carry their MD5.
    Write((served_ / "version/remote/_res_md5_T_android_remote_file.json").string(), version.dump());
    ASSERT_TRUE(StartServer());
    WebResLoader::WebRequestRetryCount = 0;  // the tampered package fails at once
    // One good package, one whose bytes don't match the list, and one that the list doesn't
    // contain.
    wc::web::WebGL_Confing::LuaPakList = {"/scriptspak/android/game.pak", "/scriptspak/android/evil.pak",
                                          "/scriptspak/android/unlisted.pak"};

    bool done = false;
    // The callback is expected even though two of the packages fail, so start-up goes on without
    // them.
    WebResLoader::LoadWebglInitRes([&] { done = true; });
    ASSERT_TRUE(RunUntil([&] { return done; })) << log_->Text();

    auto take = [](const std::string& path) {
        auto bytes = WebResLoader::GetResData(path);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
    };
    EXPECT_EQ(take("/misc/android/panel_setting.lua"), "panel = 1");
    EXPECT_EQ(take("/misc/android/effect.json"), "{}");
    EXPECT_EQ(take("/scriptspak/android/game.pak"), "game bytes");
    EXPECT_EQ(take("/scriptspak/android/evil.pak"), "<none>") << "bytes that fail their MD5 are not kept";
    EXPECT_EQ(take("/scriptspak/android/unlisted.pak"), "<none>");
    // Real network timing decides which package fails first, so the codes are sorted. Code 4 is
    // the unlisted package, code 5 the failed MD5.
    std::sort(errors_.begin(), errors_.end());
    EXPECT_EQ(errors_, (std::vector<int>{4, 5})) << log_->Text();
}

TEST_F(WebContentTest, MobileConfigurationOverTheHttpLayer) {
    // The table sits between a start and an end marker in the body. is_shenhe = 0 arrives in the
    // apply hook as review == false, hence "live".
    Write((served_ / "minigame" / "config.txt").string(),
          "zerlith_lua_start:MobileTable = { res_root = 'http://127.0.0.1/r', res_root_bak = 'http://127.0.0.1/b', "
          "is_shenhe = 0 }zerlith_lua_end");
    ASSERT_TRUE(StartServer());
    std::string applied;
    MiniGameConfigRequest::hooks.apply = [&](const std::string& root, const std::string& bak, bool review) {
        applied = root + "|" + bak + "|" + (review ? "review" : "live");
    };
    MiniGameConfigRequest::StartMobileConfigReqGet(root_url_ + "/minigame/config.txt");
    ASSERT_TRUE(RunUntil([] { return MiniGameConfigRequest::requestComplete; })) << log_->Text();
    EXPECT_TRUE(MiniGameConfigRequest::requestSuccessed) << log_->Text();
    EXPECT_EQ(applied, "http://127.0.0.1/r|http://127.0.0.1/b|live");

    // Without this, requestComplete would still be true from the first request and RunUntil would
    // return before the second one had run.
    MiniGameConfigRequest::ResetForTests();
    MiniGameConfigRequest::StartMobileConfigReqGet(root_url_ + "/missing");
    ASSERT_TRUE(RunUntil([] { return MiniGameConfigRequest::requestComplete; }));
    EXPECT_FALSE(MiniGameConfigRequest::requestSuccessed);
    // Three failed tries are counted, but the error is reported once, after the last of them.
    EXPECT_EQ(MiniGameConfigRequest::requestFailCount, 3);
    EXPECT_EQ(errors_, std::vector<int>{7});
}

}  // namespace
}  // namespace platformtest
