// The skinned spawners' combines on a bone object: one sub-mesh per group of
// equal materials (merged through "tmpMesh"), bones group by group, the
// limits, and what a combine may release or write over.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "model/SkinObjectSpawn.h"
#include "tests/support/LogCapture.h"

namespace {

using wc::MultiSkinObjectSpawn;
using wc::SingleSkinObjectSpawn;

// Two calls with the same name give two separate objects that the combines still treat as equal,
// since name and shader match and neither has a main texture. Grouping therefore cannot rest on
// the pointer.
std::shared_ptr<engine::Material> Mat(const std::string& name) {
    auto m = std::make_shared<engine::Material>(engine::Shader::Create("Test/Part", 2000));
    m->set_name(name);
    return m;
}

// A part: a triangle skinned to its two bones, in a mesh holder naming them.
std::shared_ptr<wc::MeshHolder> Holder(const std::string& name, std::vector<std::string> bones, int subMeshes = 1) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->set_name(name);
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Every sub-mesh repeats the same triangle, so each one adds three indices while the vertex
    // count stays at three.
    for (int s = 0; s < subMeshes; ++s) mesh->SetTriangles({0, 1, 2}, s);
    engine::BoneWeight w;
    w.weight = {1, 0, 0, 0};
    mesh->boneWeights.assign(3, w);
    // One bind pose is kept even for a part without bones. This line must stay before the move of
    // bones below, which empties the list it measures.
    mesh->bindposes.assign(bones.empty() ? 1 : bones.size(), engine::Matrix4x4::Identity());
    auto holder = std::make_shared<wc::MeshHolder>(name);
    holder->BoneContent = std::move(bones);
    engine::GameObject* content = engine::GameObject::Create(name);
    content->AddComponent<engine::SkinnedMeshRenderer>()->sharedMesh = mesh;
    // The holder's content is a source of mesh data, not something to draw, so it is inactive.
    content->SetActive(false);
    holder->MeshContent = engine::Ref<engine::GameObject>(content);
    return holder;
}

// Returns the source mesh itself and not a copy, so a test can see what a combine did to it.
std::shared_ptr<engine::Mesh> MeshOf(const wc::MeshHolder& h) {
    return h.MeshContent->GetComponent<engine::SkinnedMeshRenderer>()->sharedMesh;
}

class SkinCombineTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Scene::DestroyAll(); }
    void TearDown() override {
        engine::Scene::DestroyAll();
        engine::Scene::RunDestroys();
        engine::Shader::ClearRegistry();
    }
    // The bone object: a renderer on the root and the bones below it.
    engine::GameObject* Bones(const char* name = "characterbase") {
        engine::GameObject* root = engine::GameObject::Create(name);
        root->AddComponent<engine::SkinnedMeshRenderer>();
        for (const char* b : {"Hips", "Arm", "Leg", "Head"}) {
            engine::GameObject* g = engine::GameObject::Create(b);
            g->transform()->SetParent(root->transform(), false);
        }
        return root;
    }
    // Fills in one part. With shared left false the mesh belongs to this spawner, which may
    // release it after combining; true marks a holder that other templates use too.
    void Part(wc::SkinObjectSpawn& spawn, const std::string& name, std::shared_ptr<wc::MeshHolder> holder,
              std::shared_ptr<engine::Material> mat, bool shared = false) {
        wc::PartElement* e = spawn.AddPart(name);
        ASSERT_NE(e, nullptr);
        e->meshHolder = std::move(holder);
        e->material = std::move(mat);
        e->sharedHolder = shared;
    }
    static std::vector<std::string> BoneNames(const engine::SkinnedMeshRenderer& r) {
        std::vector<std::string> out;
        // A bone reference that is empty or whose object is gone shows up as "?" in the comparison
        // instead of crashing it.
        for (const auto& b : r.bones) out.push_back(b ? b->gameObject()->name() : "?");
        return out;
    }
    wctest::LogCapture logs;
};

