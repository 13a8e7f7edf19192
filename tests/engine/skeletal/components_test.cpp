// The renderer and animation components with the system's additions
// (per-renderer materials, render queue, shader, multiply colour, destroy
// callback) and the after-image effect, driven frame by frame.
#include <gtest/gtest.h>

#include "engine/render/BuiltinShaders.h"
#include "engine/render/Renderers.h"
#include "engine/skeletal/KovelGhostEffect.h"
#include "engine/skeletal/SkeletonAnimation.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/skeletal/SkeletonFixture.h"

namespace skeltest {
namespace {

using namespace engine::skeletal;

// Drives SkeletonAnimation components through an engine one Frame call at a time and reads back
// the mesh, the material copies and the ghost objects that result. Setters store their value at
// once, but renderMaterials is filled only by the first mesh update, so a test has to call Frame
// before it looks at the copies. The components of one test share the skeleton data, while each
// has its own posed skeleton and animation state.
class SkeletonComponentTest : public enginetest::EngineTest {
protected:
    // This override replaces the base version, so the base set-up has to be called explicitly.
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterBuiltinShaders();
    }
    // The asset, animation and loop fields are set before Initialize, which builds the skeleton
    // and state from them. Tests rely on both being there on return, before any Frame.
    SkeletonAnimation* Make(const char* name = "hero") {
        engine::GameObject* go = engine::GameObject::Create(name);
        auto* a = go->AddComponent<SkeletonAnimation>();
        a->skeletonDataAsset = data;
        a->startingAnimation = "walk";
        a->loop = true;
        a->Initialize(false);
        return a;
    }
    // The test framework builds a new fixture object for each test, so changes to the data do not
    // reach other tests.
    std::shared_ptr<SkeletonData> data = MakeSkeleton();
};

TEST_F(SkeletonComponentTest, RenderQueueAndShaderBeforeAndAfterTheFirstMeshUpdate) {
    SkeletonAnimation* a = Make();
    a->SetRenderQueue(3100);
    EXPECT_TRUE(a->MaterialsDirty);
    EXPECT_TRUE(a->renderMaterials.empty()) << "no copies before the first mesh update: only stored";
    Frame();
    // Three draws, for body, arm and hand: the additive arm in the middle keeps the other two from
    // merging, though they share a material.
    ASSERT_EQ(a->renderMaterials.size(), 3u);
    for (const auto& m : a->renderMaterials) EXPECT_EQ(m->renderQueue(), 3100);
    EXPECT_NE(a->renderMaterials[0], a->sharedMaterials()[0]) << "copies, not the shared materials";
    auto* mr = a->gameObject()->GetComponent<engine::MeshRenderer>();
    EXPECT_EQ(mr->materials, a->renderMaterials);

    a->SetRenderQueue(3200);  // copies exist: at once
    for (const auto& m : a->renderMaterials) EXPECT_EQ(m->renderQueue(), 3200);
    EXPECT_TRUE(a->MaterialsDirty) << "the flag stays set";

    // Lowered by hand, since the updates above left it set and the next check could not tell who
    // raised it.
    a->MaterialsDirty = false;
    a->set_KovelShader(a->KovelShader());
    EXPECT_FALSE(a->MaterialsDirty) << "the same shader marks nothing";
    auto other = engine::Shader::Find("Hidden/Z/Skeleton/Default 1");
    ASSERT_NE(other, nullptr);
    // A different shader raises the flag and also reaches the existing copies at once, with no
    // Frame in between.
    a->SetShader(other);
    EXPECT_TRUE(a->MaterialsDirty);
    for (const auto& m : a->renderMaterials) EXPECT_EQ(m->shader(), other);
}

TEST_F(SkeletonComponentTest, MultiplyColourRules) {
    SkeletonAnimation* a = Make();
    Frame();
    static const int mul = engine::Shader::PropertyToID("_MulColor");
    // Looks at whether the property is present rather than at its colour, because the point is
    // that nothing was written.
    EXPECT_EQ(a->renderMaterials[0]->vectors().count(mul), 0u) << "white is not written by the mesh update";
    a->SetMulColor({1, 1, 1, 1});
    EXPECT_EQ(a->renderMaterials[0]->vectors().count(mul), 1u) << "SetMulColor writes any colour";
    // A tint set before the copies exist reaches them in the first update.
    SkeletonAnimation* b = Make("tinted");
    b->SetMulColor({1, 0, 0, 1});
    Frame();
    // Green tells the red tint from white, where it would be 1. Index 1 shows that copies after
    // the first get the tint too.
    EXPECT_EQ(b->renderMaterials[1]->GetColor("_MulColor").g, 0);
}

TEST_F(SkeletonComponentTest, DestroyCallbackRunsOnceWhenTheRendererGoes) {
    SkeletonAnimation* a = Make();
    int calls = 0;
    a->DestoryCallback = [&calls] { ++calls; };
    // The immediate form is used so that the callback has already run on the next line, without a
    // Frame.
    engine::Object::DestroyImmediate(a->gameObject());
    EXPECT_EQ(calls, 1);
}

TEST_F(SkeletonComponentTest, CopiesBuildTheirOwnSkeletonAndKeepTheAdditions) {
    SkeletonAnimation* a = Make();
    a->set_renderQueue(3050);
    engine::GameObject* copy = engine::GameObject::Instantiate(a->gameObject());
    auto* b = copy->GetComponent<SkeletonAnimation>();
    ASSERT_NE(b, nullptr);
    // With a shared skeleton, posing one object would move the other as well.
    EXPECT_NE(b->skeleton.get(), a->skeleton.get());
    // No Frame has run, so the queue must come over as a stored value and not by way of material
    // copies.
    EXPECT_EQ(b->renderQueue(), 3050);
    EXPECT_EQ(b->AnimationName(), "walk");
}

// Each part the separator slots make is its own draw: its own sub-mesh and
// its own material copy, even where the parts share a material.
TEST_F(SkeletonComponentTest, SeparatorSlotsMakeEachPartItsOwnDraw) {
    SkeletonAnimation* a = Make();
    // Without the arm, body and hand are neighbours in the draw order and fall into one sub-mesh,
    // which gives the separator something to split.
    a->skeleton->slots()[1].attachment = nullptr;  // body and hand: one material
    Frame();
    EXPECT_EQ(a->mesh()->subMeshCount(), 1);
    a->separatorSlotNames = {"body", "missing"};
    // Turns the names into slot indices. "missing" matches no slot and is dropped, which leaves
    // only 0, the body.
    a->ReapplySeparatorSlotNames();
    EXPECT_EQ(a->separatorSlots, std::vector<int>{0});
    Frame();
    EXPECT_EQ(a->mesh()->subMeshCount(), 2);
    ASSERT_EQ(a->renderMaterials.size(), 2u);
    EXPECT_NE(a->renderMaterials[0], a->renderMaterials[1]);
    EXPECT_EQ(a->gameObject()->GetComponent<engine::MeshRenderer>()->materials, a->renderMaterials);
}

// The copies' switches follow tint black and straight vertex colours when
// they change, though the triangles stay the same.
TEST_F(SkeletonComponentTest, TintBlackAndStraightColoursReachTheCopies) {
    SkeletonAnimation* a = Make();
    Frame();
    ASSERT_FALSE(a->renderMaterials.empty());
    EXPECT_EQ(a->renderMaterials[0]->GetFloat("_TintBlack"), 0.0f);
    EXPECT_TRUE(a->mesh()->uv2.empty());
    // Plain fields with no setter, so the change is noticed only by the next mesh update.
    a->tintBlack = true;
    a->pmaVertexColors = false;
    Frame();
    for (const auto& m : a->renderMaterials) {
        EXPECT_EQ(m->GetFloat("_TintBlack"), 1.0f);
        EXPECT_EQ(m->GetFloat("_StraightVertexColor"), 1.0f);
    }
    // The second texture stream needs one entry per vertex, as it is read alongside the positions.
    EXPECT_EQ(a->mesh()->uv2.size(), a->mesh()->vertices.size());
    a->tintBlack = false;
    Frame();
    EXPECT_EQ(a->renderMaterials[0]->GetFloat("_TintBlack"), 0.0f);
}

TEST_F(SkeletonComponentTest, SetSkinPutsSlotsBackToSetup) {
    SkeletonAnimation* a = Make();
    a->SetSkin("red");
    // The component applies the new skin to the slots straight away, whereas Skeleton::SetSkin
    // leaves them until SetSlotsToSetupPose is called.
    EXPECT_EQ(a->skeleton->slots()[1].attachment->frame, 2);
    a->SetSkin("missing");
    // An unknown name leaves the current skin in place.
    EXPECT_EQ(a->skeleton->skin()->name, "red");
}

TEST_F(SkeletonComponentTest, GhostsComeEachIntervalFadeAndGoBackToThePool) {
    SkeletonAnimation* a = Make();
    a->set_renderQueue(3000);
    a->OpenGhostEffect(0.1f, 3);
    auto* ghost = a->gameObject()->GetComponent<KovelGhostEffect>();
    ASSERT_NE(ghost, nullptr);
    // The lifetime is interval times count: 0.1 s times 3 is 0.3 s.
    EXPECT_FLOAT_EQ(ghost->ghostLifetime, 0.3f);
    // Six frames cover 0.6 s, twice the lifetime, so the first ghosts must have expired and the
    // limit of three is tested beyond the first filling.
    for (int i = 0; i < 6; ++i) {
        Frame(0.1);
        EXPECT_LE(ghost->activeGhosts.size(), 3u);
    }
    ASSERT_FALSE(ghost->activeGhosts.empty());
    // This reference points into activeGhosts, so no Frame may run while it is in use.
    const auto& newest = ghost->activeGhosts.back();
    EXPECT_EQ(newest.ghostObject->name(), "Kovel_Ghost");
    EXPECT_EQ(newest.skeletonRenderer->renderQueue(), 2999) << "one queue behind the source";
    EXPECT_FALSE(newest.skeletonRenderer->pmaVertexColors);
    // Ages 0.0, 0.1, 0.2 of 0.3: alphas 1, 2/3, 1/3 (oldest first).
    std::vector<float> alphas;
    for (const auto& g : ghost->activeGhosts) alphas.push_back(g.skeletonRenderer->color.a);
    ASSERT_EQ(alphas.size(), 3u);
    // The oldest ghost has age 0.2, which gives 1 - 0.2 / 0.3 = 1/3.
    EXPECT_NEAR(alphas[0], 1.0f / 3, 1e-4);
    EXPECT_NEAR(alphas[1], 2.0f / 3, 1e-4);
    EXPECT_NEAR(alphas[2], 1.0f, 1e-4);
    EXPECT_EQ(newest.skeletonRenderer->AnimationName(), "walk");
    EXPECT_FALSE(newest.skeletonRenderer->state->GetCurrent(0)->loop);
}

TEST_F(SkeletonComponentTest, SmoothCloseFadesOutThenDisablesHardCloseAtOnce) {
    // Both ways of closing start from the same state, because the object is destroyed at the end
    // of each turn.
    for (bool smooth : {true, false}) {
        SCOPED_TRACE(smooth ? "smooth" : "hard");
        SkeletonAnimation* a = Make();
        a->OpenGhostEffect(0.1f, 3);
        auto* ghost = a->gameObject()->GetComponent<KovelGhostEffect>();
        for (int i = 0; i < 4; ++i) Frame(0.1);
        const std::size_t living = ghost->activeGhosts.size();
        ASSERT_GT(living, 0u);
        a->CloseGhostEffect(smooth);
        // A hard close must show its effect right after the call, so no Frame runs before these
        // checks.
        if (!smooth) {
            EXPECT_FALSE(ghost->enabled());
            EXPECT_TRUE(ghost->activeGhosts.empty());
            // Pool entries can be null, hence the test before each use.
            for (const auto& g : ghost->ghostPool)
                if (g) {
                    EXPECT_FALSE(g->activeSelf());
                }
        } else {
            Frame(0.1);
            EXPECT_TRUE(ghost->enabled()) << "still fading";
            // Less than living + 1 means at most living: ghosts may run out during a smooth close,
            // but no new one is added.
            EXPECT_LT(ghost->activeGhosts.size(), living + 1);
            // With the frame above this makes 0.6 s, well over the 0.3 s that a ghost lives.
            for (int i = 0; i < 5; ++i) Frame(0.1);
            EXPECT_TRUE(ghost->activeGhosts.empty());
            EXPECT_FALSE(ghost->enabled());
        }
        engine::Object::DestroyImmediate(a->gameObject());
    }
}

TEST_F(SkeletonComponentTest, EventsReachListenersOfTheComponentsState) {
    SkeletonAnimation* a = Make();
    std::vector<std::string> names;
    a->state->AddEventListener([&names](TrackEntry&, const EventData& e) { names.push_back(e.name); });
    // The step key lies at 0.25 s of a one-second loop. Twelve frames reach at most 1.2 s, short
    // of its second firing at 1.25 s.
    for (int i = 0; i < 12; ++i) Frame(0.1);
    EXPECT_EQ(names, (std::vector<std::string>{"step"}));
}

}  // namespace
}  // namespace skeltest
