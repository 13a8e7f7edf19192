// The posing, animation state, skins and mesh generation of the skeletal
// runtime on a small skeleton made in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/skeletal/AnimationState.h"
#include "engine/skeletal/MeshGenerator.h"
#include "tests/engine/skeletal/SkeletonFixture.h"

namespace skeltest {
namespace {

using namespace engine::skeletal;

TEST(SkeletonPose, WorldTransformsFollowParents) {
    struct Case {
        const char* what;
        float rootRotation, armRotation;
        bool flipX;
        float handX, handY;
    };
    const Case cases[] = {
        {"setup", 0, 0, false, 15, 0},
        {"root turned a quarter", 90, 0, false, 0, 15},
        {"arm turned a quarter", 0, 90, false, 10, 5},
        {"flipped", 0, 0, true, -15, 0},
    };
    auto data = MakeSkeleton();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Skeleton sk(data);
        sk.flipX = c.flipX;
        sk.bones()[0].rotation = c.rootRotation;
        sk.bones()[1].rotation = c.armRotation;
        sk.UpdateWorldTransform();
        EXPECT_NEAR(sk.bones()[2].worldX, c.handX, 1e-4);
        EXPECT_NEAR(sk.bones()[2].worldY, c.handY, 1e-4);
    }
}

TEST(SkeletonPose, SkinSwitchTakesEffectWithTheSetupSlots) {
    Skeleton sk(MakeSkeleton());
    EXPECT_EQ(sk.slots()[1].attachment->frame, 1);
    EXPECT_FALSE(sk.SetSkin("missing"));
    ASSERT_TRUE(sk.SetSkin("red"));
    EXPECT_EQ(sk.slots()[1].attachment->frame, 1) << "slots keep their attachment until put to setup";
    sk.SetSlotsToSetupPose();
    EXPECT_EQ(sk.slots()[1].attachment->frame, 2);
    // The red skin has no body: the default skin's serves.
    EXPECT_EQ(sk.slots()[0].attachment->name, "body");
}

struct Recorded {
    std::vector<std::string> events;
    int completions = 0;
};

void Listen(AnimationState& state, Recorded& r) {
    state.AddEventListener([&r](TrackEntry&, const EventData& e) { r.events.push_back(e.name); });
    state.AddCompleteListener([&r](TrackEntry&) { ++r.completions; });
}

TEST(AnimationStateTest, PosesAtTrackTimesAndLoops) {
    auto data = MakeSkeleton();
    Skeleton sk(data);
    AnimationState state(std::make_shared<AnimationStateData>(data));
    ASSERT_NE(state.SetAnimation(0, "walk", true), nullptr);
    EXPECT_EQ(state.SetAnimation(0, "nope", true), nullptr);
    struct Step {
        float dt, rotation;
    };
    // 0.25 s: halfway up; 0.5 s: 90; 1.25 s: the second loop's 0.25 s.
    for (auto [dt, rotation] : {Step{0.25f, 45}, Step{0.25f, 90}, Step{0.75f, 45}}) {
        state.Update(dt);
        sk.SetBonesToSetupPose();
        state.Apply(sk);
        EXPECT_NEAR(sk.bones()[1].rotation, rotation, 1e-3);
    }
    EXPECT_NEAR(state.GetCurrent(0)->trackTime, 1.25f, 1e-5);
}

TEST(AnimationStateTest, EventsFireAtTheirTimesEachLoopAndCompletionAtEachEnd) {
    auto data = MakeSkeleton();
    AnimationState state(std::make_shared<AnimationStateData>(data));
    Recorded r;
    Listen(state, r);
    state.SetAnimation(0, "walk", true);
    state.Update(0.2f);
    EXPECT_TRUE(r.events.empty()) << "the step key is at 0.25 s";
    state.Update(0.1f);
    EXPECT_EQ(r.events, std::vector<std::string>{"step"});
    state.Update(1.0f);  // passes the end (completion) and the next step
    EXPECT_EQ(r.events, (std::vector<std::string>{"step", "step"}));
    EXPECT_EQ(r.completions, 1);
    // A step over several loops fires each of them.
    state.Update(3.0f);
    EXPECT_EQ(r.events.size(), 5u);
    EXPECT_EQ(r.completions, 4);
}

TEST(AnimationStateTest, NonLoopingEntryCompletesOnceAndHoldsItsLastPose) {
    auto data = MakeSkeleton();
    Skeleton sk(data);
    AnimationState state(std::make_shared<AnimationStateData>(data));
    Recorded r;
    Listen(state, r);
    state.SetAnimation(0, "idle", false);
    for (int i = 0; i < 4; ++i) state.Update(0.3f);
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(r.events, std::vector<std::string>{"land"});
    sk.SetBonesToSetupPose();
    state.Apply(sk);
    EXPECT_FLOAT_EQ(sk.bones()[1].y, 4);
}

TEST(AnimationStateTest, MixingBlendsFromTheOldEntry) {
    auto data = MakeSkeleton();
    Skeleton sk(data);
    auto mixes = std::make_shared<AnimationStateData>(data);
    mixes->SetMix("idle", "walk", 0.2f);
    AnimationState state(mixes);
    state.SetAnimation(0, "idle", true);
    state.Update(0.1f);
    TrackEntry* walk = state.SetAnimation(0, "walk", true);
    ASSERT_NE(walk->mixingFrom, nullptr);
    state.Update(0.1f);  // halfway through the mix; walk at 0.1 s (18 degrees)
    sk.SetBonesToSetupPose();
    state.Apply(sk);
    EXPECT_NEAR(sk.bones()[1].y, 2, 1e-4) << "idle's offset half mixed out";
    EXPECT_NEAR(sk.bones()[1].rotation, 9, 1e-3);
    state.Update(0.2f);
    EXPECT_EQ(state.GetCurrent(0)->mixingFrom, nullptr);
    sk.SetBonesToSetupPose();
    state.Apply(sk);
    EXPECT_NEAR(sk.bones()[1].y, 0, 1e-4);
}

TEST(AnimationStateTest, LaterTracksApplyOverEarlierOnes) {
    auto data = MakeSkeleton();
    Skeleton sk(data);
    AnimationState state(std::make_shared<AnimationStateData>(data));
    state.SetAnimation(0, "walk", true);
    state.SetAnimation(1, "idle", true);
    state.Update(0.5f);
    sk.SetBonesToSetupPose();
    state.Apply(sk);
    EXPECT_NEAR(sk.bones()[1].rotation, 90, 1e-3);
    EXPECT_FLOAT_EQ(sk.bones()[1].y, 4);
    state.ClearTrack(1);
    EXPECT_EQ(state.GetCurrent(1), nullptr);
}

TEST(MeshGeneratorTest, OneSubMeshPerMaterialRunInDrawOrder) {
    auto data = MakeSkeleton();
    Skeleton sk(data);
    MeshGenerator gen;
    engine::Mesh mesh;
    std::vector<std::shared_ptr<engine::Material>> mats;
    EXPECT_TRUE(gen.Generate(sk, {}, mesh, mats));
    // body (normal), arm (additive), hand (normal): three runs.
    ASSERT_EQ(mats.size(), 3u);
    EXPECT_EQ(mats[0], mats[2]);
    EXPECT_NE(mats[0], mats[1]);
    EXPECT_EQ(mesh.subMeshCount(), 3);
    EXPECT_EQ(mesh.vertexCount(), 4 + 4 + 3);
    EXPECT_EQ(mesh.GetTriangles(2), (std::vector<std::int32_t>{8, 9, 10}));
    // The arm's quad sits around the arm bone (10, 0), its uvs inside frame 1.
    EXPECT_NEAR(mesh.vertices[4].x, 9, 1e-4);
    EXPECT_NEAR(mesh.vertices[4].y, -1, 1e-4);
    EXPECT_NEAR(mesh.uv[4].x, 0.5f, 1e-6);
    EXPECT_NEAR(mesh.uv[6].x, 1.0f, 1e-6);
    EXPECT_FALSE(gen.Generate(sk, {}, mesh, mats)) << "same attachments: triangles unchanged";

    // Premultiplied vertex colours scale rgb by alpha; straight ones do not.
    sk.slots()[0].color = {1, 1, 1, 0.5f};
    gen.Generate(sk, {}, mesh, mats);
    EXPECT_EQ(mesh.colors32[0].r, 128);
    MeshSettings straight;
    straight.pmaVertexColors = false;
    gen.Generate(sk, straight, mesh, mats);
    EXPECT_EQ(mesh.colors32[0].r, 255);
    EXPECT_EQ(mesh.colors32[0].a, 128);

    // A hidden slot leaves the mesh and the runs merge.
    sk.slots()[1].attachment = nullptr;
    EXPECT_TRUE(gen.Generate(sk, {}, mesh, mats));
    EXPECT_EQ(mats.size(), 1u);
    EXPECT_EQ(mesh.vertexCount(), 7);
}

// With the arm hidden, body and hand share one material and one run: a
// separator slot ends its part, so what is drawn after it starts another
// sub-mesh (hidden or last, it still ends the part it is in).
TEST(MeshGeneratorTest, SeparatorSlotsSplitTheMeshIntoParts) {
    struct Case {
        const char* what;
        std::vector<int> separators;
        bool single;
        std::vector<std::vector<std::int32_t>> subMeshes;
    };
    const std::vector<std::int32_t> body{0, 1, 2, 2, 3, 0}, hand{4, 5, 6};
    std::vector<std::int32_t> both = body;
    both.insert(both.end(), hand.begin(), hand.end());
    const Case cases[] = {
        {"none", {}, false, {both}},
        {"after the body", {0}, false, {body, hand}},
        {"the hidden arm", {1}, false, {body, hand}},
        {"the last slot", {2}, false, {both}},
        {"one sub-mesh asked for", {0}, true, {both}},
    };
    auto data = MakeSkeleton();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Skeleton sk(data);
        sk.slots()[1].attachment = nullptr;
        MeshGenerator gen;
        engine::Mesh mesh;
        std::vector<std::shared_ptr<engine::Material>> mats;
        MeshSettings settings;
        settings.singleSubmesh = c.single;
        gen.Generate(sk, settings, mesh, mats, c.separators);
        ASSERT_EQ(mesh.subMeshCount(), static_cast<int>(c.subMeshes.size()));
        ASSERT_EQ(mats.size(), c.subMeshes.size());
        for (std::size_t i = 0; i < c.subMeshes.size(); ++i) {
            EXPECT_EQ(mesh.GetTriangles(static_cast<int>(i)), c.subMeshes[i]) << i;
            EXPECT_EQ(mats[i], mats[0]) << "parts of one material share it";
        }
        // The same parts again are no change; dropping the separators is one.
        EXPECT_FALSE(gen.Generate(sk, settings, mesh, mats, c.separators));
        EXPECT_EQ(gen.Generate(sk, settings, mesh, mats), c.subMeshes.size() > 1);
    }
}

