// The scene-object wrapper: look-ups and their caches, the layer rule,
// swapping the wrapped object, Cast with and without destroying.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "model/Instance.h"

namespace modeltest {
namespace {

using engine::GameObject;
using wc::Instance;

// Wraps scene objects in an Instance and checks what it finds in them, what it remembers and what
// happens to an object when another takes its place. Cast binds an object and forgets earlier
// look-ups, the look-ups fill their caches on first use, and ReplaceInstanceObject or UnCast gives
// the old object back to the caller. Objects are built by hand, with Child for small hierarchies,
// and belong to the scene, which TearDown empties. Several tests change the hierarchy between two
// look-ups, so the order of those steps is what they measure.
class InstanceTest : public ::testing::Test {
protected:
    void TearDown() override { engine::Scene::DestroyAll(); }
    static GameObject* Child(GameObject* parent, const char* name) {
        GameObject* go = GameObject::Create(name);
        // With false the child keeps its local values and does not hold its place in the world.
        go->transform()->SetParent(parent->transform(), false);
        return go;
    }
};

TEST_F(InstanceTest, EmptyWrapperAnswersNothing) {
    Instance i;
    EXPECT_TRUE(i.Empty());
    EXPECT_FALSE(i.IsActive());
    EXPECT_EQ(i.Pos(), engine::Vector3{});
    EXPECT_EQ(i.MeshRenders(), nullptr);
    EXPECT_EQ(i.Bones(), nullptr);
    EXPECT_EQ(i.ObjAnimation(), nullptr);
    EXPECT_EQ(i.GetBoneIDByName("x"), Instance::kNoBone);
    EXPECT_EQ(i.ReplaceInstanceObject(nullptr), nullptr);
    // Nothing can be read back from an empty wrapper. These two calls pass if they return without
    // touching a missing object.
    i.set_Pos({1, 2, 3});
    i.SetLayer(5);
}

TEST_F(InstanceTest, LookUpOnInactiveObjectLeavesItInactive) {
    GameObject* go = GameObject::Create("m");
    go->AddComponent<engine::BoxCollider>();
    go->SetActive(false);
    Instance i;
    i.Cast(go, false);
    EXPECT_NE(i.Boxcollider(), nullptr);
    // However the search gets at an inactive object, it must not leave it switched on, or a hidden
    // model would appear just because it was asked for a component.
    EXPECT_FALSE(go->activeSelf());
}

TEST_F(InstanceTest, CachesLastUntilTheNextCast) {
    GameObject* go = GameObject::Create("m");
    Instance i;
    i.Cast(go, false);
    // An empty mesh-renderer list is remembered; an animator that is not
    // there is searched for again.
    ASSERT_NE(i.MeshRenders(), nullptr);
    EXPECT_TRUE(i.MeshRenders()->empty());
    EXPECT_EQ(i.ObjAnimation(), nullptr);
    // Added after both look-ups, to tell the two caches apart: the empty renderer list was stored
    // and stays empty, while the null animator was not stored and the new search finds this one.
    GameObject* child = Child(go, "c");
    child->AddComponent<engine::MeshRenderer>();
    auto* below = child->AddComponent<engine::Animator>();
    EXPECT_TRUE(i.MeshRenders()->empty());
    EXPECT_EQ(i.ObjAnimation(), below);
    // An animator found on a child keeps its culling mode. Only one on the wrapped object itself
    // is set to 1, as the next test shows.
    EXPECT_EQ(below->cullingMode, 0);
    // Casting the same object again is enough to drop the caches, so the renderer on the child is
    // now seen.
    i.Cast(go, false);
    EXPECT_EQ(i.MeshRenders()->size(), 1u);
}

TEST_F(InstanceTest, AnimatorOnTheObjectItselfStopsOffScreen) {
    GameObject* go = GameObject::Create("m");
    auto* own = go->AddComponent<engine::Animator>();
    Instance i;
    i.Cast(go, false);
    EXPECT_EQ(i.ObjAnimation(), own);
    EXPECT_EQ(own->cullingMode, 1);
    // Put back to 0 by hand, so that a second look-up which set the mode again would show.
    own->cullingMode = 0;
    EXPECT_EQ(i.ObjAnimation(), own);
    EXPECT_EQ(own->cullingMode, 0);  // the cached one is not touched again
}

TEST_F(InstanceTest, BonesAreTheActiveHierarchyAndIndex255NamesNone) {
    GameObject* go = GameObject::Create("root");
    GameObject* hidden = Child(go, "hidden");
    hidden->SetActive(false);
    // The root takes index 0 and the inactive child is not counted, so child n gets index n + 1.
    // "last" at n = 254 lands on 255, the value that means no bone, and so cannot be found by name
    // although it is in the list of 257.
    for (int n = 0; n < 256; ++n) Child(go, n == 254 ? "last" : "b");
    Instance i;
    i.Cast(go, false);
    EXPECT_EQ(i.Bones()->size(), 257u);
    EXPECT_EQ(i.GetBoneIDByName("root"), 0);
    EXPECT_EQ(i.GetBoneIDByName("hidden"), Instance::kNoBone);
    EXPECT_EQ(i.GetBoneIDByName("last"), Instance::kNoBone);  // index 255
    EXPECT_EQ(i.GetBoneByName("last"), nullptr);
    EXPECT_EQ(i.GetBoneByName(""), nullptr);
    // Many bones share this name, and the first in the list, at index 1, is the one returned.
    EXPECT_EQ(i.GetBoneByName("b"), (*i.Bones())[1]);
}

TEST_F(InstanceTest, SetLayerStopsAtANodeAlreadyOnTheLayer) {
    GameObject* root = GameObject::Create("root");
    GameObject* a = Child(root, "a");
    GameObject* a1 = Child(a, "a1");
    GameObject* b = Child(root, "b");
    GameObject* b1 = Child(b, "b1");
    // This node already has the target layer, so the walk turns back here and a1 keeps 3. The
    // branch under b has no such node and changes all the way down.
    a->set_layer(8);
    a1->set_layer(3);
    Instance i;
    i.Cast(root, false);
    i.SetLayer(8);
    EXPECT_EQ(root->layer(), 8);
    EXPECT_EQ(a1->layer(), 3);  // below a node already on 8
    EXPECT_EQ(b->layer(), 8);
    EXPECT_EQ(b1->layer(), 8);
    root->set_layer(8);
    b1->set_layer(1);
    i.SetLayer(8);
    EXPECT_EQ(b1->layer(), 1);  // the root already carries it
}

TEST_F(InstanceTest, ReplaceKeepsPlacementAndAnOwnRotation) {
    struct Case {
        engine::Vector3 newEuler;
        engine::Vector3 wantEuler;
    };
    // A new object without rotation takes over the old one's 30 degrees about y. One that brings
    // its own, here 45 about z, keeps it and the old rotation is dropped.
    const Case cases[] = {{{0, 0, 0}, {0, 30, 0}}, {{0, 0, 45}, {0, 0, 45}}};
    for (const Case& c : cases) {
        GameObject* parent = GameObject::Create("p");
        // The parent is moved off the origin so that local and world positions differ: copying the
        // world position by mistake would give (6, 2, 3) in place of (1, 2, 3).
        parent->transform()->set_position({5, 0, 0});
        GameObject* old = Child(parent, "old");
        old->transform()->set_localPosition({1, 2, 3});
        old->transform()->set_localEulerAngles({0, 30, 0});
        old->transform()->set_localScale({2, 2, 2});
        GameObject* fresh = GameObject::Create("new");
        fresh->transform()->set_localEulerAngles(c.newEuler);
        Instance i;
        i.Cast(old, false);
        EXPECT_EQ(i.ReplaceInstanceObject(fresh), old);
        EXPECT_FALSE(old->IsDestroyed());
        EXPECT_EQ(i.InstanceObject(), fresh);
        EXPECT_EQ(fresh->transform()->parent(), parent->transform());
        EXPECT_EQ(fresh->transform()->localPosition(), (engine::Vector3{1, 2, 3}));
        EXPECT_EQ(fresh->transform()->localScale(), (engine::Vector3{2, 2, 2}));
        const engine::Vector3 e = fresh->transform()->localEulerAngles();
        EXPECT_NEAR(e.y, c.wantEuler.y, 1e-3);
        EXPECT_NEAR(e.z, c.wantEuler.z, 1e-3);
    }
}

TEST_F(InstanceTest, CastDestroysTheOldObjectOnlyWhenAsked) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    GameObject* c = GameObject::Create("c");
    const engine::Ref<GameObject> keptA(a), keptB(b);
    Instance i;
    i.Cast(a, false);
    i.Cast(b, false);
    // The flag concerns the object being pushed out, not the new one: this call gives up b, while
    // a was let go unharmed by the call before.
    i.Cast(c, true);
    // The destroy is only queued by Cast, so it has to be carried out before the references can
    // show which object is gone.
    engine::Scene::RunDestroys();
    EXPECT_TRUE(keptA);
    EXPECT_FALSE(keptB);
    EXPECT_EQ(i.UnCast(), c);
    EXPECT_TRUE(i.Empty());
    EXPECT_FALSE(c->IsDestroyed());
}

}  // namespace
}  // namespace modeltest
