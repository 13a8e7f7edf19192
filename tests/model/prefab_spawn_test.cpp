// Ready-made models from bundles served from memory: the first model of a
// key loads the bundle and every model of the key gets its own copy; a
// failed bundle lets a later model load again; a model gone while its
// bundle loads leaves nothing behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/TemplateCodec.h"
#include "model/ModelData.h"
#include "model/ModelDataManager.h"
#include "model/ModelHooks.h"
#include "model/ModelResourceManager.h"
#include "model/ModelSpawners.h"
#include "model/TemplateFactoryManager.h"
#include "script/LuaState.h"
#include "tests/resource/bundle/BundleFixture.h"
#include "tests/support/LogCapture.h"

namespace modeltest {
namespace {

const char* kTree = "model/prefab/demo_tree.mirel3d";
// The full address is the key used throughout: for the offered bundles, for the held loads and for
// the list of started loads.
std::string Address(const std::string& rel) { return "/assetbundle/android/" + rel; }

// A bundle whose main asset is the template "tree" with one child "trunk".
std::vector<std::uint8_t> TreeBundle() {
    // The child is there so that HasChild can tell a full copy of the hierarchy from a bare root
    // object.
    nlohmann::json tpl = {{"root", {{"name", "tree"}, {"children", {{{"name", "trunk"}}}}}}};
    std::vector<std::uint8_t> bytes;
    std::string field, error;
    // Accepts every asset reference, so encoding does not depend on which assets are present.
    engine::AssetLookup lookup = [](engine::AssetType, const std::string&) { return true; };
    // EXPECT rather than ASSERT, because gtest's fatal checks can be used only in functions that
    // return void.
    EXPECT_TRUE(engine::EncodeTemplateJson(tpl, lookup, bytes, field, error)) << field << ": " << error;
    engine::BundleContents c;
    c.name = kTree;
    c.entries.push_back({"tree", engine::AssetType::GameObject, bytes});
    // An index into entries, so 0 is the "tree" template pushed just above.
    c.mainAsset = 0;
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(engine::WriteBundle(c, out, error)) << error;
    return out;
}

class PrefabSpawnTest : public bundletest::BundleTest {
protected:
    void SetUp() override {
        bundletest::BundleTest::SetUp();
        wc::ModelDataManager::ResetInstance();
        wc::TemplateFactoryManager::DestroyInstance();
        wc::ModelResourceManager::DestroyInstance();
        wc::ModelHooks::ResetHooks();
        // Starts from an empty set of spawners, so what is installed next does not mix with what
        // another test left there.
        wc::ModelData::spawners = {};
        wc::InstallModelSpawners();
        // Replaces the real loader with three outcomes. While held is set, the load stays
        // unfinished and is kept under its address. Otherwise an offered address finishes at once
        // with its bundle, and an address that was not offered finishes without one, which is how
        // a failed load looks.
        wc::WWWLoader::Backend().loadAsync = [this](wc::BundleSource s) {
            auto p = std::make_shared<wc::PendingBundleLoad>();
            // Recorded before the branches, so held and failed loads count as well when a test
            // checks how often an address was requested.
            loads.started.push_back(s.url);
            if (held) {
                // There is one slot per address: a second held load of the same address would
                // replace the first, which could then no longer be finished through this map.
                loads.pending[s.url] = p;
                return p;
            }
            if (auto it = bundles.find(s.url); it != bundles.end())
                p->bundle = engine::AssetBundle::LoadFromMemory(it->second, s.url);
            p->isDone = true;
            return p;
        };
        lua = std::make_unique<wc::LuaState>();
        lua->DoString("log = {}", "test");
    }
    void TearDown() override {
        // The models go first because they use the factories and the cache. The Lua state goes
        // after them because their completion callbacks are functions living in it.
        wc::ModelDataManager::ResetInstance();
        wc::TemplateFactoryManager::DestroyInstance();
        wc::ModelResourceManager::DestroyInstance();
        wc::ModelData::spawners = {};
        lua.reset();
        bundletest::BundleTest::TearDown();
    }
    // The loader serves the bytes stored in the bundles map; the "x" handed to Writable is not a
    // bundle.
    void Offer() {
        Writable(Address(kTree), "x");
        bundles[Address(kTree)] = TreeBundle();
    }
    // The held load of url ends with its offered bundle.
    void Release(const std::string& url) {
        // operator[] adds an empty entry when nothing is held for the address, and the check below
        // then stops this helper. The calling test runs on after that, with the failure recorded.
        auto p = loads.pending[url];
        ASSERT_NE(p, nullptr) << url;
        loads.pending.erase(url);
        // The bundle is set before isDone, so whoever polls the load never finds it finished but
        // still empty. The address must have been offered before, since its bytes are read here.
        p->bundle = engine::AssetBundle::LoadFromMemory(bundles[url], url);
        p->isDone = true;
    }
    // The circle-shadow placeholder bundle: a template "shadow".
    void OfferShadow() {
        // The address is built from the spawner's own constant, so the offer matches what a dummy
        // load requests.
        const std::string url = Address(wc::ObjectSpawn::CircleShadowResPath);
        Writable(url, "x");
        nlohmann::json tpl = {{"root", {{"name", "shadow"}}}};
        std::vector<std::uint8_t> bytes;
        std::string field, error;
        engine::AssetLookup lookup = [](engine::AssetType, const std::string&) { return true; };
        ASSERT_TRUE(engine::EncodeTemplateJson(tpl, lookup, bytes, field, error)) << error;
        engine::BundleContents c;
        c.name = url;
        c.entries.push_back({"shadow", engine::AssetType::GameObject, bytes});
        c.mainAsset = 0;
        std::vector<std::uint8_t> out;
        ASSERT_TRUE(engine::WriteBundle(c, out, error)) << error;
        bundles[url] = out;
    }
    // Live scene objects of that name, inactive ones and children included.
    static std::size_t CountNamed(const std::string& name) {
        std::size_t n = 0;
        std::vector<engine::Transform*> open;
        for (engine::GameObject* go : engine::Scene::GetRootGameObjects()) open.push_back(go->transform());
        while (!open.empty()) {
            engine::Transform* t = open.back();
            open.pop_back();
            // A destroyed object is skipped together with everything below it, because its
            // children are pushed only after this check.
            if (!t || t->gameObject()->IsDestroyed()) continue;
            if (t->gameObject()->name() == name) ++n;
            for (int i = 0; i < t->childCount(); ++i) open.push_back(t->GetChild(i));
        }
        return n;
    }
    // Returns a Lua function that appends text to the global log table when a model completes. The
    // text is pasted between single quotes, so it must not contain a quote or a backslash.
    wc::LuaFunctionPtr Note(const std::string& text) {
        auto r = lua->DoString("return function() log[#log + 1] = '" + text + "' end", "test");
        const auto* f = std::get_if<wc::LuaFunctionPtr>(&(*r)[0].var());
        return f ? *f : nullptr;
    }
    // Joins the notes in the order they were made and empties the table, so each call reports only
    // what was noted since the call before.
    std::string TakeLog() {
        auto r = lua->DoString("local s = table.concat(log, ',') log = {} return s", "test");
        return r && !r->empty() ? (*r)[0].String() : std::string();
    }
    // Every model made here uses the same prefab and the same kind, so they share one template key
    // and differ in scene key and callback.
    wc::ModelData* Create(int sceneKey, const std::string& note) {
        auto v = wc::VisualPropertyInfo::New();
        v->setPrefabName(kTree);
        return wc::ModelDataManager::GetInstance().CreateModelData(sceneKey, wc::EntityType::Item, Note(note), v);
    }
    // One round is a frame of the bundle fixture, then the manager's update, then its late update.
    // Nothing advances by itself between calls, so a test can act on a model at an exact point of
    // its load.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            Frame();
            wc::ModelDataManager::GetInstance().OnUpdate();
            wc::ModelDataManager::GetInstance().OnLateUpdate();
        }
    }
    // A null object gives false, so a model without an instance fails the check instead of
    // crashing it.
    static bool HasChild(engine::GameObject* go, const std::string& name) {
        return go && go->transform()->Find(name) != nullptr;
    }

