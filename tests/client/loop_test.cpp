// The frame steps, unload requests, cache clearing, the low-memory notice,
// the engine-log receiver and the quit sequence.
#include <algorithm>

#include "client/ClientBoot.h"
#include "scene/MapInstance.h"
#include "tests/client/ClientFixture.h"

namespace wc::test {
namespace {

class LoopTest : public ClientTest {
protected:
    // The client started, its start-up over and the scripts started (without
    // a configuration service the update finishes in frame 4, the scripts
    // start in frame 5). The game's functions the driver calls exist.
    void StartUp() {
        LuaScriptMgr::GetInstance().DoString(
            "function start() end function Stop() end function OnCreateUiManager() end "
            "function OnLowMemory() end function update() end function LateUpdate() end "
            "function FixedUpdate() end");
        // The camera comes before InstallClient because the driver is placed on it. After the five
        // frames, both ASSERTs confirm that the driver exists and that start-up is over.
        MakeCamera();
        InstallClient();
        RunFrames(5);
        ASSERT_NE(wClientProxy::instance, nullptr);
        ASSERT_TRUE(wClientProxy::instance->mAwakeInitOver);
        // Drops the start-up's events, so the counts and call lists in a test begin from nothing.
        events_.clear();
    }
    // Counts the log line written at each release of unused assets. The release itself leaves no
    // other trace that these tests look at.
    int Unloads() const { return Count("KeyPath: Do UnloadUnusedAssets!"); }
};

TEST_F(LoopTest, OneFrameCallsTheManagersInTheFixedOrder) {
    StartUp();
    // A frame one fixed step long: one fixed step, then the update, then the
    // late update.
    RunFrames(1, engine::Time::fixedDeltaTime());
    // Compares the whole list, so a call that is added, lost or moved fails the test. A new
    // manager called each frame must be entered at its place here.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "LuaScriptMgr.FixedUpdate",
                           "LuaScriptMgr.Update",
                           "UpdateControllerEx.Update",
                           "ModelDataManager.OnUpdate",
                           "FxManager.OnUpdate",
                           "PoolManager.OnUpdate",
                           "InputEventManager.OnUpdate",
                           "Aoi.OnUpdate",
                           "DownloadManager.Update",
                           "ResService.Update",
                           "UIResourceManager.TryUnloadUIResouce(false)",
                           "GameUIManager.OnUpdate",
                           "CSSleepManager.OnTick",
                           "PrefabSceneLoadManager.Update",
                           "LuaScriptMgr.LateUpate",
                           "ModelDataManager.OnLateUpdate",
                           "BatchManager.OnLateUpdate",
                           "GameUIManager.OnLateUpdate",
                       }));
}

TEST_F(LoopTest, ClockIsStoredEveryFrameAlsoBeforeStartUpIsOver) {
    // A script update function that keeps the deltas it is given.
    LuaScriptMgr& scripts = LuaScriptMgr::GetInstance();
    scripts.DoString("deltas = {} function update(dt) deltas[#deltas + 1] = dt end");
    // The update function is registered by hand before the driver is installed, because this test
    // does not use StartUp and its script functions.
    scripts.SetLuaUpdateFun("update");
    auto deltas = [&] {
        std::vector<float> out;
        // Lua arrays start at 1. The first index that holds no number ends the reading, so the
        // helper needs no length from the script.
        for (int i = 1;; ++i) {
            auto v = scripts.DoString("return deltas[" + std::to_string(i) + "]");
            if (!v || v->empty() || !(*v)[0].Get<double>()) break;
            out.push_back(static_cast<float>(*(*v)[0].Get<double>()));
        }
        return out;
    };
    MakeCamera();
    InstallClient();
    // Half speed separates the two clocks: the driver's time must ignore the scale, while the
    // delta given to the scripts must follow it.
    engine::Time::setTimeScale(0.5f);
    RunFrames(1, 0.25);
    // Frame 1: start-up is not over, yet the clock moves (real time, not
    // scaled by the time scale) and no manager is called per frame.
    EXPECT_FLOAT_EQ(wClientProxy::GlobalNowTime, 0.25f);
    EXPECT_FLOAT_EQ(ResCommon::GlobalNowTime, 0.25f);
    EXPECT_TRUE(deltas().empty());
    // Three frames of 0.25 s bring the clock to 0.75. Just one of them has called the script
    // function so far, with 0.25 * 0.5 = 0.125.
    RunFrames(2, 0.25);
    EXPECT_FLOAT_EQ(wClientProxy::GlobalNowTime, 0.75f);
    EXPECT_FLOAT_EQ(ResCommon::GlobalNowTime, 0.75f);
    // The scripts get the scaled delta.
    ASSERT_EQ(deltas().size(), 1u);
    EXPECT_FLOAT_EQ(deltas()[0], 0.125f);
}

