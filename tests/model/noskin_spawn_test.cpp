// Static models from their mesh, bone and material bundles, served from
// memory: the template is assembled one step per frame, the mesh holder and
// the material are cached for the next template, bones are bound by name.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetCodec.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/TemplateCodec.h"
#include "engine/render/Renderers.h"
#include "model/ModelData.h"
#include "model/ModelDataManager.h"
#include "model/ModelHooks.h"
#include "model/ModelResourceManager.h"
#include "model/ModelSpawners.h"
#include "model/NoSkinObjectSpawn.h"
#include "model/TemplateFactoryManager.h"
#include "tests/resource/bundle/BundleFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using Kind = wc::ModelResourceManager::ResCacheType;
// The same string is the address the loader asks for and the key in the bundles map, so both sides
// have to build it here.
std::string Address(const std::string& rel) { return "/assetbundle/android/" + rel; }

std::vector<std::uint8_t> Write(engine::BundleContents c) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(engine::WriteBundle(c, out, error)) << error;
    return out;
}

std::vector<std::uint8_t> Template(const nlohmann::json& tpl) {
    std::vector<std::uint8_t> bytes;
    std::string field, error;
    // Accepts every asset a template refers to, so a template can be encoded without those assets
    // being present.
    engine::AssetLookup lookup = [](engine::AssetType, const std::string&) { return true; };
    EXPECT_TRUE(engine::EncodeTemplateJson(tpl, lookup, bytes, field, error)) << field << ": " << error;
    return bytes;
}

// Serves bundles from memory by address and drives the managers by hand. A test offers bundles
// first, creates a model, then runs enough frames for the template to be assembled.
class NoSkinSpawnTest : public bundletest::BundleTest {
protected:
    void SetUp() override {
        bundletest::BundleTest::SetUp();
        // The component types must be known before a template naming "MeshRenderer" is encoded or
        // loaded.
        engine::RegisterEngineComponents();
        wc::ModelDataManager::ResetInstance();
        wc::TemplateFactoryManager::DestroyInstance();
        wc::ModelResourceManager::DestroyInstance();
        wc::ModelHooks::ResetHooks();
        // The slots are emptied first so that the installed spawners replace whatever an earlier
        // test left there.
        wc::ModelData::spawners = {};
        wc::InstallModelSpawners();
        // A load is finished by the time this returns, so the frames a test runs are spent on
        // assembly, not on waiting. An address that was not offered is still recorded and ends as
        // done with no bundle, which is a failed load.
        wc::WWWLoader::Backend().loadAsync = [this](wc::BundleSource s) {
            auto p = std::make_shared<wc::PendingBundleLoad>();
            loads.started.push_back(s.url);
            if (auto it = bundles.find(s.url); it != bundles.end())
                p->bundle = engine::AssetBundle::LoadFromMemory(it->second, s.url);
            p->isDone = true;
            return p;
        };
    }
    void TearDown() override {
        wc::ModelDataManager::ResetInstance();
        wc::TemplateFactoryManager::DestroyInstance();
        wc::ModelResourceManager::DestroyInstance();
        wc::ModelData::spawners = {};
        bundletest::BundleTest::TearDown();
    }
    void Offer(const std::string& rel, engine::BundleContents c) {
        Writable(Address(rel), "x");
        // The bytes come from the bundles map, not from the "x" above. Offering the same path
        // again replaces the earlier bundle.
        c.name = Address(rel);
        bundles[Address(rel)] = Write(std::move(c));
    }
    // The crate: a mesh bundle (template "crate" with a renderer, its
    // holder naming bones), a material bundle and a bone bundle.
    void OfferCrate(std::vector<std::string> bones = {}) {
        engine::BundleContents mesh;
        mesh.entries.push_back({"crate", engine::AssetType::GameObject,
                                Template({{"root", {{"name", "crate"}, {"components", {{{"type", "MeshRenderer"}}}}}}})});
        mesh.entries.push_back({"meshHolder", engine::AssetType::MeshHolder, engine::EncodeMeshHolder(bones, "crate")});
        Offer("model/item/crate.mirel3d", mesh);
        engine::Material mat(std::shared_ptr<engine::Shader>{});
        mat.set_name("crate");
        mat.set_shaderName("Unlit/Texture");
        engine::BundleContents material;
        material.entries.push_back({"crate", engine::AssetType::Material, engine::EncodeMaterial(mat)});
        Offer("model/item/crate_mat.mirel3d", material);
        engine::BundleContents bone;
        // The skeleton is a chain, root, then arm, then hand, so a bone can lie deeper than the
        // root's direct children.
        bone.entries.push_back(
            {"characterbase", engine::AssetType::GameObject,
             Template({{"root", {{"name", "root"}, {"children", {{{"name", "arm"}, {"children", {{{"name", "hand"}}}}}}}}}})});
        Offer("model/item/rig.mirel3d", bone);
    }
    wc::ModelData* Create(int sceneKey, const std::string& bone = "") {
        auto v = wc::VisualPropertyInfo::New();
        v->addPartElement("body", "crate", "crate_mat");
        // Without a bone name the description asks for no skeleton at all.
        if (!bone.empty()) v->setBoneName(bone);
        return wc::ModelDataManager::GetInstance().CreateModelData(sceneKey, wc::EntityType::Item, nullptr, v);
    }
    // Keeps one fixed order per frame: loads first, then the template factories, then the models,
    // so a template that becomes ready can be picked up by its models in the same frame.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            Frame();
            wc::TemplateFactoryManager::GetInstance().Update();
            wc::ModelDataManager::GetInstance().OnUpdate();
            wc::ModelDataManager::GetInstance().OnLateUpdate();
        }
    }
    static wc::ModelResourceManager& Cache() { return wc::ModelResourceManager::GetInstance(); }

    std::map<std::string, std::vector<std::uint8_t>> bundles;
    wctest::LogCapture logs;
};

