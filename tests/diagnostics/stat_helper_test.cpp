// The diagnostics component as the logger's error sink: the error list, the
// error id rule, one upload per text and run on the main thread, the form as
// it arrives at a loopback server, an error storm from 8 threads, timers and
// the low-memory purge.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/log/ZLog.h"
#include "diagnostics/StatHelper.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "native/activity/HostActivity.h"
#include "net/HttpAccessor.h"
#include "platform/WDevice.h"
#include "core/util/WebGL_Confing.h"
#include "script/CoreBootstrap.h"
#include "script/LuaScriptMgr.h"
#include "tests/net/HttpTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Multipart.h"

namespace {

using wc::StatHelper;
using wc::ZLog;

// Returns the fields as a vector of pairs rather than a map, so tests can check their order and
// pick a field by its position.
std::vector<std::pair<std::string, std::string>> FormPairs(const std::string& body) {
    return wctest::SplitFormPairs(body);
}

// Connects ZLog to StatHelper the way the tests need it: an error logged through ZLog reaches
// AlertWindowHook, and the captured log shows what the helper wrote in return. Nearly everything
// involved is static, so it is reset on both sides of a test.
class StatHelperTest : public testing::Test {
protected:
    void SetUp() override {
        wc::HttpAccessor::GetInstance().ResetForTests();
        StatHelper::ResetStatics();
        StatHelper::ResetHooks();
        native::HostActivity::ClearAnswers();
        wc::WebGL_Confing::IsWebglRuntime = false;
        wc::WDevice::ResetStatics();
        // From here on ZLog's errors run into StatHelper, so its statics and hooks are reset
        // before this line.
        ZLog::alertWindow = &StatHelper::AlertWindowHook;
        ZLog::getOpenLogDebug = &StatHelper::GetOpenLogDebugHook;
        log_ = std::make_unique<wctest::LogCapture>();
        helper_ = StatHelper::Instance();
        ASSERT_NE(helper_, nullptr);
    }
    void TearDown() override {
        log_.reset();
        // The sink is detached before the scene and the statics go, so that an error logged during
        // the teardown does not reach a half-dismantled helper.
        ZLog::alertWindow = nullptr;
        ZLog::getOpenLogDebug = nullptr;
        wc::HttpAccessor::GetInstance().ResetForTests();
        engine::Tasks::Clear();
        engine::Scene::DestroyAll();
        StatHelper::ResetStatics();
        StatHelper::ResetHooks();
        wc::LuaScriptMgr::DestroyInstance();
    }
    std::unique_ptr<wctest::LogCapture> log_;
    StatHelper* helper_ = nullptr;
};

// Up to 200 characters the id covers the whole text; from 201 on it covers the first 199. The
// count is in characters, not bytes: 200 times "é" is 400 bytes in UTF-8 and still stays whole.
TEST_F(StatHelperTest, TheErrorIdIsTheMd5OfAtMost200Characters) {
    auto text = [](std::size_t n, const std::string& unit = "a") {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += unit;
        return s;
    };
    struct Case {
        std::string content, idText;
    };
    const Case cases[] = {
        {text(199), text(199)},
        {text(200), text(200)},
        {text(201), text(199)},  // 199, not 200
        {text(300), text(199)},
        {text(200, "é"), text(200, "é")},
        {text(201, "é"), text(199, "é")},  // characters, never half a sequence
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StatHelper::ErrorIdText(c.content), c.idText) << c.content.size();
    // Well-known MD5 results, which also fix the format as 32 lowercase hex digits.
    EXPECT_EQ(StatHelper::StrToMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(StatHelper::StrToMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

// The two outcomes are independent. An error is listed when the list switch is on and its type is
// "lua", whatever isUpload says; it is queued when the upload switch is on and isUpload is true,
// whatever its type.
TEST_F(StatHelperTest, TheSinkListsScriptErrorsAndUploadsEveryErrorAsItsSwitchesSay) {
    struct Case {
        bool list, upload;
        const char* type;
        bool isUpload, listed, queued;
    };
    const Case cases[] = {
        {true, true, "lua", true, true, true},     {true, false, "lua", true, true, false},
        {false, true, "lua", true, false, true},   {true, true, "host", true, false, true},
        {false, false, "host", true, false, false}, {true, true, "lua", false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        StatHelper::ResetStatics();
        // The statics were just reset, so the fixture's component is put back as the instance
        // before the switches are set.
        StatHelper::mInst = helper_;
        StatHelper::SetNeedShowErrorWindow(c.list);
        StatHelper::m_upload_lua_error = c.upload;
        // A different text per case, so a match cannot come from an earlier one.
        const std::string text = "error " + std::to_string(++n);
        helper_->AlertWindow(c.type, text, c.isUpload);
        EXPECT_EQ(StatHelper::GetFirstErrorInfo(), c.listed ? text : "") << n;
        EXPECT_EQ(StatHelper::NeedShowErrorWindow(), c.listed) << n;
        EXPECT_EQ(StatHelper::PendingUploads(), c.queued ? 1u : 0u) << n;
    }
}

// The list holds six. e7 finds it full and is lost for good; reading e1 makes room for one more,
// so e8 goes in behind e6.
TEST_F(StatHelperTest, TheSeventhWaitingErrorIsDroppedUntilOneIsRead) {
    StatHelper::SetNeedShowErrorWindow(true);
    for (int i = 1; i <= 7; ++i) ZLog::LuaLog(1, "e" + std::to_string(i));
    std::vector<std::string> seen;
    while (StatHelper::NeedShowErrorWindow()) {
        seen.push_back(StatHelper::GetFirstErrorInfo());
        StatHelper::RemoveFirstErrorInfo();
        // Logged once, right after the first removal, while five errors (e2 to e6) still wait.
        if (seen.size() == 1) ZLog::LuaLog(1, "e8");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"e1", "e2", "e3", "e4", "e5", "e6", "e8"}));
    StatHelper::RemoveFirstErrorInfo();  // nothing left: no harm
    EXPECT_EQ(StatHelper::GetFirstErrorInfo(), "");
}

// Follows two errors from a worker thread through the queue, the main thread's Update and the
// server, then logs them again to show that a text already sent is skipped for the rest of the
// run.
TEST_F(StatHelperTest, EachTextIsPostedOnceWithItsFieldsInOrderFromTheMainThread) {
    wctest::HttpTestServer server([](const wctest::HttpTestRequest&) {
        wctest::HttpTestResponse r;
        r.body = "ok";
        return r;
    });
    ASSERT_TRUE(server.Start());
    StatHelper::hooks.errorUrl = [&] { return server.Url("/error"); };
    StatHelper::m_upload_lua_error = true;
    // Both texts are 205 characters long, so their ids cover the first 199, the x's alone. The
    // difference in the tail comes too late to count, and longB is taken for a repeat of longA.
    const std::string longA = std::string(199, 'x') + "A tail";
    const std::string longB = std::string(199, 'x') + "B tail";
    // Asked for on a worker thread: nothing is sent until the main thread drains.
    std::thread worker([&] {
        ZLog::LuaLog(1, longA);
        ZLog::LogError("host {0}", 1);
        ZLog::LuaLog(1, longB);  // shares its id with longA
        ZLog::LuaLog(1, longA);
    });
    worker.join();
    // Four calls leave two entries: longA and "host 1". longB and the second longA are dropped by
    // their id before they reach the queue.
    EXPECT_EQ(StatHelper::PendingUploads(), 2u);
    EXPECT_EQ(wc::HttpAccessor::GetInstance().InFlight(), 0u);
    // Update empties the queue and starts the requests; the answers arrive over later frames,
    // which is why the test drives the loop below.
    helper_->Update();
    EXPECT_EQ(StatHelper::PendingUploads(), 0u);
    // A request reaching the server comes before its success line in the log, so the two are
    // waited for separately.
    wc::test::DriveUntil([&] { return server.Requests().size() >= 2; });
    EXPECT_TRUE(
        wc::test::DriveUntil([&] { return log_->Count("upload error log success, Http Status Code: 200") >= 2; }));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    auto first = FormPairs(requests[0].body);
    ASSERT_EQ(first.size(), 7u);
    std::vector<std::string> names;
    for (auto& [k, v] : first) names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"sys_type", "res_ver", "code_type", "error_id", "msg", "cur_time",
                                               "code_ver"}));
    EXPECT_EQ(first[0].second, "desktop");
    EXPECT_EQ(first[1].second, "137544");
    EXPECT_EQ(first[2].second, "lua");
    // The id comes from the shortened text, while msg below carries the full one.
    EXPECT_EQ(first[3].second, StatHelper::StrToMD5(std::string(199, 'x')));
    EXPECT_EQ(first[4].second, longA);  // the whole text, not cut
    EXPECT_FALSE(first[5].second.empty());
    EXPECT_EQ(first[6].second, "0000");
    auto second = FormPairs(requests[1].body);
    EXPECT_EQ(second[2].second, "host");
    // The upload carries the formatted message, not the "host {0}" pattern.
    EXPECT_EQ(second[4].second, "host 1");
    // Two uploads went out, yet the line naming the address appears once.
    EXPECT_EQ(log_->Count("start upload lua error, error_url = " + server.Url("/error")), 1u);
    // Once per run: the same texts again send nothing.
    ZLog::LuaLog(1, longA);
    ZLog::LogError("host {0}", 1);
    helper_->Update();
    // Gives a request sent by mistake time to arrive before the count is checked.
    wc::test::DriveFrames(5);
    EXPECT_EQ(server.Requests().size(), 2u);
}

