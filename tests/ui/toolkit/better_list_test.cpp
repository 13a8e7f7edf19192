// The pooled list on a hand-set global clock. Each case uses its own
// element type, so each starts with an empty pool of its own.
#include <gtest/gtest.h>

#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/BetterList.h"
#include "ui/toolkit/UIHelper.h"

namespace {

using wc::BetterList;

template <int N>
struct E {
    int v = 0;
    int key = 0;  // for the stability check
    bool operator==(const E&) const = default;
};

// The settings belong to the element type and are shared by its lists, so they are set before the
// new list takes its first array.
template <int N>
BetterList<E<N>> PooledList(float timeOut = 3.0f) {
    BetterList<E<N>>::S().UsePool = true;
    BetterList<E<N>>::S().timeOut = timeOut;
    return {};
}

class BetterListTest : public testing::Test {
protected:
    void SetUp() override {
        // The clock and the trim switch are global and some tests change them, so each test starts
        // again from the same values.
        wc::ResCommon::GlobalNowTime = 10.0f;
        wc::UIHelper::betterListTrimNeverDown = false;
    }
};

// Arrays grow in steps of 16: the first add takes an array of 16, and the seventeenth moves the
// items to one of 32 and gives the old one to the pool, stamped with the current time.
TEST_F(BetterListTest, SeventeenAddsGrowByOneStepAndReturnTheFirstBuffer) {
    auto l = PooledList<1>();
    for (int i = 0; i < 17; ++i) l.Add({i});
    EXPECT_EQ(l.capacity(), 32);
    ASSERT_NE(l.currentBufferInfo(), nullptr);
    EXPECT_EQ(l.currentBufferInfo()->size, 32);
    ASSERT_EQ(BetterList<E<1>>::IdleCount(16), 1);
    EXPECT_EQ(BetterList<E<1>>::S().sPool[16].emptyList.back()->tm, 10.0f);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(l[i].v, i);
}

TEST_F(BetterListTest, AllocateMoreWithSizeRoundsToSteps) {
    struct Case {
        int existing, request, expected;
    };
    // Requests round up to a multiple of 16, so 17 gives 32 and 1 gives 16. A request below the
    // present capacity changes nothing: 48 stays 48 when 20 is asked for.
    for (Case c : {Case{0, 17, 32}, Case{0, 16, 16}, Case{0, 1, 16}, Case{48, 20, 48}}) {
        auto l = PooledList<2>();
        if (c.existing) l.AllocateMoreWithSize(c.existing);
        l.AllocateMoreWithSize(c.request);
        EXPECT_EQ(l.capacity(), c.expected) << c.existing << " then " << c.request;
    }
}

TEST_F(BetterListTest, GrowingPast256LeavesThePool) {
    auto l = PooledList<3>();
    for (int i = 0; i < 256; ++i) l.Add({i});
    ASSERT_NE(l.currentBufferInfo(), nullptr);
    // 256 is the largest pooled size. The 257th item grows the list by 16 to 272 in a plain array
    // that has no buffer info.
    l.Add({256});
    EXPECT_EQ(l.capacity(), 272);
    EXPECT_EQ(l.currentBufferInfo(), nullptr);
    EXPECT_EQ(BetterList<E<3>>::IdleCount(256), 0);  // released to the allocator, not pooled
    EXPECT_EQ(l[256].v, 256);
    EXPECT_EQ(l[100].v, 100);
}

TEST_F(BetterListTest, WithoutPoolingNothingIsPooled) {
    BetterList<E<4>> l;
    for (int i = 0; i < 40; ++i) l.Add({i});
    l.Trim();
    l.Destroy();
    EXPECT_TRUE(BetterList<E<4>>::S().sPool.empty());
    // The 40 adds did need arrays, so the count of 0 shows that it covers pooled arrays only.
    EXPECT_EQ(BetterList<E<4>>::S().arraysMade, 0);
}

TEST_F(BetterListTest, AgeingDropsOneBelowThirtyIdleAndTenFromThirty) {
    struct Case {
        int idle, droppedPerPass;
    };
    // Puts n arrays straight into the bucket of 112, handing each one over to the pool; they count
    // as returned at the time set just before.
    auto fill = [](int n) {
        for (int i = 0; i < n; ++i) {
            auto info = std::make_unique<BetterList<E<5>>::BufferInfo>();
            info->buff = BetterList<E<5>>::NewT(112);
            info->size = 112;
            BetterList<E<5>>::Push(std::move(info));
        }
    };
    for (Case c : {Case{29, 1}, Case{30, 10}}) {
        BetterList<E<5>>::S().UsePool = true;
        BetterList<E<5>>::S().timeOut = 3.0f;
        // Both cases use the same element type and so the same pool; what the first leaves behind
        // would spoil the count of the second.
        BetterList<E<5>>::S().sPool.clear();
        wc::ResCommon::GlobalNowTime = 10.0f;
        fill(c.idle);
        wc::ResCommon::GlobalNowTime = 13.0f;  // exactly the time-out: nothing is older
        BetterList<E<5>>::Update();
        EXPECT_EQ(BetterList<E<5>>::IdleCount(112), c.idle);
        // The arrays are now 4 seconds old against a time-out of 3. One pass takes 29 idle arrays
        // to 28, but 30 to 20.
        wc::ResCommon::GlobalNowTime = 14.0f;
        BetterList<E<5>>::Update();
        EXPECT_EQ(BetterList<E<5>>::IdleCount(112), c.idle - c.droppedPerPass) << c.idle;
    }
}

TEST_F(BetterListTest, TrimLooksForNearbyBucketsInOrder) {
    {
        auto l = PooledList<6>();
        for (int i = 0; i < 20; ++i) l.Add({i});
        BetterList<E<6>>::S().sPool[36].size = 36;  // a bucket of 36, none of 20
        l.Trim();
        EXPECT_EQ(l.capacity(), 36);
        // -1 means there is no bucket for that size, unlike 0, which means an empty one. Trim took
        // the existing bucket of 36 rather than make one of 20.
        EXPECT_EQ(BetterList<E<6>>::IdleCount(20), -1);
        for (int i = 0; i < 20; ++i) EXPECT_EQ(l[i].v, i);
    }
    {
        auto l = PooledList<7>();
        for (int i = 0; i < 20; ++i) l.Add({i});
        l.Trim();
        // With no bucket close to 20, Trim makes one of exactly that size and moves the items
        // over.
        EXPECT_EQ(l.capacity(), 20);
        EXPECT_GE(BetterList<E<7>>::IdleCount(20), 0);  // bucket made
        EXPECT_EQ(BetterList<E<7>>::IdleCount(32), 1);  // the old array went back
    }
    {
        wc::UIHelper::betterListTrimNeverDown = true;
        auto l = PooledList<8>();
        for (int i = 0; i < 20; ++i) l.Add({i});
        l.Trim();
        // With the switch on, Trim keeps the array of 32 and clears the slots past the 20 items.
        EXPECT_EQ(l.capacity(), 32);
        EXPECT_EQ(l[25].v, 0);  // tail cleared
        wc::UIHelper::betterListTrimNeverDown = false;
    }
}

TEST_F(BetterListTest, EmptyToArrayAndDestroyReturnTheArray) {
    auto l = PooledList<9>();
    l.Add({1});
    l.Clear();
    // An empty list has no array to show, so ToArray gives null and hands the array of 16 back to
    // the pool.
    EXPECT_EQ(l.ToArray(), nullptr);
    EXPECT_EQ(BetterList<E<9>>::IdleCount(16), 1);
    l.Add({7});
    l.Destroy();
    EXPECT_EQ(l.buffer, nullptr);
    // A destroyed list can be used again: the next add takes a new array and starts at index 0.
    l.Add({8});
    EXPECT_EQ(l.capacity(), 16);
    EXPECT_EQ(l[0].v, 8);
    EXPECT_EQ(l.size, 1);
}

TEST_F(BetterListTest, SortIsStableAndStopsAfterOneCleanPass) {
    BetterList<E<10>> l;
    for (int i = 0; i < 8; ++i) l.Add({i, 0});
    int calls = 0;
    l.Sort([&](const E<10>& a, const E<10>& b) {
        ++calls;
        return a.v - b.v;
    });
    // Eight sorted items need seven comparisons of neighbours; a pass without a swap ends the
    // sort.
    EXPECT_EQ(calls, 7);  // one pass, no swap

    BetterList<E<10>> m;
    int vals[] = {3, 1, 3, 2, 1, 3};
    // The key records the insertion order, so the three items of value 3 must come out with keys
    // 0, 2 and 5.
    for (int i = 0; i < 6; ++i) m.Add({vals[i], i});
    m.Sort([](const E<10>& a, const E<10>& b) { return a.v - b.v; });
    int expect[6][2] = {{1, 1}, {1, 4}, {2, 3}, {3, 0}, {3, 2}, {3, 5}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m[i].v, expect[i][0]);
        EXPECT_EQ(m[i].key, expect[i][1]);
    }
}