// Requests add up until their sum reaches the threshold, then the release runs within that same
// request and the sum starts again.
TEST_F(LoopTest, UnloadRunsWhenTheWeightsReachTheThreshold) {
    struct Case {
        int threshold;
        std::vector<int> weights;
        std::vector<int> unloadsAfterEach;
    };
    // With threshold 3 the third and the sixth request of weight 1 release. With 5, the 4 is too
    // little, 4 + 2 passes it, and 9 is enough alone. Requests of weight 0 add nothing and so
    // cannot reach 10.
    const Case cases[] = {
        {3, {1, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 1, 2}},
        {5, {4, 2, 9}, {0, 1, 2}},
        {10, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        // Each case needs a fresh client, so the fixture is taken down and set up by hand. This
        // order keeps the calls paired: the framework's own SetUp is undone here, and its final
        // TearDown matches the last SetUp.
        TearDown();
        SetUp();
        StartUp();
        wClientProxy::SetGCWeightThreshold(c.threshold);
        for (std::size_t i = 0; i < c.weights.size(); ++i) {
            wClientProxy::UnloadUnusedAssets(c.weights[i]);
            EXPECT_EQ(Unloads(), c.unloadsAfterEach[i]) << "after request " << i;
        }
    }
}

TEST_F(LoopTest, DefaultThresholdUnloadsAtTheSixHundredthRequestOfWeightOne) {
    StartUp();
    // One request short of 600. The flag is already true at this point, so it says that requests
    // are waiting and not that a release is due.
    for (int i = 0; i < 599; ++i) wClientProxy::UnloadUnusedAssets(1);
    EXPECT_EQ(Unloads(), 0);
    EXPECT_TRUE(wClientProxy::mNeedUnloadUnusedAssets);
    EXPECT_EQ(wClientProxy::mNeedUnloadUnusedAssetsWeight, 599);
    wClientProxy::UnloadUnusedAssets(1);
    EXPECT_EQ(Unloads(), 1);
    // The release clears the sum and the flag together, so the next request begins a new round.
    EXPECT_EQ(wClientProxy::mNeedUnloadUnusedAssetsWeight, 0);
    EXPECT_FALSE(wClientProxy::mNeedUnloadUnusedAssets);
}

// A script object nothing holds any more, whose finalizer marks the global
// "finalized" (and raises "boom" when `fail`). The state's own collector is
// stopped, so only a full collection runs the finalizer.
void DropFinalizedObject(bool fail) {
    // Lua 5.1 runs finalizers for userdata but not for tables, hence newproxy. Error level 0 keeps
    // the script position out of the message, so the driver's log line can be matched against a
    // plain "boom".
    LuaScriptMgr::GetInstance().DoString(std::string("collectgarbage('stop') finalized = false ") +
                                         "local p = newproxy(true) getmetatable(p).__gc = function() "
                                         "finalized = true " +
                                         (fail ? "error('boom', 0) " : "") + "end p = nil");
}

// Reads the global through the C API and pops the one value it pushed, so the Lua stack is left as
// it was. A global that is not set counts as false.
bool Finalized() {
    lua_State* L = LuaScriptMgr::GetInstance().GetL();
    lua_getglobal(L, "finalized");
    const bool done = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return done;
}

// Runs once with a finalizer that succeeds and once with one that raises, since an error during
// the collection must not keep the driver from finishing its bookkeeping.
TEST_F(LoopTest, UnloadTaskReleasesWaitsOneFrameThenCollects) {
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail);
        TearDown();
        SetUp();
        StartUp();
        DropFinalizedObject(fail);
        // With false, the assets are released inside this call and the collection is left to a
        // task that continues in the next frame.
        wClientProxy::DoUnloadUnusedAssets(false);
        // The collection has to clear this sum as well; otherwise the 7 would still count towards
        // the next release.
        wClientProxy::mNeedUnloadUnusedAssetsWeight = 7;  // requests between release and collection
        // The release is in this frame, the collection in the next.
        EXPECT_EQ(Unloads(), 1);
        EXPECT_FALSE(Finalized());
        // The clock moves on by 2 s, so the check on mLastGcTime shows that the time of the
        // collection is stored and not that of the release.
        RunFrames(1, 2.0);
        EXPECT_TRUE(Finalized());
        EXPECT_EQ(wClientProxy::mNeedUnloadUnusedAssetsWeight, 0);
        EXPECT_FLOAT_EQ(wClientProxy::mLastGcTime, wClientProxy::GlobalNowTime);
        // The error text is logged once and goes no further. The sum and the time checked above
        // are updated in the failing case too.
        EXPECT_EQ(Count(" GC.Collect() has error : boom"), fail ? 1 : 0);
    }
}

