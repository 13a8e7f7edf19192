// Scene changes: the stages and tips each branch reports, callbacks of a
// change replaced by the next, the short form, the resource check, the
// delay flag and the order of the clean-up.
#include <gtest/gtest.h>

#include "tests/scene/SceneChangeFixture.h"

#include "engine/app/Application.h"
#include "scene/MapInstance.h"
#include "tests/support/LogCapture.h"

namespace scenetest {
namespace {

// The rows run in turn on one helper. In the log, cfg marks a call of the fifth argument of
// ChangeScene, p the sixth and t the seventh, each followed by the arguments it got. The 3D row
// with heights expects no cfg at all: within these frames its change stops at TerrainLoadSuccess.
TEST_F(SceneChangeTest, EachBranchReportsItsStagesAndTips) {
    struct Case {
        const char* name;
        bool is2D;
        // Passed straight through as the third argument of ChangeScene. The row that sets it
        // expects cfg but no terrain_init_config tip.
        bool noNeedHeightInfo;
        const char* log;
    };
    const Case cases[] = {
        {"2D tile map", true, false,
         "p ChangerScene,p OnLoadSceneMirelComplete 0,t terrain_init_config,p CoroutineLoadSceneConfig 0,"
         "p OnLoadSceneConfigComplete 0,cfg"},
        {"3D with heights", false, false, "p ChangerScene,t terrain_init_config,p TerrainLoadSuccess"},
        {"3D from cached map data", false, true, "p ChangerScene,cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offer2D("m1", "m1");
        server.Offer(Address("map/scene/m1.mirel3d"), [] { return RecordBundle("m1", "{}"); });
        Helper().SetIs2DMap(c.is2D);
        Helper().ChangeScene("m1", "m1", c.noNeedHeightInfo, nullptr, Rec("cfg"), Rec("p"), Rec("t"));
        Pump();
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_EQ(TakeLog(), c.log);
        // The next row uses the same helper and the same map m1, so the change is ended and the 2D
        // manager is dropped here. Otherwise map data or callbacks of this row could show up in
        // the next log.
        Helper().loadingEnd();
        wc::Scene2DLoadManager::ResetInstance();
    }
}

TEST_F(SceneChangeTest, TwoDimensionalChangeInstallsTheMapDataAsZoneGrid) {
    // The map and its map data have different names on purpose. The scene object must be named m2
    // while the data comes from d2, so a mix-up of the two ids would fail the test.
    Offer2D("m2", "d2");
    Helper().SetIs2DMap(true);
    wctest::LogCapture logs;
    Helper().ChangeScene("m2", "d2", false, nullptr, Rec("cfg"), nullptr, nullptr);
    Pump();
    Frame();
    EXPECT_EQ(TakeLog(), "cfg");
    EXPECT_TRUE(logs.Has("[key-path] [ChangeScene]all assetbundle read complete, start to parse"));
    EXPECT_EQ(Helper().GetTerrainLoader().mask_width, 4);
    // The two cells mirror each other, (1, 2) blocked and (2, 1) free, so swapped coordinates
    // would be noticed.
    EXPECT_TRUE(wc::MapInstance::GetInstance().IsBlock(1, 2, true));
    EXPECT_FALSE(wc::MapInstance::GetInstance().IsBlock(2, 1, true));
    ASSERT_NE(Loader2D().nowSceneObj.get(), nullptr);
    EXPECT_EQ(Loader2D().nowSceneObj->name(), "m2");
    EXPECT_EQ(Loader2D().nowSceneObjResTransform->position().y, -120);
}

TEST_F(SceneChangeTest, MapDataWithoutItsAssetLeavesTheChangeWaitingAndSaysWhich) {
    Offer2D("m3", "m3");
    // This offer takes the place of the map data from Offer2D for the same address. The bundle
    // still loads, but the asset in it is called other, so the failure lies in the lookup of m3
    // and not in the download.
    server.Offer(Address("2dmap/m3Data.mirel3d"), [] { return MapDataBundle("other", MapFile(2, 2, 0, 0)); });
    Helper().SetIs2DMap(true);
    wctest::LogCapture logs;
    Helper().ChangeScene("m3", "m3", false, nullptr, Rec("cfg"), nullptr, nullptr);
    Pump();
    Frame();
    // The config callback stays silent, since a change without its grid must not be reported as
    // configured.
    EXPECT_EQ(TakeLog(), "");
    EXPECT_TRUE(logs.Has("map data bundle holds no asset m3"));
}

// No frame runs between the three calls, so each change is still open when the next one replaces
// it. The argument true tells the script that its change was superseded, not finished.
TEST_F(SceneChangeTest, ASecondChangeCallsTheFirstConfigCallbackWithTrueOnce) {
    Helper().ChangeScene("a", "a", false, nullptr, Rec("first"), nullptr, nullptr);
    Helper().ChangeScene("b", "b", false, nullptr, Rec("second"), nullptr, nullptr);
    Helper().ChangeScene("c", "c", false, nullptr, Rec("third"), nullptr, nullptr);
    Pump();
    EXPECT_EQ(TakeLog(), "first true,second true");
    // The old id is that of the change just replaced, b, even though b never finished loading.
    EXPECT_EQ(Helper().oldSceneID, "b");
    EXPECT_EQ(Helper().nowSceneID, "c");
}

TEST_F(SceneChangeTest, TheShortFormLoadsTheMapDataNamedLikeTheMap) {
    Offer2D("m4", "m4");
    Helper().SetIs2DMap(true);
    // The second argument has no effect in this form: the map id is used for the map data as well,
    // which the next check and the cache lookup by m4 confirm.
    Helper().ChangeScene("m4", "ignored", false, Rec("cfg"));
    EXPECT_EQ(Helper().mapDataSceneID, "m4");
    Pump();
    Frame();
    EXPECT_EQ(TakeLog(), "cfg");
    EXPECT_NE(Loader2D().GetSceneObstacleConfigFromCache("m4"), nullptr);
}

TEST_F(SceneChangeTest, NoHeightInfoWithoutCachedMapDataWarnsAndStillCallsBack) {
    server.Offer(Address("map/scene/m5.mirel3d"), [] { return RecordBundle("m5", "{}"); });
    wctest::LogCapture logs;
    // Nothing was offered or cached under absent. The change must not wait for data that will not
    // come, so it logs the missing name and still calls the config callback.
    Helper().ChangeScene("m5", "absent", true, nullptr, Rec("cfg"), nullptr, nullptr);
    Pump();
    Frame();
    EXPECT_EQ(TakeLog(), "cfg");
    EXPECT_TRUE(logs.Has("failed to get scene data [absent]!!"));
}

TEST_F(SceneChangeTest, ResourceCheckWithNothingOutOfDateFinishesInsideTheCall) {
    Offer2D("m6", "m6");
    Helper().SetIs2DMap(true);
    Helper().ChangeScene("m6", "m6", false, nullptr, Rec("cfg"), Rec("p"), Rec("t"));
    Pump();
    Frame();
    // The log of the change itself is thrown away, so that the next comparison sees the resource
    // check alone.
    TakeLog();
    Helper().DownloadSceneRes(wc::ScriptCallback(Rec("done")));
    // No frame has run since the call, so this whole sequence happened inside DownloadSceneRes.
    // The caller's callback comes last, after the completion stage was reported.
    EXPECT_EQ(TakeLog(), "t terrain_check_res,p DownloadSceneRes,t scene_loading_finish,p DownloadSceneResComplete,done");
    // The flag is raised inside the call and used up by the next frame, which is why it is read
    // once before and once after Frame.
    EXPECT_TRUE(Helper().mResDownloadFinish);
    Frame();
    EXPECT_FALSE(Helper().mResDownloadFinish);
    // The map data is parsed again in that frame.
    EXPECT_EQ(Helper().GetTerrainLoader().mask_width, 4);
    // The download callback has already been called, so ending the load must not call it a second
    // time with true.
    Helper().loadingEnd();
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(SceneChangeTest, DownloadProgressIsZeroWhileSizesAreUnknown) {
    wc::SceneHooks::sceneResDownload = [] { return true; };
    Helper().checkType = wc::TerrainHelper::ResCheckType::CheckAll;
    Helper().ChangeScene("m7", "m7", false, nullptr, nullptr, Rec("p"), Rec("t"));
    Helper().DownloadSceneRes(wc::ScriptCallback(Rec("done")));
    TakeLog();
    // Nothing to check completes at once; pretend the download runs.
    Helper().mDownloadingRes = true;
    Frame();
    // The expected text pins plain zeros for the progress and for the three numbers of the tip,
    // which a division by an unknown total of zero would not give.
    EXPECT_EQ(TakeLog(), "p isDownLoadingRes 0,t isDownLoadingRes 0 0 0");
}

TEST_F(SceneChangeTest, LoadingEndCallsTheDownloadCallbackWithTrueAndDropsTheChangeCallbacks) {
    wc::SceneHooks::sceneResDownload = [] { return true; };
    Helper().ChangeScene("m8", "m8", false, Rec("u"), nullptr, Rec("p"), Rec("t"));
    // The callback is set directly because DownloadSceneRes would complete at once with nothing to
    // check, and no callback would be left for loadingEnd to call.
    Helper().TerrianLoadCallback = wc::ScriptCallback(Rec("done"));
    Helper().loadingEnd();
    // The callback passed as u does not appear: loadingEnd drops the callbacks of the change
    // without calling them, and the download callback alone gets true.
    EXPECT_EQ(TakeLog(), "p ChangerScene,t terrain_init_config,done true");
    EXPECT_FALSE(Helper().IsLoadingScene());
    EXPECT_EQ(Helper().UpdateProcess, nullptr);
    Frame();
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(SceneChangeTest, TheDelayFlagStaysTenSecondsAfterLoadingEnd) {
    Helper().ChangeScene("m9", "m9", false, nullptr, nullptr, nullptr, nullptr);
    Frame();
    EXPECT_TRUE(wc::TerrainHelper::GetChangingScenetimeDelayFlag());
    // The fraction is cut off, so the tag becomes 123 and the ten seconds end at 133.0, not at
    // 133.7. The times below test both sides of that limit: 132.9 still delays, 133.0 no longer
    // does.
    wc::ResCommon::GlobalNowTime = 123.7f;
    Helper().loadingEnd();
    EXPECT_EQ(Helper().mSceneLoadCompleteTimeTag, 123u);
    for (float now : {123.7f, 130.0f, 132.9f}) {
        wc::ResCommon::GlobalNowTime = now;
        Frame();
        EXPECT_TRUE(wc::TerrainHelper::GetChangingScenetimeDelayFlag()) << now;
    }
    wc::ResCommon::GlobalNowTime = 133.0f;
    Frame();
    EXPECT_FALSE(wc::TerrainHelper::GetChangingScenetimeDelayFlag());
}

TEST_F(SceneChangeTest, CleanUpRunsInItsOrderAndChecksLeaksOnlyOnAChange) {
    std::vector<std::string> calls;
    using H = wc::SceneHooks;
    H::clearPoolCache = [&] { calls.push_back("pool"); };
    H::subFactoryCacheTimeAfterChangeScene = [&] { calls.push_back("factory"); };
    H::subModelResCacheTimeAfterChangeScene = [&] { calls.push_back("model"); };
    H::releaseAllIdleMeshHolder = [&] { calls.push_back("mesh"); };
    H::releaseAllCacheEffectTexture = [&] { calls.push_back("fx"); };
    H::clearSoundCache = [&] { calls.push_back("sound"); };
    H::printFactoryWarningInfo = [&] { calls.push_back("leak"); };
    Helper().ChangeScene("m10", "m10", false, nullptr, nullptr, nullptr, nullptr);
    // The change runs the clean-up inside the call, without a frame. The order is part of the
    // contract, and the leak report comes last, once the caches have been emptied.
    EXPECT_EQ(calls, (std::vector<std::string>{"pool", "factory", "model", "mesh", "fx", "sound", "leak"}));
    calls.clear();
    // With false the same six steps run in the same order, but the leak report is left out.
    Helper().UnLoadResourceInPoolInternal(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"pool", "factory", "model", "mesh", "fx", "sound"}));
    calls.clear();
    // The scripts' request only raises the flag and calls their callback.
    Helper().loadingEnd();
    Helper().RegisterUnLoadResCompleteCallBack(wc::ScriptCallback(Rec("unloaded")));
    Helper().UnLoadResourceInPool();
    // No hook has run yet although the script's callback was already called, so that callback
    // means the request was accepted, not that the memory is free.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(Helper().IsLoadingScene());
    EXPECT_EQ(TakeLog(), "unloaded");
}

TEST_F(SceneChangeTest, ChangeSceneSuccessPutsTheBackgroundPriorityBack) {
    wc::TerrainHelper::DefaultThreadPriority = 1;
    Helper().ChangeScene("m11", "m11", false, nullptr, nullptr, Rec("p"), nullptr);
    // The change raises the priority to 4 for its own duration. Success then sets it to
    // DefaultThreadPriority, here 1, or to 2 when the constants turn the default off.
    EXPECT_EQ(engine::Application::backgroundLoadingPriority, 4);
    Helper().ChangeSceneSuccess();
    EXPECT_EQ(engine::Application::backgroundLoadingPriority, 1);
    wc::SceneHooks::constants = [] {
        wc::SceneConstants c;
        c.UseDefaultBackgroundLoadingPriority = false;
        return c;
    };
    Helper().ChangeSceneSuccess();
    EXPECT_EQ(engine::Application::backgroundLoadingPriority, 2);
    EXPECT_EQ(TakeLog(), "p ChangerScene,p TerrainLoadSuccess,p TerrainLoadSuccess");
}

TEST_F(SceneChangeTest, MessagesReachTheirOperationsByName) {
    engine::GameObject* go = Helper().gameObject();
    ASSERT_NE(go, nullptr);
    // The names have to be registered before the first SendMessage, which finds the operation by
    // its text.
    wc::TerrainHelper::RegisterMessages();
    EXPECT_TRUE(go->SendMessage("SetIs2DMap", true));
    EXPECT_TRUE(Helper().is2DMap);
    // The argument is given as a 64-bit integer, and the paths below as std::string, so that each
    // message carries the type its operation is registered with.
    EXPECT_TRUE(go->SendMessage("SetTileSize", std::int64_t{32}));
    EXPECT_EQ(wc::Scene2DLoadManager::tileSize, 32);
    EXPECT_EQ(wc::Scene2DLoadManager::sharedTileMesh()->name(), "ScriptedMesh");
    EXPECT_TRUE(go->SendMessage("AddSceneResInfo", std::string("gui/a.mirel3d")));
    EXPECT_TRUE(go->SendMessage("AddSceneResInfo", std::string("gui/a.mirel3d")));
    // The same path was sent twice and is kept once, so a file named repeatedly is not checked
    // repeatedly.
    EXPECT_EQ(Helper().mTmpResEnsureList.size(), 1u);
    int called = 0;
    EXPECT_TRUE(go->SendMessage("DownloadSceneRes", engine::MessageCallback([&] { ++called; })));
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(go->SendMessage("loadingEnd"));
    // These operations are looked up without being run, so the test needs no scene for them.
    for (const char* name : {"ChangeSceneSuccess", "LoadComponentAsync", "UnloadPreScene", "LoadLoadingScene"})
        EXPECT_TRUE(engine::Messages::Answers(*&Helper(), name)) << name;
}

}  // namespace
}  // namespace scenetest
