// 2D tile maps after their scene change: tile requests by rectangle and one
// by one, the tile cache and its sweep, masks, placed components, the map
// data reader's progress, backgrounds, the minimap ground, the fade, the 3D
// loader's completion and terrain heights.
#include <gtest/gtest.h>

#include "tests/scene/SceneChangeFixture.h"

#include "engine/core/Physics.h"
#include "engine/render/Renderers.h"
#include "engine/render/Texture.h"
#include "resource/bundle/BatchManager.h"
#include "tests/support/LogCapture.h"

namespace scenetest {
namespace {

using wc::Scene2DLoadManager;

// Fixture for tests on a 2D map that has already finished loading. LoadMap runs a whole scene
// change, after which a test asks for tiles, masks or placements through Helper() or Loader2D(),
// lets Pump() deliver the bundles and reads the renderers or the script log. The loader is a
// singleton, so a test that loads several maps resets it between them.
class TileMapTest : public SceneChangeTest {
protected:
    // A finished 2D change to map "m" with the given tiles and placements.
    void LoadMap(const std::vector<std::pair<int, int>>& tiles, std::vector<wc::PrefabTransformInfoProto> placements = {},
                 std::vector<std::string> maskPieces = {}) {
        // All bundles are offered before ChangeScene, because the change requests the scene, its
        // map data and its placements by these addresses. Tile bundles are offered here too, but
        // tests ask for the tiles themselves later.
        server.Offer(Address("2dmap/m.mirel3d"), [tiles, maskPieces] { return SceneBundle("m", tiles, maskPieces); });
        server.Offer(Address("2dmap/mData.mirel3d"), [] { return MapDataBundle("m", MapFile(4, 3, 1, 2)); });
        server.Offer(Address("2dmap/mComponent.mirel3d"), [placements] { return PlacementBundle(placements); });
        for (auto [i, j] : tiles) {
            // Key is map, i, j: tile {1, 0} of map m becomes m_1_0, while its object in the scene
            // is found as plain 1_0.
            const std::string key = "m_" + std::to_string(i) + "_" + std::to_string(j);
            server.Offer(Address("2dmap/m/" + key + ".mirel3d"), [key] { return TileBundle(key, 4, 4); });
        }
        Helper().SetIs2DMap(true);
        Helper().ChangeScene("m", "m", false, nullptr, nullptr, nullptr, nullptr);
        Pump();
        // The extra frame after the bundles are in lets the change finish before loadingEnd()
        // reports it to the helper.
        Frame();
        Helper().loadingEnd();
    }
    engine::MeshRenderer* TileRenderer(const std::string& name) {
        // Tile objects are found by "i_j" without the map name. A tile with no object gives null,
        // so check the result before using it.
        engine::Transform* t = Loader2D().nowSceneObjResTransform->Find(name);
        return t ? t->gameObject()->GetComponent<engine::MeshRenderer>() : nullptr;
    }
    // A material with a texture but no shader, enough for a cache entry to count as an arrived
    // tile without any bundle being loaded.
    static std::shared_ptr<engine::Material> Textured() {
        auto m = std::make_shared<engine::Material>(nullptr);
        m->set_mainTexture(std::make_shared<engine::Texture2D>(2, 2));
        return m;
    }
};

// The callback is tied to the whole rectangle, not to a tile. Refused tiles must not hold it back,
// and cached tiles must not fire it a second time.
TEST_F(TileMapTest, RectangleLoadsCallBackOnceWhenEveryTileNotRefusedIsIn) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cached;  // tiles already in the cache
        // Both corners belong to the rectangle: 0, 0, 1, 0 covers tiles 0_0 and 1_0. With 0, 1, 1,
        // 1 tile 0_1 loads and 1_1 is refused, yet the callback still comes. The reversed case, i
        // from 1 down to 0, covers nothing and gets no callback.
        int i0, j0, i1, j1;
        const char* log;
    };
    // The map has tiles 0_0, 1_0 and 0_1.
    const Case cases[] = {
        {"all to load", {}, 0, 0, 1, 0, "done"},
        {"every tile refused", {}, 5, 5, 6, 6, "done"},
        {"cached first, the last refused", {{0, 0}}, 0, 1, 1, 1, "done"},
        {"cached inside the loop", {{0, 0}, {1, 0}}, 0, 0, 1, 0, "done"},
        {"reversed", {}, 1, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadMap({{0, 0}, {1, 0}, {0, 1}});
        // Seeds the cache directly under the same key the loader uses, so these tiles need no
        // bundle when the rectangle is requested.
        for (auto [i, j] : c.cached) Loader2D().AddTileResCache(Scene2DLoadManager::TileKey("m", i, j), Textured(), false);
        wctest::LogCapture logs;
        Helper().LoadTerrainTile(c.i0, c.j0, c.i1, c.j1, Rec("done"));
        Pump();
        EXPECT_EQ(TakeLog(), c.log);
        // One completed batch per request shows that the tiles of a rectangle share a batch. The
        // reversed case expects no callback and its batch is not checked.
        if (*c.log) {
            EXPECT_EQ(logs.Count("Batch Complete:Load Terrain Tile Vector"), 1u);
        }
        // Clears the scene objects and the loader's cache, so tiles cached in one case cannot
        // satisfy the next.
        engine::Scene::DestroyAll();
        Scene2DLoadManager::ResetInstance();
    }
}

TEST_F(TileMapTest, ATileShowsItsTextureAndComesBackFromTheCache) {
    LoadMap({{0, 0}});
    // The caller's callback receives the finished batch and must hand it to
    // LoadSceneTileResComplete, which puts the texture on the tile. A return of 0 means the
    // request was accepted.
    EXPECT_EQ(Loader2D().LoadTerrainTile(0, 0, [](wc::WWWLoaderBatch* b) {
        Scene2DLoadManager::GetInstance().LoadSceneTileResComplete(b);
    }), 0);
    Pump();
    engine::MeshRenderer* r = TileRenderer("0_0");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->enabled);
    ASSERT_TRUE(r->material && r->material->mainTexture());
    EXPECT_EQ(r->material->mainTexture()->name(), "m_0_0");
    EXPECT_EQ(r->material->shaderName(), "Z/Scene/SpriteAlphaOrder5");
    EXPECT_EQ(r->gameObject()->GetComponent<engine::MeshFilter>()->mesh, Scene2DLoadManager::sharedTileMesh());
    // Moves the clock on so that the release time stamped by the unload is above 0; 0 marks a tile
    // that is being shown.
    clock.Advance(3);
    Loader2D().UnloadTerrainTile(0, 0);
    EXPECT_FALSE(r->enabled);
    Scene2DLoadManager::TileResCache* entry = Loader2D().SceneResCache.at("m_0_0");
    EXPECT_GT(entry->releaseTime, 0);
    int completed = 0;
    // For a cached tile the callback runs inside the call, with a null batch, so a callback must
    // cope with null. There is no Pump() before the count is checked.
    EXPECT_EQ(Loader2D().LoadTerrainTile(0, 0, [&](wc::WWWLoaderBatch* b) {
        EXPECT_EQ(b, nullptr);
        ++completed;
    }), 0);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(r->enabled);
    // Showing the tile again clears the stamp on the same cache entry, which takes it out of the
    // sweep's reach.
    EXPECT_EQ(entry->releaseTime, 0);
    // Negative indices and tiles the map does not have are both refused with -1.
    EXPECT_EQ(Loader2D().LoadTerrainTile(-1, 0, nullptr), -1);
    EXPECT_EQ(Loader2D().LoadTerrainTile(7, 7, nullptr), -1);
}

