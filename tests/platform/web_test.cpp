// The web build's loading paths with the web runtime switched on, over fake
// web requests on a test clock: the start-up queue, versioned addresses,
// retries and their time-outs, the MD5 checks and the mobile configuration
// request.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"
#include "platform/MiniGameHelper.h"
#include "platform/web/MiniGameConfigRequest.h"
#include "platform/web/WebGLConfing.h"
#include "platform/web/WebHooks.h"
#include "platform/web/WebResLoader.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaScriptMgr.h"
#include "tests/platform/PlatformFixture.h"

namespace platformtest {
namespace {

using namespace wc::web;

// A request the test finishes (or lets trickle) by hand.
class FakeRequest final : public WebRequest {
public:
    bool isDone() const override { return done; }
    // Being finished isn't enough: a request finished with 404 is done but not successful.
    bool success() const override { return done && status >= 200 && status < 300; }
    long responseCode() const override { return status; }
    // A test may raise received before the request is finished, which looks to the loader like a
    // body still coming in.
    std::size_t downloadedBytes() const override { return received; }
    // Null until the request is done, so the loader can't pick up half a body.
    SharedBytes data() const override { return done && body ? body : nullptr; }
    std::string result() const override { return !done ? "InProgress" : success() ? "Success" : "ProtocolError"; }
    std::string error() const override { return done && !success() ? "HTTP " + std::to_string(status) : ""; }
    std::string header(const std::string&) const override { return {}; }
    // Only leaves a mark. The object stays alive in requests_, so a test can still check what
    // became of it.
    void Dispose() override { disposed = true; }

    // Only sets the fields and calls nobody. The loader notices at the next resumed frame, so a
    // test has to run Frames afterwards.
    void Finish(long code, const std::string& text) {
        done = true;
        status = code;
        body = std::make_shared<const ByteArray>(text.begin(), text.end());
        received = text.size();
    }
    std::string address;
    // In seconds of the fixture's now_, which lets a test measure the gaps between retries.
    double sentAt = 0;
    bool done = false;
    bool disposed = false;
    long status = 0;
    std::size_t received = 0;
    SharedBytes body;
};

class WebTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ResetWeb();
        wc::WebGL_Confing::IsWebglRuntime = true;
        // The two roots end differently, so an address alone tells whether a request went to the
        // content network or to the origin.
        wc::Util::m_streaming_assets_path = "http://127.0.0.1:9/cdn";
        wc::Util::m_gotAssetsPath = true;
        wc::Util::m_nocdn_streaming_assets_path = "http://127.0.0.1:9/origin";
        WebHooks& h = Hooks();
        // The loader's time-outs read now_, so they run out only when a test calls Frames.
        h.realtime = [this] { return now_; };
        h.sendGet = [this](const std::string& address) {
            auto r = std::make_shared<FakeRequest>();
            r->address = address;
            r->sentAt = now_;
            requests_.push_back(r);
            // Runs before the loader gets the request, so with respond_ set a request can already
            // be finished when the loader first looks at it.
            if (respond_) respond_(*r);
            return r;
        };
        h.firstScreenError = [this](FirstScreenError code, const std::string&) {
            errors_.push_back(static_cast<int>(code));
        };
        h.setHostProgress = [this](float p) { progress_.push_back(p); };
        h.webLog = [this](const std::string& m) { milestones_.push_back(m); };
        // Answers for whatever name is asked, so built-in files can't be the reason a test fails.
        h.builtInText = [](const std::string& name) -> std::optional<ByteArray> {
            std::string text = "-- " + name;
            return ByteArray(text.begin(), text.end());
        };
        h.localTimeStamp = [] { return std::string("1227091530ms"); };
    }
    void TearDown() override {
        ResetWeb();
        PlatformTest::TearDown();
    }
    // Advances the clock by `seconds`, one frame per second.
    void Frames(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            // The clock moves first, so the tasks resumed in this frame already see the new time.
            now_ += 1;
            engine::Time::BeginFrame();
            engine::Tasks::ResumeFrame();
        }
    }
    // Leaves out disposed requests as well as finished ones, because a request that timed out is
    // never marked done.
    std::vector<std::shared_ptr<FakeRequest>> Running() const {
        std::vector<std::shared_ptr<FakeRequest>> out;
        for (const auto& r : requests_)
            if (!r->done && !r->disposed) out.push_back(r);
        return out;
    }

    double now_ = 100;
    // While this is empty, requests stay open until a test finishes them by hand.
    std::function<void(FakeRequest&)> respond_;
    std::vector<std::shared_ptr<FakeRequest>> requests_;
    std::vector<int> errors_;
    std::vector<float> progress_;
    std::vector<std::string> milestones_;
};

