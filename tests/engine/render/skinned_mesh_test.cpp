// Skinned meshes: the pose a renderer hands its device (palette, bones per
// vertex, rigid meshes on the root bone), copies that bend their own bones,
// the property block and shadow switches on the draw, own materials, and
// combining meshes into one.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderers.h"
#include "engine/render/recording/RecordingDevice.h"

namespace {

using namespace engine;

// A strip of four vertices along x: two held by bone 0, two by bone 1, the
// middle pair shared half and half when `blend`.
std::shared_ptr<Mesh> Strip(const char* name, bool blend = false) {
    auto m = std::make_shared<Mesh>();
    m->set_name(name);
    m->vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    m->SetTriangles({0, 1, 2, 1, 2, 3});
    auto one = [](int b) {
        BoneWeight w;
        w.boneIndex = {b, 0, 0, 0};
        w.weight = {1, 0, 0, 0};
        return w;
    };
    BoneWeight half;
    half.boneIndex = {0, 1, 0, 0};
    half.weight = {0.5f, 0.5f, 0, 0};
    m->boneWeights = {one(0), blend ? half : one(0), blend ? half : one(1), one(1)};
    // Bone 1 stands at x = 2 in the bind pose.
    m->bindposes = {Matrix4x4::Identity(), Matrix4x4::Translate({-2, 0, 0})};
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Material> Mat(const char* name) {
    auto m = std::make_shared<Material>(Shader::Create("Test/Skin", 2000));
    m->set_name(name);
    return m;
}

class SkinnedScene : public ::testing::Test {
protected:
    void SetUp() override { Scene::DestroyAll(); }
    void TearDown() override {
        Scene::DestroyAll();
        Scene::RunDestroys();
        Shader::ClearRegistry();
    }

    // A root with two bones (bone1 under bone0, at x = 2) and the renderer.
    SkinnedMeshRenderer* Rig(std::shared_ptr<Mesh> mesh, GameObject*& root) {
        root = GameObject::Create("Rig");
        GameObject* b0 = GameObject::Create("bone0");
        b0->transform()->SetParent(root->transform(), false);
        GameObject* b1 = GameObject::Create("bone1");
        b1->transform()->SetParent(b0->transform(), false);
        b1->transform()->set_localPosition({2, 0, 0});
        auto* r = root->AddComponent<SkinnedMeshRenderer>();
        r->sharedMesh = std::move(mesh);
        r->bones = {Ref<Transform>(b0->transform()), Ref<Transform>(b1->transform())};
        r->material = Mat("skin");
        return r;
    }

    static RecordedFrame Record() {
        RecordingDevice dev;
        RenderQueue q;
        Renderer::SubmitScene(q);
        Camera cam;
        cam.name = "main";
        const Camera* cams[] = {&cam};
        RenderFrame(dev, 1, cams, q, 64, 64);
        return dev.lastFrame();
    }
};

void ExpectNear(Vector3 got, Vector3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST_F(SkinnedScene, BonesBendTheMeshByTheirWeights) {
    // Bone 1 lifted by 1: its own vertices follow fully, the shared ones by
    // the weight each bone count has (bones per vertex), renormalised.
    struct Case {
        SkinQuality quality;
        float sharedLift;  // how far vertex 2 rises
    };
    const Case cases[] = {{SkinQuality::Auto, 0.5f}, {SkinQuality::Bone4, 0.5f}, {SkinQuality::Bone2, 0.5f},
                          {SkinQuality::Bone1, 0.0f}};
    for (const Case& c : cases) {
        GameObject* root = nullptr;
        SkinnedMeshRenderer* r = Rig(Strip("strip", true), root);
        r->quality = c.quality;
        r->bones[1]->set_localPosition({2, 1, 0});
        const auto v = r->SkinnedVertices();
        ASSERT_EQ(v.size(), 4u);
        ExpectNear(v[0], {0, 0, 0});
        ExpectNear(v[2], {2, c.sharedLift, 0});
        ExpectNear(v[3], {3, 1, 0});
        Object::DestroyImmediate(root);
    }
}

TEST_F(SkinnedScene, TheDrawCarriesThePaletteInTheRenderersSpace) {
    GameObject* root = nullptr;
    SkinnedMeshRenderer* r = Rig(Strip("strip"), root);
    root->transform()->set_position({10, 0, 0});
    r->bones[1]->set_localPosition({2, 3, 0});
    r->quality = SkinQuality::Bone2;
    r->shadowCastingMode = ShadowCastingMode::Off;
    r->receiveShadows = false;
    MaterialPropertyBlock block;
    block.SetFloat("_Fade", 0.25f);
    r->SetPropertyBlock(block);

    RecordedFrame f = Record();
    ASSERT_EQ(f.draws.size(), 1u);
    const RecordedDraw& d = f.draws[0];
    ASSERT_EQ(d.palette.size(), 2u);
    EXPECT_EQ(d.bonesPerVertex, 2);
    // The root's move is in the draw's placement, not in the palette.
    ExpectNear(d.palette[0].MultiplyPoint({0, 0, 0}), {0, 0, 0});
    ExpectNear(d.palette[1].MultiplyPoint({3, 0, 0}), {3, 3, 0});
    EXPECT_FALSE(d.castShadows);
    EXPECT_FALSE(d.receiveShadows);
    ASSERT_EQ(d.blockFloats.size(), 1u);
    EXPECT_EQ(d.blockFloats[0].first, "_Fade");
    EXPECT_FLOAT_EQ(d.blockFloats[0].second, 0.25f);

    // A removed block no longer reaches the draw; the renderer keeps its values.
    r->SetPropertyBlock(nullptr);
    EXPECT_TRUE(Record().draws[0].blockFloats.empty());
    EXPECT_FLOAT_EQ(r->propertyBlock.GetFloat("_Fade"), 0.25f);
}

TEST_F(SkinnedScene, AMeshWithoutWeightsIsDrawnRigidlyOnItsRootBone) {
    auto mesh = Strip("rigid");
    mesh->boneWeights.clear();
    mesh->bindposes.clear();
    GameObject* root = nullptr;
    SkinnedMeshRenderer* r = Rig(mesh, root);
    GameObject* hand = GameObject::Create("hand");
    hand->transform()->set_position({0, 5, 0});
    r->rootBone = Ref<Transform>(hand->transform());
    RecordedFrame f = Record();
    ASSERT_EQ(f.draws.size(), 1u);
    EXPECT_TRUE(f.draws[0].palette.empty());
    // Bounds follow the root bone too.
    ExpectNear(r->bounds().center, {1.5f, 5, 0});
}

TEST_F(SkinnedScene, ACopyBendsItsOwnBones) {
    GameObject* root = nullptr;
    Rig(Strip("strip"), root);
    GameObject* copy = GameObject::Instantiate(root);
    auto* cr = copy->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(cr, nullptr);
    ASSERT_EQ(cr->bones.size(), 2u);
    EXPECT_TRUE(cr->bones[1]->IsChildOf(copy->transform()));
    cr->bones[1]->set_localPosition({2, 2, 0});
    ExpectNear(cr->SkinnedVertices()[3], {3, 2, 0});
    ExpectNear(root->GetComponent<SkinnedMeshRenderer>()->SkinnedVertices()[3], {3, 0, 0});
}

TEST_F(SkinnedScene, OwnMaterialsAreCopiesMadeOnce) {
    GameObject* root = nullptr;
    SkinnedMeshRenderer* r = Rig(Strip("strip"), root);
    auto shared = r->sharedMaterial();
    const auto& own = r->GetMaterials();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_NE(own[0], shared);
    EXPECT_EQ(own[0]->name(), "skin (Instance)");
    EXPECT_EQ(r->GetMaterials()[0], own[0]);
    EXPECT_EQ(r->sharedMaterial(), own[0]);
    // Shared materials put back end the ownership: the next ask copies again.
    r->set_sharedMaterials({shared});
    EXPECT_FALSE(r->ownsMaterials());
    EXPECT_NE(r->GetMaterial(), shared);
}

TEST(MeshCombine, PiecesAreJoinedWithTheirBonesMovedOn) {
    auto a = Strip("a");
    auto b = Strip("b");
    b->SetTriangles({3, 2, 1}, 1);  // a second sub-mesh of the same vertices
    struct Case {
        bool merge;
        std::vector<std::vector<std::int32_t>> subs;
    };
    const Case cases[] = {
        // Each distinct mesh adds its vertices once; b's indices move by a's 4.
        {false, {{0, 1, 2, 1, 2, 3}, {4, 5, 6, 5, 6, 7}, {7, 6, 5}}},
        {true, {{0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7, 7, 6, 5}}},
    };
    for (const Case& c : cases) {
        Mesh out;
        const CombineInstance pieces[] = {{a, 0}, {b, 0}, {b, 1}};
        ASSERT_TRUE(out.CombineMeshes(pieces, c.merge));
        EXPECT_EQ(out.vertexCount(), 8);
        ASSERT_EQ(out.subMeshCount(), static_cast<int>(c.subs.size()));
        for (std::size_t s = 0; s < c.subs.size(); ++s) EXPECT_EQ(out.GetTriangles(static_cast<int>(s)), c.subs[s]);
        ASSERT_EQ(out.bindposes.size(), 4u);
        EXPECT_EQ(out.boneWeights[7].boneIndex[0], 3);  // b's bone 1 is bone 3
        EXPECT_TRUE(out.IsConsistent());
        EXPECT_FLOAT_EQ(out.bounds().extents.x, 1.5f);
    }
}

TEST(MeshCombine, StreamsMissingInOneSourceAreFilledAndUnreadableSourcesRefused) {
    auto a = Strip("a");
    auto plain = std::make_shared<Mesh>();
    plain->vertices = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    plain->uv = {{0, 0}, {0, 1}, {1, 1}};
    plain->SetTriangles({0, 1, 2});
    Mesh out;
    const CombineInstance pieces[] = {{a, 0}, {plain, 0}};
    ASSERT_TRUE(out.CombineMeshes(pieces, false));
    EXPECT_EQ(out.uv.size(), 7u);
    ASSERT_EQ(out.boneWeights.size(), 7u);
    // A rigid source follows the first bone after the bones before it.
    EXPECT_EQ(out.boneWeights[4].boneIndex[0], 2);
    EXPECT_FLOAT_EQ(out.boneWeights[4].weight[0], 1);

    plain->UploadMeshData(true);
    EXPECT_FALSE(plain->isReadable());
    Mesh untouched;
    untouched.vertices = {{9, 9, 9}};
    EXPECT_FALSE(untouched.CombineMeshes(pieces, false));
    EXPECT_EQ(untouched.vertexCount(), 1);
}

}  // namespace