TEST_F(TileMapTest, UnloadingBeforeArrivalDropsTheTileAndAfterItParksTheMaterial) {
    LoadMap({{0, 0}, {1, 0}});
    Loader2D().LoadTerrainTile(0, 0);
    // The load is still running, so the entry cannot be removed yet. It is flagged bUnLoaded
    // instead, and the arriving bundle then drops it rather than showing the tile.
    Loader2D().UnloadTerrainTile(0, 0);
    ASSERT_TRUE(Loader2D().SceneResCache.contains("m_0_0"));
    EXPECT_TRUE(Loader2D().SceneResCache.at("m_0_0")->bUnLoaded);
    Pump();
    EXPECT_FALSE(Loader2D().SceneResCache.contains("m_0_0"));
    EXPECT_FALSE(TileRenderer("0_0")->enabled);

    // The bundle is in, the texture callback still to come.
    Loader2D().AddTileResCache("m_1_0", nullptr, true);
    clock.Advance(2);
    auto material = Textured();
    // Plays the late texture callback by hand. The entry was flagged as unloaded, so the material
    // is kept but not shown: the flag is cleared and a release time set, as for a tile unloaded
    // after its arrival.
    Loader2D().DecodeTileCallback("m_1_0", material, "1_0");
    Scene2DLoadManager::TileResCache* parked = Loader2D().SceneResCache.at("m_1_0");
    EXPECT_FALSE(parked->bUnLoaded);
    EXPECT_EQ(parked->material, material);
    EXPECT_GT(parked->releaseTime, 0);
    EXPECT_FALSE(TileRenderer("1_0")->enabled);
}