TEST_F(WebTest, VersionedAddressesCarryTheListedMd5) {
    WebResLoader::mRemoteResInfo = {{"/misc/android/effect.json", "ABCDEF"}, {"lua/a.pak", "99"}};
    struct Case {
        std::string url;
        std::string redirected;
    };
    const std::vector<Case> cases = {
        {"/misc/android/effect.json", "/misc/android/_res_md5_ABCDEF_effect.json"},
        {"lua/a.pak", "lua/_res_md5_99_a.pak"},
        {"/misc/android/missing.json", "/misc/android/missing.json"},
        {"platform/platform.lua", "platform/platform.lua"},
    };
    // The MD5 goes between the folder and the file name, so "lua/a.pak" with "99" becomes
    // "lua/_res_md5_99_a.pak". An address that isn't listed comes back unchanged.
    for (const auto& c : cases) EXPECT_EQ(WebResLoader::GetRedirectURL(c.url), c.redirected) << c.url;
    EXPECT_EQ(log_->Count("Remote version File does not contain this url"), 1u) << "platform files are not listed";
    // With both flags true the address uses the content network and the listed MD5; with both
    // false it is the plain path on the origin.
    EXPECT_EQ(WebResLoader::GetWebResUrl("/misc/android/effect.json", true, true),
              "http://127.0.0.1:9/cdn/misc/android/_res_md5_ABCDEF_effect.json");
    EXPECT_EQ(WebResLoader::GetWebResUrl("/misc/android/effect.json", false, false),
              "http://127.0.0.1:9/origin/misc/android/effect.json");

    struct KeyCase {
        std::string url, key, file;
    };
    // The split is at the last slash, but only when something stands before it. "/c.txt" has its
    // only slash at position 0, so it stays whole as the key and the file part is empty.
    const std::vector<KeyCase> keys = {{"a/b/c.txt", "a/b", "c.txt"}, {"/c.txt", "/c.txt", ""}, {"c.txt", "c.txt", ""}};
    for (const auto& k : keys) {
        // Starts non-empty to prove that the call clears it when there is no file part.
        std::string file = "x";
        EXPECT_EQ(WebResLoader::GetRemoteFileKey(k.url, file), k.key) << k.url;
        EXPECT_EQ(file, k.file) << k.url;
    }
    EXPECT_EQ(WebResLoader::VersionFileName(), "version/remote/_res_md5_1227091530ms_android_remote_file.json");
}

