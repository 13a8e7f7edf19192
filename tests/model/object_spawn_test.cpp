// The spawner base's own rules: bundle paths by entity kind, the cache
// references a build holds and who gives them back, and when two materials
// count as one.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "model/ModelHooks.h"
#include "model/ModelResourceManager.h"
#include "model/ObjectSpawn.h"
#include "model/TemplateFactoryManager.h"

namespace {

using wc::EntityType;
using Kind = wc::ModelResourceManager::ResCacheType;

// ObjectSpawn leaves these two methods to its subclasses. Here both do nothing, so everything the
// tests see comes from the base's own code, and no game object comes out of Generate.
class BareSpawner : public wc::ObjectSpawn {
public:
    using ObjectSpawn::ObjectSpawn;
    void CreateWithConfig(wc::VisualPropertyInfo&) override {}
    engine::GameObject* Generate(bool) override { return nullptr; }
};

class ObjectSpawnTest : public ::testing::Test {
protected:
    // The cache, the factories, the hooks and the scene are all process-wide, so leftovers of an
    // earlier test would change the reference counts checked below.
    void SetUp() override {
        engine::Scene::DestroyAll();
        wc::ModelHooks::ResetHooks();
        wc::ModelResourceManager::DestroyInstance();
        wc::TemplateFactoryManager::DestroyInstance();
    }
    void TearDown() override {
        // A factory can hold counted references into the resource cache, so the factories go
        // first, while the cache they refer to still exists.
        wc::TemplateFactoryManager::DestroyInstance();
        wc::ModelResourceManager::DestroyInstance();
        engine::Scene::DestroyAll();
    }
    static wc::ModelResourceManager& Cache() { return wc::ModelResourceManager::GetInstance(); }
    // Puts a named material into the cache under that same name and returns it. The cache is
    // handed a raw pointer, so the fixture keeps a share of its own in held. The shader is null
    // because these tests use just the name and the reference count.
    std::shared_ptr<engine::Material> CachedMaterial(const std::string& name) {
        auto m = std::make_shared<engine::Material>(std::shared_ptr<engine::Shader>());
        m->set_name(name);
        Cache().SetResCache(m.get(), Kind::MaterialType, name, EntityType::Monster);
        held.push_back(m);
        return m;
    }
    // Released with the fixture object, which gtest destroys after TearDown, so the materials
    // outlive the cache that was given their pointers.
    std::vector<std::shared_ptr<engine::Object>> held;
};

TEST_F(ObjectSpawnTest, BundlePathsFollowTheEntityKind) {
    struct Case {
        EntityType kind;
        const char* path;
    };
    // Several kinds share a folder: both roles and Weapon use characters, and AnimItem and Item
    // use item. FX, Soldier and Invalid get one fixed path in which the asset name does not
    // appear, so different assets of such a kind would not be told apart by path.
    const Case cases[] = {
        {EntityType::MainRole, "model/characters/hero.mirel3d"}, {EntityType::OtherRole, "model/characters/hero.mirel3d"},
        {EntityType::Weapon, "model/characters/hero.mirel3d"},   {EntityType::NPC, "model/npc/hero.mirel3d"},
        {EntityType::Monster, "model/monster/hero.mirel3d"},     {EntityType::AnimItem, "model/item/hero.mirel3d"},
        {EntityType::Item, "model/item/hero.mirel3d"},           {EntityType::Mount, "model/mount/hero.mirel3d"},
        {EntityType::Pet, "model/pet/hero.mirel3d"},             {EntityType::Wing, "model/wing/hero.mirel3d"},
        {EntityType::Sprite, "model/sprite/hero.mirel3d"},       {EntityType::FX, "UnknowEntityType.mirel3d"},
        {EntityType::Soldier, "UnknowEntityType.mirel3d"},       {EntityType::Invalid, "UnknowEntityType.mirel3d"},
    };
    for (const Case& c : cases) {
        BareSpawner s(1, 7, c.kind, false, false);
        EXPECT_EQ(s.GetRelativeResPath("hero"), c.path) << static_cast<int>(c.kind);
        const std::string full = s.GetResPath("hero");
        // The root and the tail are pinned while the part between them is left open. For Pet the
        // full path must end in "/model/pet/hero.mirel3d".
        EXPECT_TRUE(full.starts_with("/assetbundle/") && full.ends_with(std::string("/") + c.path)) << full;
        // The placeholder does not depend on the kind: even the kinds without a folder of their
        // own get the same circle shadow.
        EXPECT_EQ(wc::ObjectSpawn::GetDefaultDummyResPath(c.kind), "model/prefab/circleshadow_prefab.mirel3d");
    }
    BareSpawner absolute(1, 7, EntityType::Monster, false, false);
    // With this flag the given name is already the path, so neither the monster folder nor a
    // second ".mirel3d" is added.
    absolute.mUseAbsolutePath = true;
    EXPECT_EQ(absolute.GetRelativeResPath("scene/tree.mirel3d"), "scene/tree.mirel3d");
}

TEST_F(ObjectSpawnTest, TheFactoryHoldsTheBuildsReferencesUntilItGoes) {
    CachedMaterial("bark");
    // The factory must exist under the same key that the spawner is given below. That match
    // decides who holds the references.
    wc::TemplateFactory* factory = wc::TemplateFactoryManager::GetInstance().CreateTemplateFactory("tree_bark");
    ASSERT_NE(factory, nullptr);
    BareSpawner s(1, 7, EntityType::Monster, false, false);
    s.SetTemplateKey("tree_bark");
    s.AddDependResKey(Kind::MaterialType, "bark", false);
    s.AddDependResKey(Kind::MaterialType, "missing", false);  // not cached: nothing held
    s.AddDependResKey(Kind::MaterialType, "", false);
    EXPECT_EQ(Cache().GetResCache(Kind::MaterialType, "bark")->refCount, 1);
    // The count went up by one, yet the spawner's own list stays empty: the factory recorded the
    // key, so destroying the spawner has nothing to give back.
    EXPECT_TRUE(s.GetDependResKeys().empty());
    s.Destroy();
    EXPECT_EQ(Cache().GetResCache(Kind::MaterialType, "bark")->refCount, 1);  // still the template's
    factory->ClearDependResKey();
    EXPECT_EQ(Cache().GetResCache(Kind::MaterialType, "bark")->refCount, 0);
}

TEST_F(ObjectSpawnTest, WithoutAFactoryTheSpawnerGivesItsReferencesBackWhenDestroyed) {
    CachedMaterial("bark");
    BareSpawner s(1, 7, EntityType::Monster, false, false);
    // No factory is registered under this key, so the spawner has to record its references itself.
    s.SetTemplateKey("nobody");
    s.AddDependResKey(Kind::MaterialType, "bark", false);
    EXPECT_EQ(s.GetDependResKeys().size(), 1u);
    EXPECT_EQ(Cache().GetResCache(Kind::MaterialType, "bark")->refCount, 1);
    s.Destroy();
    EXPECT_EQ(Cache().GetResCache(Kind::MaterialType, "bark")->refCount, 0);
    // Destroy also empties the list, so the same reference cannot be given back twice.
    EXPECT_TRUE(s.GetDependResKeys().empty());
    s.AddDependResKey(Kind::MaterialType, "bark", false);  // destroyed: ignored
    EXPECT_EQ(Cache().GetResCache(Kind::MaterialType, "bark")->refCount, 0);
}

TEST_F(ObjectSpawnTest, MaterialsAreEqualWithNameShaderAndMainTexture) {
    auto shaderA = std::make_shared<engine::Shader>("Lit");
    auto shaderB = std::make_shared<engine::Shader>("Unlit");
    auto tex = std::make_shared<engine::Texture2D>(1, 1);
    // Leaves the main texture unset when t is null, which is how the "no main texture" row gets a
    // material that differs from the base in that point alone.
    auto make = [&](const char* name, std::shared_ptr<engine::Shader> sh, std::shared_ptr<engine::Texture> t) {
        auto m = std::make_shared<engine::Material>(std::move(sh));
        m->set_name(name);
        if (t) m->set_mainTexture(std::move(t));
        return m;
    };
    auto base = make("bark", shaderA, tex);
    struct Case {
        const char* what;
        std::shared_ptr<engine::Material> other;
        bool equal;
    };
    // Each unequal material row changes one property of the base. The "another main texture" row
    // uses a second 1x1 texture, so an equal size is not enough for two textures to match.
    const Case cases[] = {
        {"same look", make("bark", shaderA, tex), true},
        {"another name", make("leaf", shaderA, tex), false},
        {"another shader", make("bark", shaderB, tex), false},
        {"another main texture", make("bark", shaderA, std::make_shared<engine::Texture2D>(1, 1)), false},
        {"no main texture", make("bark", shaderA, nullptr), false},
        {"null", nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(wc::ObjectSpawn::IsMaterialEqual(base.get(), c.other.get()), c.equal) << c.what;
    EXPECT_TRUE(wc::ObjectSpawn::IsMaterialEqual(base.get(), base.get()));
    // Two nulls count as equal, while null against a real material, the last row above, does not.
    EXPECT_TRUE(wc::ObjectSpawn::IsMaterialEqual(nullptr, nullptr));
}

}  // namespace

namespace {

TEST(ObjectSpawnNames, MaterialAndTextureAssetNames) {
    struct Case {
        const char* path;
        const char* texture;
        const char* material;
    };
    // Folder and extension are dropped first. "m01_body_png.tga" becomes "m01_body_png", from
    // which the texture name also loses "_png" while the material name keeps it. Material names
    // lose "_mat" instead, and "crate_mat_mat" loses it twice to give "crate"; texture names keep
    // it.
    const Case cases[] = {
        {"m01_body_png", "m01_body", "m01_body_png"},
        {"tex/m01_body.tga", "m01_body", "m01_body"},
        {"m01_body_png.tga", "m01_body", "m01_body_png"},
        {"a/b/crate_mat.mat", "crate_mat", "crate"},
        {"crate_mat_mat", "crate_mat_mat", "crate"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wc::ObjectSpawn::TextureName(c.path), c.texture) << c.path;
        EXPECT_EQ(wc::ObjectSpawn::MaterialAssetName(c.path), c.material) << c.path;
    }
}

TEST(ObjectSpawnNames, TheTextureListIsAMapOfTextsOrNothing) {
    auto ok = wc::ObjectSpawn::ReadTextureInfo(R"({"_MainTex": "crate_png", "": "x"})");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->at("_MainTex"), "crate_png");
    // The top level must be an object and its values must be texts, so an array, a number as
    // value, an object cut off in the middle and a JSON null are all refused.
    for (const char* bad : {"", "[1, 2]", R"({"_MainTex": 3})", "{\"a\": ", "null"}) {
        // Declared inside the loop, so each bad input has to set its own message and cannot pass
        // on the text of the one before.
        std::string error;
        EXPECT_FALSE(wc::ObjectSpawn::ReadTextureInfo(bad, &error).has_value()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

}  // namespace
