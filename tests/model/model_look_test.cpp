// What a live model does with its look and its animator: the play rules of
// its animation player, float and shader changes on skinned and
// mesh-renderer models (and what that means for pooling), and the hit box
// of each kind.
#include <gtest/gtest.h>

#include "engine/core/Physics.h"
#include "engine/render/Renderers.h"
#include "tests/model/ModelFixture.h"

namespace {

using namespace modeltest;
using wc::AnimManager;
using wc::EAnimCrossFadeType;
using wc::EntityType;
using wc::ModelData;

// The length matters to the tests: the normalised time is the played time divided by it, and
// GetAnimateLength hands it back.
std::shared_ptr<engine::AnimationClip> Clip(const char* name, float length, engine::WrapMode wrap) {
    auto c = std::make_shared<engine::AnimationClip>(name);
    c->length = length;
    c->wrapMode = wrap;
    return c;
}

// A box mesh from (-0.5, 0, -0.25) to (0.5, 2, 0.25).
std::shared_ptr<engine::Mesh> Body() {
    auto m = std::make_shared<engine::Mesh>();
    m->set_name("body");
    // The first two vertices are opposite corners and already span the whole box; the third only
    // completes the one triangle.
    m->vertices = {{-0.5f, 0, -0.25f}, {0.5f, 2, 0.25f}, {0.5f, 0, 0.25f}};
    m->SetTriangles({0, 1, 2});
    // The hit box tests rest on these bounds, so they have to be computed after the vertices are
    // set.
    m->RecalculateBounds();
    return m;
}

// Each call makes a new material, so two parts of one template never share one, and a test can
// tell a template's material from a private copy by its pointer.
std::shared_ptr<engine::Material> Skin(const char* name) {
    auto m = std::make_shared<engine::Material>(engine::Shader::Create("Test/Body", 2000));
    m->set_name(name);
    return m;
}

// Builds live models out of hand-made templates. Standing asks for a model first, then installs
// the template under the model's key and runs a frame, after which the instance exists and can be
// examined.
class ModelLookTest : public ModelTest {
protected:
    // The template of a skinned model with its controller ("stat" loops).
    engine::GameObject* SkinnedTemplate(const std::string& key, bool withStat = true) {
        engine::GameObject* tpl = engine::GameObject::Create("knight");
        auto* r = tpl->AddComponent<engine::SkinnedMeshRenderer>();
        r->sharedMesh = Body();
        r->material = Skin("skin");
        auto* a = tpl->AddComponent<engine::Animator>();
        auto ctl = std::make_shared<engine::AnimatorController>("knight");
        if (withStat) ctl->clips.push_back(Clip("stat", 1, engine::WrapMode::Loop));
        ctl->clips.push_back(Clip("walk", 2, engine::WrapMode::Loop));
        // The "_tmp" clip is a placeholder: an override registered under this name later supplies
        // the real "attack" clip.
        ctl->clips.push_back(Clip("attack_tmp", 1, engine::WrapMode::Once));
        // As the spawners attach it: through an override controller.
        a->controller = std::make_shared<engine::AnimatorOverrideController>(ctl);
        return Install(key, tpl);
    }
    // The template of a model made of mesh renderers (two parts).
    engine::GameObject* MeshTemplate(const std::string& key) {
        engine::GameObject* tpl = engine::GameObject::Create("rock");
        // The parts stand 4 apart and each is 1 wide, so together they reach from x = -0.5 to 4.5.
        // The renderers sit on the children, not on the root.
        for (float x : {0.0f, 4.0f}) {
            engine::GameObject* part = engine::GameObject::Create("part");
            part->transform()->SetParent(tpl->transform(), false);
            part->transform()->set_localPosition({x, 0, 0});
            part->AddComponent<engine::MeshFilter>()->mesh = Body();
            part->AddComponent<engine::MeshRenderer>()->material = Skin("stone");
        }
        return Install(key, tpl);
    }
    engine::GameObject* Install(const std::string& key, engine::GameObject* tpl) {
        // The factory has to exist already under this key, which is why Standing calls Create
        // before it installs a template.
        wc::TemplateFactory* f = Factories().GetTemplateFactory(key);
        EXPECT_NE(f, nullptr);
        f->SetTemplateGameObject(tpl);
        f->SetFinishedLoadAsset(true);
        // Readiness is tried last, once both the template object and the finished flag are in
        // place.
        f->TrySetFactoryReady();
        return tpl;
    }
    ModelData* Standing(const std::string& mesh, EntityType kind = EntityType::Monster, bool withStat = true,
                        bool skinned = true) {
        // The template key is the mesh name with "_m" added, so "orc" is served by "orc_m". A test
        // that needs a different template must therefore pass a different mesh name.
        ModelData* m = Create(1, mesh, "", kind);
        if (skinned) SkinnedTemplate(mesh + "_m", withStat);
        else MeshTemplate(mesh + "_m");
        Frame();
        EXPECT_TRUE(m->IsRealObjectStanding());
        return m;
    }
    static engine::Animator* AnimatorOf(ModelData* m) { return m->GetInstanceObj()->GetComponent<engine::Animator>(); }
};

// Three clips go into the controller but the clip table holds two, "stat" and "walk". A clip
// outside the table has length 0 rather than raising an error.
TEST_F(ModelLookTest, AFreshModelLoopsStatAndTheTableSkipsPlaceholders) {
    ModelData* m = Standing("orc");
    AnimManager& p = m->GetAnimManager();
    EXPECT_EQ(p.CurrentAnimName(), "stat");
    EXPECT_EQ(p.CurrentAnimation().AnimWrapMode, AnimManager::kWrapLoop);
    EXPECT_EQ(AnimatorOf(m)->currentState(), "stat");
    ASSERT_TRUE(p.ClipList().has_value());
    ASSERT_EQ(p.ClipList()->size(), 2u);  // "attack_tmp" never enters
    EXPECT_FLOAT_EQ(p.GetAnimateLength("walk"), 2);
    EXPECT_FLOAT_EQ(p.GetAnimateLength("attack_tmp"), 0);

    // Without "stat" the model has no current animation.
    ModelData* plain = Standing("imp", EntityType::Monster, false);
    // The mesh name "imp" gives this model a template key of its own, so it does not pick up the
    // "orc" template, which has "stat".
    EXPECT_TRUE(plain->GetAnimManager().CurrentAnimName().empty());
}

// Each row starts from a new model looping "stat", makes one PlayAnimation call and compares the
// return value, the animator and the recorded animation. These can differ: a request may be
// accepted and recorded while the animator stays where it was.
TEST_F(ModelLookTest, PlayRules) {
    struct Case {
        const char* label;
        const char* name;
        // Wrap modes as plain numbers: 1 plays once, 2 loops, and 0 is a request that is recorded
        // as 8.
        int wrap;
        EAnimCrossFadeType fade;
        float start;
        bool result;
        const char* state;   // the animator's state afterwards
        int recordedWrap;
        bool fading;
    };
    // The first row shows that a running loop ignores even a new start time. In the cross-fade row
    // the state is still "stat" because the animator reports the state it is leaving until the
    // transition ends. The row for "jump" returns true although nothing starts, so true means the
    // request was recorded, not that a clip is playing.
    const Case cases[] = {
        {"the running loop is not restarted", "stat", 2, EAnimCrossFadeType::False, 0.5f, false, "stat", 2, false},
        {"stat once plays again from its start time", "stat", 1, EAnimCrossFadeType::False, 0.5f, true, "stat", 1,
         false},
        {"wrap 0 is recorded as clamp-forever", "walk", 0, EAnimCrossFadeType::False, 0, true, "walk", 8, false},
        {"a default fade cross-fades", "walk", 2, EAnimCrossFadeType::Default, 0, true, "stat", 2, true},
        {"a missing clip is remembered, not played", "jump", 2, EAnimCrossFadeType::False, 0, true, "stat", 2, false},
        {"an empty name is refused", "", 2, EAnimCrossFadeType::False, 0, false, "stat", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ModelData* m = Standing("orc");
        AnimManager& p = m->GetAnimManager();
        engine::Animator* a = AnimatorOf(m);
        // Moves the loop off its start, to 0.25, so that a restart at 0.5 can be told from the
        // loop simply running on.
        a->Update(0.25f);
        EXPECT_EQ(p.PlayAnimation(c.name, 1.5f, c.start, c.wrap, c.fade, 0.2f, 0), c.result);
        EXPECT_EQ(a->currentState(), c.state);
        EXPECT_EQ(a->IsInTransition(), c.fading);
        EXPECT_EQ(p.CurrentAnimation().AnimWrapMode, c.recordedWrap);
        if (std::string(c.label).starts_with("stat once")) {
            // "stat" is 1 long, so a start time of 0.5 is also a normalised time of 0.5. Had the
            // call been ignored, this would read 0.25.
            EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo().normalizedTime, 0.5f);
        }
        if (c.result && *c.name) {
            EXPECT_EQ(p.CurrentAnimName(), c.name);
        }
        m->Destroy(false);
    }
}

// Follows a clip that is requested before it is there: the request leaves the old state running,
// the clip arrives through the override controller, and PlayAnimAfterLoadClip then starts it.
TEST_F(ModelLookTest, LateClipsAndTheNormalisedTime) {
    ModelData* m = Standing("orc");
    AnimManager& p = m->GetAnimManager();
    // The name "null" passes the check even though the controller has no clip called that.
    EXPECT_TRUE(p.CheckAnimation("null"));
    p.PlayAnimation("walk", 1, 0, 2, EAnimCrossFadeType::False, 0, 0);
    AnimatorOf(m)->Update(0.5f);
    // "walk" is 2 long and has run for 0.5, which gives 0.25.
    EXPECT_FLOAT_EQ(p.GetCurrentAnimationNormalizedTime(), 0.25f);
    // A clip still missing is remembered and not measurable.
    EXPECT_TRUE(p.PlayAnimation("attack", 1, 0, 1, EAnimCrossFadeType::False, 0, 0));
    EXPECT_EQ(AnimatorOf(m)->currentState(), "walk");
    EXPECT_FLOAT_EQ(p.GetAnimateLength("attack"), 0);
    // It arrives as the override of its placeholder; a late clip for
    // another model id is not played on this one.
    auto over =
        std::dynamic_pointer_cast<engine::AnimatorOverrideController>(AnimatorOf(m)->runtimeAnimatorController());
    ASSERT_NE(over, nullptr);
    // The override is keyed by the placeholder's name, while the clip itself is named "attack";
    // the player finds it under that second name.
    over->Set("attack_tmp", Clip("attack", 3, engine::WrapMode::Once));
    p.PlayAnimAfterLoadClip(m->GetId() + 1, "attack");
    EXPECT_EQ(AnimatorOf(m)->currentState(), "walk");
    p.PlayAnimAfterLoadClip(m->GetId(), "attack");
    EXPECT_EQ(AnimatorOf(m)->currentState(), "attack");
    // The length is 3, that of the late clip, not the placeholder's 1, so it is measured from the
    // override.
    EXPECT_FLOAT_EQ(p.GetAnimateLength("attack"), 3);

    p.Reset();
    EXPECT_FLOAT_EQ(p.GetCurrentAnimationNormalizedTime(), 0);
    // Exactly one line, from the call after Reset; the earlier call, made while "walk" was
    // playing, logged nothing.
    EXPECT_EQ(logs.Count("[AnimManager] GetNormalize Failed!"), 1u);
}

// On a skinned renderer the float goes into a property block, which can be taken off again, so the
// instance may be pooled. On mesh renderers it is written to the material itself, so the instance
// is destroyed instead of being handed to the next model.
TEST_F(ModelLookTest, FloatChangesKeepSkinnedModelsPoolableButNotMeshRendererOnes) {
    for (bool skinned : {true, false}) {
        SCOPED_TRACE(skinned ? "skinned" : "mesh renderers");
        ModelData* m = Standing(skinned ? "orc" : "rock", EntityType::Monster, true, skinned);
        engine::GameObject* go = m->GetInstanceObj();
        // This reference turns false once the object is destroyed, so it can be asked after the
        // model has let go of it.
        const engine::Ref<engine::GameObject> kept(go);
        m->ChangeMaterialFloat("_Flash", 0.5f);
        if (skinned) {
            auto* r = go->GetComponent<engine::SkinnedMeshRenderer>();
            EXPECT_TRUE(r->hasPropertyBlock);
            EXPECT_FLOAT_EQ(r->propertyBlock.GetFloat("_Flash"), 0.5f);
            EXPECT_EQ(r->sharedMaterial()->name(), "skin");  // still the template's
        } else {
            for (auto* r : go->GetComponentsInChildren<engine::MeshRenderer>(true))
                EXPECT_FLOAT_EQ(r->sharedMaterial()->GetFloat("_Flash"), 0.5f);
        }
        EXPECT_EQ(m->CanCacheInstance(), skinned);
        const std::string key = m->GetTemplateKey();
        m->Destroy();
        // Carries out the queued destroys; the reference is tested only after this.
        engine::Scene::RunDestroys();
        EXPECT_EQ(static_cast<bool>(kept), skinned);
        EXPECT_EQ(Factories().GetModelInstancePool().GetFreeCount(key), skinned ? 1 : 0);
        // The pooled object went back without the model's property block.
        if (skinned) {
            EXPECT_FALSE(kept->GetComponent<engine::SkinnedMeshRenderer>()->hasPropertyBlock);
        }
    }
}

// Private copies are made on the first call that needs the materials, shader changes then touch
// the copies alone, and SetNormalEffect puts the shared material back. The template's material
// must keep its shader throughout, since other instances may use it.
TEST_F(ModelLookTest, ShaderNamesGivePrivateCopiesAndTheNormalEffectPutsTheSharedOnesBack) {
    ModelData* m = Standing("orc");
    auto* r = m->GetInstanceObj()->GetComponent<engine::SkinnedMeshRenderer>();
    const auto shared = r->sharedMaterial();
    // Before any save only the block goes.
    m->GetRenderPropertyBlock().SetFloat("_Rim", 1);
    m->SetRenderPropertyBlock();
    m->SetNormalEffect();
    EXPECT_FALSE(r->hasPropertyBlock);
    EXPECT_EQ(r->sharedMaterial(), shared);

    // This reads like a plain getter but has a side effect: it replaces the renderer's shared
    // material with a private copy, as the next check shows.
    EXPECT_EQ(m->GetCurrentShaderName(), "Test/Body");
    ASSERT_NE(r->sharedMaterial(), shared);
    const auto copy = r->sharedMaterial();
    m->ChangeMaterialShader(engine::Shader::Create("Test/Rim", 3000));
    // The shader is changed in place on the copy taken above; no second copy is made.
    EXPECT_EQ(copy->shaderName(), "Test/Rim");
    EXPECT_EQ(shared->shaderName(), "Test/Body");
    EXPECT_TRUE(m->MaterialHasProperty(engine::Shader::PropertyToID("_MainTex")) ==
                shared->HasProperty("_MainTex"));
    m->SetNormalEffect();
    EXPECT_EQ(r->sharedMaterial(), shared);
    EXPECT_EQ(m->GetCurrentMaterials().front(), shared);
}

// Weapons and items take the full bounds of the body, 1 by 2 by 0.5. A monster's box is narrowed
// in x from 1 to 0.75 and keeps its height and depth, and a wing gets no box at all.
TEST_F(ModelLookTest, HitBoxesByKind) {
    struct Case {
        EntityType kind;
        bool hasBox;
        engine::Vector3 center, size;
    };
    // The skinned body's bounds: centre (0, 1, 0), extents (0.5, 1, 0.25).
    const Case cases[] = {
        {EntityType::Weapon, true, {0, 1, 0}, {1, 2, 0.5f}},
        {EntityType::Item, true, {0, 1, 0}, {1, 2, 0.5f}},
        {EntityType::Monster, true, {0, 1, 0}, {0.75f, 2, 0.5f}},
        {EntityType::Wing, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The kind's number becomes part of the mesh name, so every row has its own template key.
        ModelData* m = Standing("orc" + std::to_string(static_cast<int>(c.kind)), c.kind);
        auto* box = m->GetInstanceObj()->GetComponent<engine::BoxCollider>();
        ASSERT_EQ(box != nullptr, c.hasBox);
        if (!box) continue;
        EXPECT_FALSE(box->isTrigger);
        EXPECT_EQ(box->center, c.center);
        EXPECT_EQ(box->size, c.size);
    }
    // Mesh renderers: the world box around both parts, in the root's space.
    ModelData* rock = Standing("rock", EntityType::Monster, true, false);
    auto* box = rock->GetInstanceObj()->GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    // The parts cover x from -0.5 to 4.5, hence a width of 5 and a centre at 2. The width is not
    // narrowed here, although the kind is Monster.
    EXPECT_EQ(box->size, (engine::Vector3{5, 2, 0.5f}));
    EXPECT_EQ(box->center, (engine::Vector3{2, 1, 0}));
}

// A dummy build whose placeholder carries a small mesh.
class SmallDummySpawner : public wc::ObjectSpawn {
public:
    using ObjectSpawn::ObjectSpawn;
    void CreateWithConfig(wc::VisualPropertyInfo&) override {
        if (!IsUsingDummy()) return;  // the real load never finishes here
        // A repeated call reuses the object instead of building a second one.
        if (!mGameObject) {
            mGameObject = engine::GameObject::Create("dummy");
            auto mesh = std::make_shared<engine::Mesh>();
            mesh->vertices = {{-0.2f, 0, 0}, {0.2f, 0.6f, 0}, {0, 0, 0}};
            mesh->SetTriangles({0, 1, 2});
            mesh->RecalculateBounds();
            mGameObject->AddComponent<engine::MeshFilter>()->mesh = mesh;
            mGameObject->AddComponent<engine::MeshRenderer>()->material = Skin("dummy");
        }
        // Reported only after mGameObject is set, because Generate returns that very object, not a
        // copy.
        CallLoadCompleteEvent();
    }
    engine::GameObject* Generate(bool) override { return mGameObject; }
};

TEST_F(ModelLookTest, ASmallDummyGetsTheFixedBox) {
    auto make = [](int id, int sceneKey, EntityType e, bool dummy, bool rapid) -> std::unique_ptr<wc::ObjectSpawn> {
        return std::make_unique<SmallDummySpawner>(id, sceneKey, e, dummy, rapid);
    };
    // The same maker fills all four slots, so whichever slot the model picks, it gets the small
    // dummy.
    ModelData::spawners = {make, make, make, make};
    ModelData* m = Models().CreateModelData(1, EntityType::Monster, nullptr, Mesh("ghost"), true);
    ASSERT_NE(m, nullptr);
    Frame();
    auto* box = m->GetInstance().InstanceObject()->GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    // The mesh is only 0.4 wide, 0.6 high and flat, so a box from its bounds would be centred at y
    // = 0.3 and have no depth. The model gets a cube of 2 instead, standing on the ground from y =
    // 0 to 2.
    EXPECT_EQ(box->center, (engine::Vector3{0, 1, 0}));
    EXPECT_EQ(box->size, (engine::Vector3{2, 2, 2}));
}

}  // namespace