TEST_F(WebTest, SevenQueuedLoadsRunFiveAtATime) {
    wc::web::WebGL_Confing::LuaPakList = {"/scriptspak/android/a.pak", "/scriptspak/android/b.pak",
                                          "/scriptspak/android/c.pak"};
    int done = 0;
    WebResLoader::LoadWebglInitRes([&] { ++done; });
    // The request goes out within the call itself, before a frame has run. The other files have to
    // wait, as their addresses depend on the version list.
    ASSERT_EQ(requests_.size(), 1u) << "the version file first";
    EXPECT_EQ(requests_[0]->address, "http://127.0.0.1:9/origin/version/remote/_res_md5_1227091530ms_android_remote_file.json")
        << "no content network, no redirect";
    // Every listed file gets the body "x" later, so one MD5 serves them all.
    const std::string x = wc::Util::MD5Buffer({'x'});
    nlohmann::json version = nlohmann::json::object();
    // Six of the seven loads are listed. The shadow bundle isn't, yet it finishes without an
    // error, unlike a script package missing from the list.
    for (const char* path : {"/misc/android/panel_setting.lua", "/misc/android/effect.json", "/misc/android/model_shader.json",
                             "/scriptspak/android/a.pak", "/scriptspak/android/b.pak", "/scriptspak/android/c.pak"})
        version[path] = x;
    requests_[0]->Finish(200, version.dump());
    // One frame is enough to read the version file, queue the loads and start the first five.
    Frames(1);
    EXPECT_EQ(milestones_, std::vector<std::string>{"load_versionifile_end"});
    EXPECT_EQ(WebResLoader::mWebglInitResCount, 7) << "three configuration files, three packages, the shadow bundle";
    EXPECT_EQ(Running().size(), 5u);
    EXPECT_EQ(WebResLoader::mLoaderResQuene.size(), 2u);
    ASSERT_EQ(progress_.size(), 1u);
    // The version file accounts for the first tenth of the progress; the seven loads share the
    // other nine tenths.
    EXPECT_FLOAT_EQ(progress_[0], 0.1f);

    int finished = 0;
    // Finishes one load per frame. A queued load takes the free place in that same frame, so 5 run
    // for the first three rounds and then 4, 3, 2 and 1.
    while (!Running().empty()) {
        EXPECT_LE(Running().size(), 5u);
        Running().front()->Finish(200, "x");
        Frames(1);
        ++finished;
    }
    EXPECT_EQ(finished, 7);
    ASSERT_EQ(progress_.size(), 8u);
    // Each load adds 0.9 / 7, about 0.129: the first brings the progress to about 0.229 and the
    // seventh to 1.0.
    for (int k = 1; k <= 7; ++k) EXPECT_NEAR(progress_[k], 0.1f + k * 0.9f / 7, 1e-5) << k;
    EXPECT_EQ(done, 1);
    // One request for the version file and one for each of the seven loads.
    EXPECT_EQ(requests_.size(), 8u) << "no retries";
    EXPECT_NE(WebResLoader::GetResData("/scriptspak/android/a.pak"), nullptr);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(WebTest, ASlowBodyGetsOneExtensionThenThreeRetriesOffTheContentNetwork) {
    WebResLoader::mRemoteResInfo = {{"/misc/android/effect.json", "M"}};
    bool called = false;
    // Starts non-null, so the null checked at the end must have come from the callback.
    SharedBytes got = std::make_shared<const ByteArray>();
    engine::Tasks::Start(WebResLoader::LoadFileFromWebRequest(
        "/misc/android/effect.json",
        [&](SharedBytes bytes, const std::string&, bool) {
            called = true;
            got = bytes;
        },
        0, true, true));
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0]->address, "http://127.0.0.1:9/cdn/misc/android/_res_md5_M_effect.json");
    // Some bytes have arrived, so the time limit is extended instead of ending the request at 10
    // seconds.
    requests_[0]->received = 2;  // data trickles in
    Frames(10);
    EXPECT_EQ(requests_.size(), 1u) << "extended to 10 + 0 + 2 + 2 seconds";
    // These reach the extended limit of 14 seconds, where the request is disposed and sent again.
    Frames(4);
    ASSERT_EQ(requests_.size(), 2u);
    EXPECT_TRUE(requests_[0]->disposed);
    // The retry leaves the content network for the origin but keeps the MD5 in the name.
    EXPECT_EQ(requests_[1]->address, "http://127.0.0.1:9/origin/misc/android/_res_md5_M_effect.json");
    // The next two requests receive nothing and get no extension. They end after 15 and 20
    // seconds, so these 35 frames cover both.
    Frames(35);
    ASSERT_EQ(requests_.size(), 4u);
    // The clock starts at 100, so the four requests go out at 100, 114, 129 and 149.
    const double sent[] = {requests_[0]->sentAt, requests_[1]->sentAt, requests_[2]->sentAt, requests_[3]->sentAt};
    EXPECT_EQ(sent[1] - sent[0], 14);
    EXPECT_EQ(sent[2] - sent[1], 15);
    EXPECT_EQ(sent[3] - sent[2], 20);
    EXPECT_FALSE(called);
    // The fourth request went out at 149. It is still waiting at 208 and gives up at 209.
    Frames(59);
    EXPECT_FALSE(called) << "the last retry waits at least 60 seconds";
    Frames(1);
    EXPECT_TRUE(called);
    EXPECT_EQ(got, nullptr);
    // Three retries follow the first try, which makes the four requests above.
    EXPECT_EQ(log_->Count("Retry WebRequest for"), 3u);
}

