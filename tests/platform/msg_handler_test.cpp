// The platform message handler: inbound messages reaching the scripts, the
// engine's pause, focus and quit callbacks, the platform-side GET, and the
// client reports as they arrive at a loopback server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings/Settings.h"
#include "engine/app/SystemInfo.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "native/activity/HostActivity.h"
#include "net/HttpManager.h"
#include "platform/ImagePicker.h"
#include "platform/PlatformMsgHandler.h"
#include "platform/PlatformSDK.h"
#include "platform/SoundRecorder.h"
#include "platform/WDevice.h"
#include "core/util/Util.h"
#include "script/LuaFunction.h"
#include "script/LuaScriptMgr.h"
#include "tests/net/HttpTestSupport.h"
#include "tests/platform/PlatformFixture.h"
#include "tests/support/Multipart.h"

namespace {

using native::HostActivity;
using wc::PlatformMsgHandler;

// Base fixture for the message handler tests. The handler, its hooks, the recorder handlers and
// the quit flag are static state that outlives a test, so SetUp and TearDown both reset them. A
// test sends a message with Send and then reads with Calls what the Lua functions recorded.
class MsgHandlerTest : public platformtest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        wc::HttpAccessor::GetInstance().ResetForTests();
        PlatformMsgHandler::ResetStatics();
        PlatformMsgHandler::ResetHooks();
        wc::ImagePicker::DestroyInstance();
        wc::SoundRecorder::DestroyInstance();
        wc::SoundRecorder::m_record_finish_handler.reset();
        wc::SoundRecorder::m_volume_change_handler.reset();
        engine::FrameLoop::ClearQuitRequest();
        engine::SystemInfo::Reset();
        // A fixed version text, so the upload test can expect it back: it turns up there as the
        // mirelVersion field, "9.9".
        engine::SystemInfo::Get().engineVersion = [] { return std::string("9.9"); };
        main_ = engine::GameObject::Create("GameMain");
        PlatformMsgHandler::Init();
        ASSERT_NE(PlatformMsgHandler::GetInstance(), nullptr);
        // The scripts' side is a recorder: every stub passes its name and arguments to rec, which
        // joins them with commas into one entry of calls. Counting with select('#', ...) keeps nil
        // arguments, which # on a table could lose, and an empty string leaves an empty slot, as
        // in "get,-1,,0,true".
        ASSERT_EQ(Run(R"(
            calls = {}
            function rec(...)
                local n = select('#', ...)
                local t = {}
                for i = 1, n do t[i] = tostring((select(i, ...))) end
                calls[#calls + 1] = table.concat(t, ",")
            end
            function OnBackstageFlag(p) rec("OnBackstageFlag", p) end
            PlatformInterface = { CallScriptFunc = function(m) rec("CallScriptFunc", m) end }
            function onLogin(r) rec("login", r) end
            function onGet(...) rec("get", ...) end
            function onPick(...) rec("pick", ...) end
            function onRecord(...) rec("record", ...) end
            function onVolume(...) rec("volume", ...) end
            function onPause() rec("pause") end
            function onReback() rec("reback") end
        )"),
                  "");
    }
    // The static handlers that hold script functions are dropped first and the base TearDown runs
    // last. PlatformGet is cleared here because one test installs it and this SetUp does not touch
    // it.
    void TearDown() override {
        wc::HttpAccessor::GetInstance().ResetForTests();
        engine::Tasks::Clear();
        engine::Scene::DestroyAll();
        engine::FrameLoop::ClearQuitRequest();
        PlatformMsgHandler::ResetStatics();
        PlatformMsgHandler::ResetHooks();
        wc::HttpHooks::PlatformGet = nullptr;
        wc::SoundRecorder::m_record_finish_handler.reset();
        wc::SoundRecorder::m_volume_change_handler.reset();
        wc::ImagePicker::DestroyInstance();
        PlatformTest::TearDown();
    }
    // Looks a global Lua function up by name; the stubs defined in SetUp are the ones meant.
    wc::LuaFunctionPtr Fn(const char* name) { return wc::LuaScriptMgr::GetInstance().GetLuaFunction(name); }
    // Returns the recorded entries joined with ';' and empties the list in the same chunk, so each
    // use sees only what happened since the one before. No calls gives an empty string.
    std::string Calls() {
        EXPECT_EQ(Run("out = table.concat(calls, ';') calls = {}"), "");
        return Global("out");
    }
    // Posts one message and delivers it straight away, so its effects can be checked on return
    // without driving frames.
    void Send(const std::string& name, const std::string& arg) {
        HostActivity::SendMessage(name, arg);
        HostActivity::DeliverMessages();
    }
    engine::GameObject* main_ = nullptr;
};

