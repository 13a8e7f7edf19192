// Object-template maps: loading a record, the tile grid it builds, window
// requests with their progress, the tile cache's release times, unloading a
// map, path and way-point queries, and what is refused. Bundles are served
// by hand through the scene's bundle hook; callbacks are script functions.
#include <gtest/gtest.h>

#include "tests/scene/PathText.h"

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/Renderers.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "scene/MapInstance.h"
#include "scene/PrefabSceneLoadManager.h"
#include "scene/SceneHooks.h"
#include "script/LuaFunction.h"
#include "script/LuaState.h"
#include "tests/scene/TemplateBundles.h"
#include "tests/support/LogCapture.h"

namespace scenetest {
namespace {

using wc::PrefabSceneLoadManager;
std::string MapAddress(const std::string& id) { return "/assetbundle/android/2dmap/" + id + "/map" + id + ".mirel3d"; }
std::string TileAddress(const std::string& id, int row, int col) {
    return "/assetbundle/android/2dmap/" + id + "/" + id + "_" + std::to_string(row) + "_" + std::to_string(col) +
           ".mirel3d";
}

class TemplateMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Scene::DestroyAll();
        engine::Time::SetClock(&clock);
        server.Start();
        lua = std::make_unique<wc::LuaState>();
        lua->DoString(
            "log = {} "
            "function onLoad(id) log[#log + 1] = 'load ' .. id end "
            "function onProgress(p) log[#log + 1] = string.format('%.4g', p) end",
            "test");
        mgr = std::make_unique<PrefabSceneLoadManager>();
    }
    void TearDown() override {
        mgr.reset();
        lua.reset();
        server.Stop();
        engine::Scene::DestroyAll();
        engine::Time::SetClock(nullptr);
    }
    // A new script function forwarding to the global `name`, its handle held
    // only by the caller.
    wc::LuaFunctionPtr Fn(const char* name) {
        auto r = lua->DoString(std::string("return function(...) ") + name + "(...) end", "test");
        if (!r || r->empty()) return nullptr;
        const auto* f = std::get_if<wc::LuaFunctionPtr>(&(*r)[0].var());
        return f ? *f : nullptr;
    }
    // The script's log, comma-separated, then emptied.
    std::string TakeLog() {
        auto r = lua->DoString("local s = table.concat(log, ',') log = {} return s", "test");
        if (!r || r->empty()) return {};
        const auto* s = std::get_if<std::string>(&(*r)[0].var());
        return s ? *s : std::string();
    }
    // One engine frame and the batch service's late update, as the driver runs them.
    void Frame() {
        clock.Advance(0.001);
        loop.RunFrame();
        wc::BatchManager::instance().OnLateUpdate();
    }
    void Pump() { EXPECT_TRUE(server.Pump(loop, clock)) << "bundle loads still running"; }
    // Loads a map whose record is json.
    void Load(const std::string& id, const std::string& json) {
        server.Offer(MapAddress(id), [id, json] { return RecordBundle("map" + id, json); });
        mgr->LoadPrefabScene(id, Fn("onLoad"));
        Pump();
        EXPECT_EQ(TakeLog(), "load " + id);
    }
    // Tile bundles of w x h textures for rows x cols tiles of map id.
    void OfferTiles(const std::string& id, int rows, int cols, int w = 16, int h = 16) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const std::string key = id + "_" + std::to_string(r) + "_" + std::to_string(c);
                server.Offer(TileAddress(id, r, c), [key, w, h] { return TileBundle(key, w, h); });
            }
    }
    // Runs frames until the frame count is a multiple of 30.
    void FramesToThirtieth() {
        do {
            Frame();
        } while (engine::Time::frameCount() % 30 != 0);
    }

    engine::TestClock clock;
    engine::FrameLoop loop;
    BundleServer server;
    std::unique_ptr<wc::LuaState> lua;
    std::unique_ptr<PrefabSceneLoadManager> mgr;
};

