// The job world: the same results as the main-thread world for the same
// batches (inline and on workers), the life cycle, the empty-world and
// self-pair mends, and the readers that wait for the step.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/jobs/JobSystem.h"
#include "tests/world2d/WorldFixture.h"
#include "world2d/PhysicWorldFloat.h"

namespace w2dtest {
namespace {

using wc::GameClient::PhysicWorld;
using wc::GameClient::PhysicWorldFloat;

// A file that cannot be opened reads as an empty string.
std::string ReadScript(const char* name) {
    std::ifstream in(std::string(WC_WORLD2D_SCRIPTS) + "/" + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs each test once per worker count: 0 does the jobs inline, 4 spreads them over threads.
class JobWorldModes : public WorldTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        engine::JobSystem::SetWorkerCount(GetParam());
    }
    void TearDown() override {
        engine::JobSystem::SetWorkerCount(engine::JobSystem::DefaultWorkerCount());
        // The command queue is static and outlives a world, so leftovers would reach the next
        // test's world.
        PhysicWorldFloat::commands.clear();
        WorldTest::TearDown();
    }
};

TEST_P(JobWorldModes, BothWorldsAgreeOnSeededBatches) {
    EXPECT_EQ(Run(ReadScript("both_worlds.lua")), "");
    EXPECT_EQ(Count("error"), 0);
}

INSTANTIATE_TEST_SUITE_P(InlineAndThreaded, JobWorldModes, testing::Values(0, 4),
                         [](const auto& info) { return info.param == 0 ? std::string("Inline") : std::string("Workers"); });

// The helpers of the world tests, over a job world.
const char* kJobHelpers = R"(
W = GameClient.PhysicWorldFloat.New()
GameClient.PhysicWorld.Instance = W
)";

class JobWorldTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Lua(kWorldHelpers);  // its world is replaced below; the helper functions stay
        // Start is kept out of the shared helper text so that a test can also build a world that
        // has not started.
        Lua(std::string(kJobHelpers) + "W:Start()");
    }
    void TearDown() override {
        PhysicWorldFloat::commands.clear();
        WorldTest::TearDown();
    }
    // The cast is unchecked and holds only while the current instance is a job world, as SetUp
    // makes it.
    PhysicWorldFloat& World() { return static_cast<PhysicWorldFloat&>(*PhysicWorld::Instance); }
};

TEST_F(JobWorldTest, NothingRunsBeforeStartAndQueuedCommandsWait) {
    Lua(std::string(kJobHelpers) + R"(
calls = 0
W.BatchCommit = function() calls = calls + 1 end
W:Update(0.1)
Eq(calls, 0)
)");
    World().AddObj(5, 1, {1, 1}, PhysicWorld::Shape::Circle, 1, 0, 0, 1, false, false, false);
    Lua("W:Update(0.1)");
    // An update before Start neither calls BatchCommit nor drains the queue.
    EXPECT_EQ(PhysicWorldFloat::commands.size(), 1u);  // still queued
    // Start drops what was queued before it.
    Lua("W:Start() W:Update(0.1) Eq(calls, 1)");
    EXPECT_EQ(World().BodyCount(), 0u);
}

// The circles are 1 apart with radii summing to 2, so they pair. Once both are removed, a step
// with no bodies must still overwrite the previous results.
TEST_F(JobWorldTest, AnEmptyStepClearsPairsAndPositions) {
    Lua(R"(
B(Cat({10, 1, 1}, Circle(1, 0, 0, 1), Circle(2, 1, 0, 1)))
W:Update(0)
Eq(P(), "1:0,0 2:1,0")
Eq(Pairs(), "1-2")
B(Cat({2, 1}, {2, 2}))
W:Update(0)
Eq(P(), "")
Eq(Pairs(), "")
)");
}

