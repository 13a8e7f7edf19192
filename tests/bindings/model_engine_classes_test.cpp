// The engine types of models through the bindings: the animator's play by
// name (a number given there is a name), property blocks on renderers,
// colliders, mesh filters and clips from scripts.
#include <string>

#include "engine/anim/Animation.h"
#include "engine/assets/EngineComponents.h"
#include "engine/core/GameObject.h"
#include "engine/core/Physics.h"
#include "engine/render/Renderers.h"
#include "tests/bindings/BindingFixture.h"

namespace bindtest {
namespace {

// Adds the engine's component types to the plain binding fixture, so that scripts can add and
// fetch components by class type.
class ModelEngineBindTest : public BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        // A static local is initialised once per process, so the registration runs for the first
        // test of this fixture and is not repeated in later SetUp calls. The comma expression
        // exists to give the call a value to store.
        static const bool registered = (engine::RegisterEngineComponents(), true);
        (void)registered;
    }
};

// The length differs from 1 so that normalised time and clip time can't be confused: 0.5 of a clip
// of length 2 is 1.
std::shared_ptr<engine::AnimationClip> Clip(const char* name) {
    auto c = std::make_shared<engine::AnimationClip>(name);
    c->length = 2;
    return c;
}

TEST_F(ModelEngineBindTest, TheAnimatorPlaysByNameLayerAndNormalisedTime) {
    engine::GameObject* go = engine::GameObject::Create("knight");
    auto* a = go->AddComponent<engine::Animator>();
    auto ctl = std::make_shared<engine::AnimatorController>("ctl");
    // The clip called "7" makes the number case below decidable. With three clips, 7 can't be a
    // valid index, so reaching that state proves the number was taken as a name.
    ctl->clips = {Clip("stat"), Clip("walk"), Clip("7")};
    a->controller = ctl;
    // The variable "a" is deliberately not local: it becomes a global that the later chunks use to
    // reach the same animator.
    ASSERT_EQ(Run(R"(
        local go = MirelEngine.GameObject.Find("knight")
        a = go:GetComponent(MirelEngine.Animator.GetClassType())
        a:Play("walk", 0, 0.5)
        walk = a.cullingMode
        a.cullingMode = 2
    )"),
              "");
    EXPECT_EQ(a->currentState(), "walk");
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo().normalizedTime, 0.5f);
    EXPECT_EQ(a->cullingMode, 2);
    // The name form comes first: 7 is the state "7".
    ASSERT_EQ(Run("a:Play(7)"), "");
    EXPECT_EQ(a->currentState(), "7");
    // A culling mode out of range is refused; the old one stays.
    ASSERT_EQ(Run("a.cullingMode = 9"), "");
    // The refused assignment raised no Lua error, as the Run above shows, so a script gets no sign
    // of it except the unchanged value.
    EXPECT_EQ(a->cullingMode, 2);
}

TEST_F(ModelEngineBindTest, RenderersTakePropertyBlocksAndColliderFieldsAreReadAndWritten) {
    // Results meant for Eval (size, hasMesh, legacy) are globals, while the objects stay local.
    // The host side finds those again by name through GameObject::Find.
    ASSERT_EQ(Run(R"(
        local go = MirelEngine.GameObject.New("rock")
        local r = go:AddComponent(MirelEngine.MeshRenderer.GetClassType())
        local block = MirelEngine.MaterialPropertyBlock.New()
        block:SetFloat("_Fade", 0.25)
        block:SetColor("_Tint", Color.New(1, 0, 0, 1))
        r:SetPropertyBlock(block)
        local box = MirelEngine.BoxCollider.New()
        box.center = Vector3.New(0, 1, 0)
        box.size = Vector3.New(2, 2, 2)
        box.enabled = false
        size = box.size.x
        local f = go:AddComponent(MirelEngine.MeshFilter.GetClassType())
        f.sharedMesh = MirelEngine.Mesh.New()
        hasMesh = f.mesh ~= nil
        local clip = MirelEngine.AnimationClip.New()
        clip.legacy = true
        legacy = clip.legacy
    )"),
              "");
    engine::GameObject* go = engine::GameObject::Find("rock");
    ASSERT_NE(go, nullptr);
    auto* r = go->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    // The flag is checked besides the value, since it tells that a block was set on this renderer.
    EXPECT_TRUE(r->hasPropertyBlock);
    EXPECT_FLOAT_EQ(r->propertyBlock.GetFloat("_Fade"), 0.25f);
    // BoxCollider.New() was called without a game object, yet a component needs one. The
    // constructor supplies an object named after the class, and that name is how the collider is
    // found here.
    engine::GameObject* boxObject = engine::GameObject::Find("BoxCollider");
    ASSERT_NE(boxObject, nullptr);
    auto* box = boxObject->GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->center, (engine::Vector3{0, 1, 0}));
    // What scripts read and write as the field "enabled" is reached through a function on the host
    // side.
    EXPECT_FALSE(box->enabled());
    // Reading box.size.x back in the script goes through the getter, so this covers the return
    // path to Lua, where the center check above covers the setter.
    EXPECT_EQ(Eval("size"), "2");
    EXPECT_EQ(Eval("hasMesh"), "true");
    EXPECT_EQ(Eval("legacy"), "true");
}

}  // namespace
}  // namespace bindtest