TEST_F(TileMapTest, TheTileSweepKeepsTwentyFiveAndReleasesThreePerFrame) {
    struct Case {
        const char* name;
        int entries;
        float idle;
        int left;  // after several frames
    };
    // Each pass takes at most three entries and stops once 25 or fewer remain: 30 goes to 27, then
    // 24. An idle time of 13 s is enough only while the cache holds 50 entries, so 50 drops to 47
    // and stays there, while 40 loses nothing.
    const Case cases[] = {
        {"25 never swept", 25, 100, 25},
        {"26 idle 31 s", 26, 31, 23},
        {"30 idle 31 s, three per frame", 30, 31, 24},
        {"40 idle 13 s, below the limit", 40, 13, 40},
        {"50 idle 13 s, the full limit until below 50", 50, 13, 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh loader per case also forgets when the last sweep ran, so the first Update() is
        // not held back by the interval.
        Scene2DLoadManager::ResetInstance();
        Scene2DLoadManager& s = Loader2D();
        // Keeps the backdated stamps of the swept cases well above zero: at 100 s, an idle time of
        // 31 s gives a stamp of 69.
        clock.Advance(100);
        const float now = engine::Time::realtimeSinceStartup();
        for (int k = 0; k < c.entries; ++k) {
            s.AddTileResCache("t" + std::to_string(100 + k), Textured(), false);
            s.SceneResCache.at("t" + std::to_string(100 + k))->releaseTime = now - c.idle;
        }
        s.Update();
        // Checks the first pass alone, for the cases that expect a release. While more than 25
        // entries remain, immediateCheck must be set so that the next Update() sweeps again
        // without waiting.
        if (c.entries > 25 && c.left < c.entries) {
            EXPECT_EQ(static_cast<int>(s.SceneResCache.size()), c.entries - 3);
            EXPECT_TRUE(s.immediateCheck || s.SceneResCache.size() <= 25u);
        }
        // The clock stands still here, so further passes can come only from immediateCheck, not
        // from the interval running out.
        for (int f = 0; f < 20; ++f) s.Update();
        EXPECT_EQ(static_cast<int>(s.SceneResCache.size()), c.left);
    }
}

TEST_F(TileMapTest, TheSweepWaitsItsIntervalAndNeverTakesAnEntryStampedBeforeATenthOfASecond) {
    Scene2DLoadManager& s = Loader2D();
    clock.Advance(100);
    const float now = engine::Time::realtimeSinceStartup();
    for (int k = 0; k < 30; ++k) {
        s.AddTileResCache("t" + std::to_string(100 + k), Textured(), false);
        // 27 entries get a stamp below 0.1 s, which the sweep ignores however old it is; the other
        // three were released one second ago.
        s.SceneResCache.at("t" + std::to_string(100 + k))->releaseTime = k < 27 ? 0.05f : now - 1;
    }
    // This pass releases nothing but still starts the 5 s wait. After it, three entries are made
    // old enough; 4 s later they must still be there, and at 6 s they go.
    s.Update();  // runs: nothing old enough
    EXPECT_EQ(s.SceneResCache.size(), 30u);
    for (int k = 27; k < 30; ++k) s.SceneResCache.at("t" + std::to_string(100 + k))->releaseTime = now - 40;
    clock.Advance(4);
    s.Update();  // within 5 s of the last pass
    EXPECT_EQ(s.SceneResCache.size(), 30u);
    clock.Advance(2);
    s.Update();
    // 27 is still above the floor of 25, so it is the early stamp, not the size of the cache, that
    // keeps the rest.
    EXPECT_EQ(s.SceneResCache.size(), 27u);
}

TEST_F(TileMapTest, TheMaskWalkStopsAtTheFirstMissingPiece) {
    server.Offer(Address("2dmap/m/m_mask_0_0.mirel3d"), [] { return TileBundle("m_mask_0_0", 2, 2); });
    // Pieces 0_0 and 0_0_3 exist with a gap between them. The walk ends at the gap, so 0_0_3 stays
    // disabled although it is in the scene.
    LoadMap({{0, 0}}, {}, {"0_0", "0_0_3"});
    engine::Transform* mask = Loader2D().nowSceneObjMaskTransform.get();
    ASSERT_NE(mask, nullptr);
    // Gives each piece a material of its own to receive the textures; the checks below read
    // through it.
    for (const char* piece : {"0_0", "0_0_3"})
        mask->Find(piece)->gameObject()->GetComponent<engine::MeshRenderer>()->material =
            std::make_shared<engine::Material>(nullptr);
    Loader2D().LoadTerrainTile(0, 0);
    Pump();
    auto* first = mask->Find("0_0")->gameObject()->GetComponent<engine::MeshRenderer>();
    auto* third = mask->Find("0_0_3")->gameObject()->GetComponent<engine::MeshRenderer>();
    EXPECT_TRUE(first->enabled);
    ASSERT_NE(first->material->GetTexture("_MaskTex"), nullptr);
    EXPECT_EQ(first->material->GetTexture("_MaskTex")->name(), "m_mask_0_0");
    // The mask draws with the tile's own texture as _MainTex, so tile and mask share one texture
    // object. Unloading the tile must hide the mask as well.
    EXPECT_EQ(first->material->GetTexture("_MainTex"), TileRenderer("0_0")->material->mainTexture());
    EXPECT_FALSE(third->enabled);
    Loader2D().UnloadTerrainTile(0, 0);
    EXPECT_FALSE(first->enabled);
}

TEST_F(TileMapTest, PlacementsAreInstancedEachWithItsOwnRecordAndUnsafeNamesSkipped) {
    server.Offer(Address("2dmap/Component/tree.mirel3d"), [] { return ComponentBundle("tree"); });
    std::vector<wc::PrefabTransformInfoProto> list(3);
    // Name first, then the position, four rotation values and the scale. The two trees differ in
    // position and scale, so a record applied twice would show up in the sums below.
    list[0] = {"tree", 1, 2, 3, 1, 0, 0, 0, 1, 1, 1};
    list[1] = {"tree", 4, 5, 6, 1, 0, 0, 0, 2, 2, 2};
    list[2] = {"../up", 0, 0, 0, 1, 0, 0, 0, 1, 1, 1};
    LoadMap({{0, 0}}, list);
    wctest::LogCapture logs;
    // The second call must add nothing: two trees and one skip message are expected, not four and
    // two.
    Helper().LoadComponentAsync();
    Helper().LoadComponentAsync();
    Pump();
    EXPECT_EQ(logs.Count("placement skipped, unsafe name '../up'"), 1u);
    engine::Transform* slot = Loader2D().nowSceneObj->transform()->Find("component");
    ASSERT_EQ(slot->childCount(), 2);
    EXPECT_EQ(slot->GetChild(0)->name(), "tree");
    const engine::Vector3 a = slot->GetChild(0)->position(), b = slot->GetChild(1)->position();
    // Sums are compared because the order of the two instances is not fixed: x is 1 + 4, z is 3 +
    // 6 and scale is 1 + 2.
    EXPECT_NEAR(a.x + b.x, 5, 1e-4);
    EXPECT_NEAR(a.z + b.z, 9, 1e-4);
    EXPECT_NEAR(slot->GetChild(0)->localScale().x + slot->GetChild(1)->localScale().x, 3, 1e-4);
    // The next scene's objects replace these only when the scripts say so.
    engine::GameObject* first = Loader2D().nowSceneObj.get();
    Helper().UnloadPreScene();
    // A repeated call finds the previous scene already gone and has to pass without effect.
    Helper().UnloadPreScene();
    EXPECT_TRUE(first->IsDestroyed());
}

TEST_F(TileMapTest, TheMapDataReaderReportsItsProgressPerFile) {
    Helper().NotifyProgressStage = Rec("p");
    Helper().mapDataSceneID = "none";
    wc::BatchManager& batches = wc::BatchManager::instance();
    // Builds the batch by hand: its callback starts the reader coroutine, and the four loaders are
    // added before CmpInsertElementToBatch() hands it over.
    wc::WWWLoaderBatch* batch = batches.CreateBatchLoader(
        [this](wc::WWWLoaderBatch* b) { engine::Tasks::Start(Loader2D().CoroutineLoadSceneObstacleConfig(b)); }, nullptr,
        true);
    for (int k = 0; k < 4; ++k) {
        const std::string name = "d" + std::to_string(k);
        server.Offer(Address("2dmap/" + name + "Data.mirel3d"), [name] { return MapDataBundle(name, MapFile(2, 2, 0, 0)); });
        wc::WWWLoader* loader = batches.AddDependentLoaderToBatch(batch, Address("2dmap/" + name + "Data.mirel3d"),
                                                                  nullptr, nullptr, wc::AssetPRI::DownloadPRI_Superlative, false);
        // The reader takes the map name from the loader's parameters, and the parsed data can then
        // be fetched under that name, as for d3 at the end.
        loader->assetParams() = {std::any(name)};
    }
    batch->CmpInsertElementToBatch();
    Pump();
    // The reader is a coroutine that goes on over several frames, so it needs more of them after
    // the bundles are in.
    for (int i = 0; i < 6; ++i) Frame();
    // Progress is reported as each file starts, as its index over the file count times ten, with
    // halves going to the even number: 0, 2.5 to 2, 5, and 7.5 to 8.
    EXPECT_EQ(TakeLog(),
              "p CoroutineLoadSceneConfig 0,p CoroutineLoadSceneConfig 2,p CoroutineLoadSceneConfig 5,"
              "p CoroutineLoadSceneConfig 8");
    EXPECT_NE(Loader2D().GetSceneObstacleConfigFromCache("d3"), nullptr);
}

TEST_F(TileMapTest, BackgroundQuadsTakeTheirImagesAndDropTheOldOnes) {
    engine::GameObject* fixed = Helper().CreateBackgroundObj("bg", false);
    Loader2D().CreateDynamicBackgroundObj("dyn");
    // Vertices 0 and 1 are two corners of one horizontal edge, so their x distance is the quad's
    // width. The fixed background is 0.0625 wider than the dynamic one.
    auto width = [](engine::GameObject* go) {
        const auto& v = go->GetComponent<engine::MeshFilter>()->mesh->vertices;
        return v[1].x - v[0].x;
    };
    EXPECT_FLOAT_EQ(width(fixed), 35.5625f);
    EXPECT_FLOAT_EQ(width(engine::GameObject::Find("dyn")), 35.5f);
    EXPECT_EQ(fixed->GetComponent<engine::MeshRenderer>()->material->shaderName(), "Z/Scene/SpriteOrder3");
    server.Offer(Address("2dmap/Background/sky_bg.mirel3d"), [] { return TileBundle("sky", 2, 2); });
    // The test keeps its own reference to the old texture so that it can still ask whether it was
    // destroyed once the new image has replaced it.
    auto old = std::make_shared<engine::Texture2D>(2, 2);
    fixed->GetComponent<engine::MeshRenderer>()->material->set_mainTexture(old);
    Helper().SetBackgroundImage(fixed, "sky");
    // This second request starts no load and does not cancel the first: sky still arrives, and one
    // bundle is requested in all.
    Helper().SetBackgroundImage(fixed, "");
    Pump();
    EXPECT_EQ(fixed->GetComponent<engine::MeshRenderer>()->material->mainTexture()->name(), "sky");
    EXPECT_TRUE(old->IsDestroyed());
    EXPECT_EQ(server.started.size(), 1u);
    Helper().RemoveBackgroundObj(fixed);
    // The material is also held in MatDic under the object's name, so removing the background must
    // drop that entry too.
    EXPECT_FALSE(Loader2D().MatDic.contains("bg"));
}

TEST_F(TileMapTest, TheMinimapGroundCallsBackOnlyWhenItsBundleCame) {
    server.Offer(Address("map/mini.mirel3d"), [] { return TileBundle("mini", 2, 2); });
    engine::GameObject* go = Helper().CreateMinimapGround(6, 4, "map/mini.mirel3d", "mini", Rec("ok"));
    // No bundle is offered at this address, so the load fails and its callback must stay silent.
    Helper().CreateMinimapGround(6, 4, "map/missing.mirel3d", "mini", Rec("never"));
    Pump();
    EXPECT_EQ(TakeLog(), "ok");
    auto* r = go->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->material->shaderName(), "Z/Scene/SpriteAlphaOrder6");
    EXPECT_EQ(r->material->mainTexture()->name(), "mini");
}