// One table row per message and variant: each is sent alone, then the script calls, the log and
// the quit flag are compared with the row.
TEST_F(MsgHandlerTest, EveryInboundMessageReachesItsEffect) {
    // The login callback has to be in place before the LoginResult row, or the result would be
    // stored instead of passed on. TakeCalls then throws away the platform call that OpenLogin
    // made.
    wc::PlatformSDK::GetInstance().OpenLogin(Fn("onLogin"));
    HostActivity::TakeCalls();
    // Set once for three HttpGetResponse rows, so the test also relies on the callback staying
    // registered after it has been called.
    PlatformMsgHandler::SetHttpCallBack(Fn("onGet"));
    wc::ImagePicker::GetInstance().mCallback = Fn("onPick");
    wc::SoundRecorder::m_record_finish_handler = Fn("onRecord");
    wc::SoundRecorder::m_volume_change_handler = Fn("onVolume");
    float wheel = 0;
    std::vector<float> move;
    // These two messages reach neither the scripts nor an expected log line, so the hooks copy
    // their numbers into locals that are checked after the loop.
    PlatformMsgHandler::hooks.mouseWheel = [&](float d) { wheel = d; };
    PlatformMsgHandler::hooks.mouseMove = [&](float x, float y, float dx, float dy) { move = {x, y, dx, dy}; };

    struct Case {
        const char* name;
        const char* arg;
        const char* scripts;  // what the scripts saw
        const char* line;     // a log line it writes ("" none expected)
        bool quits;
    };
    // The argument formats show in the rows. A GET answer "body" becomes status 1, the text, its
    // length 4 and true, while "error" and an empty body both become -1, no text and 0. A
    // recording is split at '@', so "v.amr@12" gives the name and 12, and an argument without '@'
    // or a volume that is not a number calls nothing.
    const Case cases[] = {
        {"LoginResult", "token=secret", "login,token=secret", "LoginResult arrived", false},
        {"CallScriptFunc", "open_shop", "CallScriptFunc,open_shop", "", false},
        {"DYJBHS", "hello", "CallScriptFunc,hello", "DYJBHS message = hello", false},
        {"HttpGetResponse", "body", "get,1,body,4,true", "HttpGetResponse callback response", false},
        {"HttpGetResponse", "error", "get,-1,,0,true", "", false},
        {"HttpGetResponse", "", "get,-1,,0,true", "", false},
        {"ImagePicker_OnPickFinish", "a.jpg", "pick,true,a.jpg", ">>>>><<<<< ImagePicker_OnPickFinish -> a.jpg", false},
        {"ImagePicker_OnPickFinish", "", "pick,false,", ">>>> file_name is nil", false},
        {"SoundRecorderHelper_OnRecordFinish", "v.amr@12", "record,true,v.amr,12", "", false},
        {"SoundRecorderHelper_OnRecordFinish", "error@0", "record,false,error,0", "", false},
        {"SoundRecorderHelper_OnRecordFinish", "no separator", "", "", false},
        {"SoundRecorderHelper_VolumeChanged", "7", "volume,7", "", false},
        {"SoundRecorderHelper_VolumeChanged", "loud", "", "", false},
        {"AndroidJavaLog", "from java", "", "AndroidJavaLog : from java", false},
        {"IosOcLog", "from oc", "", "IosOcLog : from oc", false},
        {"OnStart", "", "", "PlatformMsgHandler>>>>><<<<< OnStart -> ", false},
        {"OnPause", "", "", "PlatformMsgHandler>>>>><<<<< OnPause -> ", false},
        {"OnStop", "", "", "PlatformMsgHandler>>>>><<<<< OnStop -> ", false},
        {"OnRestart", "", "", "PlatformMsgHandler>>>>><<<<< OnRestart -> ", false},
        {"OnResume", "", "", "PlatformMsgHandler>>>>><<<<< OnResume -> ", false},
        {"StartPostNetProfilerFile", "", "", "webgl环境兼容提示：StartPostNetProfilerFile", false},
        {"OnMouseWheel", "2.5", "", "", false},
        {"OnMouseMove", "1,2,3,4", "", "", false},
        {"QuitGame", "bye", "", "QuitGame begin", true},
        {"ClearVersionFile", "", "", "", true},
    };
    // Collects the names sent, to be held against MessageNames() at the end: a message added to
    // the handler without a row here fails the test.
    std::vector<std::string> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "(" + c.arg + ")");
        seen.push_back(c.name);
        // The old capture is destroyed before the new one is built; a plain assignment would build
        // the new one while the old one was still alive. A fresh capture per row keeps an earlier
        // row's line from satisfying a later one.
        log_.reset();
        log_ = std::make_unique<wctest::LogCapture>();
        // Without this the request left by QuitGame would still be set for ClearVersionFile, and
        // that row would pass without quitting anything.
        engine::FrameLoop::ClearQuitRequest();
        Send(c.name, c.arg);
        EXPECT_EQ(Calls(), c.scripts);
        if (*c.line) {
            EXPECT_TRUE(log_->Has(c.line)) << log_->Text();
        }
        // Compared for every row, so a message that should leave the game running fails if it asks
        // to quit.
        EXPECT_EQ(engine::FrameLoop::quitRequested(), c.quits);
        // The login result names the player's account: never in the log.
        EXPECT_FALSE(log_->Has("secret"));
    }
    // Both values can be compared exactly, since 2.5 and the small whole numbers have exact float
    // forms.
    EXPECT_EQ(wheel, 2.5f);
    EXPECT_EQ(move, (std::vector<float>{1, 2, 3, 4}));
    // The table covers every message name the platform sends.
    for (const std::string& name : PlatformMsgHandler::MessageNames())
        EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << name;
}

