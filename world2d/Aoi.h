#pragma once
// The area-of-interest tracker: pairs watcher entities with marker entities
// by squared distance and reports a marker entering or leaving a watcher's
// interest through callbacks per marker type. A marker in the ring just
// outside the entering radius forms a hot pair that is re-examined every
// frame instead of being paired anew.
//
// In this system nothing enables the tracker, adds entities or registers
// callbacks, so every OnUpdate returns at once; the members stay open for a
// feeder (tests use one).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/MathVector.h"
#include "script/LuaValue.h"

namespace wc {

enum class AoiType : std::int32_t {
    MainRole = 1,
    NPC = 2,
    Door = 3,
    SceneEffect = 4,
    ScenePrefab = 5,
    AoiCount = 6,
    JumpPointEffect = 7,
    JiGuanMen = 8,
    UVScrollGrass = 9,
};

class Aoi {
public:
    static constexpr std::int32_t Move = 1;      // moved; cleared when distributed
    static constexpr std::int32_t Hot = 2;       // in a hot pair
    static constexpr std::int32_t Interest = 4;  // in a watcher's interest list

    struct Entity {
        AoiType type = AoiType::MainRole;
        std::int32_t typeId = 0;
        std::int32_t version = 0;
        std::int32_t mode = 0;
        bool isWatcher = false;
        engine::Vector2 curPos;
    };
    struct EntityPair {
        Entity* watcher = nullptr;
        Entity* marker = nullptr;
        std::int32_t watcherVersion = 0;
        std::int32_t markerVersion = 0;
    };
    using aoiDelegate = std::function<void(AoiType type, std::int32_t typeid_)>;

    bool mEnabled = false;
    float mDefaultEnterRadis = 20;
    float mDefaultLeaveRadis = 24;
    std::vector<float> mAoiEnterRadis2List, mAoiLeaveRadis2List, mHotRadis2List;
    float mHotFactor = 2.5f;
    std::map<std::int32_t, std::shared_ptr<Entity>> mEntityMap;
    // Each watcher's interest list, in the order the watchers got one.
    std::vector<std::pair<Entity*, std::vector<Entity*>>> mWatcherInterestMap;
    std::vector<EntityPair> mHotEntityPair;
    std::vector<Entity*> mStaticWatcher, mMoveWatcher, mStaticMarker, mMoveMarker;
    std::vector<Entity*> mTmpDelList2;
    std::map<AoiType, LuaFunctionPtr> mEnterCallBackMap, mLeaveCallBackMap;
    std::map<AoiType, aoiDelegate> mEnterCallBackDelegateMap, mLeaveCallBackDelegateMap;

    Aoi();
    static Aoi& GetInstance();

    void InitRadis(float enterRadis, float leaveRadis);
    void OnUpdate();
    float GetEnterRadis2(AoiType type) const;
    float GetLeaveRadis2(AoiType type) const;
    float GetHotRadis2(AoiType type) const;
    static float Dist(const Entity& a, const Entity& b);

    void GenPairList(const std::vector<Entity*>& watchers, const std::vector<Entity*>& markers);
    void GenPair(Entity* watcher, Entity* marker);
    void AddToInterestList(Entity* watcher, Entity* marker);
    void DelFromInterestList(Entity* watcher, Entity* marker);
    void AddToHotList(Entity* watcher, Entity* marker);
    void FlushPair();
    void FlushInterestEntity();
    void DistributeEntity();

private:
    static float TableEntry(const std::vector<float>& list, AoiType type, float fallback);
    void Report(const std::map<AoiType, LuaFunctionPtr>& scripts, const std::map<AoiType, aoiDelegate>& hosts,
                const Entity& marker);
};

}  // namespace wc