    std::map<std::string, std::vector<std::uint8_t>> bundles;
    // Read when a load starts. Clearing it later affects new loads only; those already held must
    // still be finished by hand.
    bool held = false;
    std::unique_ptr<wc::LuaState> lua;
    wctest::LogCapture logs;
};

TEST_F(PrefabSpawnTest, EveryModelOfTheKeyGetsItsOwnCopyFromOneLoad) {
    Offer();
    wc::ModelData* a = Create(11, "a");
    // Made before any frame has run, so the second model has to share the first one's load instead
    // of finding a finished template.
    wc::ModelData* b = Create(12, "b");
    Run(6);
    EXPECT_EQ(TakeLog(), "a,b");
    ASSERT_NE(a->GetInstanceObj(), nullptr);
    ASSERT_NE(b->GetInstanceObj(), nullptr);
    EXPECT_NE(a->GetInstanceObj(), b->GetInstanceObj());
    EXPECT_TRUE(HasChild(a->GetInstanceObj(), "trunk"));
    EXPECT_TRUE(HasChild(b->GetInstanceObj(), "trunk"));
    EXPECT_EQ(std::count(loads.started.begin(), loads.started.end(), Address(kTree)), 1);
    wc::TemplateFactory* f = wc::TemplateFactoryManager::GetInstance().GetTemplateFactory(a->GetTemplateKey());
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsCreated());
    // Extra frames after completion, to show a callback that would fire again on a later update.
    Run(4);
    EXPECT_EQ(TakeLog(), "");  // each completes once
}