TEST_F(MsgHandlerTest, LoginResultBeforeTheScriptsAskIsReplayedAndLogoutDropsIt) {
    // Starts from an SDK object with no login callback, so the result that comes next has nobody
    // to go to and must be kept.
    wc::PlatformSDK::DestroyInstance();
    Send("LoginResult", "first");
    EXPECT_EQ(Calls(), "");
    // Registering the callback hands over the stored result at once, with no further message from
    // the platform.
    wc::PlatformSDK::GetInstance().OpenLogin(Fn("onLogin"));
    EXPECT_EQ(Calls(), "login,first");
    // A logout clears a stored result: the next login asks the platform.
    wc::PlatformSDK::GetInstance().mCallback.reset();
    // The callback was just dropped, so "second" is stored in the same way as "first" was.
    Send("LoginResult", "second");
    // The logout text is still forwarded to the scripts like any other DYJBHS message; dropping
    // the stored result comes on top of that.
    Send("DYJBHS", "logout");
    EXPECT_EQ(Calls(), "CallScriptFunc,logout");
    // Empties the list of platform calls, so that the last entry read below can only come from the
    // OpenLogin that follows.
    HostActivity::TakeCalls();
    wc::PlatformSDK::GetInstance().OpenLogin(Fn("onLogin"));
    EXPECT_EQ(Calls(), "");
    auto calls = HostActivity::TakeCalls();
    // Stops the test here if nothing was called, because back() on an empty vector is undefined.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().key, "OpenLogin");
}