// The same batch gives a single "1-2" without the explicit Finish, so finishing hands the pairs on
// without using them up.
TEST_F(JobWorldTest, FinishTwiceHandsOnTheStepsPairsTwice) {
    Lua(R"(
B(Cat({10, 1, 1}, Circle(1, 0, 0, 1), Circle(2, 1, 0, 1)))
W:Update(0)
W:Finish()
Eq(Pairs(), "1-2 1-2")
)");
}

// The filter keys allow layer 2 against both 1 and 2, and bodies 3 and 4 are only 0.1 apart, yet
// 3-4 is left out because both carry the monster bit.
TEST_F(JobWorldTest, MonstersPairWithOthersButNotWithEachOther) {
    // Layers 2 (monster bit) and 1; M1 and M2 overlap each other and O.
    Lua(R"(
B(Cat({10, 2, 1}, {10, 2, 2}, Circle(7, 0.5, 0.5, 0.4, 1), Circle(3, 0.6, 0.5, 0.4, 2), Circle(4, 0.7, 0.5, 0.4, 2)))
W:Update(0)
Eq(Pairs(), "3-7 4-7")
)");
}

// Body 1 jumps from 0 to 10 and ends 5 away from body 2, with radii summing to 1, so only a test
// along the path finds the pair. The step of length 0 has no path and reports nothing.
TEST_F(JobWorldTest, AFastBodyIsTestedAlongItsPathAndNeverWithItself) {
    Lua(R"(
GameClient.PhysicWorld.OpenRapidCollsionCheck = true
B(Cat({10, 1, 1}, Circle(1, 0, 0, 0.5), {3, 1, 10, 0}, Circle(2, 5, 0, 0.5)))
W:Update(1)
Eq(P(), "1:10,0 2:5,0")
Eq(Pairs(), "1-2")
W:Update(0)
Eq(Pairs(), "")
)");
}

// The key is not sent again after Start, so the pair appears only if the key was kept.
TEST_F(JobWorldTest, FilterKeysSurviveStopAndStart) {
    Lua(R"(
B({1, 10, 1, 1})
W:Stop()
W:Start()
B(Cat(Circle(1, 0, 0, 1), Circle(2, 1, 0, 1)))
W:Update(0)
Eq(Pairs(), "1-2")
)");
}

// Body 3 takes slot 0, hence the order 3, 2. Moving it to (7, 7) afterwards works only if its id
// was mapped to the new slot.
TEST_F(JobWorldTest, RemovalMovesTheLastBodyIntoTheHole) {
    Lua(R"(
B(Cat(Circle(1, 0, 0, 1), Circle(2, 1, 0, 1), Circle(3, 2, 0, 1), {2, 1}))
W:Update(0)
Eq(P(), "3:2,0 2:1,0")
B(Cat({9, 3, 7, 7}))
W:Update(0)
Eq(P(), "3:7,7 2:1,0")
)");
}

TEST_F(JobWorldTest, ReadersWaitForTheStepInFlight) {
    engine::JobSystem::SetWorkerCount(2);
    // Builds one batch of 3000 circles on a unit grid, counting commands in t[1]. Radius 0.6 makes
    // neighbours overlap (1 < 1.2), which gives the workers pairs to find. The loop then sends
    // commands and starts steps without finishing them, so PullAllPos must wait to see all 3000
    // positions.
    Lua(R"(
local t = {0}
for i = 1, 3000 do t[1] = t[1] + 1; for _, v in ipairs({0, i, i % 100, math.floor(i / 100), 0, 0.6, 0, 0, 1, 1}) do t[#t + 1] = v end end
t[1] = t[1] + 1; t[#t + 1] = 10; t[#t + 1] = 1; t[#t + 1] = 1
B(t)
for i = 1, 20 do
  B({1, 3, (i % 3000) + 1, 1, 0})
  W:Update(0.1)
end
W:PullAllPos()
Eq(PhysicPosition[0], 3000)
)");
    engine::JobSystem::SetWorkerCount(engine::JobSystem::DefaultWorkerCount());
}

}  // namespace
}  // namespace w2dtest
