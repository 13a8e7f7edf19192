// The keyed pool on the global clock: refusals, the soft cap, release
// counts, the timed shrink with its early stop, emptied keys, destroyed
// objects, the release callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "model/GameObjectPool.h"
#include "model/ModelHooks.h"
#include "resource/bundle/ResCommon.h"

namespace modeltest {
namespace {

using engine::GameObject;
using wc::GameObjectPool;

// Checks how a keyed pool of idle objects takes them in, hands them out and lets them go, with the
// global clock set by hand. MakePool gives the pool a release callback that appends the object's
// name to the shared released list, and Fill names objects by key and index, so the list shows
// both how many left and in which order. Objects leave by a hit, by shedding at the cap, by a
// timed Update pass or by clearing. The timed tests must move the clock before they call Update,
// since a pass depends on the time gone by.
class GameObjectPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        wc::ResCommon::GlobalNowTime = 0;
        wc::ModelHooks::ResetHooks();
    }
    void TearDown() override {
        engine::Scene::DestroyAll();
        wc::ResCommon::GlobalNowTime = 0;
    }
    GameObjectPool MakePool(int cap) {
        // The callback captures the fixture and only notes the name. It destroys nothing, so
        // released objects stay in the scene until TearDown.
        return GameObjectPool([this](GameObject* go) { released.push_back(go->name()); }, cap);
    }
    static void Fill(GameObjectPool& pool, const std::string& key, int n) {
        for (int i = 0; i < n; ++i) pool.AddCache(key, GameObject::Create(key + std::to_string(i)));
    }
    std::vector<std::string> released;
};

TEST_F(GameObjectPoolTest, RefusesWhatItCannotKeepAndHandsOutOldestFirst) {
    GameObjectPool pool = MakePool(10);
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    EXPECT_FALSE(pool.AddCache("", a));
    EXPECT_FALSE(pool.AddCache("k", nullptr));
    EXPECT_TRUE(pool.AddCache("k", a));
    // The same object may not sit in a key twice, or two callers could be handed the same one.
    EXPECT_FALSE(pool.AddCache("k", a));
    EXPECT_TRUE(pool.AddCache("k", b));
    EXPECT_EQ(pool.TryHitCache("none"), nullptr);
    EXPECT_EQ(pool.TryHitCache("k"), a);
    EXPECT_EQ(pool.TryHitCache("k"), b);
    EXPECT_EQ(pool.TryHitCache("k"), nullptr);
    EXPECT_TRUE(pool.IsContainCacheInfo("k"));  // emptied keys stay listed
}

TEST_F(GameObjectPoolTest, DestroyedObjectsAreSkipped) {
    GameObjectPool pool = MakePool(10);
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    pool.AddCache("k", a);
    pool.AddCache("k", b);
    // The pool is not told about this and still lists a. The next hit has to step over the dead
    // entry and return b.
    engine::Object::DestroyImmediate(a);
    EXPECT_EQ(pool.TryHitCache("k"), b);
}

TEST_F(GameObjectPoolTest, AtTheCapEveryKeyShedsAThird) {
    struct Case {
        int perKey;
        int shedPerKey;
    };
    // The cap equals what the two Fill calls put in, so the next add meets a full pool. Each key
    // then sheds its count / 3, rounded down: 2 gives 0, 3 gives 1, 7 gives 2.
    for (const Case c : {Case{2, 0}, Case{3, 1}, Case{7, 2}}) {
        released.clear();
        GameObjectPool pool = MakePool(2 * c.perKey);
        Fill(pool, "a", c.perKey);
        Fill(pool, "b", c.perKey);
        // The add succeeds even when nothing could be shed: with 2 per key the pool ends at 5
        // objects against a cap of 4. With 7 per key, "a" ends at 7 - 2 + 1 = 6.
        EXPECT_TRUE(pool.AddCache("a", GameObject::Create("extra")));
        EXPECT_EQ(static_cast<int>(released.size()), 2 * c.shedPerKey) << c.perKey;
        EXPECT_EQ(pool.GetFreeCount("a"), c.perKey - c.shedPerKey + 1);
        if (c.shedPerKey > 0) {
            EXPECT_EQ(released.front(), "a0");  // oldest first
        }
    }
}

