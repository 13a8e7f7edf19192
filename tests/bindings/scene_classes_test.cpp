// The scene classes through the bindings: a script loads an object-template
// map, finds the example path around a wall and reads it back as points;
// path points and movement records as values of the scripts.
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Shader.h"
#include "scene/PrefabSceneLoadManager.h"
#include "scene/RainManager.h"
#include "scene/SnowManager.h"
#include "scene/WeatherCommon.h"
#include "scene/ShaderManager.h"
#include "scene/TerrainHelper.h"
#include "tests/bindings/BindingFixture.h"
#include "tests/scene/TemplateBundles.h"

namespace bindtest {
namespace {

// Lets scripts drive the scene singletons and then reads the outcome from Lua globals through Eval
// or straight from the C++ objects. Map loading spans frames, so the fixture supplies a test
// clock, a frame loop and a bundle server, which a test pumps until the load is through. The
// singletons are shared between tests, which is why map 1001 is unloaded in TearDown and the
// shader test resets its manager at both ends.
class SceneBindTest : public BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        engine::Time::SetClock(&clock);
        server.Start();
    }
    void TearDown() override {
        // Runs after each test, including those that never loaded the map, so unloading an unknown
        // scene has to be harmless.
        wc::PrefabSceneLoadManager::GetInstance().UnloadScene("1001");
        server.Stop();
        // The clock is a member of this fixture, so the engine must let go of it before the
        // fixture is destroyed.
        engine::Time::SetClock(nullptr);
        BindingTest::TearDown();
    }
    engine::TestClock clock;
    engine::FrameLoop loop;
    scenetest::BundleServer server;
};

TEST_F(SceneBindTest, TheSceneChangeTakesFourOrSevenArgumentsAndItsStepsComeByMessage) {
    // Connects the messages that the script sends below, SetIs2DMap and loadingEnd, to the helper.
    wc::TerrainHelper::RegisterMessages();
    ClearLines();
    // Five arguments after the object match neither form. The call is reported and no scene change
    // begins.
    Run(R"lua(
        th = TerrainHelper.GetInstance()
        th:ChangeScene("m", "m", false, nil, nil)
    )lua");
    EXPECT_EQ(Errors(), std::vector<std::string>{"invalid arguments to method: TerrainHelper.ChangeScene"});
    EXPECT_FALSE(wc::TerrainHelper::Instance().IsLoadingScene());
    // The first change passes four arguments and the second seven. No frame is run in this test,
    // so the callbacks that set `first` and `lastStage` are called while the script itself is
    // running.
    ASSERT_EQ(Run(R"lua(
        th.checkType = 3
        kind = th.checkType
        th.gameObject:SendMessage("SetIs2DMap", true)
        th:ChangeScene("a", "ignored", false, function(again) first = again end)
        th:ChangeScene("b", "b", false, function() end, function() end,
                       function(stage) lastStage = stage end, function(tip) end)
        th.gameObject:SendMessage("loadingEnd")
    )lua"),
              "");
    EXPECT_EQ(Eval("kind"), "3");
    EXPECT_EQ(Eval("first"), "true");
    EXPECT_EQ(Eval("lastStage"), "ChangerScene");
    wc::TerrainHelper& helper = wc::TerrainHelper::Instance();
    EXPECT_TRUE(helper.is2DMap);
    // The loadingEnd message at the end of the script closes the change to "b"; "a" remains as the
    // old scene.
    EXPECT_FALSE(helper.IsLoadingScene());
    EXPECT_EQ(helper.oldSceneID, "a");
    EXPECT_EQ(helper.mapDataSceneID, "b");
}