TEST_F(TileMapTest, FadingTakesTheRenderersOneAfterTheOther) {
    engine::GameObject* go = engine::GameObject::Create("fade");
    for (int k = 0; k < 2; ++k) {
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->material = std::make_shared<engine::Material>(nullptr);
        // The fade works on _Alpha; starting from 1 makes its first step visible to the loop
        // below.
        r->material->SetFloat("_Alpha", 1);
    }
    const auto renderers = go->GetComponents<engine::MeshRenderer>();
    ASSERT_EQ(renderers.size(), 2u);
    Helper().ObjShowForSeconds(go, 0.5f);
    // Steps through the half-second delay until the first renderer starts to fade. The bound of
    // 200 keeps a fade that does not start from hanging the test.
    for (int i = 0; i < 200 && renderers[0]->material->GetFloat("_Alpha") == 1; ++i) {
        clock.Advance(0.01);
        Frame();
    }
    // Counting starts at 1 because the loop above has already run the first fading frame. Two
    // renderers in turn take about 38 frames, so at frame 10 the first is part way and the second
    // untouched.
    int frames = 1;
    while (go->activeSelf() && frames < 100) {
        Frame();
        ++frames;
        if (frames == 10) {
            EXPECT_LT(renderers[0]->material->GetFloat("_Alpha"), 1);
            EXPECT_FLOAT_EQ(renderers[1]->material->GetFloat("_Alpha"), 1);
        }
    }
    EXPECT_FALSE(go->activeSelf());
    EXPECT_NEAR(frames, 38, 2);
    // The alpha is put back once the object is hidden, so that it is opaque if shown again.
    EXPECT_FLOAT_EQ(renderers[0]->material->GetFloat("_Alpha"), 1);
    // A destroyed object ends its fade.
    engine::GameObject* gone = engine::GameObject::Create("gone");
    gone->AddComponent<engine::MeshRenderer>()->material = std::make_shared<engine::Material>(nullptr);
    Helper().ObjShowForSeconds(gone, 0);
    engine::Object::DestroyImmediate(gone);
    // There is nothing to compare here: the frames just have to pass without the fade touching the
    // destroyed object.
    for (int i = 0; i < 5; ++i) Frame();
}