// The fixture's reset hooks give no address, so the upload ends with a log line. The text is
// marked as sent all the same: logging it again adds no second line, and the error is not retried
// later.
TEST_F(StatHelperTest, WithoutAnAddressTheTextIsStillCountedAsSent) {
    StatHelper::m_upload_lua_error = true;
    ZLog::LuaLog(1, "no address");
    helper_->Update();
    EXPECT_EQ(log_->Count("Have not get the ClientInfo.error_url, can't send wwwform"), 1u);
    ZLog::LuaLog(1, "no address");
    helper_->Update();
    EXPECT_EQ(log_->Count("Have not get the ClientInfo.error_url, can't send wwwform"), 1u);
}

// An upload that logs an error could feed itself for ever: each drain would queue the next upload.
// The error must still reach the log but must not be queued.
TEST_F(StatHelperTest, AnErrorRaisedInsideAnUploadDoesNotComeBack) {
    StatHelper::m_upload_lua_error = true;
    int inner = 0;
    // Whatever the upload calls may log an error of its own.
    StatHelper::hooks.errorUrl = [&] {
        // The counter makes each inner text new, so the once-per-text rule could not stop a loop
        // here. If inner errors were queued, five updates would raise inner above 1.
        ZLog::LogError("inside the upload {0}", ++inner);
        return std::string();
    };
    ZLog::LuaLog(1, "outer");
    for (int frame = 0; frame < 5; ++frame) helper_->Update();
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(StatHelper::PendingUploads(), 0u);
    EXPECT_TRUE(log_->Has("inside the upload 1"));
}