TEST_F(GameObjectPoolTest, ReleaseCounts) {
    struct Case {
        int idle;
        int users;  // 0: no speed set
        int perPass;
    };
    // The expected counts all fit a third of the idle objects, rounded down and held between 1 and
    // 4: 10 gives 3, 30 would give 10 but stops at 4, and 2 would give 0 but is raised to 1.
    const Case cases[] = {{10, 0, 3}, {4, 0, 1}, {30, 0, 4}, {20, 3, 4}, {2, 3, 1}, {9, 3, 3}};
    for (const Case& c : cases) {
        released.clear();
        // The previous round left the clock at 20. It goes back before the pool is filled, so that
        // the jump to 20 below counts as time passed.
        wc::ResCommon::GlobalNowTime = 0;
        GameObjectPool pool = MakePool(1000);
        Fill(pool, "k", c.idle);
        // Has to follow Fill, because a key the pool does not hold gets no speed.
        if (c.users) pool.CalShrinkSpeed("k", c.users);
        wc::ResCommon::GlobalNowTime = 20;  // past the period and the worn time
        pool.Update();
        EXPECT_EQ(static_cast<int>(released.size()), c.perPass) << c.idle << " idle, " << c.users << " users";
    }
}

TEST_F(GameObjectPoolTest, CalShrinkSpeedNeedsUsersAndAKey) {
    GameObjectPool pool = MakePool(100);
    pool.CalShrinkSpeed("none", 3);
    EXPECT_TRUE(pool.shrinkSpeed.empty());
    Fill(pool, "k", 20);
    pool.CalShrinkSpeed("k", 3);
    EXPECT_EQ(pool.shrinkSpeed["k"], 4);
    pool.CalShrinkSpeed("k", 0);  // an earlier value stays
    EXPECT_EQ(pool.shrinkSpeed["k"], 4);
}

TEST_F(GameObjectPoolTest, PassStopsAtTheFrameShareAndRunsAgainNextFrame) {
    GameObjectPool pool = MakePool(1000);
    Fill(pool, "a", 20);  // asks for 4 a pass
    Fill(pool, "b", 20);
    wc::ResCommon::GlobalNowTime = 4.9f;
    pool.Update();
    EXPECT_TRUE(released.empty());  // inside the period
    wc::ResCommon::GlobalNowTime = 16;
    pool.Update();
    // Key "a" alone uses up the 4 releases allowed in a frame, so the pass ends before it reaches
    // "b", which keeps its 20.
    EXPECT_EQ(released.size(), 4u);
    EXPECT_EQ(pool.GetFreeCount("b"), 20);
    // A pass cut short does not wait for the next period. It goes on in the following frame and
    // takes 4 more from "a": 20 - 8 = 12.
    wc::ResCommon::GlobalNowTime = 16.1f;  // next frame, period not over
    pool.Update();
    EXPECT_EQ(released.size(), 8u);
    EXPECT_EQ(pool.GetFreeCount("a"), 12);
}

TEST_F(GameObjectPoolTest, EmptiedKeyGoesAfterTheWornTime) {
    GameObjectPool pool = MakePool(100);
    Fill(pool, "k", 1);
    wc::ResCommon::GlobalNowTime = 3;
    EXPECT_NE(pool.TryHitCache("k"), nullptr);  // hit at 3
    // The wait runs from the last hit, not from the fill: at 17 the hit is 14 s old and the key
    // stays, at 23 it is 20 s old and the key goes.
    wc::ResCommon::GlobalNowTime = 17;
    pool.Update();
    EXPECT_TRUE(pool.IsContainCacheInfo("k"));
    wc::ResCommon::GlobalNowTime = 23;
    pool.Update();
    EXPECT_FALSE(pool.IsContainCacheInfo("k"));
}

TEST_F(GameObjectPoolTest, ClearingReleasesEveryIdleObject) {
    GameObjectPool pool = MakePool(100);
    Fill(pool, "a", 2);
    Fill(pool, "b", 1);
    // Clearing drops the key as well as its objects, while a hit that empties a key leaves it
    // listed.
    pool.ClearCacheByKey("a");
    EXPECT_EQ(released, (std::vector<std::string>{"a0", "a1"}));
    EXPECT_FALSE(pool.IsContainCacheInfo("a"));
    pool.ClearAllCache();
    EXPECT_EQ(released.size(), 3u);
    EXPECT_EQ(pool.GetAllCacheCount(), 0);
}

}  // namespace
}  // namespace modeltest
