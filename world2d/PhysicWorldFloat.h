#pragma once
// The job world: the bodies live in one contiguous array (a removal moves
// the last body into the hole) and each step runs as three chained jobs on
// the engine's workers: motion and pairs, positions, finished-motion
// reports. Update applies the frame's commands and schedules the chain
// without waiting; every operation that reads or writes the bodies or the
// step's results waits for the chain first.
//
// The per-body rules, the batch decoder and the pair tests are those of the
// main-thread world (PhysicBody.h, WorldBatch.h, PairScan.h), so both
// worlds give the same positions, pairs and reports for the same input.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/jobs/JobSystem.h"
#include "world2d/FlatKeySet.h"
#include "world2d/PairScan.h"
#include "world2d/PhysicWorld.h"

namespace wc::GameClient {

class PhysicWorldFloat : public PhysicWorld {
public:
    using Body = PhysicObj;

    // A host command queued until the next Update, kept as a value record
    // in a list that keeps its capacity: a warm frame allocates nothing.
    struct HostCommand {
        enum class Kind : std::int32_t { Add, UpdateProp, Remove, SingleMove, Gravity, CircleMove, BezierMove };
        Kind kind = Kind::Remove;
        std::int32_t id = 0;
        float2 pos, end, speed;
        Shape shape = Shape::Circle;
        float radius = 0, width = 0, height = 0, mass = 0, gravity = 0;
        float period = 0, startAngle = 0, moveDir = 0, controlX = 0, controlY = 0, pathSpeed = 0;
        std::int32_t layer = 0, luaID = 0, callbackID = 0, targetID = 0;
        bool isTrigger = false, isStatic = false;
        void Execute(PhysicWorldFloat& w) const;
    };
    static inline std::vector<HostCommand> commands;

    PhysicWorldFloat();
    ~PhysicWorldFloat() override;

    void Dispose() override;
    void PullAllPos() override;
    void AddObj(std::int32_t id, std::int32_t layer, float2 pos, Shape shape, float radius, float width,
                float height, float mass, bool isTrigger, bool isStatic, bool isLogicUnit) override;
    void UpdateSigleMove(std::int32_t id, float2 speed) override;
    void UpdateBezierMove(std::int32_t id, float2 startPos, float2 endPos, float controlXFactor,
                          float controlYFactor, float speed, std::int32_t luaID, std::int32_t callbackID,
                          std::int32_t targetID) override;
    void UpdateCircleMove(std::int32_t id, float radius, float period, float2 center, float startAngle,
                          float moveDir, std::int32_t luaID, std::int32_t callbackID) override;
    void ChangeGravity(std::int32_t id, float gravity) override;
    void UpdateProp(std::int32_t id, float2 pos, Shape shape, float radius, float width, float height, float mass,
                    float2 speed, bool isTrigger, bool isStatic) override;
    void RemoveObj(std::int32_t id) override;
    void Update(float deltaTime) override;
    void RegisterColObj(ColliderObj* collider) override;
    void UnRegisterColObj(ColliderObj* collider) override;
    void Finish() override;
    void Start() override;
    void Stop() override;
    void GetCallback() override;
    void CommitBatch(const LuaTablePtr& commands) override;
    void AsyncRenderObjPos(std::vector<SpriteRenderObj>* sprites, bool needCircleShadow, float circleShadowYOffset,
                           float CircleShadowXOffset) override;

    // Waits for the step in flight (free when none is).
    void CompleteStep();

    // ---- for the batch decoder and for tests (each waits for the step) ----
    Body* Find(std::int32_t id);
    void AddBody(std::int32_t id, float2 pos, Shape shape, float radius, float width, float height,
                 std::int32_t layer, float mass);
    void RemoveBody(std::int32_t id);
    void AddFilter(std::int32_t key);
    void SetRoleAoiPos(std::int32_t roleId, float3 p) { roleAoiPos[roleId] = p; }
    std::size_t BodyCount() { return (CompleteStep(), physicObjs.size()); }
    bool IsRunning() const { return isRunning; }
    const std::vector<std::int64_t>& CollisionResult() { return (CompleteStep(), collisionResult); }
    const std::vector<std::int32_t>& CallbackList() { return (CompleteStep(), callbackList); }
    struct PositionEntry {
        std::int32_t id;
        float2 pos;
    };
    // The positions the last step published.
    const std::vector<PositionEntry>& Positions() { return (CompleteStep(), physicObjsPos); }

private:
    struct UpdatePhysicWorld;
    struct RefreshAllPhysicPos;
    struct CheckAllPhysicCallback;

    bool HasFilter(std::int32_t key) const;
    void StepMotionAndPairs(float dt, bool rapid, std::int32_t monster);
    void AddCells(std::size_t index, bool rapid, std::int32_t monster);
    void PairTest(std::int32_t slotA, std::int32_t subA, std::int32_t slotB, std::int32_t subB);
    float2 PositionOf(std::int32_t slot, std::int32_t sub) const;
    void DropCommands() { commands.clear(); }

    std::unordered_map<std::int32_t, std::int32_t> physicObjsDic;  // body id -> index
    std::vector<Body> physicObjs;
    std::vector<PositionEntry> physicObjsPos;
    std::vector<std::int32_t> callbackList;
    std::vector<std::int64_t> collisionResult;
    std::vector<std::int32_t> CollisionFilter;
    std::unordered_map<std::int32_t, float3> roleAoiPos;
    std::vector<engine::Ref<ColliderObj>> colliderObjList;
    engine::JobHandle physicHandle;
    std::size_t physicLength = 0;
    bool isRunning = false;
    bool disposed_ = false;

    // The step's scratch, kept between steps so a warm step allocates
    // nothing; only the jobs touch it.
    std::vector<CellEntry> others_, monsters_, sortScratch_;
    std::vector<float2> subPositions_;
    std::vector<Body::SubRange> subRanges_;  // by body index
    std::vector<std::int32_t> oversized_;
    FlatKeySet decided_;
    bool stepRapid_ = false;
};

}  // namespace wc::GameClient