TEST_F(LoopTest, GarbageCollectionOnlyCollectsAtOnce) {
    StartUp();
    DropFinalizedObject(false);
    // With true, the collection happens inside this call. No frame is run, and the release line
    // must not appear.
    wClientProxy::DoUnloadUnusedAssets(true);
    EXPECT_TRUE(Finalized());
    EXPECT_EQ(Unloads(), 0);
    EXPECT_EQ(Count("KeyPath: WclientProxy do gc.collect !"), 1);
}

TEST_F(LoopTest, TimedUnloadRunsOnlyOnceTheDelayHasPassed) {
    StartUp();
    // With a delay of 100 after a collection at 50, the next unload is due at 150.
    wClientProxy::mGCDelayTime = 100;
    wClientProxy::mLastGcTime = 50;
    struct Step {
        float now;
        int unloads;
    };
    // At 149.5 it is too early, and 150 is exactly enough. That unload must move the stored time
    // itself, since no frame runs in between: measured from 50, the step at 200 would unload
    // again. From 150, the next one is due at 250.
    for (Step s : {Step{149.5f, 0}, Step{150, 1}, Step{200, 1}, Step{250, 2}}) {
        wClientProxy::GlobalNowTime = s.now;
        wClientProxy::CheckUnloadUnusedAssets();
        EXPECT_EQ(Unloads(), s.unloads) << "at " << s.now;
    }
}