TEST_F(MsgHandlerTest, PauseAndFocusWriteTheirLinesAndCallTheScripts) {
    wc::PlatformSDK::GetInstance().SetPauseCallback(Fn("onPause"));
    wc::PlatformSDK::GetInstance().SetRebackCallback(Fn("onReback"));
    // The two callbacks log to different places: the pause lines are looked for in the log
    // capture, the focus lines arrive at an engine Debug receiver.
    std::vector<std::string> engineLines;
    engine::Debug::AddReceiver([&](const std::string& text, const std::string&, engine::LogType) {
        engineLines.push_back(text);
    });
    PlatformMsgHandler& h = *PlatformMsgHandler::GetInstance();
    // Focus is set first because both kinds of line print the pause state and then the focus
    // state. Pausing afterwards gives "True True", resuming "False True", and losing focus at the
    // end "False  False".
    h.OnApplicationFocus(true);
    h.OnApplicationPause(true);
    // The global OnBackstageFlag runs before the registered callback, on pausing as well as on
    // coming back.
    EXPECT_EQ(Calls(), "OnBackstageFlag,true;pause");
    h.OnApplicationPause(false);
    EXPECT_EQ(Calls(), "OnBackstageFlag,false;reback");
    h.OnApplicationFocus(false);
    // The receiver holds a reference to the local engineLines, so it must be gone before this
    // function returns. The call removes every receiver, not just this one.
    engine::Debug::RemoveAllReceivers();
    EXPECT_TRUE(log_->Has("OnApplicationPause True True"));
    EXPECT_TRUE(log_->Has("OnApplicationPause False True"));
    EXPECT_NE(std::find(engineLines.begin(), engineLines.end(), "OnApplicationFocus  False  True"), engineLines.end());
    EXPECT_NE(std::find(engineLines.begin(), engineLines.end(), "OnApplicationFocus  False  False"), engineLines.end());
}

TEST_F(MsgHandlerTest, NetworkKindAsksAllFourAndAMobileKindWins) {
    struct Case {
        const char *g2, *g3, *g4, *wifi, *kind;
    };
    // The answers are tried in the order 2g, 3g, 4g, wifi. In the first row 2g, 4g and wifi all
    // say "true" and the result is "2g"; wifi is reported only when no mobile kind is connected,
    // and "default" when nothing is.
    const Case cases[] = {
        {"true", "false", "true", "true", "2g"},   {"false", "true", "true", "false", "3g"},
        {"false", "false", "true", "true", "4g"},  {"false", "false", "false", "true", "wifi"},
        {"false", "false", "false", "false", "default"},
    };
    for (const Case& c : cases) {
        HostActivity::SetAnswer("Is2GConnected", c.g2);
        HostActivity::SetAnswer("Is3GConnected", c.g3);
        HostActivity::SetAnswer("Is4GConnected", c.g4);
        HostActivity::SetAnswer("IsWifiConnected", c.wifi);
        // Clears what came before, so the count below covers GetNetType alone.
        HostActivity::TakeCalls();
        EXPECT_EQ(PlatformMsgHandler::GetNetType(), c.kind);
        // Four calls are expected even when the first answer already decides the kind: the checks
        // are not cut short.
        EXPECT_EQ(HostActivity::TakeCalls().size(), 4u) << c.kind;
    }
}

TEST_F(MsgHandlerTest, PlatformConfigBoolReadsAnIntegerAndKeepsTheValueOnAnError) {
    ASSERT_EQ(Run("PlatformTable = { common = { on = 1, off = 0, text = '3', word = 'yes' } }"), "");
    struct Case {
        const char* key;
        bool start, expect, logged;
    };
    // The first three rows start from the opposite of the expected value, so they pass only if the
    // variable is written: 1 gives true, 0 false and the text '3' true, being a non-zero integer.
    // 'yes' and the missing key cannot be read as integers, so the starting value stays and an
    // error is logged.
    const Case cases[] = {{"on", false, true, false},  {"off", true, false, false}, {"text", false, true, false},
                          {"word", true, true, true},  {"missing", false, false, true}};
    for (const Case& c : cases) {
        log_.reset();
        log_ = std::make_unique<wctest::LogCapture>();
        bool v = c.start;
        PlatformMsgHandler::ReadPlatformConfigBool(c.key, v);
        EXPECT_EQ(v, c.expect) << c.key;
        EXPECT_EQ(log_->Has("Read Config Error: "), c.logged) << c.key;
    }
}