TEST_F(NoSkinSpawnTest, AStaticModelIsAssembledFromItsMeshAndMaterialBundles) {
    OfferCrate();
    wc::ModelData* a = Create(11);
    Run(8);
    engine::GameObject* go = a->GetInstanceObj();
    ASSERT_NE(go, nullptr);
    // The instance name is the template key, an underscore and the scene key, here ending in
    // "_11".
    EXPECT_EQ(go->name(), a->GetTemplateKey() + "_11");
    auto* renderer = go->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->material, nullptr);
    EXPECT_EQ(renderer->material->name(), "crate");
    EXPECT_NE(Cache().TryGetCacheMesh("crate"), nullptr);
    EXPECT_NE(Cache().TryGetCacheMaterial("crate_mat"), nullptr);
    // The template holds one reference on each.
    EXPECT_EQ(Cache().GetResCache(Kind::ObjectType, "crate")->refCount, 1);
    EXPECT_EQ(Cache().GetResCache(Kind::MaterialType, "crate_mat")->refCount, 1);
    EXPECT_EQ(std::count(loads.started.begin(), loads.started.end(), Address("model/item/crate.mirel3d")), 1);
}

// The first model fills the cache. The spawner is then called directly, with no frame run in
// between, so everything checked afterwards must have happened inside CreateWithConfig.
TEST_F(NoSkinSpawnTest, WithMeshAndMaterialCachedTheTemplateIsReadyInsideCreateWithConfig) {
    OfferCrate();
    Create(11);
    Run(8);
    const std::size_t loadsBefore = loads.started.size();
    // Another template of the same mesh and material.
    wc::TemplateFactory* f = wc::TemplateFactoryManager::GetInstance().CreateTemplateFactory("other");
    // Puts the new factory by hand into the state of one whose template is being built, since no
    // ModelData is there to start it.
    f->SetFactoryStatus(wc::TemplateFactory::FactoryStatus::LOADING);
    wc::NoSkinObjectSpawn s(20, 20, wc::EntityType::Item, false, false);
    s.SetTemplateKey("other");
    auto v = wc::VisualPropertyInfo::New();
    v->addPartElement("body", "crate", "crate_mat");
    s.CreateWithConfig(*v);
    EXPECT_TRUE(f->IsReady());
    ASSERT_NE(f->GetTemplateGameObject(), nullptr);
    EXPECT_EQ(loads.started.size(), loadsBefore);
    EXPECT_EQ(s.PendingLoads(), 0);
}