TEST_F(LoopTest, ClearingCachesHalvesTimesWithFloorsAndCapsTileCounts) {
    StartUp();
    struct After {
        float templateTime, modelTime, wornTime;
        int maxTiles, minTiles;
    };
    // Takes a snapshot of the five values that clearing changes. The worn time comes from the
    // record of the tier in force.
    auto now = [] {
        return After{CommonConst::TemplateFactoryCacheTime, CommonConst::ModelResCacheTime,
                     HardWareQuality::GetQualityInfo().mWornTime, CommonConst::SceneTileResMaxCacheCnt,
                     CommonConst::SceneTileResMinCacheCnt};
    };
    auto expect = [](const After& got, const After& want) {
        EXPECT_FLOAT_EQ(got.templateTime, want.templateTime);
        EXPECT_FLOAT_EQ(got.modelTime, want.modelTime);
        EXPECT_FLOAT_EQ(got.wornTime, want.wornTime);
        EXPECT_EQ(got.maxTiles, want.maxTiles);
        EXPECT_EQ(got.minTiles, want.minTiles);
    };
    // The second call halves the two cache times again, from 30 to 15. The worn time stays at its
    // floor of 60, and the tile counts stay at 40 and 20, as they are capped and not halved.
    wClientProxy::ImmediateClearCache();
    expect(now(), {30, 30, 60, 40, 20});
    wClientProxy::ImmediateClearCache();
    expect(now(), {15, 15, 60, 40, 20});
    // Both clears make the same five calls in the same order, so the expected list holds the
    // sequence twice.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "PoolManager.ClearAllCache(false)", "FxManager.ReleaseAllCacheEffectTexture",
                           "UIResourceManager.TryUnloadUIResouce(true)", "TemplateFactoryManager.ImmediateReleaseAllUnUsedFactory",
                           "ModelResourceManager.ImmediateReleaseAllUnUsedCache",
                           "PoolManager.ClearAllCache(false)", "FxManager.ReleaseAllCacheEffectTexture",
                           "UIResourceManager.TryUnloadUIResouce(true)", "TemplateFactoryManager.ImmediateReleaseAllUnUsedFactory",
                           "ModelResourceManager.ImmediateReleaseAllUnUsedCache"}));

    // The minimum count follows the new maximum, not the old minimum; the
    // worn time of the tier in force only.
    CommonConst::SceneTileResMaxCacheCnt = 10;
    // Below the cap, the maximum of 10 is kept and the minimum rises from 5 to 10. Together with
    // the 40 and 20 above, the minimum comes out as the smaller of 20 and the maximum.
    CommonConst::SceneTileResMinCacheCnt = 5;
    HardWareQuality::SetPlayerQualityLevel(1);
    // 300 lies well above the floor, so it is really halved, to 150. The low record is not in
    // force and keeps its 60.
    HardWareQuality::mMediumQuality.mWornTime = 300;
    wClientProxy::ImmediateClearCache();
    EXPECT_EQ(CommonConst::SceneTileResMaxCacheCnt, 10);
    EXPECT_EQ(CommonConst::SceneTileResMinCacheCnt, 10);
    EXPECT_FLOAT_EQ(HardWareQuality::mMediumQuality.mWornTime, 150);
    EXPECT_FLOAT_EQ(HardWareQuality::mLowQuality.mWornTime, 60);
}