TEST_F(PrefabSpawnTest, AFailedBundleLetsALaterModelLoadAgain) {
    wc::ModelData* a = Create(11, "a");  // nothing offered: the load fails
    Run(6);
    EXPECT_EQ(TakeLog(), "");
    wc::TemplateFactory* f = wc::TemplateFactoryManager::GetInstance().GetTemplateFactory(a->GetTemplateKey());
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsEmpty());  // not LOADING for the life of the process
    // The failed model is removed before the bundle is offered, so the load that succeeds can only
    // come from the next model.
    a->Destroy();
    Run(2);
    Offer();
    Create(12, "b");
    Run(6);
    EXPECT_EQ(TakeLog(), "b");
}

TEST_F(PrefabSpawnTest, AModelGoneWhileItsBundleLoadsLeavesNothingBehind) {
    Offer();
    held = true;
    wc::ModelData* a = Create(11, "a");
    Run(2);
    ASSERT_TRUE(loads.IsPending(Address(kTree)));
    // Copied while the model is still valid, since the factory is looked up by this key after the
    // model has been destroyed.
    const std::string key = a->GetTemplateKey();
    a->Destroy();
    Run(2);
    auto p = loads.pending[Address(kTree)];
    loads.pending.erase(Address(kTree));
    p->bundle = engine::AssetBundle::LoadFromMemory(bundles[Address(kTree)], Address(kTree));
    p->isDone = true;
    Run(6);
    EXPECT_EQ(TakeLog(), "");
    wc::TemplateFactory* f = wc::TemplateFactoryManager::GetInstance().GetTemplateFactory(key);
    // The factory may be gone or still be there. What must not happen is that it counts as created
    // when no model was left to receive the template.
    if (f) {
        EXPECT_FALSE(f->IsCreated());
    }
    // The key serves the next model.
    held = false;
    Create(12, "b");
    Run(6);
    EXPECT_EQ(TakeLog(), "b");
}

TEST_F(PrefabSpawnTest, ObjectsAreNamedAfterKeyAndSceneKeyAndAPooledOneServesTheNextModel) {
    Offer();
    wc::ModelData* a = Create(11, "a");
    Run(6);
    ASSERT_NE(a->GetInstanceObj(), nullptr);
    const std::string key = a->GetTemplateKey();
    EXPECT_EQ(a->GetInstanceObj()->name(), key + "_11");
    engine::GameObject* first = a->GetInstanceObj();
    a->Destroy();  // its object goes to the instance pool
    wc::ModelData* b = Create(12, "b");
    // Set before any frame has run for the new model, so the position has to reach the reused
    // object and replace what the first model left on it.
    b->SetPosition(3, 0, 4);
    Run(4);
    EXPECT_EQ(TakeLog(), "a,b");
    // The same address shows that the object was reused and not copied again. Its name must then
    // change from the "_11" ending to "_12".
    ASSERT_EQ(b->GetInstanceObj(), first);
    EXPECT_EQ(first->name(), key + "_12");
    const engine::Vector3 p = first->transform()->position();
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.z, 4);
}

