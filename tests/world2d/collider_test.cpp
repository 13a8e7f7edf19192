// Scene colliders on a scaled, mirrored hierarchy; the transform batch;
// fades; template settings.
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Renderers.h"
#include "engine/time/Time.h"
#include "tests/world2d/WorldFixture.h"
#include "world2d/ColliderObj.h"

namespace w2dtest {
namespace {

using wc::GameClient::ColliderObj;
using wc::GameClient::float2;
using wc::GameClient::PhysicWorld;
using wc::GameClient::PhysicWorldFloatNoTorv;

// Records what a collider sends.
struct Recorder : PhysicWorld {
    // The numbers default to 0, so calls recorded by name alone compare cleanly, and of a position
    // just x is kept.
    struct Call {
        std::string op;
        float x = 0, radius = 0, width = 0, height = 0;
    };
    std::vector<Call> calls;
    void AddObj(std::int32_t, std::int32_t, float2 p, Shape, float r, float w, float h, float, bool, bool,
                bool) override {
        calls.push_back({"add", p.x, r, w, h});
    }
    void UpdateProp(std::int32_t, float2 p, Shape, float r, float w, float h, float, float2, bool, bool) override {
        calls.push_back({"prop", p.x, r, w, h});
    }
    void ChangeGravity(std::int32_t, float) override { calls.push_back({"gravity"}); }
    void UpdateSigleMove(std::int32_t, float2) override { calls.push_back({"speed"}); }
    void RemoveObj(std::int32_t) override { calls.push_back({"remove"}); }
    void RegisterColObj(ColliderObj*) override { calls.push_back({"register"}); }
    void UnRegisterColObj(ColliderObj*) override { calls.push_back({"unregister"}); }
};

class ColliderTest : public WorldTest {
protected:
    // A collider on a child of a parent scaled (-2, 3), offset (0.5, 0).
    ColliderObj* Mirrored(float x) {
        auto* parent = engine::GameObject::Create("parent");
        parent->transform()->set_localScale({-2, 3, 1});
        auto* child = engine::GameObject::Create("child");
        // With false the child keeps its own local values, so it inherits the parent's scale of
        // (-2, 3) and sits exactly where the parent is moved next.
        child->transform()->SetParent(parent->transform(), false);
        parent->transform()->set_position({x, 0, 0});
        auto* c = child->AddComponent<ColliderObj>();
        c->Offset = {0.5f, 0};
        // Small enough that adding the collider sends no gravity call, while a property update
        // still sends one.
        c->gravity = 0.00005f;
        return c;
    }
};

// The mirrored x scale of -2 separates size from sign. Width is 1 * |-2| = 2. Adding places the
// body by the scale's size, 10 + 0.5 * 2 = 11, and the property update by its sign, 10 + 0.5 * -2
// = 9.
TEST_F(ColliderTest, ExtentsUseTheScaleSizeAndTheOffsetItsSign) {
    auto rec = std::make_shared<Recorder>();
    // Colliders reach their world through this static pointer, so the recorder receives their
    // calls; the local shared pointer keeps it readable here.
    PhysicWorld::Instance = rec;
    ColliderObj* c = Mirrored(10);
    c->AddToPhysicWorld();
    c->UpdateProp();
    // The count is asserted, not just expected, because the checks below index into the list.
    ASSERT_EQ(rec->calls.size(), 5u);  // register, add (no gravity call for 0.00005), prop, gravity, speed
    EXPECT_EQ(rec->calls[0].op, "register");
    const auto& add = rec->calls[1];
    EXPECT_EQ(add.op, "add");
    EXPECT_FLOAT_EQ(add.x, 11);
    EXPECT_FLOAT_EQ(add.radius, 2);
    EXPECT_FLOAT_EQ(add.width, 2);
    EXPECT_FLOAT_EQ(add.height, 3);
    const auto& prop = rec->calls[2];
    EXPECT_EQ(prop.op, "prop");
    EXPECT_FLOAT_EQ(prop.x, 9);  // the offset follows the signed scale
    EXPECT_FLOAT_EQ(prop.radius, 2);
    EXPECT_FLOAT_EQ(prop.width, 2);
    EXPECT_FLOAT_EQ(prop.height, 3);
    EXPECT_EQ(rec->calls[3].op, "gravity");
    EXPECT_EQ(rec->calls[4].op, "speed");
    // Disabling takes it out once; enabling again does not bring it back.
    c->set_enabled(false);
    c->set_enabled(true);
    c->RemoveFromPhysicWorld();
    // Five calls from above plus two for leaving the world; enabling again and the explicit
    // removal of a collider already out must add nothing.
    EXPECT_EQ(rec->calls.size(), 7u);
}

TEST_F(ColliderTest, AMirroredBodyStillCollidesAndFollowsItsBody) {
    Lua(kWorldHelpers);
    Lua("B(Cat({10, 1, 1}, Circle(50, 11, 0, 0.5)))");
    ColliderObj* c = Mirrored(10);
    c->id = 7;
    c->layer = 1;
    c->AutoAsyncTransform = true;
    c->AddToPhysicWorld();
    c->UpdateProp();
    Lua("W:Update(0)");
    Lua(R"(Eq(Pairs(), "7-50"))");
    // The body follows the object before the step and the object the body
    // after it.
    auto* w = static_cast<PhysicWorldFloatNoTorv*>(PhysicWorld::Instance.get());
    Lua("B({1, 3, 7, 4, 0})");
    // At velocity 4 and steps of length 1, x goes 9, 13, 17. An offset applied again on each trip
    // between object and body would make these values drift.
    w->Find(7)->velocity = {4, 0};
    // The first write-back put the object on its body (the property update
    // placed the body by the signed offset, at 9); from there it moves.
    Lua("W:Update(1) W:Finish()");
    EXPECT_FLOAT_EQ(c->transform()->position().x, 13);
    Lua("W:Update(1) W:Finish()");
    EXPECT_FLOAT_EQ(c->transform()->position().x, 17);
}

// The cache key 1 and the collider's body id 3 differ on purpose: batch commands name the key,
// while the world knows the body by its id.
TEST_F(ColliderTest, TransformBatchOnCachedObjects) {
    Lua(kWorldHelpers);
    auto* go = engine::GameObject::Create("thing");
    auto* r = go->AddComponent<engine::MeshRenderer>();
    auto* c = go->AddComponent<ColliderObj>();  // collects the renderer at creation
    c->id = 3;
    PhysicWorld::CacheTransform(1, go->transform());
    PhysicWorld::CacheColliderObj(1, c);
    PhysicWorld::CacheTransform(2, engine::GameObject::Create("other")->transform());
    PhysicWorld::CacheTransform(2, go->transform());  // the second entry wins
    // The leading 6 is the command count. The commands are 0 (position), 1 (radius 2, size 2 by
    // 1), 9, 13 (fade 0.5), the unknown 99 and 8 (active state). 99 takes up only its own number,
    // so reading goes on at 8, whose key 5 was never cached.
    Lua(R"(
GameClient.PhysicWorld.CommitChange({6, 0, 1, 4, 5, 5, 1, 1, 2, 2, 1, 9, 1, 13, 1, 0.5, 99, 8, 5, false})
)");
    EXPECT_EQ(go->transform()->localPosition().x, 4);
    EXPECT_EQ(c->radius, 2);
    EXPECT_EQ(c->Size.y, 1);
    EXPECT_FLOAT_EQ(r->propertyBlock.GetFloat("_FadeOut"), 0.5f);
    EXPECT_EQ(Count("CommitChange ,Error CMD 99"), 1);
    EXPECT_EQ(Count("Can't Find 5 to Set Active"), 1);
    ASSERT_NE(static_cast<PhysicWorldFloatNoTorv*>(PhysicWorld::Instance.get()), nullptr);
    Lua("W:Update(0)");
    // Looked up by body id 3, not by cache key 1.
    EXPECT_NE(static_cast<PhysicWorldFloatNoTorv*>(PhysicWorld::Instance.get())->Find(3), nullptr);
    // A destroyed object is a missing one.
    engine::Object::DestroyImmediate(go);
    // Key 1 was cached and never taken out, so both commands have to notice that the object behind
    // it is gone; each logs its own line and touches nothing.
    Lua("GameClient.PhysicWorld.CommitChange({2, 8, 1, true, 14, 1})");
    EXPECT_EQ(Count("Can't Find 1 to Set Active"), 1);
    EXPECT_EQ(Count("Can't find 1 to DisablePhysic"), 1);
}

// The batch's trail switch reaches the particle systems under the object.
TEST_F(ColliderTest, TransformBatchSwitchesTrails) {
    auto* go = engine::GameObject::Create("fx");
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    // Only the transform is cached, so the particle system has to be found through its object.
    PhysicWorld::CacheTransform(4, go->transform());
    Lua("GameClient.PhysicWorld.CommitChange({1, 10, 4, false})");
    EXPECT_EQ(ps->trailRatio, 0);
    Lua("GameClient.PhysicWorld.CommitChange({1, 10, 4, true})");
    EXPECT_EQ(ps->trailRatio, 1);
}

// Each case starts a fade, advances the clock and runs one logic update. Fading out starts at max
// and loses 1 / time per second, so max 0.8 over 2 s gives 0.8 - 1/2 = 0.3 after 1 s, not 0.8 *
// 0.5 = 0.4. A time of 0 lands on the end value at once.
TEST_F(ColliderTest, FadesRunOnTheRealTimeClock) {
    engine::TestClock clock(0);
    engine::Time::SetClock(&clock);
    engine::Time::Reset();
    auto* go = engine::GameObject::Create("faded");
    auto* r = go->AddComponent<engine::MeshRenderer>();
    auto* c = go->AddComponent<ColliderObj>();
    c->Init();
    struct Case {
        float time;
        bool in;
        float max;
        double after;
        float want;
        bool stillFading;
    } cases[] = {{2, true, 1, 1, 0.5f, true},  {2, true, 1, 3, 1, false}, {2, false, 0.8f, 1, 0.3f, true},
                 {0, true, 0.7f, 0, 0.7f, false}, {0, false, 1, 0, 0, false}};
    for (const Case& k : cases) {
        c->FadeIn(k.time, k.in, k.max);
        // The clock is never rewound between cases, so each fade must measure from its own start.
        clock.Advance(k.after);
        c->UpdateLogic();
        // The default of -1 tells a value never written from a real 0, which the last case
        // expects.
        EXPECT_FLOAT_EQ(r->propertyBlock.GetFloat("_FadeOut", -1), k.want) << k.time << " " << k.in;
        EXPECT_EQ(c->InFade(), k.stillFading) << k.time << " " << k.in;
        c->ResetFadeIn();
    }
    // The clock is a local object, so the engine must let go of it before the test returns. The
    // loop uses EXPECT so that a failed case still gets here.
    engine::Time::SetClock(nullptr);
}

TEST_F(ColliderTest, SettingsAreTemplateFields) {
    // Registration has to come before the lookup by name.
    wc::GameClient::RegisterColliderObj();
    const engine::ComponentDescription* d = engine::ComponentRegistry::Find("ColliderObj");
    ASSERT_NE(d, nullptr);
    auto made = std::static_pointer_cast<ColliderObj>(d->Create());
    EXPECT_EQ(made->mass, 10);
    EXPECT_EQ(made->Size.x, 1);
    // The field is dereferenced unchecked, so renaming a registered setting crashes here instead
    // of failing an expectation.
    d->FindField("AutoAsyncTransform")->set(*made, engine::FieldValue(true));
    d->FindField("id")->set(*made, engine::FieldValue(std::int32_t{12}));
    // Cloning carries over the values set through the fields, and the copy starts outside the
    // physics world.
    auto copy = std::static_pointer_cast<ColliderObj>(made->Clone());
    EXPECT_TRUE(copy->AutoAsyncTransform);
    EXPECT_EQ(copy->id, 12);
    EXPECT_FALSE(copy->inPhysicWorld());
}

}  // namespace
}  // namespace w2dtest