// Tinting black, every vertex carries its slot's dark colour in the second
// texture stream (red and green as 8-bit steps in x, blue in y); without it
// the stream stays empty.
TEST(MeshGeneratorTest, TintBlackCarriesEachSlotsDarkColour) {
    auto data = MakeSkeleton();
    data->slots[1].dark = {1, 0.5f, 0.25f, 1};
    Skeleton sk(data);
    MeshGenerator gen;
    engine::Mesh mesh;
    std::vector<std::shared_ptr<engine::Material>> mats;
    gen.Generate(sk, {}, mesh, mats);
    EXPECT_TRUE(mesh.uv2.empty());
    MeshSettings tint;
    tint.tintBlack = true;
    gen.Generate(sk, tint, mesh, mats);
    ASSERT_EQ(mesh.uv2.size(), mesh.vertices.size());
    EXPECT_EQ(mesh.uv2[0].x, 0.0f) << "the body's dark colour is black";
    EXPECT_EQ(mesh.uv2[0].y, 0.0f);
    for (int v = 4; v < 8; ++v) {  // the arm's quad
        EXPECT_EQ(mesh.uv2[v].x, 255.0f * 256.0f + 128.0f);
        EXPECT_EQ(mesh.uv2[v].y, 0.25f);
    }
}

// A clipping slot drawn first cuts what follows to its square (x, y in
// -1..1 around the root): the body (4 x 2) loses its sides, texture
// coordinates following the cut; after the end slot nothing is cut, and
// without an end everything is (the arm far outside vanishes).
TEST(MeshGeneratorTest, ClippingCutsTheSlotsUpToItsEnd) {
    struct Case {
        const char* what;
        int end;
        bool use;
        int bodyVertices, armVertices;
        float bodyHalfWidth;
    };
    const Case cases[] = {
        {"up to the body", 0, true, 8, 4, 1},
        {"to the end", -1, true, 8, 0, 1},
        {"switched off", 0, false, 4, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = MakeSkeleton();
        data->slots.push_back({"mask", 0, {1, 1, 1, 1}, "mask", BlendMode::Normal});
        data->skins[0].entries.push_back({3, ClipAttachment({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}, c.end)});  // clockwise
        data->animations[0].drawOrder.orders[0].push_back(3);
        ASSERT_EQ(data->Validate(), "");
        Skeleton sk(data);
        sk.drawOrder() = {3, 0, 1, 2};
        sk.slots()[2].attachment = nullptr;
        MeshGenerator gen;
        engine::Mesh mesh;
        std::vector<std::shared_ptr<engine::Material>> mats;
        MeshSettings settings;
        settings.useClipping = c.use;
        gen.Generate(sk, settings, mesh, mats);
        ASSERT_EQ(mesh.subMeshCount(), 2);  // body, then the additive arm
        auto used = [](const std::vector<std::int32_t>& tris) {
            return static_cast<int>(std::set<std::int32_t>(tris.begin(), tris.end()).size());
        };
        const auto body = mesh.GetTriangles(0);
        EXPECT_EQ(used(body), c.bodyVertices);
        EXPECT_EQ(used(mesh.GetTriangles(1)), c.armVertices);
        float maxX = 0, minU = 1, maxU = 0;
        for (std::int32_t i : body) {
            maxX = std::max(maxX, std::fabs(mesh.vertices[i].x));
            minU = std::min(minU, mesh.uv[i].x);
            maxU = std::max(maxU, mesh.uv[i].x);
        }
        EXPECT_NEAR(maxX, c.bodyHalfWidth, 1e-5);
        // Frame 0 spans u 0..0.5 over the body's 4 units: the cut at 1 lands at 0.375.
        EXPECT_NEAR(maxU, c.use ? 0.375f : 0.5f, 1e-5);
        EXPECT_NEAR(minU, c.use ? 0.125f : 0.0f, 1e-5);
        EXPECT_TRUE(gen.Generate(sk, settings, mesh, mats) || !c.use) << "clipped triangles are always rewritten";
    }
}

TEST(MeshGeneratorTest, DrawOrderKeysReorderTheMesh) {
    auto data = MakeSkeleton();
    Skeleton sk(data);
    AnimationState state(std::make_shared<AnimationStateData>(data));
    state.SetAnimation(0, "walk", true);
    state.Update(0.6f);
    state.Apply(sk);
    EXPECT_EQ(sk.drawOrder(), (std::vector<std::uint16_t>{2, 1, 0}));
    MeshGenerator gen;
    engine::Mesh mesh;
    std::vector<std::shared_ptr<engine::Material>> mats;
    gen.Generate(sk, {}, mesh, mats);
    EXPECT_EQ(mesh.GetTriangles(0), (std::vector<std::int32_t>{0, 1, 2})) << "the hand's mesh first";
}

}  // namespace
}  // namespace skeltest