TEST_F(PrefabSpawnTest, ABundleToDownloadShowsTheDummyThenTheRealObject) {
    Offer();
    held = true;
    wc::ModelData* a = Create(11, "a");
    Run(1);
    ASSERT_EQ(wc::BatchManager::instance().openBatches().size(), 1u);
    wc::WWWLoaderBatch* batch = wc::BatchManager::instance().openBatches()[0];
    EXPECT_EQ(batch->GetBatchName(), "ItemPrefabObjectSpawn");
    // Reports the asset as missing by hand. The load itself stays held, which keeps the model on
    // its dummy until Release.
    batch->BatchNotFoundHandle(Address(kTree));
    EXPECT_TRUE(logs.Has("ObjectSpawn asset " + Address(kTree) + " not found handle, using dummy asset instead !!! scenekey = 11"));
    ASSERT_NE(a->GetInstanceObjNoCheck(), nullptr);
    EXPECT_EQ(a->GetInstanceObjNoCheck()->name(), "EmptyDummyGameObject");
    Run(2);
    // Showing the dummy does not count as completion: the callback waits for the real object.
    EXPECT_EQ(TakeLog(), "");
    Release(Address(kTree));
    Run(6);
    EXPECT_EQ(TakeLog(), "a");
    ASSERT_NE(a->GetInstanceObj(), nullptr);
    EXPECT_EQ(a->GetInstanceObj()->name(), a->GetTemplateKey() + "_11");
    EXPECT_TRUE(HasChild(a->GetInstanceObj(), "trunk"));
    // The real object must replace the dummy; finding both in the scene would mean that the dummy
    // leaked.
    EXPECT_EQ(CountNamed("EmptyDummyGameObject"), 0u);
}

TEST_F(PrefabSpawnTest, TheCircleShadowDummyLoadsOnceAndServesLaterDummiesAtOnce) {
    OfferShadow();
    Offer();
    // With the empty dummy switched off, the placeholder has to come from the circle-shadow
    // bundle. SetUp resets the hooks, so this setting does not reach the next test of the fixture.
    wc::ModelHooks::tuning = [] {
        wc::ModelHooks::Tuning t;
        t.ModelUseEmptyDummyGameObject = false;
        return t;
    };
    auto v = wc::VisualPropertyInfo::New();
    v->setPrefabName(kTree);
    auto& models = wc::ModelDataManager::GetInstance();
    wc::ModelData* a = models.CreateModelData(11, wc::EntityType::Item, nullptr, v, true);
    EXPECT_EQ(a->GetInstanceObjNoCheck(), nullptr);  // loading the shadow bundle
    Run(4);
    wc::TemplateFactory* shadow = wc::TemplateFactoryManager::GetInstance().GetTemplateFactory(
        wc::ObjectSpawn::CircleShadowResPath);
    ASSERT_NE(shadow, nullptr);
    // The holder is id 0, which is neither of the scene keys 11 and 12, so removing one of these
    // models does not take the placeholder's reference away.
    EXPECT_EQ(shadow->GetRefEntityIds(), std::vector<int>{0});  // never released
    wc::ModelData* b = models.CreateModelData(12, wc::EntityType::Item, nullptr, v, true);
    // No frame runs between creation and this check, so the object cannot have come from a new
    // load.
    ASSERT_NE(b->GetInstanceObjNoCheck(), nullptr);  // served at once
    EXPECT_EQ(std::count(loads.started.begin(), loads.started.end(), Address(wc::ObjectSpawn::CircleShadowResPath)), 1);
}

TEST_F(PrefabSpawnTest, ALateDummyLoadForAGoneModelLeavesNothingBehind) {
    OfferShadow();
    wc::ModelHooks::tuning = [] {
        wc::ModelHooks::Tuning t;
        t.ModelUseEmptyDummyGameObject = false;
        return t;
    };
    held = true;
    auto v = wc::VisualPropertyInfo::New();
    v->setPrefabName(kTree);
    wc::ModelData* a = wc::ModelDataManager::GetInstance().CreateModelData(11, wc::EntityType::Item, nullptr, v, true);
    Run(1);
    const std::string url = Address(wc::ObjectSpawn::CircleShadowResPath);
    ASSERT_TRUE(loads.IsPending(url));
    // The model goes while its placeholder is still loading, so the bundle released below arrives
    // with nobody waiting for it.
    a->Destroy();
    Run(1);
    Release(url);
    Run(4);
    EXPECT_EQ(CountNamed("shadow"), 0u);
    EXPECT_EQ(CountNamed("Empty_DummyObj"), 0u);
    // Unlike the test above, where the placeholder's factory stays for later dummies, a load that
    // ends without its model must not leave a factory behind.
    EXPECT_EQ(wc::TemplateFactoryManager::GetInstance().GetTemplateFactory(wc::ObjectSpawn::CircleShadowResPath), nullptr);
}

}  // namespace
}  // namespace modeltest
