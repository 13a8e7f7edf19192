// The area-of-interest tracker, fed by a test-only feeder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "world2d/Aoi.h"

namespace wc {
namespace {

// Adds, moves and replaces entities the way a feeder must: every move sets
// the Move bit, a replacement changes the version.
struct Feeder {
    Aoi aoi;
    std::vector<std::string> events;
    Feeder() {
        aoi.mEnabled = true;
        for (AoiType t : {AoiType::NPC, static_cast<AoiType>(20)}) {
            aoi.mEnterCallBackDelegateMap[t] = [this](AoiType, int id) { events.push_back("enter " + std::to_string(id)); };
            aoi.mLeaveCallBackDelegateMap[t] = [this](AoiType, int id) { events.push_back("leave " + std::to_string(id)); };
        }
    }
    Aoi::Entity* Add(int key, bool watcher, float x, AoiType type = AoiType::NPC) {
        auto e = std::make_shared<Aoi::Entity>();
        e->type = watcher ? AoiType::MainRole : type;
        e->typeId = key;
        e->isWatcher = watcher;
        e->curPos = {x, 0};
        e->mode = Aoi::Move;
        aoi.mEntityMap[key] = e;
        return e.get();
    }
    void Move(Aoi::Entity* e, float x) {
        e->curPos = {x, 0};
        e->mode |= Aoi::Move;
    }
};

TEST(AoiTest, AFreshTrackerDoesNothing) {
    Aoi& a = Aoi::GetInstance();
    EXPECT_FALSE(a.mEnabled);
    a.OnUpdate();
    EXPECT_TRUE(a.mEntityMap.empty());
    EXPECT_TRUE(a.mHotEntityPair.empty());
    // The radius tables: 15 entries, types 1..9 set.
    ASSERT_EQ(a.mAoiEnterRadis2List.size(), 15u);
    EXPECT_EQ(a.mAoiEnterRadis2List[0], 0);
    EXPECT_EQ(a.mAoiEnterRadis2List[9], 400);
    EXPECT_EQ(a.mAoiEnterRadis2List[10], 0);
    EXPECT_FLOAT_EQ(a.GetHotRadis2(AoiType::NPC), 1000);
    EXPECT_FLOAT_EQ(a.GetLeaveRadis2(static_cast<AoiType>(15)), 576);
}

TEST(AoiTest, HotRingEnterAndLeave) {
    Feeder f;
    Aoi::Entity* w = f.Add(1, true, 0);
    Aoi::Entity* m = f.Add(2, false, 22);
    f.aoi.OnUpdate();
    EXPECT_TRUE(f.events.empty());
    EXPECT_TRUE(m->mode & Aoi::Hot);
    f.Move(m, 19);
    f.aoi.OnUpdate();
    EXPECT_EQ(f.events, (std::vector<std::string>{"enter 2"}));
    // Beyond 24, but the watcher did not move: still in.
    f.Move(m, 30);
    f.aoi.OnUpdate();
    EXPECT_EQ(f.events.size(), 1u);
    f.Move(w, 0);
    f.aoi.OnUpdate();
    EXPECT_EQ(f.events, (std::vector<std::string>{"enter 2", "leave 2"}));
}

TEST(AoiTest, OneWatcherPerMarkerAndReplacedEntitiesDropTheirPair) {
    Feeder f;
    f.Add(1, true, 0);
    f.Add(2, true, 1);
    f.Add(3, false, 5);
    f.aoi.OnUpdate();
    EXPECT_EQ(f.events, (std::vector<std::string>{"enter 3"}));
    ASSERT_EQ(f.aoi.mWatcherInterestMap.size(), 1u);

    Feeder g;
    g.Add(1, true, 0);
    Aoi::Entity* m = g.Add(2, false, 25);
    g.aoi.OnUpdate();
    ASSERT_EQ(g.aoi.mHotEntityPair.size(), 1u);
    m->version++;
    m->curPos = {1, 0};
    g.aoi.OnUpdate();  // the pair is dropped without a callback
    EXPECT_TRUE(g.aoi.mHotEntityPair.empty());
    EXPECT_TRUE(g.events.empty());
    // A type past the table uses the default radii.
    Feeder h;
    h.Add(1, true, 0);
    h.Add(2, false, 19, static_cast<AoiType>(20));
    h.aoi.OnUpdate();
    EXPECT_EQ(h.events, (std::vector<std::string>{"enter 2"}));
}

}  // namespace
}  // namespace wc