// Eight threads log errors while a ninth drains the queue. No address is set, so the drains post
// nothing and the test is about locking and bounds alone.
TEST_F(StatHelperTest, AStormFrom8ThreadsNeitherDeadlocksNorGrowsWithoutBound) {
    StatHelper::SetNeedShowErrorWindow(true);
    StatHelper::m_upload_lua_error = true;
    // Every console line reads the sink's state: a line written while the
    // sink held its lock would deadlock here.
    auto oldSink = ZLog::consoleSink;
    // The console sink runs on whichever thread logs, so its counter has to be atomic.
    std::atomic<int> lines{0};
    ZLog::consoleSink = [&](ZLog::ConsoleChannel, std::string_view) {
        (void)StatHelper::NeedShowErrorWindow();
        ++lines;
    };
    std::atomic<bool> done{false};
    std::atomic<std::size_t> mostPending{0};
    constexpr int kThreads = 8, kLines = 1500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Odd i leaves i % 10 as 1, 3, 5, 7 or 9, so the repeated texts are shared by all
            // threads. Even i gives 750 texts per thread that no other thread writes, 8 * 750 =
            // 6000 in total.
            for (int i = 0; i < kLines; ++i) {
                // Half the lines repeat, half are new.
                if (i % 2)
                    ZLog::LogError("storm repeated {0}", i % 10);
                else
                    ZLog::LogError("storm thread {0} line {1}", t, i);
            }
        });
    }
    // Plays the main thread's part. It is the one writer of mostPending, so the separate load and
    // store in the max cannot lose a value.
    std::thread main([&] {
        while (!done) {
            mostPending = std::max(mostPending.load(), StatHelper::PendingUploads());
            helper_->DrainUploads();
            std::this_thread::yield();
        }
    });
    for (auto& th : threads) th.join();
    done = true;
    main.join();
    // Lines logged after the helper thread's last drain may still be queued; with both sides
    // joined, this call empties the rest.
    helper_->DrainUploads();
    // The replacement sink refers to this test's locals, so the old one must be back before they
    // go out of scope.
    ZLog::consoleSink = oldSink;
    // A lower bound, since the drains may write lines of their own on top of the 8 * 1500 = 12000
    // logged here.
    EXPECT_GE(lines.load(), kThreads * kLines);
    EXPECT_LE(mostPending.load(), StatHelper::kMaxPendingUploads);
    EXPECT_EQ(StatHelper::PendingUploads(), 0u);
    // 10 repeated texts and 6000 new ones: the record stops at its bound and
    // the rest is counted as not uploaded.
    EXPECT_GT(StatHelper::DroppedUploads(), 0u);
    // Host lines are never listed.
    EXPECT_FALSE(StatHelper::NeedShowErrorWindow());
}

