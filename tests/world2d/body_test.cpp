// The body core: derived state, motion, sub-positions, cells, overlap and
// the batch number conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "world2d/PhysicWorld.h"

namespace wc::GameClient {
namespace {

using Body = PhysicObjFloatNoTorv;

// Builds single bodies by hand and checks the arithmetic a world relies on, with no world running.
// Bodies made here go through Init, which derives the logic flag, a circle's size and the inverse
// mass from the plain fields, so those fields must be set first. The tests then follow a body's
// path: motion, sub-positions for fast moves, grid cells and the overlap check. The last two cover
// the number conversions for batches and the packing of two ids into a pair key.
Body Make(Shape shape, float radius, float2 size, float2 pos = {}) {
    Body b;
    b.shape = shape;
    b.radius = radius;
    b.size = size;
    b.pos = pos;
    b.Init();
    return b;
}

// A circle is logic-only when its radius is 0. A rectangle needs both sides at zero or below, so
// {0, 3} is still a physical body.
TEST(BodyCore, InitMarksLogicOnlyBodiesBySize) {
    struct Case {
        Shape shape;
        float radius;
        float2 size;
        bool logic;
    } cases[] = {
        {Shape::Circle, 0, {}, true},        {Shape::Circle, 1, {}, false},
        {Shape::Rectangle, 0, {0, 3}, false}, {Shape::Rectangle, 0, {0, 0}, true},
        {Shape::Rectangle, 0, {-1, -2}, true},
    };
    for (const Case& c : cases) {
        Body b = Make(c.shape, c.radius, c.size);
        EXPECT_EQ(b.isLogicUnit, c.logic) << static_cast<int>(c.shape) << " " << c.radius;
    }
    Body s = Make(Shape::Circle, 1, {});
    // Init copies a circle's radius into both halves of its size.
    EXPECT_EQ(s.size, (float2{1, 1}));
    s.isStatic = true;
    s.mass = 4;
    // Init has to run again after the fields change. A static body gets an inverse mass of 0 even
    // though its mass is 4.
    s.Init();
    EXPECT_EQ(s.invMass, 0);
}

TEST(BodyCore, OrbitCompletesALapAndNeverYieldsNaN) {
    CircleMoveStruct c;
    c.Init(1, {0, 0}, 2, 0, 1, 5, 9);
    std::vector<bool> laps;
    // Four steps of 0.5 s fill the period of 2 s, so the lap flag turns true on the fourth step
    // and not before.
    for (int i = 0; i < 4; ++i) {
        c.UpdatePos(0.5f);
        laps.push_back(c.finishedOnce);
    }
    EXPECT_EQ(laps, (std::vector<bool>{false, false, false, true}));
    // Dividing by such a period would be meaningless, so the body rests at its start angle: 0.5
    // rad on radius 2 around (1, 1). It never completes a lap.
    for (float period : {0.0f, -1.0f, std::nanf("")}) {
        CircleMoveStruct o;
        o.Init(2, {1, 1}, period, 0.5f, 1, 0, 0);
        for (int i = 0; i < 3; ++i) {
            const float2 p = o.UpdatePos(0.25f);
            EXPECT_FLOAT_EQ(p.x, 1 + 2 * std::cos(0.5f)) << period;
            EXPECT_FLOAT_EQ(p.y, 1 + 2 * std::sin(0.5f)) << period;
        }
        EXPECT_FALSE(o.finishedOnce);
    }
}

TEST(BodyCore, BezierRunsTheChordAndLandsOnItsEnd) {
    BezierMoveStruct b;
    b.Init({0, 0}, {4, 0}, 0, 0, 2, 1, 1, 0);  // period 2 s
    // The period is the chord length over the speed, 4 / 2 = 2 s. Halfway in time the body is only
    // a quarter of the way along, at x = 1.
    EXPECT_FLOAT_EQ(b.UpdatePos(1).x, 4 * 0.25f);
    EXPECT_FALSE(b.finished);
    EXPECT_EQ(b.UpdatePos(1), (float2{4, 0}));
    EXPECT_TRUE(b.finished);

    struct Case {
        float2 end;
        float speed;
        float dt;
        float2 want;
        bool finished;
    } cases[] = {
        {{3, 4}, 0, 1, {0, 0}, false},  // infinite period: stays on its start
        {{0, 0}, 0, 1, {0, 0}, true},   // 0/0: lands on its end
        {{0, 0}, 0, 0, {0, 0}, true},
        {{3, 4}, -1, 1, {3, 4}, true},  // negative period
        {{0, 0}, 5, 0.1f, {0, 0}, true},
    };
    // The chord from (0, 0) to (3, 4) is 5 long, so speed 0 gives an infinite period and speed -1
    // gives -5. Any period that is not positive, or is NaN, ends the move on the first update,
    // even with a dt of 0.
    for (const Case& c : cases) {
        BezierMoveStruct m;
        m.Init({0, 0}, c.end, 0.5f, 0.5f, c.speed, 0, 0, 0);
        const float2 p = m.UpdatePos(c.dt);
        EXPECT_EQ(p, c.want) << c.speed << " " << c.dt;
        EXPECT_EQ(m.finished, c.finished) << c.speed << " " << c.dt;
    }
}

// Size is a half extent, so this body is 1 wide. A move of 3.9 holds three whole widths and is cut
// into three parts, with points at 1.3 and 2.6; a move of 1.9 holds one and leaves none.
TEST(BodyCore, FastBodiesLeaveSubPositions) {
    struct Case {
        float move;
        std::vector<float> at;
    } cases[] = {{3.9f, {1.3f, 2.6f}}, {2.0f, {1.0f}}, {1.9f, {}}};
    for (const Case& c : cases) {
        Body b = Make(Shape::Rectangle, 0, {0.5f, 0.5f});
        // A leftover point from an earlier step, which ApplyPos must clear even when it adds none.
        b.dummyPhysicsObjPos = {{9, 9}};
        b.velocity = {c.move, 0};
        b.ApplyPos(1, true);
        ASSERT_EQ(b.dummyPhysicsObjPos.size(), c.at.size()) << c.move;
        for (std::size_t i = 0; i < c.at.size(); ++i) EXPECT_NEAR(b.dummyPhysicsObjPos[i].x, c.at[i], 1e-5) << c.move;
    }
    // The job world's record keeps a range per body, also an empty one.
    PhysicObj j;
    j.size = {0.5f, 0.5f};
    j.velocity = {1.9f, 0};
    // Three entries already in the shared list make the new range start at 3. The slow body adds
    // nothing, so its range is 3 to 3.
    std::vector<float2> list(3);
    std::unordered_map<std::int32_t, PhysicObj::SubRange> map;
    j.ApplyPos(1, 4, list, map);
    EXPECT_EQ(map[4].first, 3);
    EXPECT_EQ(map[4].end, 3);
    // A move across the float range is bounded.
    Body far = Make(Shape::Rectangle, 0, {1e-5f, 1e-5f}, {-3e38f, 0});
    far.velocity = {std::numeric_limits<float>::max(), 0};
    far.ApplyPos(2, true);
    // Without a cap, a body this small would ask for an enormous number of points.
    EXPECT_EQ(far.dummyPhysicsObjPos.size(), 63u);
}

// The key holds the column in its upper 16 bits and the row in its lower 16. A span from 0 to 2
// stays in column 0, while 0.5 to 2.5 also reaches column 1. Row -1 becomes 0xFFFF and must not
// spill into the column.
TEST(BodyCore, CellsAndKeys) {
    auto cells = [](Body b) {
        std::vector<std::uint32_t> keys;
        b.ForEachCell(b.pos, [&](std::uint32_t k) { keys.push_back(k); });
        return keys;
    };
    EXPECT_EQ(cells(Make(Shape::Rectangle, 0, {1, 1}, {1, 1})), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(cells(Make(Shape::Rectangle, 0, {1, 1}, {1.5f, 1})), (std::vector<std::uint32_t>{0, 0x10000}));
    // Below y = 0 the row keeps to its own half of the key.
    EXPECT_EQ(cells(Make(Shape::Rectangle, 0, {0.5f, 0.5f}, {1, -1})), (std::vector<std::uint32_t>{0x0000FFFF}));
    EXPECT_EQ(cells(Make(Shape::Rectangle, 0, {0.5f, 0.5f}, {-1, 1})), (std::vector<std::uint32_t>{0xFFFF0000}));
    Body logic = Make(Shape::Circle, 0, {}, {1, 1});
    EXPECT_TRUE(cells(logic).empty());
    // Too large for the grid: reported, nothing emitted.
    Body huge = Make(Shape::Rectangle, 0, {1000, 1000});
    int emitted = 0;
    EXPECT_FALSE(huge.ForEachCell(huge.pos, [&](std::uint32_t) { ++emitted; }));
    EXPECT_EQ(emitted, 0);
    // Monster bit 2 of layer 6.
    Body m = Make(Shape::Circle, 1, {});
    m.layer = 6;
    std::vector<int3> others, monsters;
    m.UpdateGridInternal(others, monsters, m.pos, -1, 2);
    // 6 & 2 is not zero, so the cells go to the monster list only.
    EXPECT_TRUE(others.empty());
    EXPECT_FALSE(monsters.empty());
}

TEST(BodyCore, OverlapCountsTouching) {
    struct Case {
        Body a, b;
        bool overlap;
    } cases[] = {
        {Make(Shape::Circle, 1, {}, {0, 0}), Make(Shape::Circle, 1, {}, {2, 0}), true},
        {Make(Shape::Circle, 1, {}, {0, 0}), Make(Shape::Circle, 1, {}, {2.01f, 0}), false},
        {Make(Shape::Rectangle, 0, {1, 1}, {0, 0}), Make(Shape::Rectangle, 0, {1, 1}, {2, 2}), true},
        {Make(Shape::Rectangle, 0, {1, 1}, {0, 0}), Make(Shape::Circle, 1, {}, {2, 1}), true},
        {Make(Shape::Circle, 1, {}, {2, 2}), Make(Shape::Rectangle, 0, {1, 1}, {0, 0}), false},  // corner
        {Make(static_cast<Shape>(5), 1, {1, 1}), Make(Shape::Circle, 1, {}), false},
    };
    // Touching counts: two unit circles overlap at distance 2 but not at 2.01. The circle at (2,
    // 2) is 1.41 away from the rectangle's corner (1, 1), more than its radius, although the
    // bounding boxes meet. An unknown shape overlaps nothing here.
    for (const Case& c : cases) EXPECT_EQ(Body::CheckOverlap(c.a, c.b), c.overlap) << c.b.pos.x << "," << c.b.pos.y;
}

TEST(BodyCore, CallbacksOfOrbitsRepeatAndOfPathsComeOnce) {
    Body b;
    b.moveType = MoveType::Circle;
    b.circleMove.Init(1, {}, 2, 0, 1, 7, 3);
    std::vector<std::int32_t> list;
    // Eight steps of 0.5 s make two laps of 2 s, and the list ends up with the pair 3, 7 twice.
    for (int i = 0; i < 8; ++i) {
        b.ApplyPos(0.5f, false);
        b.CheckCallBack(list);
    }
    EXPECT_EQ(list, (std::vector<std::int32_t>{3, 7, 3, 7}));
    Body p;
    p.moveType = MoveType::Bezier;
    p.bezierMove.Init({0, 0}, {1, 0}, 0, 0, 10, 8, 4, 0);
    list.clear();
    // The path takes 1 / 10 = 0.1 s, so the first step already ends it; the two further steps must
    // not report again.
    for (int i = 0; i < 3; ++i) {
        p.ApplyPos(0.5f, false);
        p.CheckCallBack(list);
    }
    EXPECT_EQ(list, (std::vector<std::int32_t>{4, 8}));
    // With -1 in place of the 4, CheckCallBack returns false even though the path has ended.
    p.bezierMove.Init({0, 0}, {1, 0}, 0, 0, 10, 8, -1, 0);
    list.clear();
    p.ApplyPos(1, false);
    EXPECT_FALSE(p.CheckCallBack(list));
}

// Integers are cut toward zero and then behave as the low 32 bits of a saturated 64-bit value:
// 4294967301 is 2^32 + 5 and gives 5, while infinity gives -1. Floats are clamped to the largest
// finite value instead, and NaN is 0 in both.
TEST(BatchNumbers, OneRuleForIntsAndFloats) {
    using R = PhysicWorld::PhysicCommandBase;
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct I {
        double in;
        std::int32_t out;
    } ints[] = {{2.9, 2}, {-2.9, -2}, {nan, 0}, {inf, -1}, {-inf, 0}, {1e300, -1}, {4294967301.0, 5},
                {2147483648.0, std::numeric_limits<std::int32_t>::min()}};
    for (const I& c : ints) EXPECT_EQ(R::ToInt(c.in), c.out) << c.in;
    constexpr float fmax = std::numeric_limits<float>::max();
    struct F {
        double in;
        float out;
    } floats[] = {{1.5, 1.5f}, {nan, 0}, {inf, fmax}, {-inf, -fmax}, {1e300, fmax}, {-1e39, -fmax}};
    for (const F& c : floats) EXPECT_EQ(R::ToFloat(c.in), c.out) << c.in;
}

// Both orders of a pair must give the same key, or one contact would be counted twice. The ids are
// compared as signed numbers, so -5 is the smaller one next to 2.
TEST(PairKeys, SmallerIdLowLargerHigh) {
    for (auto [a, b] : {std::pair{3, 9}, std::pair{9, 3}, std::pair{-5, 2}, std::pair{7, 7}}) {
        std::int32_t lo, hi;
        PhysicWorld::SpliteCollision(PhysicWorld::GetCollisionPair(a, b), lo, hi);
        EXPECT_EQ(lo, std::min(a, b));
        EXPECT_EQ(hi, std::max(a, b));
    }
    EXPECT_EQ(PhysicWorld::GetFilter(1, 2), 3);
}

}  // namespace
}  // namespace wc::GameClient