// The limit for the indexer is the capacity of 16, not the size. Slots 5 and 10 can be reached
// although the list holds two items, while -1 and 16 lie outside: reads there give a default value
// and writes are lost.
TEST_F(BetterListTest, IndexerNeverLeavesTheArray) {
    auto l = PooledList<11>();
    for (int i = 0; i < 3; ++i) l.Add({i + 1});
    l.Pop();
    EXPECT_EQ(l.size, 2);
    EXPECT_EQ(l[5].v, 0);  // stale, but inside the array
    l[10] = {42};          // inside the capacity
    EXPECT_EQ(l[10].v, 42);
    EXPECT_EQ(l[-1].v, 0);
    l[16] = {9};  // outside: dropped
    EXPECT_EQ(l[16].v, 0);
    EXPECT_EQ(l.Get(1000000).v, 0);
    BetterList<E<11>> empty;
    EXPECT_EQ(empty[0].v, 0);
}

TEST_F(BetterListTest, InsertRemoveAndCopy) {
    BetterList<int> l;
    l.Add(1);
    l.Add(3);
    l.Insert(1, 2);
    l.Insert(99, 4);  // out of range appends
    ASSERT_EQ(l.size, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l[i], i + 1);
    EXPECT_TRUE(l.Remove(2));
    EXPECT_FALSE(l.Remove(7));
    l.RemoveAt(-3);
    l.RemoveAt(10);
    ASSERT_EQ(l.size, 3);
    EXPECT_EQ(l[1], 3);
    // The list is now 1, 3, 4; the two RemoveAt calls with an index out of range changed nothing.
    EXPECT_EQ(l[3], 0);  // freed slot cleared
    BetterList<int> copy(l);
    EXPECT_EQ(copy.size, 3);
    // The copy gets an array of exactly its 3 items instead of the capacity of the source.
    EXPECT_EQ(copy.capacity(), 3);
    EXPECT_EQ(copy[2], 4);
}