TEST_F(LoopTest, LowMemoryNoticesUnloadAtMostOncePerInterval) {
    struct Case {
        const char* name;
        std::vector<float> noticeTimes;
        std::vector<int> unloadsAfterEach;
        float lastLowMemoryTime;
    };
    // The interval is 300 and the stored time starts at 0, so 100 is too early and 400 is not.
    // From 400, a notice at 700 unloads and one at 699 does not. In the last case 750 is 350 after
    // 400; had the notice at 600 moved the time, only 150 would have passed.
    const Case cases[] = {
        {"first notice within the first interval is recent", {100}, {0}, 0},
        {"two notices an interval apart both unload", {400, 700}, {1, 2}, 700},
        {"a notice soon after an unloading one only clears", {400, 699}, {1, 1}, 400},
        {"the recent notice does not move the time", {400, 600, 750}, {1, 1, 2}, 750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartUp();
        for (std::size_t i = 0; i < c.noticeTimes.size(); ++i) {
            // The clock is set by hand and the notice is called directly. A frame in between would
            // store a new time over this one.
            wClientProxy::GlobalNowTime = c.noticeTimes[i];
            wClientProxy::instance->OnLowMemory();
            EXPECT_EQ(Unloads(), c.unloadsAfterEach[i]) << "notice " << i;
        }
        // The time moves only with a notice that unloaded, so it equals the last such notice, or 0
        // if there was none.
        EXPECT_FLOAT_EQ(wClientProxy::mLastLowMemoryTime, c.lastLowMemoryTime);
        // Every notice clears the caches and tells the scripts.
        const int n = static_cast<int>(c.noticeTimes.size());
        EXPECT_EQ(Count("@LuaScriptMgr.CallLuaFunction(OnLowMemory)"), n);
        EXPECT_EQ(Count("@ModelResourceManager.ImmediateReleaseAllUnUsedCache"), n);
    }
}

TEST_F(LoopTest, LowMemoryNoticeLinesAndTheScriptsSwitch) {
    StartUp();
    // More than an interval after 0, so this notice also unloads, as checked below.
    wClientProxy::GlobalNowTime = 500;
    loop_->NotifyLowMemory();  // through the engine
    // The frame number is part of each expected event, so both lines must come from the current
    // frame.
    const std::int64_t frame = engine::Time::frameCount();
    EXPECT_EQ(Only({"KeyPath: Get Application.lowMemory"}),
              (std::vector<Event>{
                  {frame, "KeyPath: Get Application.lowMemory callback, do UnloadUnusedAssets and GC, Current Memory =321, "
                      "handle=True "},
                  {frame, "KeyPath: Get Application.lowMemory callback, do UnloadUnusedAssets and GC, Current VirtualSize  "
                      "Memory : 0"},
              }));
    EXPECT_EQ(Unloads(), 1);

    events_.clear();
    CommonConst::HandleLowMemoryWarning = false;
    // Far past the interval, so nothing but the switch can hold the unload back.
    wClientProxy::GlobalNowTime = 5000;
    wClientProxy::instance->OnLowMemory();
    // The full list of texts is compared. With the switch off, the notice leaves this one line: no
    // cache is cleared and no script function is called.
    EXPECT_EQ(Texts(frame), (std::vector<std::string>{"KeyPath: Get Application.lowMemory callback, lua already set not "
                                                  "handle low memory warning. Current Memory : 321"}));
}

TEST_F(LoopTest, EngineLogReceiverForwardsOnlyErrorsNotComingFromTheLogger) {
    struct Case {
        const char* condition;
        engine::LogType type;
        const char* sink;  // "", "host" or "lua"
    };
    // Errors and exceptions are forwarded; asserts, warnings and plain logs are not. Text that
    // starts with [ZLog] came from the logger and would go round in a loop, while the same mark
    // after a space is ordinary text. Mentions of the script exception or LuaLog choose the "lua"
    // sink. An empty text and the line about a bundle with an empty name are dropped.
    const Case cases[] = {
        {"NullReference in Update", engine::LogType::Error, "host"},
        {"Bad cast", engine::LogType::Exception, "host"},
        {"LuaScriptException: x.lua:3", engine::LogType::Exception, "lua"},
        {"from LuaLog line", engine::LogType::Error, "lua"},
        {"[ZLog][2026-01-01 00:00:00] Engine (Error): loop", engine::LogType::Error, ""},
        {" [ZLog] not at the start", engine::LogType::Error, "host"},
        {"AssetBundle '' was not loaded", engine::LogType::Error, ""},
        {"AssetBundle 'ui' was not loaded", engine::LogType::Error, "host"},
        {"", engine::LogType::Error, ""},
        {"assert failed", engine::LogType::Assert, ""},
        {"careful", engine::LogType::Warning, ""},
        {"hello", engine::LogType::Log, ""},
    };
    std::vector<std::pair<std::string, std::string>> alerts;
    // Stands in for the alert window and keeps the type and text of each alert, so the test sees
    // both the chosen sink and the finished message.
    ZLog::alertWindow = [&](const std::string& type, const std::string& content, bool) { alerts.emplace_back(type, content); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        alerts.clear();
        wClientProxy::HandleLog(c.condition, "at Main()", c.type);
        // The first character of an empty string is its terminating zero, so this picks out the
        // cases that must not be forwarded.
        if (*c.sink == 0) {
            EXPECT_TRUE(alerts.empty());
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].first, c.sink);
        // The layout is compared character by character, spaces and tabs included. The word "host"
        // before the stack trace is fixed text and also appears in messages for the lua sink.
        EXPECT_EQ(alerts[0].second, std::string(" type :") + engine::LogTypeName(c.type) + " \t condition :" +
                                        c.condition + "\n host  stackTrace :at Main() \n");
    }
    // Braces in an engine message are text, not format items.
    alerts.clear();
    // Formatting the message again would treat {0} and {x} as placeholders and change or reject
    // the text.
    wClientProxy::HandleLog("bad {0} {x}", "", engine::LogType::Error);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].second.find("condition :bad {0} {x}"), std::string::npos);
    // The message is built in a buffer shared with other code, so it has to be empty again when
    // the handler returns.
    EXPECT_TRUE(CommonConst::StringBuffer.empty());
}

