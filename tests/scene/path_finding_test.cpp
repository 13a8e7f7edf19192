// The grid path finder: the paths its tie rules give, its refusals, the
// record budget warning, the heap's tie order, and a differential run of
// the fast finder against a plain transcription of its rules.
#include <gtest/gtest.h>

#include "tests/scene/PathText.h"

#include <random>

#include "scene/AStarFindPath.h"
#include "scene/SceneConfig.h"
#include "tests/scene/MapFixtures.h"
#include "tests/scene/PlainFinder.h"
#include "tests/support/LogCapture.h"

namespace scenetest {
namespace {

using wc::AStarFindPath;
using wc::AStarPoint;
using Path = std::vector<AStarPoint>;

std::string Text(const std::vector<wc::AStarPoint>& p) { return scenetest::PathText(p); }

// 10 x 10, with a wall in column 5 covering rows 0 to 7 when asked.
wc::ZoneGridPtr TenByTen(bool wall) {
    wc::ZoneGrid g(10, 10);
    // The wall leaves rows 8 and 9 open, so a route from one side to the other has to go down to
    // row 8 and back.
    if (wall)
        for (int y = 0; y <= 7; ++y) g.at(5, y) = wc::SceneConfig::ZONE_TYPE_BLOCK;
    return Shared(g);
}

struct PathCase {
    const char* name;
    bool wall;
    AStarPoint start, end;
    float range;
    const char* path;  // "" when no path is found
};

TEST(PathFinding, ThePathsItsRulesGive) {
    // Paths are written from the end back to the start, turning points only. A range cuts the end
    // off: with range 2 the route to (9,0) stops at (7,0), and with range 5 a start 4 cells away
    // is already near enough and appears twice. The refused cases come last, after searches that
    // succeeded, so a leftover path would show.
    const std::vector<PathCase> cases = {
        {"one straight run", false, {0, 0}, {3, 0}, 0, "(3,0)(0,0)"},
        {"two turns, stop at the first generation", false, {0, 0}, {2, 2}, 0, "(2,2)(2,1)(0,1)(0,0)"},
        {"around the wall", true, {0, 0}, {9, 0}, 0, "(9,0)(8,0)(8,8)(4,8)(4,0)(0,0)"},
        {"start within range 5", false, {0, 0}, {4, 0}, 5, "(0,0)(0,0)"},
        {"cut within range 2", false, {0, 0}, {9, 0}, 2, "(7,0)(0,0)"},
        {"range 0.001 keeps the whole path", false, {0, 0}, {9, 0}, 0.001f, "(9,0)(0,0)"},
        {"start equals end", false, {3, 3}, {3, 3}, 0, ""},
        {"start outside", false, {-1, 0}, {3, 0}, 0, ""},
        {"end outside", false, {0, 0}, {10, 0}, 0, ""},
        {"start blocked", true, {5, 0}, {0, 0}, 0, ""},
        {"end blocked", true, {0, 0}, {5, 7}, 0, ""},
    };
    // One finder serves all the cases, so each search also has to cope with the state of the one
    // before.
    AStarFindPath finder;
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = TenByTen(c.wall);
        ASSERT_TRUE(finder.init(grid, 10, 10));
        const bool found = finder.LegendFindWay(c.start, c.end, true);
        EXPECT_EQ(found, *c.path != 0);
        Path p;
        // This is called after failed searches as well, and then has to leave the list empty.
        finder.LegendGenerateInflexPoint(p, c.range);
        EXPECT_EQ(Text(p), c.path);
    }
}

TEST(PathFinding, RefusesWithoutAGridAndReadsBlockOutsideIt) {
    AStarFindPath finder;
    EXPECT_FALSE(finder.LegendFindWay({0, 0}, {1, 0}, true));
    EXPECT_EQ(finder.GetZoneInfo(0, 0, true), wc::SceneConfig::ZONE_TYPE_BLOCK);
    // A null grid is accepted when the size is 0 x 0. Searches are then refused, because no start
    // or end lies inside it.
    ASSERT_TRUE(finder.init(nullptr, 0, 0));  // an absent grid: no cells
    EXPECT_FALSE(finder.LegendFindWay({0, 0}, {1, 0}, true));
    ASSERT_TRUE(finder.init(TenByTen(false), 10, 10));
    // Valid indices run from 0 to 9, so -1 and 10 are the nearest cells outside, and both read as
    // a block. Cell (9,9) is the last one inside.
    EXPECT_EQ(finder.GetZoneInfo(-1, 0, true), wc::SceneConfig::ZONE_TYPE_BLOCK);
    EXPECT_EQ(finder.GetZoneInfo(10, 0, true), wc::SceneConfig::ZONE_TYPE_BLOCK);
    EXPECT_EQ(finder.GetZoneInfo(9, 9, true), wc::SceneConfig::ZONE_TYPE_NONE);
    EXPECT_FALSE(finder.init(TenByTen(false), 10, 9));  // another shape
}

TEST(PathFinding, EnclosedEndExploresTheWholeReachableArea) {
    auto g = TenByTen(false);
    wc::ZoneGrid walls = *g;
    // Only the four direct neighbours of (5,5) are walls, while its diagonal neighbours stay open.
    // The search must still fail, since steps go along rows and columns only.
    for (auto [x, y] : {std::pair{4, 5}, {6, 5}, {5, 4}, {5, 6}}) walls.at(x, y) = wc::SceneConfig::ZONE_TYPE_BLOCK;
    AStarFindPath finder;
    ASSERT_TRUE(finder.init(Shared(walls), 10, 10));
    EXPECT_FALSE(finder.LegendFindWay({0, 0}, {5, 5}, true));
    // Every cell but the enclosed end got a record, the walls included.
    EXPECT_EQ(finder.CurCacheIndex(), 98);
    Path p;
    finder.LegendGenerateInflexPoint(p, 0);
    EXPECT_TRUE(p.empty());
}

TEST(PathFinding, RecordBudgetWarningComesOnceAtTheNextSearch) {
    wc::ZoneGrid g(80, 80);
    // The corner (79,79) has just these two neighbours, so walls there cut it off and the failed
    // search has to run through all the rest: 6400 - 1 = 6399 cells, well over the 5000 budget.
    for (auto [x, y] : {std::pair{78, 79}, {79, 78}}) g.at(x, y) = wc::SceneConfig::ZONE_TYPE_BLOCK;
    AStarFindPath finder;
    ASSERT_TRUE(finder.init(Shared(g), 80, 80));
    // The capture starts after init, so whatever that first installation logged is not counted
    // below.
    wctest::LogCapture log;
    EXPECT_FALSE(finder.LegendFindWay({0, 0}, {79, 79}, true));  // 6399 records
    // The warning about the large search is written here, when the next one begins. It gives the
    // last record index, 6398, not the count of 6399. The third search follows a small one and
    // must not repeat it.
    EXPECT_TRUE(finder.LegendFindWay({0, 0}, {3, 0}, true));      // beyond the budget it still works
    EXPECT_TRUE(finder.LegendFindWay({0, 0}, {3, 0}, true));
    EXPECT_EQ(log.Count("KeyPath:Max pointInfo cache info too small"), 1u) << log.Text();
    EXPECT_TRUE(log.Has("MaxCacheCount=5000, UsedTotalCount =6398")) << log.Text();
    EXPECT_EQ(log.Count("AllocPointInfoCache"), 0u);  // made at the first installation only
}

TEST(PathFinding, HeapTiesAndCapacities) {
    // The order among equal f values decides which of several equally good routes is found, so it
    // is part of the result. Once A is taken, the last entry C moves to the root and does not give
    // way to the equal B, which gives A, C, B.
    wc::Navigation::BinaryHeap heap;
    EXPECT_EQ(heap.Capacity(), 4);
    heap.Add({1, 0, 7});  // A
    heap.Add({2, 0, 7});  // B
    heap.Add({3, 0, 7});  // C
    std::string order;
    while (heap.Count() > 0) order += static_cast<char>('A' + heap.Remove().x - 1);
    EXPECT_EQ(order, "ACB");
    EXPECT_EQ(heap.Remove().f, 0);  // empty: zeros
    // The fifth entry no longer fits the starting capacity of 4, and the heap grows by 256 to 260.
    // The f values go in as 5, 4, 3, 2, 1, so the front must end up as the last one added.
    for (int i = 0; i < 5; ++i) heap.Add({i, 0, 5 - i});
    EXPECT_EQ(heap.Capacity(), 260);
    heap.SetCapacity(2);  // never below the count
    EXPECT_EQ(heap.Capacity(), 5);
    wc::OpenItem front;
    ASSERT_TRUE(heap.Front(front));
    EXPECT_EQ(front.f, 1);
    AStarFindPath finder;
    // The finder's own open list starts at 512 rather than at the heap's default of 4.
    EXPECT_EQ(finder.OpenListCapacity(), 512);
}

TEST(PathFinding, MatchesAPlainTranscriptionOnRandomGrids) {
    // The seed is fixed and the engine's sequence is set by the C++ standard, so a failing round
    // can be repeated. Adding, removing or reordering a draw changes all the rounds after it.
    std::mt19937 rng(20261227);
    AStarFindPath finder;
    // With the mark switch on, searches that do not ask for the file grid
    // read the (all-zero) marks as well: the same paths.
    AStarFindPath marked;
    marked.SetNeedMarkBlock(true);
    int found = 0;
    for (int round = 0; round < 4000; ++round) {
        const int w = 1 + static_cast<int>(rng() % 24), h = 1 + static_cast<int>(rng() % 24);
        const int density = static_cast<int>(rng() % 55);
        wc::ZoneGrid g(w, h);
        for (auto& c : g.cells) {
            // One draw decides the whole cell. With density 30, a draw of 28 is a block, 35 gets
            // the obstruction and safe flags together, and 36 stays empty.
            const int r = static_cast<int>(rng() % 100);
            c = r < density ? wc::SceneConfig::ZONE_TYPE_BLOCK
                            : (r % 7 == 0 ? wc::SceneConfig::ZONE_TYPE_OBSTRUCTION | wc::SceneConfig::ZONE_TYPE_SAFE : 0);
        }
        // The coordinates may fall just outside: x can reach w, the end's y can reach h, and each
        // fiftieth round shifts the start left, so that -1 is possible. Refusals are compared in
        // this way too.
        const AStarPoint s{static_cast<int>(rng() % (w + 1)) - (round % 50 == 0), static_cast<int>(rng() % h)};
        const AStarPoint e{static_cast<int>(rng() % w), static_cast<int>(rng() % (h + 1))};
        // About a third of the rounds use a range from 0.0 to 5.9 in steps of a tenth, and the
        // others keep the whole path.
        const float range = (rng() % 3 == 0) ? static_cast<float>(rng() % 60) / 10.0f : 0.0f;
        SCOPED_TRACE(::testing::Message() << "round " << round << " " << w << "x" << h << " from " << s.x << ","
                                          << s.y << " to " << e.x << "," << e.y << " range " << range);
        // Each third round goes to the marked finder. The file grid flag below alternates with
        // even and odd rounds, so both finders run with either value. Reusing them over changing
        // grid sizes also brings out state left by an earlier search.
        AStarFindPath& f = round % 3 == 0 ? marked : finder;
        ASSERT_TRUE(f.init(Shared(g), w, h));
        PlainFinder plain(g);
        const bool want = plain.Find(s, e);
        ASSERT_EQ(f.LegendFindWay(s, e, round % 2 == 0), want);
        if (!want) continue;
        ++found;
        // The index is that of the last record, so one more is the count. Equal counts show that
        // both finders explored equally many cells, which matching paths alone would not prove.
        ASSERT_EQ(f.CurCacheIndex() + 1, plain.Taken());
        Path p;
        f.LegendGenerateInflexPoint(p, range);
        ASSERT_EQ(Text(p), Text(plain.Inflex(range)));
    }
    // Without this check the test could pass on refusals alone, never comparing a path.
    EXPECT_GT(found, 1000);
}

}  // namespace
}  // namespace scenetest