TEST_F(WebTest, ScriptPackagesMustMatchTheVersionFile) {
    // Records the files the loader asks the host to remove, without touching any.
    struct Host : wc::MiniGameHelper {
        void RemoveDownLoadFile(const std::string& path) override { removed.push_back(path); }
        std::vector<std::string> removed;
    };
    auto host = std::make_shared<Host>();
    wc::MiniGameHelperInst::SetInstance(host);
    WebResLoader::mRemoteResInfo = {{"/scriptspak/android/ok.pak", wc::Util::MD5Buffer({'g', 'o', 'o', 'd'})},
                                    {"/scriptspak/android/bad.pak", "00000000000000000000000000000000"}};
    // The queue is filled by hand, which skips the version file and the start-up list, so only
    // these three loads run.
    WebResLoader::mLoaderResQuene = {{LoaderType::Other, "/scriptspak/android/unlisted.pak"},
                                     {LoaderType::Other, "/scriptspak/android/bad.pak"},
                                     {LoaderType::Other, "/scriptspak/android/ok.pak"}};
    int done = 0;
    // Answers at once, so no time-out plays a part. The address contains the file name, which is
    // how the bad package gets its wrong bytes.
    respond_ = [](FakeRequest& r) { r.Finish(200, r.address.find("bad") != std::string::npos ? "evil" : "good"); };
    WebResLoader::mLoadResSuccAction = [&] { ++done; };
    WebResLoader::LoaderOneResStart();
    Frames(6);
    // One request for the good package and four for the bad one: a first try and three retries.
    EXPECT_EQ(requests_.size(), 5u) << "the unlisted package is never fetched; the bad one is tried four times";
    // The end is reported once for the whole queue, even though two of its three loads failed.
    EXPECT_EQ(done, 1);
    // The bad package fails its check on each try but is reported once, after the retries are used
    // up.
    EXPECT_EQ(errors_, (std::vector<int>{4, 5})) << "unlisted: package missing; wrong bytes: MD5 error";
    EXPECT_EQ(log_->Count("LoadFileFromWebRequest refused /scriptspak/android/unlisted.pak"), 1u);
    EXPECT_EQ(WebResLoader::GetResData("/scriptspak/android/bad.pak"), nullptr) << "wrong bytes are never kept";
    auto ok = WebResLoader::GetResData("/scriptspak/android/ok.pak");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(std::string(ok->begin(), ok->end()), "good");
    EXPECT_EQ(WebResLoader::GetResData("/scriptspak/android/ok.pak"), nullptr) << "taken once";
    ASSERT_FALSE(host->removed.empty());
    // The first removal names the content network address, the one used by the first try, so the
    // host is told to drop that copy. The name is "StreamingAssets/" followed by the full address.
    EXPECT_EQ(host->removed[0], "StreamingAssets/http://127.0.0.1:9/cdn/scriptspak/android/_res_md5_00000000000000000000000000000000_bad.pak");
}