TEST_F(TemplateMapTest, LoadBuildsTheTileGridUnderThePersistentRoot) {
    wctest::LogCapture log;
    server.Offer(MapAddress("1001"), [] { return RecordBundle("map1001", Record(1001, 4, 6, 3, 6)); });
    mgr->LoadPrefabScene("1001", Fn("onLoad"));
    ASSERT_EQ(server.started, std::vector<std::string>{"/assetbundle/android/2dmap/1001/map1001.mirel3d"});
    auto refused = Fn("onLoad");
    mgr->LoadPrefabScene("1002", refused);
    EXPECT_TRUE(log.Has("LoadPrefabScene failed, scene 1001 is loading"));
    EXPECT_FALSE(refused->IsAlive());  // released without a call
    Pump();
    EXPECT_EQ(TakeLog(), "load 1001");
    EXPECT_TRUE(log.Has("LoadScenePrefabAsset success, mapID = 1001"));
    EXPECT_EQ(mgr->LoadingSceneID(), "");

    engine::Transform* tile = mgr->GetPrefabSceneRoot()->Find("1001/tileRoot/2_5");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->localPosition(), engine::Vector3(5, -2, 0));
    EXPECT_EQ(tile->gameObject()->GetComponent<engine::MeshFilter>()->mesh, mgr->TileShareMesh());
    EXPECT_EQ(mgr->GetSceneTileRootByID("1001"), mgr->GetPrefabSceneRoot()->Find("1001/tileRoot"));
    EXPECT_EQ(mgr->GetSceneTileRootByID("77"), nullptr);
    EXPECT_TRUE(mgr->GetPrefabSceneRoot()->gameObject()->isPersistent());
    ASSERT_EQ(mgr->SceneResCache().count("1001_2_5"), 1u);
    EXPECT_EQ(mgr->SceneResCache().at("1001_2_5")->material->shaderName(), "Z/Unlit/Texture");
    EXPECT_EQ(mgr->GetSceneTileSize("1001"), std::make_pair(3, 6));

    const auto& quad = *mgr->TileShareMesh();
    EXPECT_EQ(quad.name(), "ScriptedMesh");
    EXPECT_EQ(quad.vertices[0], engine::Vector3(0, -1, 0.01f));
    EXPECT_EQ(quad.vertices[2], engine::Vector3(1, 0, 0.01f));
    EXPECT_EQ(quad.GetTriangles(), (std::vector<std::int32_t>{0, 2, 1, 0, 3, 2}));

    auto again = Fn("onLoad");
    mgr->LoadPrefabScene("1001", again);
    EXPECT_TRUE(log.Has("LoadPrefabScene failed, scene 1001 already loaded"));
    EXPECT_FALSE(again->IsAlive());
    EXPECT_EQ(server.started.size(), 1u);
}

TEST_F(TemplateMapTest, DamagedRecordsAreRefusedAndTheCallbackStillComes) {
    struct Case {
        const char* name;
        const char* asset;  // the text asset's name ("" for no bundle)
        const char* json;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"no text asset", "other", "{}", "LoadScenePrefabAsset failed, jsonInfo is null"},
        {"not JSON", "", "{\"mapID\": ", "refused:"},
        {"pathInfo too short", "", R"({"mapID": 5, "mapGridRow": 3, "mapGridCol": 3, "pathInfo": [0, 0, 0]})",
         "\"pathInfo\" holds 3 values, fewer than 3 x 3"},
        {"value outside a byte", "", R"({"mapID": 5, "mapGridRow": 1, "mapGridCol": 2, "pathInfo": [0, 300]})",
         "\"pathInfo\" holds a value outside 0..255"},
        {"negative rows", "", R"({"mapID": 5, "mapGridRow": -2, "mapGridCol": 2})", "zone grid of -2 x 2 cells"},
        {"a billion tiles", "", R"({"mapID": 5, "tileGridRow": 40000, "tileGridCol": 40000})",
         "tile grid of 40000 x 40000 tiles"},
        {"bad jump points", "", R"({"mapID": 5, "jumpPoints": [[1, 2, 3]]})",
         "\"jumpPoints\" holds an entry that is not a pair of integers"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A map id of its own per case: the batch service shares loaders by address.
        const std::string id = std::to_string(50 + n++);
        const std::string asset = *c.asset ? c.asset : "map" + id;
        const std::string json = c.json;
        server.Offer(MapAddress(id), [asset, json] { return RecordBundle(asset, json); });
        wctest::LogCapture log;
        mgr->LoadPrefabScene(id, Fn("onLoad"));
        Pump();
        EXPECT_EQ(TakeLog(), "load " + id);
        EXPECT_TRUE(log.Has(c.line)) << log.Text();
        EXPECT_EQ(log.Count("failed"), 1u) << log.Text();
        EXPECT_EQ(mgr->Record("5"), nullptr);
        EXPECT_EQ(mgr->GetSceneRootByID("5"), nullptr);
    }
    // A record bundle that does not load: the batch is invalid, the
    // callback still comes.
    server.Offer(MapAddress("77"), nullptr);
    wctest::LogCapture log;
    mgr->LoadPrefabScene("77", Fn("onLoad"));
    Pump();
    EXPECT_EQ(TakeLog(), "load 77");
    EXPECT_TRUE(log.Has("Batch Invalid:Batch name = PrefabSceneLoad")) << log.Text();
    EXPECT_EQ(mgr->LoadingSceneID(), "");
}

