#pragma once
// The main-thread body world: the whole step runs inside Update. Bodies keep
// one fixed order, used by every pass of a step and by the position output:
// insertion order, except that a body added after removals takes the slot of
// the most recently removed body.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "world2d/FlatKeySet.h"
#include "world2d/PairScan.h"
#include "world2d/PhysicWorld.h"

namespace wc::GameClient {

class PhysicWorldFloatNoTorv : public PhysicWorld {
public:
    using Body = PhysicObjFloatNoTorv;

    // ---- commands: the batch decoders and the queued host commands ----

    class PhysicCommandFloatNoTorv : public PhysicCommandBase {
    public:
        enum class PhysicWorldFloatCommand : std::int32_t {
            PhysicCommandAdd = 0,
            PhysicCommandUpdateProp = 1,
            PhysicCommandRemove = 2,
            PhysicCommandUpdateSingleMove = 3,
            PhysicCommandFollowTarget = 4,
            PhysicCommandTweenTo = 5,
            PhysicCommandChangeTrigger = 6,
            PhysicCommandChangeGhost = 7,
            PhysicCommandChangeGravity = 8,
            PhysicCommandUpdatePos = 9,
            PhysicAddFilter = 10,
            PhysicUpdateAOI = 11,
            PhysicCheckAOI = 12,
            PhysicSetPick = 13,
            PhysicCommandUpdateMove = 14,
            PhysicSetFixedAOI = 15,
            PhysicSetMass = 16,
            PhysicSetCircleMove = 17,
            PhysicSetBezierMove = 18,
        };
        static constexpr int kCommandClasses = 19;

        virtual ~PhysicCommandFloatNoTorv() = default;
        std::int32_t id = 0;
        virtual void Execute(PhysicWorldFloatNoTorv&) {}
        // The class's opcode (its pool).
        virtual int Opcode() const = 0;

        // The batch dispatcher: count, then count commands (stopping at the
        // array's end); an opcode outside 0..18 is skipped on its own.
        static void ExcuteCommands(PhysicWorldFloatNoTorv& world);
    };

    struct PhysicCommandAdd;
    struct PhysicCommandUpdateProp;
    struct PhysicCommandRemove;
    struct PhysicCommandUpdateSingleMove;
    struct PhysicCommandChangeGravity;
    struct PhysicCommandSetCircleMove;
    struct PhysicCommandSetBezierMove;

    // Idle command objects per class: at most this many are kept.
    static constexpr std::size_t kMaxIdleCommands = 100;
    static inline std::vector<std::unique_ptr<PhysicCommandFloatNoTorv>> commands;
    static inline std::array<std::deque<std::unique_ptr<PhysicCommandFloatNoTorv>>,
                             PhysicCommandFloatNoTorv::kCommandClasses>
        commandPool;

    template <class T> static T& GetTempCommand(std::int32_t id);
    static void ReleaseCommand(std::unique_ptr<PhysicCommandFloatNoTorv> command);

    // ---- the world ----

    PhysicWorldFloatNoTorv();
    ~PhysicWorldFloatNoTorv() override;

    void Dispose() override { isRunning = false; }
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

    // The positions written straight into the array part of the LuaJIT
    // table, when the start-up probe confirmed the table layout; otherwise,
    // and whenever the array part stays too small, the ordinary path.
    void PullAllPosFast();
    // True when this process's Lua runtime has the table layout the fast
    // path writes into (probed once).
    static bool FastPathAvailable();

    // ---- the bodies ----