TEST_F(LoopTest, EngineErrorsReachTheLoggerOnlyWhenAskedForAndUntilTheDriverIsDisabled) {
    for (bool upload : {false, true}) {
        SCOPED_TRACE(upload);
        TearDown();
        SetUp();
        int alerts = 0;
        // Must be set before StartUp, because the driver decides during start-up whether to listen
        // to the engine's log.
        wClientProxy::m_upload_host_error = upload;
        StartUp();
        // In place of the diagnostics sink the driver installs.
        ZLog::alertWindow = [&](const std::string&, const std::string&, bool) { ++alerts; };
        // The start-up's own error lines (this folder holds no game) are not
        // engine errors.
        alerts = 0;
        EXPECT_EQ(Count("Init upload host error"), 0);  // cleared with the start-up events
        engine::Debug::LogError("engine failure");
        EXPECT_EQ(alerts, upload ? 1 : 0);
        // Disabling the driver takes its receiver away, so the same error sent again leaves the
        // count where it was.
        wClientProxy::instance->set_enabled(false);
        engine::Debug::LogError("engine failure");
        EXPECT_EQ(alerts, upload ? 1 : 0);
    }
}

// A world that does nothing but note its two calls in the trace, so their place among the other
// quit steps can be checked.
class World : public GameClient::PhysicWorld {
public:
    void Stop() override { ManagerTrace::Note("PhysicWorld.Stop"); }
    void Dispose() override { ManagerTrace::Note("PhysicWorld.Dispose"); }
};

TEST_F(LoopTest, QuitRunsInOrderWithAndWithoutABodyWorld) {
    for (bool withWorld : {true, false}) {
        SCOPED_TRACE(withWorld);
        TearDown();
        SetUp();
        // Set after SetUp and before the client starts. The other pass leaves Instance alone, and
        // the quit sequence must then go past the world without a call.
        if (withWorld) GameClient::PhysicWorld::Instance = std::make_shared<World>();
        StartUp();
        loop_->Quit();
        // The order matters: the scripts' Stop function runs first, while the services it may use
        // are still there, and the map goes before the body world.
        std::vector<std::string> want = {"[keypath] wClientProxy_OnQuitGame_begin",
                                         "@LuaScriptMgr.CallLuaFunction(Stop)",
                                         "@HttpAccessor.OnDestroy",
                                         "@ResService.OnDestroy",
                                         "@MapInstance.OnDestroy"};
        // The world is stopped before it is disposed of, and both steps come between the map and
        // the renderers.
        if (withWorld) {
            want.push_back("@PhysicWorld.Stop");
            want.push_back("@PhysicWorld.Dispose");
        }
        for (const char* s : {"@RenderObj.Stop", "@UIHelper.GameRunning=false", "@SkeletonAnimation.GameRunning=false",
                              "[keypath] wClientProxy_OnQuitGame_end"})
            want.push_back(s);
        // The driver's own lines and calls; the subsystems it stops log
        // their own.
        std::vector<std::string> got;
        for (const Event& e : Only({"[keypath] wClientProxy_OnQuitGame", "@"})) {
            // Events of earlier frames are left out, so what remains belongs to the frame in which
            // Quit ran.
            if (e.frame == engine::Time::frameCount()) got.push_back(e.text);
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(wc::MapInstance::AsyncFinder(), nullptr);
        EXPECT_FALSE(UIHelper::GameRunning);
        EXPECT_FALSE(engine::skeletal::SkeletonAnimation::GameRunning);
    }
}

TEST_F(LoopTest, MessageTargetsRestartAndCancel) {
    StartUp();
    // Taking the calls also empties the record, so calls made during start-up do not count below.
    native::HostActivity::TakeCalls();
    engine::GameObject* camera = wClientProxy::instance->gameObject();
    // SendMessage looks the method up by its name and answers true if something received it. The
    // names are strings here, so renaming a handler would show up in this test and not in the
    // build.
    EXPECT_TRUE(camera->SendMessage("Restart"));
    auto calls = native::HostActivity::TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].key, "RebootApplication");
    // The spelling has to match the handler's name exactly. This message runs the same quit
    // sequence as leaving the game, as its closing line shows.
    EXPECT_TRUE(camera->SendMessage("OnCancleGameStart"));
    EXPECT_EQ(Count("[keypath] wClientProxy_OnQuitGame_end"), 1);
}

