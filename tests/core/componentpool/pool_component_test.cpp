/*
 * Checks a component pool against a live test scene: objects are created idle, rented out, handed
 * back by key and finally destroyed. The fixture supplies the engine and a root object, and a
 * global counter shows how often the pooled component was reset. A last test starts a coroutine on
 * a component and steps it with engine frames.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/pool/ComponentPool.h"
#include "tests/engine/EngineFixture.h"

namespace {

int g_resets = 0;

class Bubble : public engine::Behaviour, public wc::IPooledObjSupporter {
public:
    // Clears the flag and counts the call, so a test can tell both that a give-back ran it and
    // that a repeated give-back did not.
    void Reset() override {
        ++g_resets;
        popped = false;
    }
    bool popped = false;
};

class ComponentPoolTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The counter outlives a single test, so exact counts such as 1 hold only if it starts
        // from zero here.
        g_resets = 0;
        root = engine::GameObject::Create("PoolRoot");
    }
    engine::GameObject* root = nullptr;
};

TEST_F(ComponentPoolTest, RentActivatesGiveBackDeactivatesUnderParent) {
    wc::ComponentPool<Bubble> pool;
    ASSERT_TRUE(pool.Initialize(2, 10, root, "bubble"));
    EXPECT_EQ(pool.TotalObjCount(), 2);
    EXPECT_EQ(root->transform()->childCount(), 2);
    for (auto* c : root->GetComponentsInChildren<Bubble>(true)) {
        EXPECT_FALSE(c->gameObject()->activeSelf()) << "idle objects are switched off";
        EXPECT_EQ(c->gameObject()->name(), "bubble");
    }

    Bubble* b = pool.RentObject();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->gameObject()->activeSelf());
    const auto key = pool.KeyOf(b);
    EXPECT_EQ(key, b->GetInstanceID()) << "keyed by instance id";
    EXPECT_EQ(pool.GetObjByKey(key), b);

    // Setting the flag while the object is rented makes the reset visible: it can only read false
    // again if the give-back cleared it.
    b->popped = true;
    pool.GiveBackObject(key);
    EXPECT_EQ(g_resets, 1);
    EXPECT_FALSE(b->popped);
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_EQ(b->transform()->parent(), root->transform());
    pool.GiveBackObject(key);  // already idle: silently ignored
    EXPECT_EQ(g_resets, 1);
    EXPECT_EQ(pool.IdleObjCount(), 2);
}

TEST_F(ComponentPoolTest, NoParentAndStaleObjects) {
    wc::ComponentPool<Bubble> pool;
    pool.Initialize(1, 10, nullptr, "free");
    Bubble* a = pool.RentObject();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->transform()->parent(), nullptr);
    const auto keyA = pool.KeyOf(a);
    pool.GiveBackObject(keyA);

    // The scene drops the idle object behind the pool's back.
    engine::Object::DestroyImmediate(a->gameObject());
    Frame();
    EXPECT_EQ(pool.GetObjByKey(keyA), nullptr) << "a destroyed component reads as null";
    Bubble* b = pool.RentObject();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(pool.KeyOf(b), keyA) << "a new component never inherits a key";
    EXPECT_FALSE(engine::IsNull(b));
    EXPECT_TRUE(b->gameObject()->activeSelf());
    // The earlier give-back already counted a reset, so the late one is measured against this
    // baseline and not against zero.
    const int resets = g_resets;
    pool.GiveBackObject(keyA);
    EXPECT_EQ(g_resets, resets) << "a late give-back of a destroyed component reaches nothing";
}

TEST_F(ComponentPoolTest, ShrinkAndDisposeDestroyTheSceneObjects) {
    wc::ComponentPool<Bubble> pool;
    pool.Initialize(1, 2, root, "s");
    std::vector<Bubble*> out;
    for (int i = 0; i < 4; ++i) out.push_back(pool.RentObject());
    // These references turn false once their object is destroyed, so they can still be tested when
    // the raw pointers in out must no longer be followed.
    std::vector<engine::Ref<engine::GameObject>> objects;
    for (auto* b : out) objects.emplace_back(b->gameObject());
    // The third return makes 3 idle, over the limit of 2, and the shrink takes those away while
    // the fourth object is still rented. Its own return then leaves 1 idle and 1 in total.
    for (auto* b : out) pool.GiveBackObject(pool.KeyOf(b));
    // Idle 3 > 2 shrinks down below 1 idle (2 / 2), keeping one in total.
    EXPECT_EQ(pool.IdleObjCount(), 1);
    EXPECT_EQ(pool.TotalObjCount(), 1);
    Frame();
    int alive = 0;
    for (auto& o : objects) alive += o ? 1 : 0;
    EXPECT_EQ(alive, 1);

    pool.Dispose();
    Frame();
    for (auto& o : objects) EXPECT_FALSE(o);
    EXPECT_EQ(pool.TotalObjCount(), 0);
}

}  // namespace

#include "core/helpers/RuntimeCoroutineTracker.h"

namespace {

// Counts one step before and one after a frame wait. It writes through the pointer after resuming,
// so the counter must outlive the task.
engine::Task TwoFrames(int* steps) {
    ++*steps;
    co_await engine::NextFrame{};
    ++*steps;
}

TEST_F(ComponentPoolTest, RoutineStartsOnItsComponent) {
    auto* owner = root->AddComponent<Bubble>();
    int steps = 0;
    engine::TaskHandle h = wc::RuntimeCoroutineTracker::InvokeStart(owner, TwoFrames(&steps));
    EXPECT_EQ(steps, 1) << "the first step runs at once";
    EXPECT_TRUE(h.IsRunning());
    Frame();
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(h.IsRunning());

    int none = 0;
    EXPECT_FALSE(wc::RuntimeCoroutineTracker::InvokeStart(nullptr, TwoFrames(&none)).IsRunning());
    EXPECT_EQ(none, 0);
}

}  // namespace