TEST_F(TileMapTest, TheThreeDimensionalLoadCompletesOneFrameAfterItStarts) {
    // Sets the layer that GetNowPosHeight searches for ground, so the hill's height can be read
    // after the load.
    wc::SceneHooks::constants = [] {
        wc::SceneConstants c;
        c.TerrainLayer = 9;
        return c;
    };
    server.Offer(Address("map/scene/s3.mirel3d"), [] { return HillSceneBundle("s3", 6, 2.5f); });
    wc::SceneLoadManager& loader = wc::SceneLoadManager::GetInstance();
    std::int64_t completedAt = -1;
    wctest::LogCapture logs;
    loader.LoadScene("s3");
    // Attaching the handler after LoadScene works because completion comes in a later frame, not
    // inside the call.
    loader.OnSceneLoad = [&] { completedAt = engine::Time::frameCount(); };
    EXPECT_EQ(completedAt, -1);
    std::int64_t startedAt = -1;
    for (int i = 0; i < 50 && completedAt < 0; ++i) {
        server.FinishAll();
        Frame();
        // Notes the first frame in which the end of the bundle load is logged; completion must
        // follow exactly one frame later.
        if (startedAt < 0 && logs.Has("2.1.2 - Load scene mirel file end")) startedAt = engine::Time::frameCount();
    }
    ASSERT_GE(startedAt, 0);
    EXPECT_EQ(completedAt, startedAt + 1);
    EXPECT_TRUE(Helper().mLoadMirelSceneComplete);
    // The scene's root came with it: the terrain under the player is its mesh.
    EXPECT_EQ(engine::Scene::name(), "s3");
    // The result lies 0.01 above the hill's height of 2.5. Where there is no ground, as at x = 4,
    // it is -1.
    EXPECT_NEAR(Helper().GetNowPosHeight(1, 1), 2.51f, 1e-3);
    EXPECT_EQ(Helper().GetNowPosHeight(4, 1), -1);
    // No name: no load and no batch left open.
    loader.LoadScene("");
    Frame();
    EXPECT_TRUE(wc::BatchManager::instance().openBatches().empty());
}

TEST_F(TileMapTest, TerrainHeightComesFromAMeshColliderOnTheTerrainLayer) {
    wc::SceneHooks::constants = [] {
        wc::SceneConstants c;
        c.TerrainLayer = 9;
        return c;
    };
    engine::GameObject* ground = engine::GameObject::Create("ground");
    // Only colliders on the configured terrain layer count as ground; moving this one to layer 3
    // makes the same point give -1.
    ground->set_layer(9);
    // The second argument of GetNowPosHeight is z with its sign turned: 21 means z = -21, one unit
    // from this centre. The height is then 3 plus 0.01, while x = 15 lies beyond the 4 x 4 mesh.
    ground->transform()->set_position(engine::Vector3(10, 3, -20));
    ground->AddComponent<engine::MeshCollider>()->mesh = Scene2DLoadManager::CreateMesh("g", 4, 4);
    EXPECT_NEAR(Helper().GetNowPosHeight(11, 21), 3.01f, 1e-3);
    EXPECT_EQ(Helper().GetNowPosHeight(15, 21), -1);
    ground->set_layer(3);
    EXPECT_EQ(Helper().GetNowPosHeight(11, 21), -1);
}

}  // namespace
}  // namespace scenetest