TEST_F(SceneBindTest, AScriptLoadsATemplateMapAndFindsThePathAroundAWall) {
    std::vector<std::pair<int, int>> wall;
    // Blocks the cells (5,0) to (5,7) of the 10 by 10 map, leaving (5,8) and (5,9) as the only
    // gaps between the two halves.
    for (int col = 0; col <= 7; ++col) wall.push_back({5, col});
    server.Offer("/assetbundle/android/2dmap/1001/map1001.mirel3d",
                 [wall] { return scenetest::RecordBundle("map1001", scenetest::Record(1001, 10, 10, 2, 2, wall)); });
    ASSERT_EQ(Run(R"lua(
        mgr = PrefabSceneLoadManager.GetInstance()
        mgr:LoadPrefabScene("1001", function(id) loaded = id end)
    )lua"), "");
    // The load callback sets `loaded` during these frames, so the global can be read only after
    // the pump.
    ASSERT_TRUE(server.Pump(loop, clock));
    EXPECT_EQ(server.started, std::vector<std::string>{"/assetbundle/android/2dmap/1001/map1001.mirel3d"});
    EXPECT_EQ(Eval("loaded"), "1001");
    // The second search replaces the stored path, so the first one is turned into text before it.
    ASSERT_EQ(Run(R"lua(
        found = mgr:FindWay("1001", Vector2.New(0, 0), Vector2.New(9, 0), 0)
        local parts = {}
        for _, p in ipairs(mgr:GetFindWayPath():ToTable()) do parts[#parts + 1] = "(" .. p.x .. "," .. p.y .. ")" end
        path = table.concat(parts, " ")
        near = mgr:FindWay("1001", Vector2.New(0, 0), Vector2.New(9, 0), 2)
        local cut = mgr:GetFindWayPath():ToTable()
        cutFirst = cut[1].x .. "," .. cut[1].y
        ways = mgr:GetAllWayPoints("1001").Length
        isWay = mgr:IsWayPoint(Vector2.New(5, 8), "1001")
        tileRoot = mgr:GetSceneTileRootByID("1001").name
    )lua"), "");
    EXPECT_EQ(Eval("found"), "true");
    // The points run from the goal back to the start and name just the ends and the corners. The
    // way crosses column 5 at (5,8), the first open cell past the wall.
    EXPECT_EQ(Eval("path"), "(9,0) (8,0) (8,8) (4,8) (4,0) (0,0)");
    // From the goal (9,0), the cell (8,2) is about 2.24 away and (8,1) about 1.41, so (8,1) is the
    // first one within range.
    EXPECT_EQ(Eval("cutFirst"), "8,1");  // the path cut where it comes within 2 cells of the end
    // 10 * 10 cells less the 8 wall cells.
    EXPECT_EQ(Eval("ways"), "92");
    EXPECT_EQ(Eval("isWay"), "true");
    EXPECT_EQ(Eval("tileRoot"), "tileRoot");
}

TEST_F(SceneBindTest, PointsAndMovementsAreScriptValues) {
    // Assigning p to q copies no data: both name the same point, so setting q.x to 7 shows in p as
    // "7,4".
    ASSERT_EQ(Run(R"lua(
        local p = AStarPoint.New(3, 4)
        local q = p
        q.x = 7
        point = tostring(p) .. " " .. p.x .. "," .. p.y
        local m = FWMovement.New()
        m.start_point = Vector2.New(1.5, 2)
        m.end_point = Vector2.New(3, 4)
        m.type = 2
        m.way_config = 9
        move = tostring(m) .. " " .. m.way_config .. " " .. m.end_point.y
        MapInstance.New():SetNeedMarkBlock(false)
    )lua"), "");
    EXPECT_EQ(Eval("point"), "AStarPoint 7,4");
    // The text form shows the movement's type by name, here for the value 2, and leaves out
    // way_config, which is read separately.
    EXPECT_EQ(Eval("move"), "[1.5,2 ... 3,4 ... CONTINUESJUMP] 9 4");
}

TEST_F(SceneBindTest, AScriptFindsARegisteredShaderAndTheDefaultForAMiss) {
    wc::ShaderManager::ResetInstance();
    auto sprite = std::make_shared<engine::Shader>("Z/Scene/SpriteOrder2");
    wc::ShaderManager::GetInstance().AddShader(sprite);
    // Set by hand, as no shader bundles are loaded in this test.
    wc::ShaderManager::GetInstance().mAllShaderLoadComplete = true;
    ASSERT_EQ(Run(R"lua(
        local sm = ShaderManager.GetInstance()
        found = sm:FindShader("Z/Scene/SpriteOrder2") == sm:FindShader("Z/Scene/SpriteOrder2")
        missed = sm:FindShader("Z/None") ~= nil
        sm:SetGlobalShaderLOD(300)
        own = ShaderManager.New():FindShader("Z/Scene/SpriteOrder2") ~= nil
    )lua"), "");
    EXPECT_EQ(Eval("found"), "true");
    EXPECT_EQ(Eval("missed"), "true");  // the visible default
    EXPECT_EQ(Eval("own"), "true");
    EXPECT_EQ(wc::ShaderManager::GlobalShaderLOD(), 300);
    wc::ShaderManager::ResetInstance();
}

// The weather's sound hooks are script functions sent by message: each
// hook calls its own function, sending nothing clears it, and destroying
// the effect lets go of them.
TEST_F(SceneBindTest, AScriptRegistersTheWeatherSoundHooksByMessage) {
    // The script finds these objects by name, so they must exist before it runs.
    wc::weather::CreateWeatherObjects();
    wc::RainManager* rain = wc::RainManager::GetInstance();
    wc::SnowManager* snow = wc::SnowManager::GetInstance();
    ASSERT_EQ(Run(R"lua(
        heard = ""
        local rain = MirelEngine.GameObject.Find("GlobaRainManagerObject")
        local snow = MirelEngine.GameObject.Find("GlobaSnowManagerObject")
        rain:SendMessage("RegisterLightSoundFunc", function() heard = heard .. "light " end)
        rain:SendMessage("RegisterWindSoundFunc", function() heard = heard .. "rain-wind " end)
        snow:SendMessage("RegisterWindSoundFunc", function() heard = heard .. "snow-wind " end)
    )lua"), "");
    struct Hook {
        const char* name;
        // Points at the manager's own member, so the loop calls what the message stored there and
        // not an earlier copy.
        std::function<void()>* slot;
        const char* heard;
    };
    // The expected texts build up because each hook appends to the same string, so the rows must
    // stay in this order.
    const Hook hooks[] = {
        {"rain light", &rain->m_playLightSound, "light "},
        {"rain wind", &rain->m_playWindSound, "light rain-wind "},
        {"snow wind", &snow->m_playWindSound, "light rain-wind snow-wind "},
    };
    for (const Hook& h : hooks) {
        // Calling an empty std::function throws, so a missing hook must stop the test before the
        // call.
        ASSERT_TRUE(*h.slot) << h.name;
        (*h.slot)();
        EXPECT_EQ(Eval("heard"), h.heard) << h.name;
    }
    // The message is sent without an argument, which empties the slot.
    ASSERT_EQ(Run(R"lua(
        MirelEngine.GameObject.Find("GlobaSnowManagerObject"):SendMessage("RegisterWindSoundFunc")
    )lua"), "");
    EXPECT_FALSE(snow->m_playWindSound);
    rain->DestroyRainImmediately();
    EXPECT_FALSE(rain->m_playLightSound);
    EXPECT_FALSE(rain->m_playWindSound);
    // A hook kept past its script state's end does nothing when called.
    ASSERT_EQ(Run(R"lua(
        MirelEngine.GameObject.Find("GlobaRainManagerObject"):SendMessage("RegisterLightSoundFunc", function() end)
    )lua"), "");
    ASSERT_TRUE(rain->m_playLightSound);
    wc::LuaScriptMgr::DestroyInstance();
    // These fixture pointers led into the script state just destroyed and are cleared so that
    // nothing follows them later.
    mgr = nullptr;
    state = nullptr;
    L = nullptr;
    EXPECT_NO_THROW(rain->m_playLightSound());
}

}  // namespace
}  // namespace bindtest