TEST_F(TemplateMapTest, FifteenCellWindowAndItsProgress) {
    Load("1001", Record(1001, 2, 2, 20, 20));
    OfferTiles("1001", 20, 20);
    server.started.clear();
    mgr->LoadRangeTileByCenter("1001", 10, 10, 4, 3, Fn("onProgress"));
    ASSERT_FALSE(server.started.empty());
    EXPECT_EQ(server.started.front(), "/assetbundle/android/2dmap/1001/1001_8_9.mirel3d");

    wctest::LogCapture log;
    auto refused = Fn("onProgress");
    mgr->LoadRangeTileByCenter("1001", 0, 0, 1, 1, refused);
    EXPECT_TRUE(log.Has("LoadRangeTileByCenter failed, last LoadRangeTileByCenter is not finished!"));
    EXPECT_FALSE(refused->IsAlive());

    Pump();
    // Rows 8..12, columns 9..11.
    ASSERT_EQ(server.started.size(), 15u);
    EXPECT_EQ(server.started.back(), "/assetbundle/android/2dmap/1001/1001_12_11.mirel3d");
    const std::string progress = TakeLog();
    EXPECT_EQ(progress.substr(0, progress.find(',')), "0.06667");
    EXPECT_EQ(progress.substr(progress.rfind(',') + 1), "1");
    EXPECT_EQ(std::count(progress.begin(), progress.end(), ','), 14);
    EXPECT_FALSE(mgr->WindowPending());
    engine::Transform* tile = mgr->GetSceneTileRootByID("1001")->Find("8_9");
    EXPECT_TRUE(tile->gameObject()->GetComponent<engine::MeshRenderer>()->enabled);
    EXPECT_EQ(tile->localScale(), engine::Vector3(16.0f / 512, 16.0f / 512, 1));

    // Every tile of the next window is cached and textured: it finishes
    // inside the call, and the one after is accepted.
    mgr->LoadRangeTileByCenter("1001", 10, 10, 2, 2, Fn("onProgress"));
    EXPECT_EQ(TakeLog(), "0.1111,0.2222,0.3333,0.4444,0.5556,0.6667,0.7778,0.8889,1");
    EXPECT_FALSE(mgr->WindowPending());
    // Partly outside the grid: the outside cells count as done.
    mgr->LoadRangeTileByCenter("1001", 0, 19, 2, 2, Fn("onProgress"));
    Pump();
    EXPECT_EQ(server.started.size(), 19u);  // (0,18) (0,19) (1,18) (1,19)
    EXPECT_EQ(TakeLog(), "0.25,0.5,0.75,1");
    // Wholly outside: done at once, not held.
    mgr->LoadRangeTileByCenter("1001", -10, -10, 2, 2, Fn("onProgress"));
    EXPECT_EQ(TakeLog(), "1");
    EXPECT_FALSE(mgr->WindowPending());
    // A window of any size from a script costs only the tiles it covers.
    mgr->LoadRangeTileByCenter("1001", 0, 0, 2000000000, 2000000000, Fn("onProgress"));
    Pump();
    EXPECT_FALSE(mgr->WindowPending());
    const std::string huge = TakeLog();
    EXPECT_EQ(huge.substr(huge.rfind(',') + 1), "1");
    // Only cached cells inside, then outside cells: finished too.
    mgr->LoadRangeTileByCenter("1001", 19, 19, 2, 2, Fn("onProgress"));
    EXPECT_EQ(TakeLog(), "0.1111,0.2222,0.375,0.5,1");
    EXPECT_FALSE(mgr->WindowPending());
}

TEST_F(TemplateMapTest, TextureSizeScalesTheTile) {
    Load("1001", Record(1001, 2, 2, 1, 1));
    OfferTiles("1001", 1, 1, 512, 256);
    server.started.clear();
    mgr->LoadTile("1001", 0, 0);
    mgr->LoadTile("1001", 1, 0);   // outside the tile grid
    mgr->LoadTile("1001", -1, 0);
    mgr->LoadTile("9", 0, 0);      // unknown map: a 0 x 0 grid
    Pump();
    EXPECT_EQ(server.started.size(), 1u);
    engine::Transform* tile = mgr->GetSceneTileRootByID("1001")->Find("0_0");
    EXPECT_EQ(tile->localScale(), engine::Vector3(1, 0.5f, 1));
    EXPECT_EQ(TakeLog(), "");  // no window: no progress
}