// The mini-game hosts' messages reach the active helper; the default one
// does nothing with them.
TEST_F(LoopTest, MiniGameMessagesReachTheActiveHelper) {
    // Writes each message down with a word for the method that got it, so a message sent to the
    // wrong method would be noticed.
    struct Helper : MiniGameHelper {
        std::vector<std::string> got;
        void JsSetIntervalCallback(const std::string& m) override { got.push_back("callback " + m); }
        void JsBindIntervalId(const std::string& m) override { got.push_back("bind " + m); }
        void OnJsClearInterval(const std::string& k) override { got.push_back("clear " + k); }
    };
    StartUp();
    engine::GameObject* camera = wClientProxy::instance->gameObject();
    std::vector<std::string> console;
    // The receiver refers to the local list, so engine lines must not arrive after the test body
    // has ended.
    engine::Debug::AddReceiver([&](const std::string& text, const std::string&, engine::LogType) {
        console.push_back(text);
    });
    EXPECT_TRUE(camera->SendMessage("WxLoginResult", std::string("ok")));
    EXPECT_EQ(console, std::vector<std::string>{"WxLoginResult: ok"});
    // The result is true because the driver's handler exists; the default helper behind it makes
    // no use of the message.
    EXPECT_TRUE(camera->SendMessage("CWXJsSetIntervalCallback", std::string("7")));  // the default helper
    auto helper = std::make_shared<Helper>();
    MiniGameHelperInst::SetInstance(helper);
    EXPECT_TRUE(camera->SendMessage("CWXJsSetIntervalCallback", std::string("1")));
    EXPECT_TRUE(camera->SendMessage("CWXJsBindIntervalId", std::string("2")));
    EXPECT_TRUE(camera->SendMessage("CWXJsClearInterval", std::string("3")));
    // Takes the test's helper out of use so it does not stay active for later tests. The local
    // shared pointer still owns it, so its list can be read afterwards.
    MiniGameHelperInst::SetInstance(nullptr);
    EXPECT_EQ(helper->got, (std::vector<std::string>{"callback 1", "bind 2", "clear 3"}));
}

TEST_F(LoopTest, TasksOfOtherSubsystemsRunOnTheDriverAndStopByHandle) {
    StartUp();
    int steps = 0;
    // The counter is a parameter and not a capture: a coroutine keeps its parameters but not the
    // lambda's captures. As a reference, it still needs the counter to outlive the task.
    auto task = [](int& n) -> engine::Task {
        for (;;) {
            ++n;
            co_await engine::NextFrame{};
        }
    };
    // The task runs up to its first wait inside this call, so the count is 1 before any frame.
    // Each of the two frames below then adds one, which makes 3.
    engine::TaskHandle h = wClientProxy::StartCoroutineFunc(task(steps));
    EXPECT_EQ(steps, 1);
    RunFrames(2);
    EXPECT_EQ(steps, 3);
    // True says that the handle belonged to a running task. The count staying at 3 through one
    // more frame shows that the task is not resumed again.
    EXPECT_TRUE(wClientProxy::StopCoroutineFunc(h));
    RunFrames(1);
    EXPECT_EQ(steps, 3);
}

}  // namespace
}  // namespace wc::test
