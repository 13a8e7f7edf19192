// The persistent roots, parking, and the pool facade's forwarding.
#include <string>
#include <vector>

#include "tests/model/ModelFixture.h"
#include "tests/support/LogCapture.h"

namespace modeltest {
namespace {

using wc::ModelHierarchyManager;

// Checks that the shared root nodes exist once, outlive a scene change and treat the objects put
// under them as each root requires, and that the pool facade passes its calls on to the effect
// pools. The model fixture gives each test an empty scene, fresh managers and reset hooks. The
// tests place objects under the roots or in the model instance pool, then read parents, positions,
// counts and log text back. The listing test needs a finished model load first, so that there is a
// template to list.
class HierarchyTest : public ModelTest {};

TEST_F(HierarchyTest, FiveRootsOnceAndTheySurviveASceneChange) {
    ModelHierarchyManager& h = ModelHierarchyManager::GetInstance();
    engine::GameObject* parked = engine::GameObject::Create("parked");
    // A raw pointer cannot tell that its object was destroyed. This reference can, and the
    // assertion on it guards the use of parked at the end of the test.
    const engine::Ref<engine::GameObject> kept(parked);
    h.AddToInstancePoolRoot(parked);
    engine::Scene::Load("next");
    // Asked for again on purpose: a second set of roots built after the scene change would raise
    // the counts below to 2.
    ModelHierarchyManager::GetInstance();
    for (const char* name : {"ModelInstanceRoot", "ModelInstancePool", "BoneTemplatePool", "ModelTemplatePool",
                             "TempGameObjectRoot"}) {
        int found = 0;
        for (engine::GameObject* root : engine::Scene::GetRootGameObjects()) found += root->name() == name;
        EXPECT_EQ(found, 1) << name;
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(parked->transform()->parent(), h.mInstancePoolNode.get()->transform());
}

TEST_F(HierarchyTest, ParkingDeactivatesAndMovesFarAway) {
    ModelHierarchyManager& h = ModelHierarchyManager::GetInstance();
    using Add = void (ModelHierarchyManager::*)(engine::GameObject*);
    struct Case {
        Add add;
        engine::GameObject* root;
        bool parks;
    };
    // The pool and template roots park what they receive: inactive and at kParkPosition. The
    // instance and temporary roots leave the object active and where it was.
    const Case cases[] = {{&ModelHierarchyManager::AddToInstanceRoot, h.mInstanceRootNode.get(), false},
                          {&ModelHierarchyManager::AddToInstancePoolRoot, h.mInstancePoolNode.get(), true},
                          {&ModelHierarchyManager::AddToBoneTemplateRoot, h.mBoneTemplatePoolNode.get(), true},
                          {&ModelHierarchyManager::AddToObjectTemplateRoot, h.mObjectTemplatePoolNode.get(), true},
                          {&ModelHierarchyManager::AddtoTempGameObjectRoot, h.mTempGameObjectRootNode.get(), false}};
    for (const Case& c : cases) {
        engine::GameObject* go = engine::GameObject::Create("go");
        // A position other than zero, so that an object left in place can be told from one that
        // was moved or reset.
        go->transform()->set_position({1, 2, 3});
        (h.*c.add)(go);
        (h.*c.add)(nullptr);
        // These checks run after the null call as well, so they also show that null is accepted
        // and does not disturb the object added before it.
        EXPECT_EQ(go->transform()->parent(), c.root->transform()) << c.root->name();
        EXPECT_EQ(go->activeSelf(), !c.parks) << c.root->name();
        const engine::Vector3 want = c.parks ? ModelHierarchyManager::kParkPosition : engine::Vector3{1, 2, 3};
        EXPECT_EQ(go->transform()->localPosition(), want) << c.root->name();
    }
}

TEST_F(HierarchyTest, PoolManagerDrivesTheEffectPoolsAndLeavesModelInstances) {
    std::vector<std::string> calls;
    // Both hooks write to a local list by reference. They must not be called once the test body
    // has ended, and the fixture resets them in TearDown.
    wc::ModelHooks::fxPoolUpdate = [&] { calls.push_back("update"); };
    wc::ModelHooks::fxClearAllCache = [&](bool high) { calls.push_back(high ? "clear(true)" : "clear(false)"); };
    Factories().AddInstaceToPool("orc_m", engine::GameObject::Create("idle"));
    wc::PoolManager::GetInstance().OnUpdate();
    wc::PoolManager::GetInstance().ClearAllCache(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "clear(true)"}));
    // The idle model survives ClearAllCache(true), because the facade clears the effect pools and
    // does not touch this one.
    EXPECT_EQ(Factories().GetModelInstancePool().GetFreeCount("orc_m"), 1);
}

TEST_F(HierarchyTest, ListingsNameEachChild) {
    wctest::FileLogCapture file;
    Create(1, "orc");
    // Must follow Create, which brings the factory for "orc_m" into being. The key is the mesh
    // name, "_" and the default material "m".
    FinishLoad("orc_m");
    // The listing is written only while debug logging is on. The switch is global and the fixture
    // does not restore it, so it is cleared right after the call.
    wc::ZLog::getOpenLogDebug = [] { return true; };
    wc::ModelHierarchyManager::GetInstance().GetModelTemplatePoolNodeAllInfo();
    wc::ZLog::getOpenLogDebug = nullptr;
    const std::string text = file.Text();
    EXPECT_NE(text.find("-----------ModelTemplatePoolNode All Info ------------"), std::string::npos) << text;
    EXPECT_NE(text.find("modelName    meshRenderExist    skinnedMeshRenderExist    matExist    animationExits"),
              std::string::npos);
    // The template object was created as "tpl", so this looks for the factory's key and not for
    // that name.
    EXPECT_NE(text.find("orc_m"), std::string::npos) << text;
}

}  // namespace
}  // namespace modeltest