TEST_F(StatHelperTest, TimersSwitchesAndThePurge) {
    // Ending a timer that was never started is no error: it returns 0, logs 0.00ms and still
    // leaves an entry in m_show_item_list.
    EXPECT_EQ(helper_->EndTimer("never"), 0.0f);
    EXPECT_TRUE(log_->Has("[key_stat] never: 0.00ms"));
    EXPECT_EQ(helper_->m_show_item_list["never"], 0.0f);

    ZLog::LogDebug("debug line hidden");
    helper_->SetOpenLogDebug(true);
    EXPECT_TRUE(log_->Has("set log debug : True"));
    EXPECT_TRUE(StatHelper::GetOpenLogDebugHook());
    helper_->SetOpenLogDebug(false);

    StatHelper::CacheLimits limits{60, 80, 200, 30, 25};
    // Times are halved (60 to 30, 80 to 40, 200 to 100). The tile counts are capped instead, at 40
    // and 20: 30 stays 30 and 25 becomes 20 here, while 90 and 50 below become 40 and 20.
    StatHelper::CacheLimits low = StatHelper::LoweredLimits(limits);
    EXPECT_EQ(low.TemplateFactoryCacheTime, 30);
    EXPECT_EQ(low.ModelResCacheTime, 40);
    EXPECT_EQ(low.WornTime, 100);
    EXPECT_EQ(low.SceneTileResMaxCacheCnt, 30);
    EXPECT_EQ(low.SceneTileResMinCacheCnt, 20);
    low = StatHelper::LoweredLimits({10, 10, 10, 90, 50});
    EXPECT_EQ(low.SceneTileResMaxCacheCnt, 40);
    EXPECT_EQ(low.SceneTileResMinCacheCnt, 20);
    EXPECT_EQ(low.TemplateFactoryCacheTime, 5);  // no floor, unlike the driver's handler

    // Each hook writes its name and its flag into one journal, so a single comparison checks the
    // order of the purge and the arguments it passes.
    std::vector<std::string> steps;
    StatHelper::CacheLimits written{};
    StatHelper::hooks.collectManagedHeap = [&] { steps.push_back("gc"); };
    StatHelper::hooks.clearPoolCache = [&](bool high) { steps.push_back(high ? "pool(true)" : "pool(false)"); };
    StatHelper::hooks.releaseEffectTextures = [&] { steps.push_back("fx"); };
    StatHelper::hooks.unloadUIResources = [&](bool force) { steps.push_back(force ? "ui(true)" : "ui(false)"); };
    StatHelper::hooks.releaseUnusedFactories = [&] { steps.push_back("factories"); };
    StatHelper::hooks.releaseUnusedModels = [&] { steps.push_back("models"); };
    StatHelper::hooks.readCacheLimits = [&] {
        steps.push_back("read");
        return limits;
    };
    StatHelper::hooks.writeCacheLimits = [&](const StatHelper::CacheLimits& l) {
        steps.push_back("write");
        written = l;
    };
    StatHelper::hooks.unloadUnusedAssets = [&](bool onlyGc) { steps.push_back(onlyGc ? "unload(true)" : "unload(false)"); };
    helper_->DoLowMemory();
    EXPECT_EQ(steps, (std::vector<std::string>{"gc", "pool(false)", "fx", "ui(true)", "factories", "models", "read",
                                               "write", "unload(false)"}));
    // 25 was read and 20 written, so the limits went through LoweredLimits between the two hooks.
    EXPECT_EQ(written.SceneTileResMinCacheCnt, 20);
}