TEST_F(SkinCombineTest, OneSubMeshPerGroupOfEqualMaterials) {
    struct Case {
        const char* label;
        std::vector<std::string> materials;  // per part
        int subMeshes;
        std::vector<int> indexCounts;  // per sub-mesh of the result
        std::vector<std::string> bones;
    };
    // In the middle row parts 0 and 2 share material "a", so their triangles merge into one
    // sub-mesh of 3 + 3 = 6 indices, followed by 3 for "b". Bones are not made unique: three parts
    // with two bones each give six entries, with Arm and Leg listed twice.
    const Case cases[] = {
        {"three distinct", {"a", "b", "c"}, 3, {3, 3, 3}, {"Hips", "Arm", "Arm", "Leg", "Leg", "Head"}},
        // Bones go group by group: the head's group follows the merged one.
        {"two equal and one", {"a", "b", "a"}, 2, {6, 3}, {"Hips", "Arm", "Leg", "Head", "Arm", "Leg"}},
        {"all equal", {"a", "a", "a"}, 1, {9}, {"Hips", "Arm", "Arm", "Leg", "Leg", "Head"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MultiSkinObjectSpawn spawn(1, 1, wc::EntityType::Monster, false, false);
        Part(spawn, "Body", Holder("body", {"Hips", "Arm"}), Mat(c.materials[0]));
        Part(spawn, "Legs", Holder("legs", {"Arm", "Leg"}), Mat(c.materials[1]));
        Part(spawn, "Head", Holder("head", {"Leg", "Head"}), Mat(c.materials[2]));
        engine::GameObject* root = Bones();
        // Success returns the object that was passed in, with its renderer refilled, and not a new
        // object.
        ASSERT_EQ(spawn.CombineGameObject(root, false), root);
        auto* r = root->GetComponent<engine::SkinnedMeshRenderer>();
        ASSERT_NE(r->sharedMesh, nullptr);
        EXPECT_EQ(r->sharedMesh->name(), "characterbase_newMesh");
        EXPECT_FALSE(r->sharedMesh->isReadable());
        ASSERT_EQ(r->sharedMesh->subMeshCount(), c.subMeshes);
        for (int s = 0; s < c.subMeshes; ++s)
            EXPECT_EQ(static_cast<int>(r->sharedMesh->GetTriangles(s).size()), c.indexCounts[static_cast<std::size_t>(s)]);
        // There is one material per sub-mesh in the same order, so the groups follow the first
        // appearance of their material and "a" comes first in every row.
        ASSERT_EQ(static_cast<int>(r->sharedMaterials().size()), c.subMeshes);
        EXPECT_EQ(r->sharedMaterials()[0]->name(), "a");
        EXPECT_EQ(BoneNames(*r), c.bones);
    }
}

TEST_F(SkinCombineTest, ElevenMaterialsOrTooManyEntriesFailWithAnErrorLine) {
    struct Case {
        const char* label;
        int parts;
        int subMeshesEach;
        bool distinct;
    };
    // The two rows break different limits. Eleven parts with a material each make too many groups.
    // Seven parts of three sub-meshes make 7 * 3 = 21 entries, which is too many although they all
    // share one material.
    const Case cases[] = {{"eleven materials", 11, 1, true}, {"twenty-one entries", 7, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MultiSkinObjectSpawn spawn(1, 1, wc::EntityType::Monster, false, false);
        for (int i = 0; i < c.parts; ++i)
            Part(spawn, "p" + std::to_string(i), Holder("m" + std::to_string(i), {"Hips"}, c.subMeshesEach),
                 Mat(c.distinct ? "mat" + std::to_string(i) : "same"));
        engine::GameObject* root = Bones();
        // The log capture lasts for the whole test, so the count is compared with its value before
        // this row. Exactly one error line may be added.
        const auto before = logs.Count("MultiSkinObjectSpawn combine failed");
        EXPECT_EQ(spawn.CombineGameObject(root, false), nullptr);
        EXPECT_EQ(logs.Count("MultiSkinObjectSpawn combine failed"), before + 1);
    }
    // A part without its mesh holder fails the same way.
    MultiSkinObjectSpawn spawn(1, 1, wc::EntityType::Monster, false, false);
    Part(spawn, "body", Holder("body", {"Hips"}), Mat("a"));
    // The first part is valid, so one missing holder is enough to make the whole combine fail.
    Part(spawn, "legs", nullptr, Mat("b"));
    EXPECT_EQ(spawn.CombineGameObject(Bones(), false), nullptr);
    EXPECT_GE(logs.Count("GetSkinnedMeshRenderer null"), 1u);
}

TEST_F(SkinCombineTest, ABodyWithoutBonesKeepsTheRenderersBones) {
    MultiSkinObjectSpawn spawn(1, 1, wc::EntityType::Monster, false, false);
    Part(spawn, "body", Holder("body", {}), Mat("a"));
    Part(spawn, "legs", Holder("legs", {"Leg"}), Mat("b"));
    engine::GameObject* root = Bones();
    auto* r = root->GetComponent<engine::SkinnedMeshRenderer>();
    // The renderer starts with its own root as the only bone. As the body names no bones this list
    // must survive, and "Leg" from the second part is not added to it.
    r->bones = {engine::Ref<engine::Transform>(root->transform())};
    ASSERT_NE(spawn.CombineGameObject(root, false), nullptr);
    EXPECT_EQ(BoneNames(*r), (std::vector<std::string>{"characterbase"}));
}

TEST_F(SkinCombineTest, OnlyOwnSourceMeshesAreReleasedAndSharedMeshesAreNotWrittenOver) {
    auto cached = Holder("cached_legs", {"Leg"});
    auto own = Holder("own_body", {"Hips"});
    MultiSkinObjectSpawn spawn(1, 1, wc::EntityType::Monster, false, false);
    Part(spawn, "body", own, Mat("a"));
    // The last argument marks this holder as shared. That alone decides why the cached mesh keeps
    // its vertices below while the body's mesh is emptied.
    Part(spawn, "legs", cached, Mat("b"), true);
    // The bone object came with a mesh other objects draw too.
    auto sharedMesh = std::make_shared<engine::Mesh>(*MeshOf(*Holder("x", {"Hips"})));
    sharedMesh->set_name("shared");
    engine::GameObject* root = Bones();
    auto* r = root->GetComponent<engine::SkinnedMeshRenderer>();
    r->sharedMesh = sharedMesh;
    ASSERT_NE(spawn.CombineGameObject(root, false), nullptr);
    // The combine has to assign a new mesh. Filling the existing one would change each object that
    // draws it, which is why its vertex count is checked next.
    EXPECT_NE(r->sharedMesh, sharedMesh);
    EXPECT_EQ(sharedMesh->vertexCount(), 3);
    EXPECT_EQ(MeshOf(*own)->vertexCount(), 0);     // released: its data is in the combined mesh
    EXPECT_EQ(MeshOf(*cached)->vertexCount(), 3);  // a cached holder's mesh stays for other templates
    // Three vertices of the body plus three of the legs.
    EXPECT_EQ(r->sharedMesh->vertexCount(), 6);

    // A later combine of another template with the cached holder is whole.
    MultiSkinObjectSpawn other(2, 2, wc::EntityType::Monster, false, false);
    Part(other, "legs", cached, Mat("b"), true);
    Part(other, "arm", Holder("arm", {"Arm"}), Mat("c"));
    engine::GameObject* root2 = Bones("golem");
    // The cached legs take part for the second time. Had the first combine emptied their mesh,
    // this result could not reach 3 + 3 = 6 vertices.
    ASSERT_NE(other.CombineGameObject(root2, false), nullptr);
    EXPECT_EQ(root2->GetComponent<engine::SkinnedMeshRenderer>()->sharedMesh->vertexCount(), 6);

    // A part change combines into a mesh of its own.
    auto made = r->sharedMesh;
    // The first body's mesh was emptied by the first combine, so changing the part needs a holder
    // with a mesh of its own.
    Part(spawn, "body", Holder("own_body2", {"Hips"}), Mat("a"));
    // Passing true marks a part change, which shows in the mesh name: "_changeElement" instead of
    // "_newMesh".
    ASSERT_NE(spawn.CombineGameObject(root, true), nullptr);
    EXPECT_EQ(r->sharedMesh->name(), "characterbase_changeElement");
    EXPECT_NE(r->sharedMesh, made);
}

TEST_F(SkinCombineTest, ASinglePartTakesTheBodyAsItIs) {
    SingleSkinObjectSpawn spawn(1, 1, wc::EntityType::Monster, false, false);
    // "Missing" stands between two bones that exist, so the check at the end also shows that the
    // bones after a gap are still found.
    auto body = Holder("knight", {"Hips", "Missing", "Head"});
    Part(spawn, "body", body, Mat("knight"));
    engine::GameObject* root = engine::GameObject::Create("bones");  // no renderer yet
    for (const char* b : {"Hips", "Head"})
        engine::GameObject::Create(b)->transform()->SetParent(root->transform(), false);
    // Combining must work on an inactive object and leave it inactive, and it has to add the
    // renderer that this root lacks.
    root->SetActive(false);
    ASSERT_EQ(spawn.CombineGameObject(root, false), root);
    EXPECT_FALSE(root->activeSelf());
    auto* r = root->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_NE(r, nullptr);
    // With a single part nothing is merged: the renderer takes the part's mesh itself, so the
    // holder and the renderer share one object.
    EXPECT_EQ(r->sharedMesh, MeshOf(*body));
    // As the mesh is shared, it is no longer readable through the holder either.
    EXPECT_FALSE(r->sharedMesh->isReadable());
    EXPECT_EQ(r->sharedMaterial()->name(), "knight");
    // A bone the hierarchy lacks is skipped.
    EXPECT_EQ(BoneNames(*r), (std::vector<std::string>{"Hips", "Head"}));
}

TEST_F(SkinCombineTest, DescriptionsAreCheckedAndTheSinglePartIsAlwaysTheBody) {
    struct Case {
        bool multi;
        int parts;
        bool withBones;
        std::vector<std::string> configured;  // part names afterwards; none when refused
        const char* warning;
    };
    // The single spawner accepts exactly one part, needs bones, and stores "Torso" under "body".
    // The multi spawner refuses one part and stores the names in lower case.
    const Case cases[] = {
        {false, 1, true, {"body"}, nullptr},
        {false, 2, true, {}, "Create SingleSkinObjectSpawn failed:invalid VisualPropertyInfo"},
        {false, 1, false, {}, "Create SingleSkinObjectSpawn failed:invalid VisualPropertyInfo"},
        {true, 3, true, {"torso", "legs", "arms"}, nullptr},
        {true, 1, true, {}, "Create MultiSkinObjectSpawn failed :invalid VisualPropertyInfo"},
    };
    for (const Case& c : cases) {
        auto vpi = wc::VisualPropertyInfo::New();
        const char* names[] = {"Torso", "Legs", "Arms"};
        for (int i = 0; i < c.parts; ++i) vpi->addPartElement(names[i], "mesh", "mat");
        if (c.withBones) vpi->setBoneAndAnim("knight_bone", "knight_anim");
        std::unique_ptr<wc::SkinObjectSpawn> spawn;
        if (c.multi) spawn = std::make_unique<MultiSkinObjectSpawn>(1, 1, wc::EntityType::Monster, false, false);
        else spawn = std::make_unique<SingleSkinObjectSpawn>(1, 1, wc::EntityType::Monster, false, false);
        const auto before = c.warning ? logs.Count(c.warning) : 0;
        spawn->CreateWithConfig(*vpi);
        std::vector<std::string> got;
        for (const auto& [name, e] : spawn->Configuration()) got.push_back(name);
        // The order counts too: "torso", "legs", "arms" is the order in which the parts were added
        // and not an alphabetical one.
        EXPECT_EQ(got, c.configured);
        if (c.warning) {
            EXPECT_EQ(logs.Count(c.warning), before + 1);
        }
        // Bone and animation names are compared only for accepted descriptions; for a refused one,
        // the empty part list and the warning are what is checked.
        if (!c.configured.empty()) {
            EXPECT_EQ(spawn->mBoneName, "knight_bone");
            EXPECT_EQ(spawn->mAnimName, "knight_anim");
        }
    }
}

}  // namespace
