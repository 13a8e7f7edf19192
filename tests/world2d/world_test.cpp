// The main-thread world driven from Lua through its bindings: batches,
// order, pairs, callbacks, results and the faults mended on the way.
#include <chrono>
#include <functional>
#include <set>
#include <random>

#include "tests/world2d/WorldFixture.h"

namespace w2dtest {
namespace {

using wc::GameClient::PhysicWorld;
using wc::GameClient::PhysicWorldFloatNoTorv;

TEST_F(WorldTest, BodiesKeepInsertionOrderAndReuseTheLatestFreedSlot) {
    Lua(kWorldHelpers);
    Lua(R"(
B(Cat(Circle(7, 1, 1, 1), Circle(3, 2, 2, 1), Circle(5, 3, 3, 1)))
Eq(P(), "7:1,1 3:2,2 5:3,3")
B(Cat({2, 3}, Circle(9, 4, 4, 1)))
Eq(P(), "7:1,1 9:4,4 5:3,3")
B(Cat(Circle(1, 0, 0, 1), Circle(2, 0, 0, 1)))
B(Cat({2, 9}, {2, 5}, {2, 1}))
W:PullAllPos()
Eq(PhysicPosition[0], 2)
Eq(PhysicPosition[7], 3) Eq(PhysicPosition[9], 5) -- the old values stay
)");
}

TEST_F(WorldTest, BatchDecodingEdgeCases) {
    Lua(kWorldHelpers);
    // Opcode 19 is skipped alone; the add twice logs once; removing an
    // absent id warns; opcode 14's absent first id leaves the second; a
    // pick with count 0 reads only pid and count.
    Lua(R"(
B({0, 0})
B({2, 19, 0, 7, 1, 1, 0, 1, 0, 0, 1, 1})
Eq(P(), "7:1,1")
B(Cat(Circle(7, 5, 5, 1), {9, 7, 2, 2}))
Eq(P(), "7:2,2")
B(Cat({2, 42}, Circle(8, 0, 0, 1), {14, 2, 99, 1, 1, 8, 3, 0}, {13, 5, 0}, {9, 8, 1, 2}))
Eq(P(), "7:2,2 8:1,2")
)");
    EXPECT_EQ(Count("Try to Add exist ID:7 To PhysicWorld"), 1);
    EXPECT_EQ(Count("Physic Try to Remove not exist id:42"), 1);
    auto* w = wc::GameClient::PhysicWorld::Instance.get();
    auto* world = static_cast<PhysicWorldFloatNoTorv*>(w);
    ASSERT_NE(world->Find(8), nullptr);
    EXPECT_EQ(world->Find(8)->speed.x, 3);   // opcode 14 sets speed only
    EXPECT_EQ(world->Find(8)->velocity.x, 0);
}

TEST_F(WorldTest, CountsStopAtTheArrayLength) {
    Lua(kWorldHelpers);
    const auto start = std::chrono::steady_clock::now();
    Lua(R"(
B({1, 14, 2147483647, 1, 2, 3})
B({1, 13, 1, 2147483647, 4})
B({2147483647, 10, 1, 1})
)");
    // Bounded by the array: far below what 2^31 iterations would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(static_cast<PhysicWorldFloatNoTorv*>(PhysicWorld::Instance.get())->HasFilter(1));
}

TEST_F(WorldTest, FiltersAreAddedOnce) {
    Lua(kWorldHelpers);
    Lua("B(Cat({10, 1, 2}, {10, 1, 2}, {10, 3, 0}))");
    auto* w = static_cast<PhysicWorldFloatNoTorv*>(PhysicWorld::Instance.get());
    EXPECT_TRUE(w->HasFilter(3));
    EXPECT_FALSE(w->HasFilter(1));
}

TEST_F(WorldTest, SpeedCommandsAndMotionTiming) {
    Lua(kWorldHelpers);
    Lua(R"(
B(Cat(Circle(1, 0, 0, 1), Circle(2, 0, 10, 1), {3, 1, 1, 0}, {14, 1, 2, 1, 0}))
W:Update(1)
Eq(P(), "1:1,0 2:0,10")  -- opcode 3 moves at once; opcode 14's speed follows one step later
W:Update(1)
Eq(P(), "1:2,0 2:1,10")
B(Cat({18, 1, 0, 0, 4, 0, 0, 0, 2, 1, 6, 0}))
B(Cat({3, 1, 5, 5}))
W:Update(1) W:Update(1) W:Update(1)
Eq(P(), "1:4,0 2:4,10")  -- a finished path holds its end point
)");
}

TEST_F(WorldTest, PairsMonstersAndTheFilter) {
    Lua(kWorldHelpers);
    // Two monsters (layer 2) overlapping one other body (layer 1) in one
    // cell: both pairs, never the monsters with each other.
    Lua(R"(
B(Cat({10, 1, 2}, {10, 2, 2}, Circle(1, 0.5, 0.5, 0.4), Circle(10, 0.6, 0.5, 0.4, 2), Circle(11, 0.7, 0.5, 0.4, 2)))
W:Update(0)
Eq(Pairs(), "1-10 1-11")
Eq(Pairs(), "")
W:Update(0) W:Finish()
Eq(Pairs(), "1-10 1-11 1-10 1-11")
)");
}

TEST_F(WorldTest, AnEmptiedWorldHandsOnNoOldPairs) {
    Lua(kWorldHelpers);
    Lua(R"(
B(Cat({10, 1, 1}, Circle(1, 0, 0, 1), Circle(2, 1, 0, 1)))
W:Update(0)
Eq(Pairs(), "1-2")
B(Cat({2, 1}, {2, 2}))
W:Update(0)
Eq(Pairs(), "")
)");
}

TEST_F(WorldTest, AFastBodyIsNeverPairedWithItself) {
    Lua(kWorldHelpers);
    Lua(R"(
GameClient.PhysicWorld.OpenRapidCollsionCheck = true
B(Cat({10, 1, 1}, Circle(1, 0, 0, 0.5), {3, 1, 3, 0}, Circle(2, 50, 50, 0.5)))
W:Update(1)
Eq(Pairs(), "")
B(Cat({9, 2, 1.5, 0}))
W:Update(1)
)");
    // Body 2 sits on body 1's path: found at a sub-position.
    Lua(R"(B(Cat({9, 1, 0, 0}, {9, 2, 1.6, 0})) W:Update(1) Eq(Pairs(), "1-2"))");
}

TEST_F(WorldTest, CallbacksComeInPairs) {
    Lua(kWorldHelpers);
    Lua(R"(
B(Cat(Circle(1, 0, 0, 1), Circle(2, 0, 0, 1), Circle(3, 0, 0, 1),
      {17, 1, 1, 2, 0, 0, 0, 1, 33}, {18, 2, 0, 0, 1, 0, 0, 0, 10, 77, 44, 0}, {18, 3, 0, 0, 1, 0, 0, 0, 10, 78, -1, 0}))
local t = W:GetCallback() Eq(#t, 0)
for i = 1, 4 do W:Update(0.5) end
t = W:GetCallback()
Eq(table.concat(t, ","), "44,77,33,1")
for i = 1, 4 do W:Update(0.5) end
Eq(table.concat(W:GetCallback(), ","), "33,1")
)");
}

TEST_F(WorldTest, QueuedHostCommandsAndTheirPool) {
    Lua(kWorldHelpers);
    auto* w = static_cast<PhysicWorldFloatNoTorv*>(PhysicWorld::Instance.get());
    w->AddObj(4, 1, {1, 2}, PhysicWorld::Shape::Circle, 1, 9, 9, 1, true, true, true);
    EXPECT_EQ(w->Find(4), nullptr);  // not until the next Update
    for (int i = 0; i < 150; ++i) w->RemoveObj(1000 + i);
    Lua("W:Update(0)");
    ASSERT_NE(w->Find(4), nullptr);
    EXPECT_FALSE(w->Find(4)->isTrigger);
    EXPECT_EQ(PhysicWorldFloatNoTorv::IdlePoolSize(2), 100u);
    // The queue runs before the scripts' batch of the same Update.
    Lua(R"(
W.BatchCommit = function() GameClient.PhysicWorld.Instance:CommitBatch({1, 9, 4, 5, 5}) end
)");
    w->RemoveObj(4);
    Lua("W:Update(0)");
    EXPECT_EQ(w->Find(4), nullptr);
}

TEST_F(WorldTest, PositionTableWritersAgree) {
    Lua(kWorldHelpers);
    Lua(R"(
B(Cat(Circle(16777217, 1.5, -2.25, 1), Circle(3, 4, 5, 1)))
local ordinary = P()
GameClient.PhysicWorld.UseUnSafeMethod = true
PhysicPosition = {}
Eq(P(), ordinary)
Eq(PhysicPosition[3], 16777217)
PhysicPosition = {a = 1, b = 2, c = 3, d = 4}  -- a hash part with room for integer keys
Eq(P(), ordinary)
PhysicPosition = 5
W:PullAllPos() W:PullAllPos()
)");
    EXPECT_EQ(Count("PhysicPosition is not a table"), 1);
    EXPECT_TRUE(PhysicWorldFloatNoTorv::FastPathAvailable());
}

TEST_F(WorldTest, CollisionListWithoutAWorldIsEmpty) {
    Lua(R"(
local l = GameClient.PhysicWorld.GetCollisionList()
assert(type(l) == "table" and #l == 0)
assert(GameClient.PhysicWorld.IsWXRender() == false)
)");
}

TEST_F(WorldTest, StopStartAndTheFilterKeys) {
    Lua(kWorldHelpers);
    Lua(R"(
B(Cat({10, 1, 1}, Circle(1, 0, 0, 1), Circle(2, 1, 0, 1)))
W:Stop()
W:Update(0)
Eq(P(), "")
W:Start()
B(Cat(Circle(1, 0, 0, 1), Circle(2, 1, 0, 1)))
W:Update(0)
Eq(Pairs(), "1-2")
)");
}

// The pairs a direct test of every pair finds (never two monsters).
std::set<std::int64_t> BrutePairs(PhysicWorldFloatNoTorv& w) {
    std::set<std::int64_t> brute;
    std::vector<const PhysicWorldFloatNoTorv::Body*> all;
    w.ForEachBody([&](const auto& b) { all.push_back(&b); });
    const std::int32_t monster = PhysicWorld::MonsterLayer;
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const auto &a = *all[i], &b = *all[j];
            if (a.isLogicUnit || b.isLogicUnit) continue;
            if ((a.layer & monster) && (b.layer & monster)) continue;
            if (!w.HasFilter(a.layer | b.layer)) continue;
            if (PhysicWorldFloatNoTorv::Body::CheckOverlap(a, b)) brute.insert(PhysicWorld::GetCollisionPair(a.id, b.id));
        }
    return brute;
}

// The grid finds exactly the pairs a direct test of every pair finds, also
// below y = 0 and with the rapid switch on.
TEST_F(WorldTest, GridPairsEqualBruteForce) {
    for (bool rapid : {false, true})
        for (float y0 : {0.0f, -200.0f}) {
            SCOPED_TRACE(testing::Message() << rapid << " " << y0);
            PhysicWorld::OpenRapidCollsionCheck = rapid;
            PhysicWorldFloatNoTorv w;
            w.Start();
            w.AddFilter(1);
            w.AddFilter(3);
            std::mt19937 rng(7);
            std::uniform_real_distribution<float> at(0, 60), r(0.2f, 1.5f);
            for (int i = 0; i < 400; ++i) {
                const auto shape = (i % 3 == 0) ? PhysicWorld::Shape::Rectangle : PhysicWorld::Shape::Circle;
                const float rad = r(rng);
                // Every hundredth body is too large for the grid.
                const float half = (i % 100 == 50) ? 70.0f : r(rng);
                w.AddBody(i, {at(rng), y0 + at(rng)}, i % 100 == 50 ? PhysicWorld::Shape::Rectangle : shape, rad,
                          half == 70.0f ? 70.0f : rad, half, (i % 4 == 0) ? 2 : 1, 1);
            }
            w.Update(0);
            std::set<std::int64_t> grid(w.CollisionResult().begin(), w.CollisionResult().end());
            EXPECT_EQ(grid.size(), w.CollisionResult().size());
            const std::set<std::int64_t> brute = BrutePairs(w);
            EXPECT_FALSE(brute.empty());
            EXPECT_EQ(grid, brute);
        }
}

// Step after step, the grid kept from one step to the next finds what the
// direct test finds: while slow bodies drift within their cells and now
// and then into others, and after each change that moves entries between
// cells or lists without a step of motion (a teleport, a layer, the monster
// bit, bodies added and removed, the filter keys, a body turned logic-only).
TEST_F(WorldTest, KeptGridFollowsEveryChange) {
    PhysicWorldFloatNoTorv w;
    w.Start();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> at(0, 30), v(-0.5f, 0.5f);
    for (int i = 0; i < 300; ++i) {
        w.AddBody(i, {at(rng), at(rng)}, PhysicWorld::Shape::Circle, 0.6f, 0.6f, 0.6f, 1 + (i % 2), 1);
        if (i % 3 != 0) w.Find(i)->SetSpeed(v(rng), v(rng));  // a third stay put
    }
    using Change = std::function<void()>;
    const std::vector<std::pair<const char*, Change>> changes = {
        {"no change", [] {}},
        {"filter 3 added", [&] { w.AddFilter(3); }},
        {"no change", [] {}},
        {"a body moved onto another", [&] { w.Find(0)->pos = w.Find(1)->pos; }},
        {"a layer changed", [&] { w.Find(4)->layer = 2; }},
        {"filter 2 added", [&] { w.AddFilter(2); }},
        {"the monster bit moved", [&] { PhysicWorld::MonsterLayer = 1; }},
        {"a body added on another", [&] {
             w.AddBody(1000, w.Find(7)->pos, PhysicWorld::Shape::Circle, 0.6f, 0.6f, 0.6f, 1, 1);
         }},
        {"a body removed", [&] { w.RemoveBody(7); }},
        {"a body made logic-only", [&] { w.Find(1000)->isLogicUnit = true; }},
    };
    for (const auto& [what, change] : changes) {
        change();
        for (int step = 0; step < 20; ++step) {
            SCOPED_TRACE(testing::Message() << what << ", step " << step);
            w.Update(step == 0 ? 0.0f : 0.5f);
            const std::set<std::int64_t> grid(w.CollisionResult().begin(), w.CollisionResult().end());
            ASSERT_EQ(grid.size(), w.CollisionResult().size());
            ASSERT_EQ(grid, BrutePairs(w));
        }
    }
}

}  // namespace
}  // namespace w2dtest