TEST_F(MsgHandlerTest, PlatformGetParksTheCallbackAndLogsNoQuery) {
    // As the composition root installs it.
    wc::HttpHooks::PlatformGet = &PlatformMsgHandler::PlatformGet;
    auto request = wc::HttpManager::Create();
    // The .invalid ending is reserved and never resolves, so the request can only succeed by going
    // through the installed hook.
    request->SetUrl("http://example.invalid/api/get.php");
    // The space shows the escaping: "abc 1" must reach the platform as "abc%201". The key also
    // serves as the word the log is searched for below.
    request->SetParams("token", "abc 1");
    request->SetParams("n", "2");
    request->SetCallBackFunc(Fn("onGet"));
    HostActivity::TakeCalls();
    request->AsyncHttpGetRequest();
    auto calls = HostActivity::TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].key, "DoGetRequest");
    EXPECT_EQ(calls[0].data, "http://example.invalid/api/get.php?token=abc%201&n=2");
    EXPECT_TRUE(log_->Has("call java DoGetRequest"));
    EXPECT_FALSE(log_->Has("token")) << log_->Text();
    // Two answers to one request: the parked callback is not used up by the first, so the second
    // arrives too, with its own length, 5 for "again".
    Send("HttpGetResponse", "ok");
    Send("HttpGetResponse", "again");
    EXPECT_EQ(Calls(), "get,1,ok,2,true;get,1,again,5,true");
}

// ---------------------------------------------------------------- reports

class ReportTest : public MsgHandlerTest {
protected:
    // The base SetUp has to come first, since it resets the hooks and would wipe out those
    // installed here. The hooks and the server's handler read the fixture's members when they are
    // called, so a test can change status_, flag_ or url_ after this point.
    void SetUp() override {
        MsgHandlerTest::SetUp();
        server_ = std::make_unique<wctest::HttpTestServer>([this](const wctest::HttpTestRequest&) {
            wctest::HttpTestResponse r;
            r.status = status_;
            r.body = "thanks";
            return r;
        });
        ASSERT_TRUE(server_->Start());
        HostActivity::SetAnswer("GetDeviceId", "dev-1");
        HostActivity::SetAnswer("GetSignalId", "sig-1");
        HostActivity::SetAnswer("IsWifiConnected", "true");
        PlatformMsgHandler::hooks.ditchName = [] { return std::string("12"); };
        PlatformMsgHandler::hooks.uploadLogFlag = [this] { return flag_; };
        PlatformMsgHandler::hooks.uploadLogUrl = [this] { return url_; };
        PlatformMsgHandler::hooks.globalVersion = [] { return 321; };
        PlatformMsgHandler::hooks.staticUrl = [this] { return server_->Url("/static"); };
        url_ = server_->Url("/upload");
    }
    // Stops the server while the fixture is still whole. One test has already stopped it by then,
    // so Stop has to accept a second call.
    void TearDown() override {
        server_->Stop();
        MsgHandlerTest::TearDown();
    }
    // Drives frames until n requests have arrived, then a few more so that a surplus one has a
    // chance to show. Running out of time is not reported, so a caller that needs exactly n must
    // check the size itself.
    std::vector<wctest::HttpTestRequest> WaitFor(std::size_t n) {
        // Only a guard against a hang; a loaded machine may take a while.
        wc::test::DriveUntil([&] { return server_->Requests().size() >= n; }, 30000);
        wc::test::DriveFrames(3);
        return server_->Requests();
    }
    // The form parts without a file name, in the order of the body, so comparing the result with a
    // list checks the order of the fields too.
    static std::vector<std::pair<std::string, std::string>> Fields(const wctest::HttpTestRequest& r) {
        std::vector<std::pair<std::string, std::string>> out;
        for (auto& p : wctest::SplitMultipart(r.Header("content-type"), r.body))
            if (p.fileName.empty()) out.emplace_back(p.name, p.data);
        return out;
    }
    // The first part that carries a file name, or an empty part if there is none.
    static wctest::FormPart FilePart(const wctest::HttpTestRequest& r) {
        for (auto& p : wctest::SplitMultipart(r.Header("content-type"), r.body))
            if (!p.fileName.empty()) return p;
        return {};
    }
    // Writes exactly size bytes, the letters a to z over and over, in binary mode so that nothing
    // is translated. It returns the full path because an uploaded log begins with that path.
    std::string WriteLog(const std::string& name, std::size_t size) {
        const std::string path = writable_ + "/" + name;
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>('a' + i % 26));
        return path;
    }
    std::unique_ptr<wctest::HttpTestServer> server_;
    int status_ = 200;
    bool flag_ = true;
    std::string url_;
};