TEST_F(WebTest, NativeReadCallsBackExactlyOnce) {
    // With the web runtime off, the read goes to local files and sends no request.
    wc::WebGL_Confing::IsWebglRuntime = false;
    int calls = 0;
    std::string info;
    WebResLoader::ReadFileNotCrt("textures/missing.png", [&](auto bytes, const std::string& why, bool md5) {
        ++calls;
        info = why;
        EXPECT_EQ(bytes, nullptr);
        EXPECT_FALSE(md5);
    });
    // No frame has run, so the callback comes from within the call. A missing file gives null
    // bytes and a reason that names the path.
    EXPECT_EQ(calls, 1);
    EXPECT_NE(info.find("textures/missing.png"), std::string::npos);
}

TEST_F(WebTest, StartUpConfigurationOfTheDeviceBuild) {
    // Set to true so that the check below proves Init clears it; SetUp has done the same with
    // IsWebglRuntime.
    wc::WebGL_Confing::IsWxRuntime = true;
    wc::web::WebGL_Confing::Init(137544);
    EXPECT_FALSE(wc::WebGL_Confing::IsWebglRuntime);
    EXPECT_FALSE(wc::WebGL_Confing::IsWxRuntime);
    EXPECT_TRUE(wc::WebGL_Confing::IsLocalTest);
    EXPECT_EQ(wc::MiniGameHelperInst::Inst().EngineVersion, 137544);
    EXPECT_EQ(wc::web::WebGL_Confing::GetPlatformFile(), "platform/platform.lua");

    struct Case {
        std::string config;
        std::vector<std::string> paks;
    };
    // Names are separated by '/' and each gets the package folder in front. An empty text gives an
    // empty list, not an entry with the bare folder.
    const std::vector<Case> cases = {
        {"", {}},
        {"game.pak", {"/scriptspak/android/game.pak"}},
        {"a.pak/b.pak", {"/scriptspak/android/a.pak", "/scriptspak/android/b.pak"}},
    };
    for (const auto& c : cases) {
        Hooks().configString = [&](const std::string& key) {
            EXPECT_EQ(key, "LuaPakPathModule.pakName");
            return c.config;
        };
        // Builds the list anew on each call; if it appended, the third case would still hold
        // game.pak from the second.
        wc::web::WebGL_Confing::InitLuaPakPath();
        EXPECT_EQ(wc::web::WebGL_Confing::LuaPakList, c.paks) << c.config;
    }
    // Init left this static flag on, and it would otherwise stay on for later tests.
    wc::WebGL_Confing::IsLocalTest = false;
}

