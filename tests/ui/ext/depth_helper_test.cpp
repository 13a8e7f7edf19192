// The depth helper: renderers follow the queue of the helper's draw call
// through private copies, a skeleton is clipped with its panel and hidden
// without a draw call, and the recorded frame draws the renderers between
// the widgets below and above the helper's depth.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/skeletal/SkeletonAnimation.h"
#include "tests/engine/skeletal/SkeletonFixture.h"
#include "tests/ui/ext/DepthFixture.h"
#include "ui/toolkit/UIDrawCall.h"

namespace uitest {
namespace {

using wc::UIDepthHelper;
using wc::UIDrawCall;

// Builds a panel with widgets, models or skeletons, attaches depth helpers and runs frames so that
// the panel can hand out draw calls; queues, materials and clip vectors are read after that. The
// two builders add a helper on a model and a looping skeleton to what DepthTest offers. Changes of
// depth, alpha or clipping are followed by Frames before they are checked, because they take
// effect while frames run and not in the setter's caller.
class DepthHelperTest : public DepthTest {
protected:
    // A helper at `depth` on a model drawing with `mat`, under `panel`.
    UIDepthHelper* NewHelper(UIPanel* panel, const std::string& name, std::shared_ptr<engine::Material> mat, int depth) {
        // Passing false to Begin asks for private copies, so `mat` keeps its own queue and can be
        // handed to several helpers.
        engine::MeshRenderer* r = NewModel(panel->transform(), name, std::move(mat));
        UIDepthHelper* h = UIDepthHelper::Begin(r->gameObject(), false);
        h->set_depth(depth);
        return h;
    }
    engine::skeletal::SkeletonAnimation* NewSkeleton(engine::Transform* parent) {
        auto* go = engine::GameObject::Create("hero");
        go->transform()->SetParent(parent, false);
        auto* a = go->AddComponent<engine::skeletal::SkeletonAnimation>();
        // The asset, the animation name and the loop flag are filled in before Initialize, which
        // sets the skeleton up from them.
        a->skeletonDataAsset = skeltest::MakeSkeleton();
        a->startingAnimation = "walk";
        a->loop = true;
        a->Initialize(false);
        return a;
    }
};

TEST_F(DepthHelperTest, SharedMaterialGetsACopyPerHelperAndAnEqualQueueWritesNothing) {
    UIPanel* panel = NewPanel();
    NewQuad(panel, NewMaterial(), 0);
    auto shared = CharacterMaterial("model");
    // 2000 differs from every queue expected below, so a write that reached the shared material
    // would show.
    shared->set_renderQueue(2000);
    UIDepthHelper* a = NewHelper(panel, "A", shared, 1);
    UIDepthHelper* b = NewHelper(panel, "B", shared, 2);
    Frames(3);
    auto* ra = a->gameObject()->GetComponent<engine::MeshRenderer>();
    auto* rb = b->gameObject()->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(ra->material, shared);
    ASSERT_NE(rb->material, shared);
    // One material holds one queue, so two helpers at different depths can't use the same copy.
    EXPECT_NE(ra->material, rb->material);
    // The quad at depth 0 comes first, then the helpers in depth order, 5 apart: depth 1 gets
    // 3005, depth 2 gets 3010, and the helper added later at depth 3 gets 3015.
    EXPECT_EQ(ra->material->renderQueue(), 3005);
    EXPECT_EQ(rb->material->renderQueue(), 3010);
    EXPECT_EQ(shared->renderQueue(), 2000) << "the shared material is left alone";
    EXPECT_EQ(a->renderQueue, 3005);
    ASSERT_NE(a->drawCall(), nullptr);
    EXPECT_TRUE(a->drawCall()->IsFXDC());
    EXPECT_FALSE(a->drawCall()->RendererEnable()) << "the placeholder is never drawn";

    // The same queue again: the helper writes nothing.
    ra->material->set_renderQueue(1234);
    // 1234 belongs to no draw call here, so finding it after two frames shows that nothing was
    // written. A helper that compared against the material instead of its own remembered queue
    // would have put 3005 back.
    Frames(2);
    EXPECT_EQ(ra->material->renderQueue(), 1234);

    // Begun as shared: the renderer keeps the shared material, which takes
    // the queue itself.
    auto own = CharacterMaterial("own");
    engine::MeshRenderer* rc = NewModel(panel->transform(), "C", own);
    // With true no copy is made, so unsharedMaterials stays empty and the caller's material is the
    // one whose queue changes.
    UIDepthHelper* c = UIDepthHelper::Begin(rc->gameObject(), true);
    c->set_depth(3);
    Frames(3);
    EXPECT_EQ(rc->material, own);
    EXPECT_TRUE(c->unsharedMaterials.empty());
    EXPECT_EQ(own->renderQueue(), 3015);
    EXPECT_EQ(UIDepthHelper::Begin(rc->gameObject(), true), c) << "one helper per object";
}

TEST_F(DepthHelperTest, AHelperOutlivingItsDrawCallPartnerTakesTheQueueOver) {
    UIPanel* panel = NewPanel();
    NewQuad(panel, NewMaterial(), 0);
    auto shared = CharacterMaterial("model");
    engine::MeshRenderer* ra = NewModel(panel->transform(), "A", shared);
    engine::MeshRenderer* rb = NewModel(panel->transform(), "B", shared);
    // Both helpers begin as shared so that both renderers keep one material; private copies would
    // differ and the pair could not end up on one draw call.
    UIDepthHelper* a = UIDepthHelper::Begin(ra->gameObject(), true);
    UIDepthHelper* b = UIDepthHelper::Begin(rb->gameObject(), true);
    a->set_depth(1);
    b->set_depth(2);
    Frames(3);
    ASSERT_NE(a->drawCall(), nullptr);
    ASSERT_EQ(a->drawCall(), b->drawCall()) << "one shared material: one draw call";
    UIDepthHelper* survivor = a, *gone = b;
    // DestroyImmediate removes the helper at once, not at the end of a frame, so `gone` and `b`
    // must not be used from here on.
    engine::Object::DestroyImmediate(gone);
    // The draw call's queue moves: a sprite now draws first.
    NewQuad(panel, NewMaterial(), -1);
    // The new quad has its own material and the lowest depth, so its draw call goes in front and
    // pushes the survivor's queue along.
    Frames(3);
    ASSERT_NE(survivor->drawCall(), nullptr);
    // Compared with the draw call's current queue and not with a fixed number: the material and
    // the helper's remembered value must both have followed the move.
    EXPECT_EQ(shared->renderQueue(), survivor->drawCall()->renderQueue());
    EXPECT_EQ(survivor->renderQueue, survivor->drawCall()->renderQueue());
}

TEST_F(DepthHelperTest, EnableRoundsCopyNothingTwice) {
    UIPanel* panel = NewPanel();
    auto shared = CharacterMaterial("model");
    engine::MeshRenderer* r = NewModel(panel->transform(), "A", shared);
    engine::MeshRenderer* second = NewModel(r->transform(), "Child", shared);
    // Deactivated before Begin, so the helper meets it inactive when it gathers its renderers.
    second->gameObject()->SetActive(false);  // inactive renderers are collected too
    UIDepthHelper* h = UIDepthHelper::Begin(r->gameObject(), false);
    Frames(2);
    ASSERT_EQ(h->renderList.size(), 2u);
    // Two renderers use one material, so two entries in renderList need only one copy.
    ASSERT_EQ(h->unsharedMaterials.size(), 1u);
    EXPECT_EQ(second->gameObject()->layer(), UiLayer()) << "everything under the helper goes to the UI layer";
    const auto copy = r->material;
    EXPECT_EQ(second->material, copy) << "one copy per distinct material";
    // Each round lets a frame run in both states, so that work put off to a frame happens too. A
    // helper that took its own copy for an original on enabling would add one material per round,
    // 11 after ten rounds in place of 1.
    for (int round = 0; round < 10; ++round) {
        h->set_enabled(false);
        Frames(1);
        h->set_enabled(true);
        Frames(1);
    }
    EXPECT_EQ(h->unsharedMaterials.size(), 1u) << "no copies of copies";
    EXPECT_EQ(r->material, copy);
}

TEST_F(DepthHelperTest, SkeletonTakesTheClipRegionAndItsClippingShaderAndBack) {
    UIPanel* panel = NewPanel();
    panel->set_clipping(UIDrawCall::Clipping::SoftClip);
    // The region is centred on 0,0 and measures 200 by 100, so the half sizes used below are 100
    // and 50.
    panel->set_baseClipRegion({0, 0, 200, 100});
    panel->set_clipSoftness({4, 0});
    auto* skel = NewSkeleton(panel->transform());
    skel->transform()->set_localPosition({10, 20, 0});
    UIDepthHelper* h = UIDepthHelper::Begin(skel->gameObject(), false);
    EXPECT_TRUE(h->isKovel());
    EXPECT_EQ(h->width(), 20000);
    Frames(4);
    ASSERT_NE(h->drawCall(), nullptr);
    EXPECT_TRUE(h->unsharedMaterials.empty()) << "a skeleton draws through its own copies";
    EXPECT_TRUE(skel->cliped);
    const engine::Vector4 range = skel->ClipRange0, args = skel->ClipArgs0;
    // The skeleton's offset and scale are divided by the half sizes: 10 / 100 = 0.1, 20 / 50 =
    // 0.4, 1 / 100 = 0.01 and 1 / 50 = 0.02. A vertex at local x 90 then maps to 90 * 0.01 + 0.1 =
    // 1, the region's right edge at 100.
    EXPECT_FLOAT_EQ(range.x, 0.1f);
    EXPECT_FLOAT_EQ(range.y, 0.4f);
    EXPECT_FLOAT_EQ(range.z, 0.01f);
    EXPECT_FLOAT_EQ(range.w, 0.02f);
    // Half width over softness: 100 / 4 = 25. The vertical softness is 0, so a fixed 1000 replaces
    // that division.
    EXPECT_FLOAT_EQ(args.x, 25);
    EXPECT_FLOAT_EQ(args.y, 1000) << "no softness: the sharpest edge";
    EXPECT_FLOAT_EQ(args.z, 0);
    EXPECT_FLOAT_EQ(args.w, 1);
    ASSERT_NE(skel->KovelShader(), nullptr);
    EXPECT_EQ(skel->KovelShader()->name(), "Hidden/Z/Skeleton/Default 1");
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(skel->renderMaterials.empty());
    for (const auto& m : skel->renderMaterials) {
        EXPECT_EQ(m->shader()->name(), "Hidden/Z/Skeleton/Default 1");
        EXPECT_EQ(m->renderQueue(), h->drawCall()->renderQueue());
        EXPECT_FLOAT_EQ(m->GetVector("_ClipRange0").x, 0.1f);
    }

    // The panel stops clipping: the skeleton goes back to its own shader.
    panel->set_clipping(UIDrawCall::Clipping::None);
    Frames(3);
    EXPECT_FALSE(skel->cliped);
    // Losing the clip region swaps the shader for the unclipped one and does not clear it; only
    // disabling the helper leaves it null.
    ASSERT_NE(skel->KovelShader(), nullptr);
    EXPECT_EQ(skel->KovelShader()->name(), "Z/Skeleton/Default");

    // A clip region of no area clips everything, with finite vectors.
    panel->set_clipping(UIDrawCall::Clipping::SoftClip);
    panel->set_baseClipRegion({0, 0, 0, 0});
    Frames(3);
    EXPECT_TRUE(skel->cliped);
    // Half sizes of 0 can't be divided by. With factor 0 and offset 2 each vertex lands on x = 2,
    // past the edge at 1, so nothing remains visible.
    EXPECT_EQ(skel->ClipRange0.x, 2);
    EXPECT_EQ(skel->ClipRange0.z, 0);
    EXPECT_TRUE(std::isfinite(skel->ClipArgs0.x));

    h->set_enabled(false);
    // No frame runs in between: disabling must clear the shader at once.
    EXPECT_EQ(skel->KovelShader(), nullptr) << "disabling clears the skeleton's shader";
}

TEST_F(DepthHelperTest, WithoutADrawCallTheSkeletonOrEffectNodeIsHiddenUntilOneComesBack) {
    for (bool skeleton : {true, false}) {
        SCOPED_TRACE(skeleton ? "skeleton" : "effect node");
        // Each case starts from an empty scene, which also ends the life of the objects the
        // previous case pointed to.
        engine::Scene::DestroyAll();
        UIPanel* panel = NewPanel();
        UIDepthHelper* h = nullptr;
        // The node exists in both cases, but only the effect case puts it under the helper; in the
        // skeleton case it stays apart and active.
        engine::GameObject* node = engine::GameObject::Create("Glow");
        if (skeleton) {
            h = UIDepthHelper::Begin(NewSkeleton(panel->transform())->gameObject(), false);
        } else {
            h = NewHelper(panel, "Model", CharacterMaterial("model"), 1);
            node->transform()->SetParent(h->transform(), false);
            h->effectNode = node;
        }
        Frames(3);
        auto* mr = h->gameObject()->GetComponent<engine::MeshRenderer>();
        ASSERT_NE(h->drawCall(), nullptr);
        h->set_alpha(0);  // not visible: the panel takes its draw call away
        Frames(2);
        EXPECT_EQ(h->drawCall(), nullptr);
        // -1 means no queue is held, so the queue of a returning draw call counts as new and is
        // applied again.
        EXPECT_EQ(h->renderQueue, -1);
        EXPECT_EQ(h->kovelHide, skeleton);
        EXPECT_EQ(h->effectHide, !skeleton);
        // A skeleton is hidden by disabling its renderer, an effect node by deactivating its
        // object, and only the flag of the kind in use is set.
        if (skeleton) EXPECT_FALSE(mr->enabled);
        else EXPECT_FALSE(node->activeSelf());
        h->set_alpha(1);
        Frames(2);
        ASSERT_NE(h->drawCall(), nullptr);
        EXPECT_FALSE(h->kovelHide);
        EXPECT_FALSE(h->effectHide);
        EXPECT_TRUE(mr->enabled);
        EXPECT_TRUE(node->activeSelf());
        // The returning draw call may carry another queue, so the helper is compared with the
        // current one.
        EXPECT_EQ(h->renderQueue, h->drawCall()->renderQueue());
    }
}

TEST_F(DepthHelperTest, RenderersDrawBetweenTheWidgetsBelowAndAboveTheHelper) {
    UiScene scene = MakeUiScene(2);
    // Depths 0 and 2 leave room for the helper at 1, between the two sprites.
    scene.quads[0]->set_depth(0);
    scene.quads[1]->set_depth(2);
    UIDepthHelper* h = NewHelper(scene.panel, "Model", CharacterMaterial("model"), 1);
    Frames(3);
    auto order = DrawOrder();
    int model = IndexOf(order, "model"), below = IndexOf(order, "[Brim] m0"), above = IndexOf(order, "[Brim] m1");
    // All three must be found before they are compared, since a negative index would satisfy the
    // "less than" checks below.
    ASSERT_GE(model, 0);
    ASSERT_GE(below, 0);
    ASSERT_GE(above, 0);
    EXPECT_LT(below, model);
    EXPECT_LT(model, above);
    EXPECT_EQ(DrawsOf("UIDrawCall"), 2) << "the placeholder draws nothing";

    // The upper sprite lowered below the helper: the model is drawn over it.
    scene.quads[1]->set_depth(-1);
    // The depths are now -1 for m1, 0 for m0 and 1 for the model, so the model comes last.
    Frames(3);
    order = DrawOrder();
    EXPECT_LT(IndexOf(order, "[Brim] m1"), IndexOf(order, "model"));
    EXPECT_LT(IndexOf(order, "[Brim] m0"), IndexOf(order, "model"));
    // The helper lowered below both: both sprites over the model.
    h->set_depth(-5);
    Frames(3);
    // DrawOrder is read again after each change, because the earlier list describes earlier
    // frames.
    order = DrawOrder();
    EXPECT_LT(IndexOf(order, "model"), IndexOf(order, "[Brim] m1"));
    EXPECT_LT(IndexOf(order, "model"), IndexOf(order, "[Brim] m0"));
}

}  // namespace
}  // namespace uitest