TEST_F(ReportTest, LogUploadSendsThePreviousRunsFilesInNameOrderWithTheFieldsInOrderOncePerRun) {
    // Ten MiB is well over the 4194304 byte limit, so this file gets cut. It is written before
    // last_log_0.log, so sending in order of creation would not pass for name order.
    const std::string big = WriteLog("last_log_1.log", 10 * 1024 * 1024);
    const std::string small = WriteLog("last_log_0.log", 100);
    WriteLog("log_2026_01_01.log", 50);  // this run's: not sent
    PlatformMsgHandler::GetInstance()->StartPostUpload("player", false);
    auto requests = WaitFor(2);
    ASSERT_EQ(requests.size(), 2u);
    // Most values trace back to the setup: 321 from the globalVersion hook, "9.9" from the engine
    // version, "dev-1" from GetDeviceId, "12" from ditchName, "wifi" from the connection answer
    // and "player" from the call above.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"appName", "Velmaris"},   {"appVersion", "321"},         {"engineVersion", "137544"},
        {"mirelVersion", "9.9"},   {"client_uid", "dev-1"},       {"deviceInfo", "desktop"},
        {"ditch_name", "12"},      {"fileType", "log"},           {"game", "w4kgame"},
        {"netType", "wifi"},       {"problemMsg", "log upload"},  {"platUserName", "player"}};
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.Path(), "/upload");
        EXPECT_EQ(Fields(r), expected);
    }
    // Started one after another in name order; each is its path line and
    // at most 4194304 bytes of the file.
    std::vector<std::string> bodies;
    for (const auto& r : requests) bodies.push_back(FilePart(r).data);
    // The order of arrival is not relied on, so the bodies are told apart by size: the small file
    // comes first.
    std::sort(bodies.begin(), bodies.end(), [](auto& a, auto& b) { return a.size() < b.size(); });
    const auto part = FilePart(requests[0]);
    EXPECT_EQ(part.name, "clientLog");
    EXPECT_EQ(part.fileName, "clientLog.dat");
    EXPECT_EQ(part.contentType, "application/octet-stream");
    // The path, one newline and the 100 bytes of the file.
    EXPECT_EQ(bodies[0].size(), small.size() + 1 + 100);
    EXPECT_EQ(bodies[0].substr(0, small.size() + 1), small + "\n");
    EXPECT_EQ(bodies[1].size(), big.size() + 1 + 4194304u);
    EXPECT_EQ(bodies[1].substr(0, big.size() + 1), big + "\n");
    // The server has a request before the client has logged its outcome, so the two status lines
    // need a wait of their own.
    EXPECT_TRUE(wc::test::DriveUntil([&] { return log_->Count("Status Code: 200") == 2; }, 30000));
    // The start lines in the log give the order in which the posts began, whatever order the
    // server saw them in.
    EXPECT_LT(log_->Text().find(" Upload Last GameLog " + small), log_->Text().find(" Upload Last GameLog " + big));
    // Once per run.
    PlatformMsgHandler::GetInstance()->StartPostUpload("player", true);
    // The second start passed true where the first passed false, so the one upload per run is
    // shared by both kinds. The frames give a post that should not exist time to arrive.
    wc::test::DriveFrames(5);
    EXPECT_EQ(server_->Requests().size(), 2u);
}