TEST_F(WebTest, MobileConfigurationRequest) {
    std::vector<std::string> urls;
    std::vector<MiniGameConfigRequest::Reply> pending;
    // Calling a reply can send the next request, which adds to pending while the called element is
    // still running. The reserved space keeps the vector from moving that element, and clear()
    // keeps the capacity for the cases below.
    pending.reserve(16);
    MiniGameConfigRequest::hooks.query = [] {
        MiniGameConfigRequest::Query q;
        q.configUrl = "http://127.0.0.1:9/config";
        // The spaces and the '&' check the encoding: unencoded, the '&' would start a new
        // parameter.
        q.ditchName = "main & co";
        q.versionForRequest = 12;
        q.engineVersion = 137544;
        q.minigameAppVersion = "1.0";
        return q;
    };
    MiniGameConfigRequest::hooks.httpGet = [&](const std::string& url, int timeoutMs, int tries,
                                              MiniGameConfigRequest::Reply reply) {
        EXPECT_EQ(timeoutMs, 15000);
        EXPECT_EQ(tries, 3);
        urls.push_back(url);
        pending.push_back(std::move(reply));
    };
    // Returns what follows the first ':', which takes the "lua:" off the bodies used below.
    MiniGameConfigRequest::hooks.scriptPart = [](const std::string& body) -> std::optional<std::string> {
        return body.substr(body.find(':') + 1);
    };
    std::vector<std::string> applied;
    MiniGameConfigRequest::hooks.apply = [&](const std::string& root, const std::string& bak, bool review) {
        applied.push_back(root + "|" + bak + "|" + (review ? "review" : "live"));
    };

    bool ended = false;
    // The coroutine reaches ended through the lambda object, so the lambda needs a name that lives
    // until the task has finished. Called as a temporary, it would be gone when the task resumes.
    auto task = [&]() -> engine::Task {
        co_await MiniGameConfigRequest::StartMiniGameConfigRequest();
        ended = true;
    };
    engine::Tasks::Start(task());
    ASSERT_EQ(urls.size(), 1u);
    // Fields the query leaves unset are still sent, as empty or 0, in this fixed order.
    EXPECT_EQ(urls[0],
              "http://127.0.0.1:9/config?ditch_name=main%20%26%20co&os_type=android&local_res_version=12&level=0"
              "&real_local_res_version=0&real_level=0&sdk_version=&channel_id=&allow_download_sqlite=0"
              "&engine_version=137544&package_name=package_name&package_version=1.0&res_config_ver=&allow_https=1");
    // The log names the query (the player's channel and device) without it.
    EXPECT_TRUE(log_->Has("[KeyPath] start mobile config, url : http://127.0.0.1:9/config?(")) << log_->Text();
    EXPECT_FALSE(log_->Has("ditch_name")) << log_->Text();
    // The second request goes out inside this call, without waiting for a frame.
    pending[0](502, "");
    EXPECT_EQ(urls.size(), 2u) << "sent again after a failing status";
    pending[1](200,
               "lua:MobileTable = { res_root = 'http://127.0.0.1:9/r', res_root_bak = 'http://127.0.0.1:9/b', "
               "is_shenhe = 1 }");
    // The waiting task sees that the request is complete only when a frame resumes it.
    Frames(1);
    EXPECT_TRUE(ended);
    EXPECT_EQ(applied, std::vector<std::string>{"http://127.0.0.1:9/r|http://127.0.0.1:9/b|review"}) << log_->Text();
    // Calls the first reply again, as a late answer after success. It must not replace the roots
    // already applied.
    pending[0](200, "lua:MobileTable = { res_root = 'other' }");
    EXPECT_EQ(applied.size(), 1u);
    EXPECT_TRUE(log_->Has("[KeyPath] mobile config already success, ignore this response"));
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(milestones_, (std::vector<std::string>{"config_request_start", "config_request_success"}));

    // Three failing replies, and a 200 without a body, end in error 7.
    struct Case {
        std::vector<int> statuses;
        std::size_t requests;
    };
    // Failing statuses, among them 0, are tried until the third request. A 200 with an empty body
    // ends at once, with no second request.
    const std::vector<Case> cases = {{{500, 404, 0}, 3}, {{200}, 1}};
    for (const auto& c : cases) {
        // Clears the earlier success, which would make the new replies be ignored. The httpGet
        // hook stays in place, as urls fills again below.
        MiniGameConfigRequest::ResetForTests();
        urls.clear();
        pending.clear();
        errors_.clear();
        MiniGameConfigRequest::StartMobileConfigReqGet("http://127.0.0.1:9/config");
        // pending[i] exists only because the reply before it sent another request, so the replies
        // have to run in order.
        for (std::size_t i = 0; i < c.statuses.size(); ++i) pending[i](c.statuses[i], "");
        EXPECT_EQ(urls.size(), c.requests);
        EXPECT_EQ(errors_, std::vector<int>{7});
        EXPECT_TRUE(MiniGameConfigRequest::requestComplete);
    }
}

}  // namespace
}  // namespace platformtest
