// The map instance: cell queries on the installed grid (and outside it),
// the vector form of the path request, jump points, the mark grid and the
// area-number store, and the one stop of the idle asynchronous finder.
#include <gtest/gtest.h>

#include "tests/scene/PathText.h"

#include <cmath>
#include <limits>

#include "scene/MapInstance.h"
#include "scene/SceneConfig.h"
#include "tests/scene/MapFixtures.h"
#include "tests/support/LogCapture.h"

namespace scenetest {
namespace {

using engine::Vector2;
using wc::MapInstance;
using wc::SceneConfig;

std::string Text(const std::vector<wc::AStarPoint>& p) { return scenetest::PathText(p); }

TEST(MapInstanceTest, CellQueriesOnAFourByThreeGrid) {
    MapInstance& map = MapInstance::GetInstance();
    // A cell is addressed by x first and then y, so this grid has columns 0 to 3 and rows 0 to 2.
    // Three cells carry one flag apiece, which lets the table below tell the three queries apart.
    wc::ZoneGrid g(4, 3);
    g.at(2, 1) = SceneConfig::ZONE_TYPE_SAFE;
    g.at(3, 2) = SceneConfig::ZONE_TYPE_OBSTRUCTION;
    g.at(1, 1) = SceneConfig::ZONE_TYPE_BLOCK;
    ASSERT_TRUE(map.CreateZoneInfo(Shared(g), 4, 3));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Q {
        float x, y;
        bool block, safe, obstruction;
    };
    // The flags follow the order block, safe, obstruction. Positions are cut toward zero: (2.9,
    // 1.9) reads cell (2,1), and -0.5 still reads column 0, where rounding down would give -1 and
    // a block. NaN, infinity and values too large for a 32-bit integer have no cell and must read
    // as blocked, neither safe nor obstruction.
    const std::vector<Q> table = {
        {4, 0, true, false, false},    {0, 3, true, false, false},     {2.9f, 1.9f, false, true, false},
        {-0.5f, 0, false, false, false}, {1.5f, 1.2f, true, false, false}, {3, 2, false, false, true},
        {nan, 0, true, false, false},  {0, 3e9f, true, false, false},  {-3e9f, 0, true, false, false},
        {std::numeric_limits<float>::infinity(), 1, true, false, false},
    };
    for (const Q& q : table) {
        SCOPED_TRACE(::testing::Message() << q.x << "," << q.y);
        EXPECT_EQ(map.IsBlock(Vector2(q.x, q.y), true), q.block);
        EXPECT_EQ(map.IsSafeArea(Vector2(q.x, q.y)), q.safe);
        EXPECT_EQ(map.IsObstructionArea(Vector2(q.x, q.y)), q.obstruction);
    }
    EXPECT_TRUE(map.IsBlock(4, 0, true));
    EXPECT_FALSE(map.IsBlock(3, 2, true));
    // With this switch on, an obstruction cell counts as blocked too. Cell (3,2) therefore changes
    // its answer although the grid stays the same.
    MapInstance::Finder()->ObstructionAreaOpenBlock = true;
    EXPECT_TRUE(map.IsBlock(3, 2, true));
    ASSERT_TRUE(map.CreateZoneInfo(Shared(g), 4, 3));  // every installation clears the switch
    EXPECT_FALSE(map.IsBlock(3, 2, true));
}

TEST(MapInstanceTest, AGridOfAnotherShapeIsRefusedAndTheOldOneStays) {
    MapInstance& map = MapInstance::GetInstance();
    ASSERT_TRUE(map.CreateZoneInfo(Shared(wc::ZoneGrid(4, 3)), 4, 3));
    wctest::LogCapture log;
    // Both shapes hold twelve cells, so comparing the cell count would not notice the difference.
    // Width and height have to be compared one by one.
    EXPECT_FALSE(map.CreateZoneInfo(Shared(wc::ZoneGrid(3, 4)), 4, 3));
    EXPECT_TRUE(log.Has("CreateZoneInfo failed, the grid is 3 x 4, not 4 x 3"));
    // These two cells show which grid is installed: (3,2) lies inside 4 x 3 but outside 3 x 4, and
    // (2,3) the other way round.
    EXPECT_FALSE(map.IsBlock(3, 2, true));
    EXPECT_TRUE(map.IsBlock(2, 3, true));
}

TEST(MapInstanceTest, PathsBetweenPositions) {
    MapInstance& map = MapInstance::GetInstance();
    ASSERT_TRUE(map.CreateZoneInfo(Shared(wc::ZoneGrid(10, 10)), 10, 10));
    // The fractions are dropped before the search, so this runs from cell (0,0) to cell (3,0). The
    // path lists the end first and the start last.
    EXPECT_TRUE(map.LegendFindWay(Vector2(0.7f, 0.2f), Vector2(3.9f, 0.5f), 0, true));
    EXPECT_EQ(Text(map.GetPath()), "(3,0)(0,0)");
    // The range of 4 already covers the distance of 3, so no walking is needed. The result is
    // still a success, with the start given twice.
    EXPECT_TRUE(map.LegendFindWay(Vector2(0, 0), Vector2(3, 0), 4, true));
    EXPECT_EQ(Text(map.GetPath()), "(0,0)(0,0)");
    // The search before this one left two points behind. The empty path afterwards shows that a
    // refused request clears the old result instead of leaving it to be walked.
    EXPECT_FALSE(map.LegendFindWay(Vector2(0, 0), Vector2(std::nanf(""), 0), 0, true));
    EXPECT_TRUE(map.GetPath().empty());
    // Both positions fall into cell (2,2), and a search whose start equals its end is refused.
    EXPECT_FALSE(map.LegendFindWay(Vector2(2, 2), Vector2(2.5f, 2.5f), 0, true));
    EXPECT_TRUE(map.GetPath().empty());
}

TEST(MapInstanceTest, JumpPointsRemoveTheStretchBetweenAPair) {
    MapInstance& map = MapInstance::GetInstance();
    using JP = std::vector<std::vector<std::int32_t>>;
    struct Case {
        const char* name;
        JP points;
        const char* want;
    };
    // Blocks in row 0 make the path from (0,0) to (9,0) a staircase with
    // several turning points; the pairs below are taken from it.
    wc::ZoneGrid g(10, 3);
    for (int x : {8, 6, 3}) g.at(x, 0) = SceneConfig::ZONE_TYPE_BLOCK;
    ASSERT_TRUE(map.CreateZoneInfo(Shared(g), 10, 3));
    ASSERT_TRUE(map.LegendFindWay(Vector2(0, 0), Vector2(9, 0), 0, true));
    const std::string full = Text(map.GetPath());
    // This has to be a copy, because the searches further down replace the path the map holds.
    const std::vector<wc::AStarPoint> path = map.GetPath();
    // With four points or more, path[1] and path[size - 2] are two different points, and neither
    // is an end of the path. The pairs below rely on that.
    ASSERT_GE(path.size(), 4u) << full;
    const wc::AStarPoint a = path[1], b = path[path.size() - 2];
    // The expected result of a valid pair keeps both ends and the pair itself, and drops what lay
    // between the two.
    std::string cut = Text({path.front(), a, b, path.back()});
    // Jump points are written row first, as {y, x}, unlike the x, y order of the path. The want
    // pointers refer into cut and full, so both strings must outlive this table. Three entries, a
    // point off the path and two adjacent points all leave the path unchanged.
    const std::vector<Case> cases = {
        {"a pair on the path", {{a.y, a.x}, {b.y, b.x}}, cut.c_str()},
        {"three entries", {{a.y, a.x}, {b.y, b.x}, {0, 0}}, full.c_str()},
        {"a point not on the path", {{a.y, a.x}, {2, 9}}, full.c_str()},
        {"neighbours on the path", {{path[0].y, path[0].x}, {a.y, a.x}}, full.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Searching again gives each case the full path to start from, whatever the previous case
        // did to the stored one.
        ASSERT_TRUE(map.LegendFindWay(Vector2(0, 0), Vector2(9, 0), 0, true));
        EXPECT_EQ(Text(map.GetPathWithJumpPoint(&c.points)), c.want);
    }
    ASSERT_TRUE(map.LegendFindWay(Vector2(0, 0), Vector2(9, 0), 0, true));
    EXPECT_EQ(Text(map.GetPathWithJumpPoint(nullptr)), full);
}

TEST(MapInstanceTest, MarkGridAndAreaNumbers) {
    MapInstance& map = MapInstance::GetInstance();
    wc::ZoneGrid area(4, 3);
    area.at(3, 2) = 7;
    {
        // Without the mark switch there is no store to copy into.
        map.SetNeedMarkBlock(false);
        ASSERT_TRUE(map.CreateZoneInfo(Shared(wc::ZoneGrid(4, 3)), 4, 3));
        // The instance is shared by the whole process, so an earlier test may already have made
        // the store. The warning can be expected only when there is none.
        if (!map.AreaNoInfo()) {
            wctest::LogCapture log;
            map.CreateAreaNoInfo(Shared(area), 4, 3);
            EXPECT_TRUE(log.Has("m_area_no_info is null !"));
        }
        wctest::LogCapture log;
        map.CreateAreaNoInfo(nullptr, 4, 3);  // a file without an area grid: nothing
        EXPECT_TRUE(log.Lines().empty());
    }
    wctest::LogCapture log;
    map.SetNeedMarkBlock(true);
    ASSERT_TRUE(map.CreateZoneInfo(Shared(wc::ZoneGrid(4, 3)), 4, 3));
    ASSERT_TRUE(map.AreaNoInfo());
    // The store is larger than the 4 x 3 grid that caused it, so its width must not be taken for
    // the width of the map. The area numbers still land at their own x and y.
    EXPECT_GE(map.AreaNoInfo()->width, 100);
    map.CreateAreaNoInfo(Shared(area), 4, 3);
    EXPECT_EQ(map.AreaNoInfo()->at(3, 2), 7);
    // The number of messages so far depends on which tests ran before, so the checks below compare
    // with this baseline rather than with a fixed count.
    const std::size_t warnings = log.Count("KeyPath: AStar AllocNewArray");
    ASSERT_TRUE(map.CreateZoneInfo(Shared(wc::ZoneGrid(4, 3)), 4, 3));  // same size: cleared, not made
    EXPECT_EQ(log.Count("KeyPath: AStar AllocNewArray"), warnings);
    // Twenty more than the present width forces a new allocation whatever size earlier tests left:
    // from 100 it would be 120. The grid's height of 3 still fits, so the height stays 100.
    const int before = MapInstance::Finder()->MarkWidth();
    ASSERT_TRUE(map.CreateZoneInfo(Shared(wc::ZoneGrid(before + 20, 3)), before + 20, 3));
    EXPECT_EQ(log.Count("KeyPath: AStar AllocNewArray"), warnings + 1);
    EXPECT_TRUE(log.Has("width=" + std::to_string(before + 20) + ", height=100")) << log.Text();
    EXPECT_EQ(map.AreaNoInfo()->width, before + 20);
    // The switch lives in the shared instance, so it is turned off again for the tests that
    // follow.
    map.SetNeedMarkBlock(false);
}

TEST(MapInstanceTest, OnDestroyStopsTheAsyncFinderOnce) {
    MapInstance::GetInstance();
    // Once stopped, the finder stays null for the rest of the process, so a test that ran earlier
    // may have used up the one stop checked here.
    if (!MapInstance::AsyncFinder()) GTEST_SKIP() << "stopped by an earlier test in this process";
    wctest::LogCapture log;
    MapInstance::GetInstance().OnDestroy();
    MapInstance::GetInstance().OnDestroy();
    EXPECT_EQ(log.Count("DijFindPathAsync thread stop."), 1u);
    EXPECT_EQ(MapInstance::AsyncFinder(), nullptr);
}

}  // namespace
}  // namespace scenetest