TEST_F(ReportTest, ReconnectSendsThisRunsFilesOnly) {
    // Must be set before the lists are built: the name of the current log decides which files
    // belong to this run, here the file itself and its "_1" continuation.
    wc::ZLog::m_log_name = "log_2026_02_03";
    WriteLog("last_log_0.log", 10);
    const std::string current = WriteLog("log_2026_02_03.log", 10);
    const std::string next = WriteLog("log_2026_02_03_1.log", 10);
    EXPECT_EQ(PlatformMsgHandler::LogFilesToSend(true), (std::vector<std::string>{current, next}));
    EXPECT_EQ(PlatformMsgHandler::LogFilesToSend(false), (std::vector<std::string>{writable_ + "/last_log_0.log"}));
}

TEST_F(ReportTest, NothingGoesWithTheSwitchOffAndASecondStartDoesNothingEvenWithoutFiles) {
    WriteLog("last_log_0.log", 10);
    // With the switch off a start leaves is_upload_last_log unset, so the run's upload is still
    // available later.
    flag_ = false;
    PlatformMsgHandler::GetInstance()->StartPostUpload("p", false);
    EXPECT_TRUE(log_->Has("upload log ===> False Open"));
    EXPECT_FALSE(PlatformMsgHandler::is_upload_last_log);
    // Every channel obeys the switch and the configured address.
    PlatformMsgHandler::hooks.ditchName = [] { return std::string("78"); };
    PlatformMsgHandler::GetInstance()->StartPostUpload("p", false);
    wc::test::DriveFrames(5);
    EXPECT_TRUE(server_->Requests().empty());
    // With nothing to send the run's upload is still spent.
    flag_ = true;
    std::filesystem::remove(writable_ + "/last_log_0.log");
    PlatformMsgHandler::GetInstance()->StartPostUpload("p", false);
    EXPECT_TRUE(PlatformMsgHandler::is_upload_last_log);
    // Now there is a file and the switch is on, so only the spent upload can hold the post back.
    WriteLog("last_log_0.log", 10);
    PlatformMsgHandler::GetInstance()->StartPostUpload("p", false);
    wc::test::DriveFrames(5);
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(ReportTest, TheUploadAddressIsHttpsUnlessPlainHttpIsOnLoopback) {
    struct Case {
        const char* configured;
        const char* address;  // "" refused
    };
    const Case cases[] = {
        {"reports.example.com/up", "https://reports.example.com/up"},
        {"https://reports.example.com/up", "https://reports.example.com/up"},
        {"http://reports.example.com/up", ""},
        {"http://127.0.0.1:9/up", "http://127.0.0.1:9/up"},
        {"http://[::1]:9/up", "http://[::1]:9/up"},
        {"http://localhost/up", "http://localhost/up"},
        {"ftp://reports.example.com/up", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PlatformMsgHandler::LogUploadAddress(c.configured), c.address) << c.configured;
    // With this setting on, the same http address that was refused in the table is returned
    // unchanged.
    wc::Settings::Set(wc::kReportAllowPlainHttp.Key(), "true");
    EXPECT_EQ(PlatformMsgHandler::LogUploadAddress("http://reports.example.com/up"), "http://reports.example.com/up");
}

TEST_F(ReportTest, LogcatGoesOnceWholeWithItsFileTypeAndBlocksALaterLogUpload) {
    std::filesystem::create_directories(writable_ + "/Documents");
    {
        // The inner block closes the stream, so all 5 MiB are on disk before the upload reads
        // them.
        std::ofstream out(writable_ + "/Documents/last_logcat.log", std::ios::binary);
        out << std::string(5 * 1024 * 1024, 'x');
    }
    // Gives the later log upload something to send; without it, the absence of a second request
    // would prove nothing.
    WriteLog("last_log_0.log", 10);
    wc::WDevice::GetInstance().PostUploadLogcat("cat");
    auto requests = WaitFor(1);
    ASSERT_EQ(requests.size(), 1u);
    auto fields = Fields(requests[0]);
    // Guards the fixed positions 7 and 11 read below.
    ASSERT_EQ(fields.size(), 12u);
    EXPECT_EQ(fields[7], (std::pair<std::string, std::string>{"fileType", "logcat"}));
    EXPECT_EQ(fields[11], (std::pair<std::string, std::string>{"platUserName", "cat"}));
    // The exact file size shows two differences from a log upload: no path line in front and no
    // cut at 4194304 bytes.
    EXPECT_EQ(FilePart(requests[0]).data.size(), 5u * 1024 * 1024);
    EXPECT_TRUE(log_->Has("Upload logcat finished."));
    wc::WDevice::GetInstance().PostUploadLogcat("cat");
    EXPECT_TRUE(log_->Has("Upload logcat error, logcat has already uploaded"));
    // The completed post spent this run's log upload as well.
    ASSERT_TRUE(wc::test::DriveUntil([&] { return PlatformMsgHandler::is_upload_last_log; }, 30000));
    wc::WDevice::GetInstance().PostUploadLog("p");
    wc::test::DriveFrames(5);
    EXPECT_EQ(server_->Requests().size(), 1u);
}

TEST_F(ReportTest, MilestonesAreGetsWithTheirQueryInOrderAndNoneDuringAStoreReview) {
    // Calls the SDK's webLog hook instead of WebLog itself, so the test also covers the link
    // between the two.
    wc::PlatformSDK::GetInstance().hooks.webLog("sdk_success");
    auto requests = WaitFor(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target,
              "/static?ditch_name=12&client_uid=dev-1&static_deviceid=sig-1&client_type=desktop&system_type=" +
                  wc::Util::GetPlatForm() + "&game_type=" + wc::Util::GetPlatForm() + "&ac=sdk_success");
    bool review = true;
    // From here the hook reports true, and the next milestone must not produce a request; the
    // count stays at the one from before.
    PlatformMsgHandler::hooks.storeReview = [&] { return review; };
    PlatformMsgHandler::WebLog("update_res_error", 61);
    wc::test::DriveFrames(5);
    EXPECT_EQ(server_->Requests().size(), 1u);
}

TEST_F(ReportTest, AFailedReportIsLoggedAndDropped) {
    // The server's handler reads this for each request, so the change takes effect although the
    // server is already running.
    status_ = 500;
    WriteLog("last_log_0.log", 10);
    PlatformMsgHandler::GetInstance()->StartPostUpload("p", false);
    WaitFor(1);
    wc::test::DriveUntil([&] { return log_->Has("Status Code: 500"); });
    EXPECT_TRUE(log_->Has("Status Code: 500"));
    // No server at all: the post ends with its error, the game goes on.
    PlatformMsgHandler::ResetStatics();
    // After ResetStatics a new Init stands in for a fresh run. Without the reset the next
    // StartPostUpload would do nothing, as this run's upload has been used.
    PlatformMsgHandler::Init();
    // The configured address still points at the stopped server and last_log_0.log is still there,
    // so a post is started and cannot connect. Status 0 in the log stands for having had no HTTP
    // answer.
    server_->Stop();
    PlatformMsgHandler::GetInstance()->StartPostUpload("p", false);
    EXPECT_TRUE(wc::test::DriveUntil([&] { return log_->Has("Status Code: 0"); }));
    // The post step ended and spent the run's upload.
    EXPECT_TRUE(PlatformMsgHandler::is_upload_last_log);
}

}  // namespace
