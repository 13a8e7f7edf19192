/*
 * Exercises wc::ObjectPool through its public calls and judges it by what happens to the pooled
 * objects. Record raises the counters in g when it is built, reset, disposed and destroyed, and
 * the fixture zeroes them before each test. Tests rent pointers, turn them into keys with KeyOf
 * and give objects back by key, then compare the counters with the pool's idle and total counts.
 * Plain and Failing cover types without a Reset and types whose constructor throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/log/ZLog.h"
#include "core/pool/ObjectPool.h"

namespace {

struct Counters {
    int created = 0;
    int resets = 0;
    int disposed = 0;
    int destroyed = 0;
};
Counters g;

struct Record : wc::IPooledObjSupporter {
    Record() { ++g.created; }
    ~Record() override { ++g.destroyed; }
    void Reset() override {
        ++g.resets;
        value = 0;
    }
    void Dispose() { ++g.disposed; }
    int value = 0;
};

struct Plain {
    int value = 0;
};

struct Failing {
    Failing() {
        if (fail) throw std::runtime_error("no memory for you");
    }
    static inline bool fail = false;
};

class Pool : public ::testing::Test {
protected:
    void SetUp() override {
        g = {};
    }
};

TEST_F(Pool, InitializeClampsAndActsOnce) {
    struct Case {
        int minNum, shrinkPoint, total;
    } cases[] = {{0, 0, 1}, {1, 1, 1}, {-3, 5, 1}, {4, 10, 4}};
    // The total is the minimum raised to at least 1: -3 gives 1 and 4 gives 4. SetUp runs once for
    // the whole table, so g.created keeps growing and is compared with its value just before the
    // second Initialize.
    for (const auto& c : cases) {
        wc::ObjectPool<Record> pool;
        ASSERT_TRUE(pool.Initialize({}, c.minNum, c.shrinkPoint));
        EXPECT_EQ(pool.TotalObjCount(), c.total);
        EXPECT_EQ(pool.IdleObjCount(), c.total);
        const int created = g.created;
        EXPECT_FALSE(pool.Initialize({}, 20, 20));
        EXPECT_EQ(g.created, created) << "a second Initialize creates nothing";
        EXPECT_EQ(pool.TotalObjCount(), c.total);
    }
}

TEST_F(Pool, RentGiveBackReusesAndResets) {
    wc::ObjectPool<Record> pool;
    pool.Initialize({}, 1, 10);
    Record* a = pool.RentObject();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool.IdleObjCount(), 0);
    // Initialize made a single object, which is now out, so this rent has to grow the pool to two.
    Record* b = pool.RentObject();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.TotalObjCount(), 2);

    const int keyA = pool.KeyOf(a);
    EXPECT_NE(keyA, 0);
    EXPECT_NE(keyA, pool.KeyOf(b));
    EXPECT_EQ(pool.GetObjByKey(keyA), a) << "handed-out objects are found by key";
    a->value = 99;
    pool.GiveBackObject(keyA);
    EXPECT_EQ(g.resets, 1);
    EXPECT_EQ(a->value, 0);
    EXPECT_EQ(pool.GetObjByKey(keyA), a) << "idle objects too";
    EXPECT_EQ(pool.RentObject(), a) << "the last given back is rented first";
    EXPECT_EQ(g.created, 2);
}

TEST_F(Pool, DoubleGiveBackAndUnknownKeys) {
    wc::ObjectPool<Record> pool;
    pool.Initialize({}, 1, 10);
    Record* a = pool.RentObject();
    const int key = pool.KeyOf(a);
    pool.GiveBackObject(key);
    pool.GiveBackObject(key);  // warned, not reset twice, not pushed twice
    EXPECT_EQ(g.resets, 1);
    EXPECT_EQ(pool.IdleObjCount(), 1);
    // Neither a key this pool has not handed out nor 0, the key KeyOf gives for null, changes the
    // counts.
    pool.GiveBackObject(key + 100000);
    pool.GiveBackObject(0);
    EXPECT_EQ(pool.IdleObjCount(), 1);
    EXPECT_EQ(pool.TotalObjCount(), 1);
    EXPECT_EQ(pool.KeyOf(nullptr), 0);
}

TEST_F(Pool, KickedOutIdleKeyIsSkipped) {
    wc::ObjectPool<Record> pool;
    pool.Initialize({}, 2, 10);
    Record* a = pool.RentObject();
    Record* b = pool.RentObject();
    pool.GiveBackObject(pool.KeyOf(a));
    // b goes back last, so its key lies on top of the idle stack when b is kicked out.
    pool.GiveBackObject(pool.KeyOf(b));
    const int keyB = pool.KeyOf(b);
    pool.KickOutObjectFromPool(keyB);
    EXPECT_EQ(g.disposed, 1);
    EXPECT_EQ(pool.GetObjByKey(keyB), nullptr);
    EXPECT_EQ(pool.RentObject(), a) << "the stale key on top is skipped";
    pool.GiveBackObject(keyB);  // gone: nothing happens
    EXPECT_EQ(pool.TotalObjCount(), 1);
    EXPECT_NE(pool.RentObject(), nullptr) << "an empty stack makes a new object";
    EXPECT_EQ(pool.TotalObjCount(), 2);
}

TEST_F(Pool, KeysAreNeverInheritedByNewObjects) {
    wc::ObjectPool<Record> pool;
    pool.Initialize({}, 1, 1);
    Record* a = pool.RentObject();
    const int oldKey = pool.KeyOf(a);
    pool.KickOutObjectFromPool(oldKey);
    // A new object may well reuse the freed memory; it must not reuse the key.
    for (int i = 0; i < 50; ++i) {
        Record* n = pool.RentObject();
        EXPECT_NE(pool.KeyOf(n), oldKey);
    }
    pool.GiveBackObject(oldKey);
    EXPECT_EQ(g.resets, 0) << "a late give-back of a destroyed object reaches nothing";
}

TEST_F(Pool, ShrinkTable) {
    // More idle objects than the shrink point set off the shrinking. In the first row the eleventh
    // give-back makes 11 > 10 and the pool drops to 4, while the ten idle objects of the second
    // row stay. The last row has the same point and count as the first but stops at 9, its minimum
    // total.
    struct Case {
        const char* what;
        int minNum, shrinkPoint, rented, idleAfter, totalAfter;
    } cases[] = {
        {"point 10, 11 idle leaves 4", 1, 10, 11, 4, 4},
        {"point 10, 10 idle does not shrink", 1, 10, 10, 10, 10},
        {"point 1 shrinks to the minimum total", 3, 1, 6, 3, 3},
        {"point 1, minimum 1", 1, 1, 5, 1, 1},
        {"the minimum total stops it first", 9, 10, 11, 9, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wc::ObjectPool<Record> pool;
        pool.Initialize({}, c.minNum, c.shrinkPoint);
        std::vector<Record*> out;
        for (int i = 0; i < c.rented; ++i) out.push_back(pool.RentObject());
        for (Record* r : out) pool.GiveBackObject(pool.KeyOf(r));
        EXPECT_EQ(pool.IdleObjCount(), c.idleAfter);
        EXPECT_EQ(pool.TotalObjCount(), c.totalAfter);
    }
}

TEST_F(Pool, DisposeDestroysEverything) {
    {
        wc::ObjectPool<Record> pool;
        pool.Initialize({}, 3, 10);
        // One object is still out: Dispose must reach it along with the two idle ones, which makes
        // three.
        Record* held = pool.RentObject();
        (void)held;
        pool.Dispose();
        EXPECT_EQ(pool.TotalObjCount(), 0);
        EXPECT_EQ(pool.IdleObjCount(), 0);
        EXPECT_EQ(g.disposed, 3);
        EXPECT_EQ(g.destroyed, 3);
    }
    // The pool's destructor has run by now, after the explicit Dispose.
    EXPECT_EQ(g.destroyed, 3) << "nothing destroyed twice";
}

TEST_F(Pool, PlainTypesAndCreationFailure) {
    wc::ObjectPool<Plain> plain;
    plain.Initialize({}, 1, 1);
    Plain* p = plain.RentObject();
    p->value = 5;
    plain.GiveBackObject(plain.KeyOf(p));
    EXPECT_EQ(plain.RentObject()->value, 5) << "no Reset for types without one";

    // Set before Initialize, which already builds objects. The exception stays inside the pool:
    // the total is 0 and a rent gives null, and the same pool works once building succeeds.
    Failing::fail = true;
    wc::ObjectPool<Failing> failing;
    failing.Initialize({}, 2, 2);
    EXPECT_EQ(failing.TotalObjCount(), 0);
    EXPECT_EQ(failing.RentObject(), nullptr);
    Failing::fail = false;
    EXPECT_NE(failing.RentObject(), nullptr);
}

}  // namespace