TEST_F(TemplateMapTest, UnshownTilesKeepTheirTextureForTheCacheTime) {
    Load("1001", Record(1001, 2, 2, 1, 2));
    OfferTiles("1001", 1, 2);
    mgr->LoadAllSceneTileRes("1001", 1, 2);
    Pump();
    mgr->UnloadTile("1001", 0, 0);
    mgr->UnloadTile("1001", 0, 1);
    auto* r00 = mgr->GetSceneTileRootByID("1001")->Find("0_0")->gameObject()->GetComponent<engine::MeshRenderer>();
    EXPECT_FALSE(r00->enabled);

    clock.Advance(20);
    FramesToThirtieth();
    mgr->Update();
    mgr->LoadTile("1001", 0, 0);  // 20 s: shown again from the cache, at once
    EXPECT_TRUE(r00->enabled);
    EXPECT_FALSE(wc::BatchManager::instance().HasWorkInFlight());

    clock.Advance(11);
    FramesToThirtieth();
    mgr->Update();  // 31 s: (0, 1) is released, (0, 0) is shown and kept
    EXPECT_EQ(mgr->SceneResCache().count("1001_0_1"), 0u);
    ASSERT_EQ(mgr->SceneResCache().count("1001_0_0"), 1u);
    EXPECT_TRUE(mgr->SceneResCache().at("1001_0_0")->material->mainTexture());
    mgr->LoadTile("1001", 0, 1);  // from its bundle again
    Pump();
    ASSERT_EQ(mgr->SceneResCache().count("1001_0_1"), 1u);
    EXPECT_TRUE(mgr->SceneResCache().at("1001_0_1")->material->mainTexture());
}

TEST_F(TemplateMapTest, UnloadSceneDropsOnlyItsOwnTiles) {
    Load("1", Record(1, 2, 2, 1, 1));
    Load("12", Record(12, 2, 2, 1, 1));
    mgr->UnloadScene("1");
    EXPECT_EQ(mgr->GetSceneRootByID("1"), nullptr);
    EXPECT_EQ(mgr->Record("1"), nullptr);
    EXPECT_EQ(mgr->SceneResCache().count("1_0_0"), 0u);
    EXPECT_EQ(mgr->SceneResCache().count("12_0_0"), 1u);
    EXPECT_NE(mgr->GetSceneRootByID("12"), nullptr);
}

TEST_F(TemplateMapTest, PathsAndWayPointsOnANonSquareMap) {
    // 3 rows of 10 columns; rows are x and columns y. A wall in row 1 keeps
    // columns 0..7 apart.
    Load("1001", Record(1001, 3, 10, 1, 1, {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}},
                        R"("jumpPoints": [[8, 0], [8, 2]])"));
    ASSERT_TRUE(mgr->FindWay("1001", engine::Vector2(0, 0), engine::Vector2(2, 0), 0));
    const auto text = scenetest::PathText;
    // The jump points (column 8, row 0) and (column 8, row 2) cut the detour.
    EXPECT_EQ(text(mgr->GetFindWayPath()), "(2,0)(2,8)(0,8)(0,0)");
    ASSERT_TRUE(mgr->FindWay("1001", engine::Vector2(0, 0), engine::Vector2(0, 9), 0));
    EXPECT_EQ(text(mgr->GetFindWayPath()), "(0,9)(0,0)");
    EXPECT_FALSE(mgr->FindWay("1001", engine::Vector2(1, 3), engine::Vector2(0, 0), 0));  // from a wall

    ASSERT_TRUE(mgr->GetAllWayPoints("1001"));
    EXPECT_EQ(mgr->GetAllWayPoints("1001")->size(), 22u);
    EXPECT_EQ(mgr->GetAllWayPoints("1001")->front(), engine::Vector2(0, 0));
    EXPECT_TRUE(mgr->IsWayPoint(engine::Vector2(1, 8), "1001"));
    EXPECT_FALSE(mgr->IsWayPoint(engine::Vector2(1, 7), "1001"));
    EXPECT_EQ(mgr->GetAllWayPoints("1001")->back(), engine::Vector2(2, 9));
    // The way point is the one at the engine's draw from [0, count).
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        engine::Random::InitState(seed);
        const auto index = static_cast<std::size_t>(engine::Random::Range(0, 22));
        engine::Random::InitState(seed);
        EXPECT_EQ(mgr->GetARandomWayPoint("1001"), mgr->GetAllWayPoints("1001")->at(index)) << seed;
    }

    wctest::LogCapture log;
    EXPECT_FALSE(mgr->FindWay("404", engine::Vector2(0, 0), engine::Vector2(1, 0), 0));
    EXPECT_FALSE(mgr->GetAllWayPoints("404"));
    EXPECT_FALSE(mgr->IsWayPoint(engine::Vector2(0, 0), "404"));
    EXPECT_EQ(mgr->GetARandomWayPoint("404"), engine::Vector2(0, 0));
    EXPECT_TRUE(log.Has("CreateZoneInfoBySceneID failed, sceneID = 404 not found"));
    EXPECT_TRUE(log.Has("GetAllWayPoints failed, sceneID = 404 not found"));
    EXPECT_TRUE(log.Has("IsWayPoint failed, sceneID = 404 not found"));
    // The grid of 1001 stays installed.
    EXPECT_TRUE(mgr->FindWay("1001", engine::Vector2(0, 0), engine::Vector2(0, 9), 0));
}

}  // namespace
}  // namespace scenetest