TEST_F(BetterListTest, AddRangeWithMatrixReplacesWithTransformedPoints) {
    wc::BetterListVector3 src, dst;
    src.Add(1.0f, 2.0f);
    src.Add(engine::Vector3{0, 0, 1});
    dst.Add(9.0f, 9.0f);
    dst.Add(9.0f, 9.0f);
    dst.Add(9.0f, 9.0f);
    engine::Matrix4x4 m = engine::Matrix4x4::Translate({10, 20, 30}) * engine::Matrix4x4::Scale({2, 2, 2});
    // The three old points are dropped, not added to. The scale applies before the translation, so
    // (1, 2, 0) becomes (2, 4, 0) and then (12, 24, 30).
    dst.AddRangeWithMatrix(src, m);
    ASSERT_EQ(dst.size, 2);
    EXPECT_EQ(dst[0], (engine::Vector3{12, 24, 30}));
    EXPECT_EQ(dst[1], (engine::Vector3{10, 20, 32}));
    wc::BetterListVector2 a, b;
    a.Add(1.0f, 1.0f);
    b.Add(2.0f, 2.0f);
    // Unlike the matrix version, AddRange appends.
    a.AddRange(b);
    ASSERT_EQ(a.size, 2);
    EXPECT_EQ(a[1], (engine::Vector2{2, 2}));
}

}  // namespace