    Body* Find(std::int32_t id);
    const Body* Find(std::int32_t id) const;
    std::size_t BodyCount() const { return physicObjsDic.size(); }
    // Every body in the world's order.
    template <class F> void ForEachBody(F&& f) {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (live_[i]) f(slots_[i]);
    }
    bool IsRunning() const { return isRunning; }
    const std::vector<std::int64_t>& CollisionResult() const { return collisionResult; }
    const std::vector<std::int32_t>& CallbackList() const { return callbackList; }
    bool HasFilter(std::int32_t key) const {
        for (std::int32_t k : CollisionFilter)
            if (k == key) return true;
        return false;
    }
    const std::unordered_map<std::int32_t, float3>& RoleAoiPos() const { return roleAoiPos; }
    static std::size_t IdlePoolSize(int opcode) { return commandPool[static_cast<std::size_t>(opcode)].size(); }

    // Adds a body built by the add command (error when the id exists).
    void AddBody(std::int32_t id, float2 pos, Shape shape, float radius, float width, float height,
                 std::int32_t layer, float mass);
    void RemoveBody(std::int32_t id);
    void AddFilter(std::int32_t key) {
        if (!HasFilter(key)) CollisionFilter.push_back(key);
    }
    void SetRoleAoiPos(std::int32_t roleId, float3 p) { roleAoiPos[roleId] = p; }

private:
    using Entry = CellEntry;

    // What decides a body's grid entries, as of the last grid built: its
    // main cell span and layer; kind 0 occupies nothing (logic-only), 1 a
    // body on its own cells, 2 one with sub-positions (always rebuilt).
    struct CellSig {
        std::int32_t cx0 = 0, cy0 = 0;
        double cols = 0, rows = 0;
        std::int32_t layer = 0;
        std::int32_t kind = 0;
        bool operator==(const CellSig&) const = default;
    };

    void UpdatePhysicWorld(float deltaTime);
    [[gnu::noinline]] void AddCells(const Body& b, std::int32_t slot, std::int32_t monster);
    void CheckCollision();
    void CheckMonsterCollision();
    void CheckOversized();
    void PairTest(std::int32_t slotA, std::int32_t subA, std::int32_t slotB, std::int32_t subB);
    float2 PositionOf(const Body& b, std::int32_t sub) const {
        return sub < 0 ? b.pos : b.dummyPhysicsObjPos[static_cast<std::size_t>(sub)];
    }
    void DropAllBodies();
    void WritePositions(lua_State* L);

    std::unordered_map<std::int32_t, std::int32_t> physicObjsDic;  // body id -> slot
    std::vector<Body> slots_;
    std::vector<std::uint8_t> live_;
    std::vector<std::int32_t> freeSlots_;  // the latest freed slot last
    std::vector<std::int32_t> callbackList;
    std::vector<Entry> collisionGroupList;
    std::vector<Entry> monsterCollisionGroupList;
    std::vector<Entry> sortScratch_;
    std::vector<std::int32_t> oversized_;
    // The cell lists above hold for the bodies as they are, built with
    // these switches; any body added or removed voids them.
    std::vector<CellSig> cellSigs_;  // by slot
    bool gridValid_ = false;
    bool gridRapid_ = false;
    std::int32_t gridMonster_ = 0;
    std::vector<std::int64_t> collisionResult;
    std::vector<std::int32_t> CollisionFilter;  // layer-pair keys, each once (a handful)
    std::unordered_map<std::int32_t, float3> roleAoiPos;
    std::vector<engine::Ref<ColliderObj>> colliderObjList;
    bool isRunning = false;
    FlatKeySet tmpCollsionCheckDict;  // pair keys decided in this step
};

template <class T> T& PhysicWorldFloatNoTorv::GetTempCommand(std::int32_t id) {
    auto& pool = commandPool[static_cast<std::size_t>(T::kOpcode)];
    std::unique_ptr<PhysicCommandFloatNoTorv> cmd;
    if (!pool.empty()) {
        cmd = std::move(pool.front());
        pool.pop_front();
    } else {
        cmd = std::make_unique<T>();
    }
    cmd->id = id;
    T& out = static_cast<T&>(*cmd);
    commands.push_back(std::move(cmd));
    return out;
}

}  // namespace wc::GameClient