TEST_F(NoSkinSpawnTest, AModelResetWhileItLoadsStillBuildsTheTemplateAnotherWaitsFor) {
    OfferCrate();
    wc::ModelData* a = Create(11);  // the loader of the key
    wc::ModelData* b = Create(12);  // waits for the same template
    // No frame has run yet, so the first model goes before its template exists. The second started
    // no load of its own and depends on that work being carried on.
    a->Destroy();
    Run(8);
    ASSERT_NE(b->GetInstanceObj(), nullptr);
    auto* renderer = b->GetInstanceObj()->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->material, nullptr);
    EXPECT_EQ(renderer->material->name(), "crate");
    // The spawner that outlived its model is let go once the template is built, so none is left in
    // the retired list.
    EXPECT_EQ(wc::ObjectSpawn::RetiredCount(), 0u);
}

// The holder asks for root, wrist and hand, and the skeleton has no wrist. The result keeps the
// holder's order and has no null in the gap, so an index into mBones need not match the holder's
// list.
TEST_F(NoSkinSpawnTest, BonesAreBoundByNameAndAMissingOneIsLeftOut) {
    OfferCrate({"root", "wrist", "hand"});
    wc::ModelData* a = Create(11, "rig");
    Run(10);
    ASSERT_NE(a->GetInstanceObj(), nullptr);
    auto* spawn = dynamic_cast<wc::NoSkinObjectSpawn*>(a->GetObjectSpawn());
    ASSERT_NE(spawn, nullptr);
    std::vector<std::string> names;
    for (engine::Transform* t : spawn->mBones) names.push_back(t->gameObject()->name());
    EXPECT_EQ(names, (std::vector<std::string>{"root", "hand"}));
    // The bone object hangs under the mesh object.
    EXPECT_NE(a->GetInstanceObj()->transform()->Find("root"), nullptr);
}

// Refused are a path with a parent step, an absolute path, a backslash and an embedded zero
// character, in the mesh name or in the material name.
TEST_F(NoSkinSpawnTest, BadDescriptionsAndNamesLoadNothing) {
    OfferCrate();
    struct Case {
        std::string mesh;
        std::string material;
        std::string logged;
    };
    // The last name is built with its length, 9, because a plain literal would end at the zero
    // character; the log shows that character as "?".
    const Case cases[] = {{"../crate", "crate_mat", "refused the resource name ../crate"},
                          {"crate", "/etc/crate_mat", "refused the resource name /etc/crate_mat"},
                          {"crate", "mat\\crate_mat", "refused the resource name mat\\crate_mat"},
                          {"crate", std::string("crate\0mat", 9), "refused the resource name crate?mat"}};
    int key = 30;
    for (const Case& c : cases) {
        auto v = wc::VisualPropertyInfo::New();
        v->addPartElement("body", c.mesh, c.material);
        wc::ModelData* m = wc::ModelDataManager::GetInstance().CreateModelData(key++, wc::EntityType::Item, nullptr, v);
        Run(4);
        EXPECT_EQ(m->GetInstanceObj(), nullptr) << c.mesh;
        EXPECT_TRUE(logs.Has(c.logged)) << logs.Text();
    }
    // One name in each row is valid, yet it was not requested either: a single bad name stops the
    // whole model.
    EXPECT_TRUE(loads.started.empty());
}

TEST_F(NoSkinSpawnTest, AMeshBundleWithoutHolderStillCompletesWithAnEmptyObject) {
    OfferCrate();
    engine::BundleContents empty;
    empty.entries.push_back({"other", engine::AssetType::Text, {'x'}});
    // Replaces the mesh bundle offered above with one that has neither a template nor a holder,
    // only an unrelated text entry.
    Offer("model/item/crate.mirel3d", empty);
    wc::ModelData* a = Create(11);
    Run(8);
    EXPECT_TRUE(logs.Has("no mesh holder"));
    // The model still gets an object, so whoever waits for it is not left waiting; the log line
    // tells what was absent.
    EXPECT_NE(a->GetInstanceObjNoCheck(), nullptr);
}

}  // namespace