// Runs a real script failure through the whole chain, from the Lua manager over ZLog to the error
// list and the server.
TEST_F(StatHelperTest, AScriptErrorIsListedAndPostedOnce) {
    wctest::HttpTestServer server([](const wctest::HttpTestRequest&) { return wctest::HttpTestResponse{}; });
    ASSERT_TRUE(server.Start());
    StatHelper::hooks.errorUrl = [&] { return server.Url("/error"); };
    StatHelper::SetNeedShowErrorWindow(true);
    StatHelper::m_upload_lua_error = true;
    wc::LuaScriptMgr::DestroyInstance();
    wc::LuaScriptMgr::LuaPath([](const std::string& name) { return name; });
    // Serves core/global.lua and nothing else. The appended traceback returns its message
    // unchanged, which keeps the error text short. The loader has to be set before Start().
    wc::LuaScriptMgr::LuaGetBuf([](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
        if (name != "core/global.lua") return std::nullopt;
        std::string text = std::string(wc::kCoreBootstrap) + "function traceback(msg) return msg end\n";
        return std::vector<std::uint8_t>(text.begin(), text.end());
    });
    wc::LuaScriptMgr::GetInstance().Start();
    // The same chunk fails twice with the same text, so the second failure must add no upload.
    for (int i = 0; i < 2; ++i) wc::LuaScriptMgr::GetInstance().DoString("local t = nil; return t.field");
    ASSERT_TRUE(StatHelper::NeedShowErrorWindow());
    EXPECT_NE(StatHelper::GetFirstErrorInfo().find("attempt to index local 't'"), std::string::npos)
        << StatHelper::GetFirstErrorInfo();
    helper_->Update();
    wc::test::DriveUntil([&] { return !server.Requests().empty(); });
    // The first post has arrived; another update and a few frames give a second one its chance to
    // show up.
    helper_->Update();
    wc::test::DriveFrames(5);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    auto form = FormPairs(requests[0].body);
    EXPECT_EQ(form[2].second, "lua");
    EXPECT_NE(form[4].second.find("attempt to index local 't'"), std::string::npos);
}

}  // namespace
