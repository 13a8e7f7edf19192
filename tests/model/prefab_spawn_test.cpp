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
std::string Address(const std::string& rel) { return "/assetbundle/android/" + rel; }

// A bundle whose main asset is the template "tree" with one child "trunk".
std::vector<std::uint8_t> TreeBundle() {
    nlohmann::json tpl = {{"root", {{"name", "tree"}, {"children", {{{"name", "trunk"}}}}}}};
    std::vector<std::uint8_t> bytes;
    std::string field, error;
    engine::AssetLookup lookup = [](engine::AssetType, const std::string&) { return true; };
    EXPECT_TRUE(engine::EncodeTemplateJson(tpl, lookup, bytes, field, error)) << field << ": " << error;
    engine::BundleContents c;
    c.name = kTree;
    c.entries.push_back({"tree", engine::AssetType::GameObject, bytes});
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
        wc::ModelData::spawners = {};
        wc::InstallModelSpawners();
        wc::WWWLoader::Backend().loadAsync = [this](wc::BundleSource s) {
            auto p = std::make_shared<wc::PendingBundleLoad>();
            loads.started.push_back(s.url);
            if (held) {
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
        wc::ModelDataManager::ResetInstance();
        wc::TemplateFactoryManager::DestroyInstance();
        wc::ModelResourceManager::DestroyInstance();
        wc::ModelData::spawners = {};
        lua.reset();
        bundletest::BundleTest::TearDown();
    }
    void Offer() {
        Writable(Address(kTree), "x");
        bundles[Address(kTree)] = TreeBundle();
    }
    wc::LuaFunctionPtr Note(const std::string& text) {
        auto r = lua->DoString("return function() log[#log + 1] = '" + text + "' end", "test");
        const auto* f = std::get_if<wc::LuaFunctionPtr>(&(*r)[0].var());
        return f ? *f : nullptr;
    }
    std::string TakeLog() {
        auto r = lua->DoString("local s = table.concat(log, ',') log = {} return s", "test");
        return r && !r->empty() ? (*r)[0].String() : std::string();
    }
    wc::ModelData* Create(int sceneKey, const std::string& note) {
        auto v = wc::VisualPropertyInfo::New();
        v->setPrefabName(kTree);
        return wc::ModelDataManager::GetInstance().CreateModelData(sceneKey, wc::EntityType::Item, Note(note), v);
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            Frame();
            wc::ModelDataManager::GetInstance().OnUpdate();
            wc::ModelDataManager::GetInstance().OnLateUpdate();
        }
    }
    static bool HasChild(engine::GameObject* go, const std::string& name) {
        return go && go->transform()->Find(name) != nullptr;
    }

    std::map<std::string, std::vector<std::uint8_t>> bundles;
    bool held = false;
    std::unique_ptr<wc::LuaState> lua;
    wctest::LogCapture logs;
};

TEST_F(PrefabSpawnTest, EveryModelOfTheKeyGetsItsOwnCopyFromOneLoad) {
    Offer();
    wc::ModelData* a = Create(11, "a");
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
    if (f) {
        EXPECT_FALSE(f->IsCreated());
    }
    // The key serves the next model.
    held = false;
    Create(12, "b");
    Run(6);
    EXPECT_EQ(TakeLog(), "b");
}

}  // namespace
}  // namespace modeltest
