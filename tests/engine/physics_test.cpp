// Ray casts against box colliders: the enabled flag, triggers, the
// distance limit (infinity: none), nearest first; and a camera's ray
// through a screen point.
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Physics.h"
#include "engine/core/Scene.h"
#include "engine/render/CameraComponent.h"
#include "tests/engine/EngineFixture.h"

namespace {

using engine::BoxCollider;
using engine::GameObject;

class PhysicsTest : public ::testing::Test {
protected:
    void TearDown() override { engine::Scene::DestroyAll(); }
    // A unit cube centred on the z axis, so a ray along +z enters it at z - 0.5.
    static BoxCollider* Box(const char* name, float z) {
        GameObject* go = GameObject::Create(name);
        go->transform()->set_position({0, 0, z});
        auto* box = go->AddComponent<BoxCollider>();
        box->size = {1, 1, 1};
        return box;
    }
    static std::vector<std::string> Hits(float maxDistance) {
        std::vector<engine::RaycastHit> hits;
        // The ray starts at z = -10 and runs along +z. A mask of -1 has all bits set, so no layer
        // is left out.
        engine::Physics::RaycastAll({{0, 0, -10}, {0, 0, 1}}, maxDistance, -1, hits);
        std::vector<std::string> names;
        for (const auto& h : hits) names.push_back(h.collider->gameObject()->name());
        return names;
    }
};

TEST_F(PhysicsTest, EnabledCollidersOnlyTriggersIncludedNearestFirst) {
    Box("far", 1000);
    Box("near", 0)->isTrigger = true;
    Box("off", 5)->set_enabled(false);
    Box("mid", 20);
    // The entry distances are 9.5 for near, 29.5 for mid and 1009.5 for far, so a limit of 50
    // drops only the last. The boxes are created out of order, so creation order cannot pass for
    // nearest first.
    EXPECT_EQ(Hits(50), (std::vector<std::string>{"near", "mid"}));
    EXPECT_EQ(Hits(std::numeric_limits<float>::infinity()), (std::vector<std::string>{"near", "mid", "far"}));
    EXPECT_TRUE(Hits(0).empty());
    std::vector<engine::RaycastHit> hits;
    engine::Physics::RaycastAll({{0, 0, -10}, {0, 0, 1}}, 50, -1, hits);
    EXPECT_NEAR(hits[0].distance, 9.5f, 1e-4);
    EXPECT_NEAR(hits[1].point.z, 19.5f, 1e-4);
}

TEST_F(PhysicsTest, ScreenPointRayStartsOnTheNearPlaneThroughThePixel) {
    GameObject* go = GameObject::Create("cam");
    auto* cam = go->AddComponent<engine::CameraComponent>();
    cam->nearClipPlane = 1;
    go->transform()->set_position({0, 0, -10});
    const engine::Ray centre = cam->ScreenPointToRay({100, 50, 0}, 200, 100);
    // The camera stands at z = -10 with its near plane 1 ahead, so the ray starts at -9.
    EXPECT_NEAR(centre.origin.z, -9, 1e-4);
    EXPECT_NEAR(centre.direction.z, 1, 1e-4);
    const engine::Ray right = cam->ScreenPointToRay({200, 50, 0}, 200, 100);
    EXPECT_GT(right.direction.x, 0.1f);
    EXPECT_NEAR(right.direction.magnitude(), 1, 1e-4);
    // A screen without size has no pixel to aim through; the result is a ray with a zero
    // direction.
    const engine::Ray none = cam->ScreenPointToRay({1, 1, 0}, 0, 0);
    EXPECT_EQ(none.direction.magnitude(), 0);
}

}  // namespace
