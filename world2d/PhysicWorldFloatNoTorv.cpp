/*
 * Steps a set of 2D bodies on the calling thread: motion, finished-motion reports and collision
 * pairs. Bodies stay in fixed slots of slots_, with live_ marking the used ones and physicObjsDic
 * mapping ids to slots. Host calls queue command objects, which Update runs before the BatchCommit
 * hook and UpdatePhysicWorld. The cell lists behind the pair tests carry over between steps until
 * a body changes cells or gridValid_ is cleared. Finish passes on pairs and collider positions,
 * and PullAllPos fills a Lua table, either through the Lua API or by writing into the table's
 * memory.
 */
#include "world2d/PhysicWorldFloatNoTorv.h"

#include <algorithm>
#include <cstring>

#include "core/log/ZLog.h"
#include "script/LuaFunction.h"
#include "script/LuaScriptMgr.h"
#include "world2d/ColliderObj.h"
#include "world2d/WorldBatch.h"

namespace wc::GameClient {

using W = PhysicWorldFloatNoTorv;
using Cmd = W::PhysicCommandFloatNoTorv;
using R = PhysicWorld::PhysicCommandBase;


// ---- the seven queued commands ------------------------------------------------------------------

struct W::PhysicCommandAdd : Cmd {
    // Selects this type's pool in ReleaseCommand, so the value must differ from those of the other
    // commands and be a valid index into commandPool; the highest here is 18, which needs at least
    // 19 pools.
    static constexpr int kOpcode = 0;
    int Opcode() const override { return kOpcode; }
    float2 pos;
    Shape shape = Shape::Circle;
    float radius = 0;
    std::int32_t layer = 0;
    float width = 0, height = 0, mass = 0;
    void Execute(W& w) override { w.AddBody(id, pos, shape, radius, width, height, layer, mass); }
};

struct W::PhysicCommandUpdateProp : Cmd {
    static constexpr int kOpcode = 1;
    int Opcode() const override { return kOpcode; }
    float2 pos;
    Shape shape = Shape::Circle;
    float radius = 0, width = 0, height = 0, mass = 0;
    bool isTrigger = false;
    float2 speed;
    bool isStatic = false;
    void Execute(W& w) override { WorldCommands<W>::UpdateProp(w, id, pos, shape, radius, width, height, mass, isTrigger, isStatic, speed); }
};

struct W::PhysicCommandRemove : Cmd {
    static constexpr int kOpcode = 2;
    int Opcode() const override { return kOpcode; }
    void Execute(W& w) override { w.RemoveBody(id); }
};

struct W::PhysicCommandUpdateSingleMove : Cmd {
    static constexpr int kOpcode = 3;
    int Opcode() const override { return kOpcode; }
    float2 speed;
    void Execute(W& w) override { WorldCommands<W>::SingleMove(w, id, speed); }
};

struct W::PhysicCommandChangeGravity : Cmd {
    static constexpr int kOpcode = 8;
    int Opcode() const override { return kOpcode; }
    float gravity = 0;
    void Execute(W& w) override {
        if (Body* b = w.Find(id)) b->gravity = gravity;
    }
};

struct W::PhysicCommandSetCircleMove : Cmd {
    static constexpr int kOpcode = 17;
    int Opcode() const override { return kOpcode; }
    float2 center;
    float radius = 0, period = 0, startAngle = 0, moveDir = 0;
    std::int32_t luaID = 0, callbackID = 0;
    void Execute(W& w) override { WorldCommands<W>::CircleMove(w, id, radius, period, center, startAngle, moveDir, luaID, callbackID); }
};

struct W::PhysicCommandSetBezierMove : Cmd {
    static constexpr int kOpcode = 18;
    int Opcode() const override { return kOpcode; }
    float2 startPos, endPos;
    float controlXFactor = 0, controlYFactor = 0, speed = 0;
    std::int32_t luaID = 0, callbackID = 0, targetID = 0;
    void Execute(W& w) override {
        WorldCommands<W>::BezierMove(w, id, startPos, endPos, controlXFactor, controlYFactor, speed, luaID, callbackID, targetID);
    }
};

// Takes ownership. The command is kept for reuse, or destroyed on return when its pool already
// holds kMaxIdleCommands. No fields are reset here; the host calls below assign every field of
// their command, and a newly added field needs the same.
void W::ReleaseCommand(std::unique_ptr<PhysicCommandFloatNoTorv> command) {
    auto& pool = commandPool[static_cast<std::size_t>(command->Opcode())];
    if (pool.size() < kMaxIdleCommands) pool.push_back(std::move(command));
}

// ---- the batch decoders -------------------------------------------------------------------------

void Cmd::ExcuteCommands(W& w) { WorldCommands<W>::Decode(w); }

// ---- construction, life cycle -------------------------------------------------------------------

W::PhysicWorldFloatNoTorv() {
    worldType = PhysicWorldType::FLOATNOTORV;
    physicObjsDic.reserve(100);
    collisionGroupList.reserve(500);
    monsterCollisionGroupList.reserve(1000);
    collisionResult.reserve(100);
    collisionResultChecking.reserve(100);
    commands.clear();  // commands queued for an earlier world are dropped
}

W::~PhysicWorldFloatNoTorv() = default;

// The cached cell lists name bodies by slot number, so they are marked stale together with the
// slots. slots_ and live_ must keep equal lengths.
void W::DropAllBodies() {
    physicObjsDic.clear();
    slots_.clear();
    live_.clear();
    freeSlots_.clear();
    gridValid_ = false;
}

// Commands queued before Start are dropped. Colliders and unread reports stay; Stop is what drops
// those.
void W::Start() {
    isRunning = true;
    commands.clear();
    DropAllBodies();
}

void W::Stop() {
    isRunning = false;
    commands.clear();
    DropAllBodies();
    colliderObjList.clear();
    callbackList.clear();
    PhysicWorld::Stop();
}

// ---- bodies -------------------------------------------------------------------------------------

W::Body* W::Find(std::int32_t id) {
    // The pointer stays good while other bodies are removed, as slots do not move, but an AddBody
    // that grows slots_ can invalidate it.
    auto it = physicObjsDic.find(id);
    return it == physicObjsDic.end() ? nullptr : &slots_[static_cast<std::size_t>(it->second)];
}
const W::Body* W::Find(std::int32_t id) const { return const_cast<W*>(this)->Find(id); }

void W::AddBody(std::int32_t id, float2 pos, Shape shape, float radius, float width, float height,
                std::int32_t layer, float mass) {
    if (physicObjsDic.count(id)) {
        ZLog::LogError("Try to Add exist ID:{0} To PhysicWorld", id);
        return;
    }
    std::int32_t slot;
    // The most recently freed slot is taken first: after removing slots 1 and then 3, the next two
    // bodies get 3 and then 1. Only with no free slot do slots_ and live_ grow, both by one.
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        // Wipes what the previous body left in the slot before NewBody fills it.
        slots_[static_cast<std::size_t>(slot)] = Body{};
        live_[static_cast<std::size_t>(slot)] = 1;
    } else {
        slot = static_cast<std::int32_t>(slots_.size());
        slots_.emplace_back();
        live_.push_back(1);
    }
    WorldCommands<W>::NewBody(slots_[static_cast<std::size_t>(slot)], id, pos, shape, radius, width, height, layer, mass);
    physicObjsDic.emplace(id, slot);
    // Signatures in cellSigs_ are kept per slot, so a new body in a reused slot could match its
    // predecessor's while the cell lists still hold the old id. Forcing a rebuild rules that out.
    gridValid_ = false;
}

void W::RemoveBody(std::int32_t id) {
    auto it = physicObjsDic.find(id);
    if (it == physicObjsDic.end()) {
        ZLog::LogWarningOrError("Physic Try to Remove not exist id:{0}", id);
        return;
    }
    const auto slot = static_cast<std::size_t>(it->second);
    physicObjsDic.erase(it);
    live_[slot] = 0;
    slots_[slot].dummyPhysicsObjPos = {};
    freeSlots_.push_back(static_cast<std::int32_t>(slot));
    // PairTest does not look at live_, so cell entries left over from the removed body must not be
    // scanned again.
    gridValid_ = false;
}

// ---- the direct operations: queued for the next Update ------------------------------------------

void W::AddObj(std::int32_t id, std::int32_t layer, float2 pos, Shape shape, float radius, float width, float height,
               float mass, bool, bool, bool) {
    auto& c = GetTempCommand<PhysicCommandAdd>(id);
    c.pos = pos;
    c.shape = shape;
    c.radius = radius;
    c.layer = layer;
    c.width = shape == Shape::Circle ? radius : width;
    c.height = shape == Shape::Circle ? radius : height;
    c.mass = mass;
}

void W::UpdateSigleMove(std::int32_t id, float2 speed) { GetTempCommand<PhysicCommandUpdateSingleMove>(id).speed = speed; }

void W::UpdateBezierMove(std::int32_t id, float2 startPos, float2 endPos, float controlXFactor, float controlYFactor,
                         float speed, std::int32_t luaID, std::int32_t callbackID, std::int32_t targetID) {
    auto& c = GetTempCommand<PhysicCommandSetBezierMove>(id);
    c.startPos = startPos;
    c.endPos = endPos;
    c.controlXFactor = controlXFactor;
    c.controlYFactor = controlYFactor;
    c.speed = speed;
    c.luaID = luaID;
    c.callbackID = callbackID;
    c.targetID = targetID;
}

void W::UpdateCircleMove(std::int32_t id, float radius, float period, float2 center, float startAngle, float moveDir,
                         std::int32_t luaID, std::int32_t callbackID) {
    auto& c = GetTempCommand<PhysicCommandSetCircleMove>(id);
    c.center = center;
    c.radius = radius;
    c.period = period;
    c.startAngle = startAngle;
    c.moveDir = moveDir;
    c.luaID = luaID;
    c.callbackID = callbackID;
}

void W::ChangeGravity(std::int32_t id, float gravity) { GetTempCommand<PhysicCommandChangeGravity>(id).gravity = gravity; }

void W::UpdateProp(std::int32_t id, float2 pos, Shape shape, float radius, float width, float height, float mass,
                   float2 speed, bool isTrigger, bool isStatic) {
    auto& c = GetTempCommand<PhysicCommandUpdateProp>(id);
    c.pos = pos;
    c.shape = shape;
    c.radius = radius;
    c.width = shape == Shape::Circle ? radius : width;
    c.height = shape == Shape::Circle ? radius : height;
    c.mass = mass;
    c.speed = speed;
    c.isTrigger = isTrigger;
    c.isStatic = isStatic;
}

void W::RemoveObj(std::int32_t id) { GetTempCommand<PhysicCommandRemove>(id); }

void W::RegisterColObj(ColliderObj* collider) {
    engine::Ref<ColliderObj> ref(collider);
    for (const auto& c : colliderObjList)
        if (c.id() == ref.id()) return;
    colliderObjList.push_back(std::move(ref));
}

void W::UnRegisterColObj(ColliderObj* collider) {
    engine::Ref<ColliderObj> ref(collider);
    for (auto it = colliderObjList.begin(); it != colliderObjList.end(); ++it)
        if (it->id() == ref.id()) {
            colliderObjList.erase(it);
            return;
        }
}

void W::CommitBatch(const LuaTablePtr&) { PhysicCommandFloatNoTorv::ExcuteCommands(*this); }

// ---- the step -----------------------------------------------------------------------------------

void W::Update(float deltaTime) {
    if (!isRunning) return;
    if (std::isnan(deltaTime)) deltaTime = 0;
    for (const auto& ref : colliderObjList) {
        ColliderObj* c = ref.get();
        if (!c) continue;
        if (Body* b = Find(c->id)) {
            const engine::Vector2 p = c->GetPos();
            b->pos = {p.x, p.y};
        }
    }
    // Commands queued while these run (none do) would wait for the next step.
    const std::size_t queued = commands.size();
    for (std::size_t i = 0; i < queued && i < commands.size(); ++i) commands[i]->Execute(*this);
    // Moving the pointers out leaves null entries behind, which the erase below removes.
    for (std::size_t i = 0; i < queued && i < commands.size(); ++i) ReleaseCommand(std::move(commands[i]));
    commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(std::min(queued, commands.size())));
    if (BatchCommit && BatchCommit->IsAlive()) BatchCommit->Call();
    collisionResult.clear();
    // An empty world (or one stopped from the hook) skips the step; its
    // pairs are gone with its bodies, so nothing is handed on again.
    if (!isRunning || physicObjsDic.empty()) return;
    UpdatePhysicWorld(deltaTime);
}

void W::UpdatePhysicWorld(float deltaTime) {
    const bool rapid = OpenRapidCollsionCheck;
    const std::int32_t monster = MonsterLayer;
    // With no filter key no pair can pass, so the grid is not kept at all;
    // with keys, the sorted cell lists of the last step serve again as long
    // as no body entered or left a cell (the pairs are still tested on the
    // new positions).
    const bool pairsPossible = !CollisionFilter.empty();
    // Besides added or removed bodies, a changed rapid switch or monster mask forces a rebuild:
    // the mask decides which of the two lists a body belongs to.
    bool regrid = !gridValid_ || rapid != gridRapid_ || monster != gridMonster_;
    // One pass per body: motion, velocity, its cells and the finished-motion
    // report. Each touches only its own body and no later pass changes a
    // body, so this is the same as running them as separate passes. The
    // rarer parts stay out of line so the common straight move stays short.
    const std::size_t n = slots_.size();
    Body* bodies = slots_.data();
    const std::uint8_t* live = live_.data();
    // Existing slots keep their stored signatures, which are what this step compares against.
    cellSigs_.resize(n);
    CellSig* sigs = cellSigs_.data();
    for (std::size_t i = 0; i < n; ++i) {
        if (!live[i]) continue;
        Body& b = bodies[i];
        b.ApplyPos(deltaTime, rapid);
        b.velocity = {b.speed.x, b.speed.y};
        if (pairsPossible) {
            CellSig sig;
            if (!b.isLogicUnit) {
                const Body::CellSpan c = b.CellsOf(b.pos);
                // The layer is part of the signature because it picks the list. A body that moves
                // without changing its cells keeps its signature, so the lists can be reused; if
                // its first column goes from 3 to 4, the signature differs and the grid is
                // rebuilt.
                sig = CellSig{c.cx0, c.cy0, c.cols, c.rows, b.layer, b.dummyPhysicsObjPos.empty() ? 1 : 2};
            }
            // Kind 2 means the body has sub-positions. The signature does not describe their
            // cells, so such a body forces a rebuild in each step.
            if (sig.kind == 2 || !(sig == sigs[i])) {
                regrid = true;
                sigs[i] = sig;
            }
        }
        if (b.moveType != MoveType::Line) b.CheckCallBack(callbackList);  // lines never report
    }
    // Decisions about a pair hold for one step, since positions change with the next.
    tmpCollsionCheckDict.clear();
    if (!pairsPossible) {
        // Without filter keys the pass above skipped the signatures, so older lists may no longer
        // fit the positions; the first step with a key has to rebuild them.
        gridValid_ = false;
        return;
    }
    if (regrid) {
        collisionGroupList.clear();
        monsterCollisionGroupList.clear();
        oversized_.clear();
        for (std::size_t i = 0; i < n; ++i)
            if (live[i] && !bodies[i].isLogicUnit) AddCells(bodies[i], static_cast<std::int32_t>(i), monster);
        SortCellEntries(collisionGroupList, sortScratch_);
        SortCellEntries(monsterCollisionGroupList, sortScratch_);
        gridValid_ = true;
        gridRapid_ = rapid;
        gridMonster_ = monster;
    }
    // A pair can meet in several cells or through several sub-positions. The three scans share
    // tmpCollsionCheckDict, so a decision made in one is known to the others.
    CheckCollision();
    CheckMonsterCollision();
    CheckOversized();
}

void W::AddCells(const Body& b, std::int32_t slot, std::int32_t monster) {
    // Adds up the cells of the body and its sub-positions before making an entry, so a body goes
    // entirely to the grid or entirely to oversized_. Four cells at the body and at each of three
    // sub-positions make 16.
    double total = b.CellsOf(b.pos).count();
    for (const float2& p : b.dummyPhysicsObjPos) total += b.CellsOf(p).count();
    if (total > kMaxCellsPerBody) {
        oversized_.push_back(slot);
        return;
    }
    std::vector<Entry>& list = (b.layer & monster) != 0 ? monsterCollisionGroupList : collisionGroupList;
    // Sub -1 stands for the body's own position; 0 and up index dummyPhysicsObjPos.
    Body::EmitCells(b.CellsOf(b.pos), [&](std::uint32_t key) { list.push_back(Entry{key, b.id, -1, slot}); });
    for (std::size_t k = 0; k < b.dummyPhysicsObjPos.size(); ++k) {
        const auto sub = static_cast<std::int32_t>(k);
        Body::EmitCells(b.CellsOf(b.dummyPhysicsObjPos[k]),
                        [&](std::uint32_t key) { list.push_back(Entry{key, b.id, sub, slot}); });
    }
}

// Reads the bodies as they are now rather than anything stored in the entries, so lists kept from
// an earlier step still give results for this one.
void W::PairTest(std::int32_t slotA, std::int32_t subA, std::int32_t slotB, std::int32_t subB) {
    const Body& A = slots_[static_cast<std::size_t>(slotA)];
    const Body& B = slots_[static_cast<std::size_t>(slotB)];
    TestPair(A, PositionOf(A, subA), B, PositionOf(B, subB), OpenRapidCollsionCheck,
             [this](std::int32_t key) { return HasFilter(key); }, tmpCollsionCheckDict, collisionResult);
}

void W::CheckCollision() {
    ScanCellPairs(collisionGroupList, [this](const Entry& a, const Entry& b) { PairTest(a.slot, a.sub, b.slot, b.sub); });
}

void W::CheckMonsterCollision() {
    ScanMonsterPairs(monsterCollisionGroupList, collisionGroupList,
                     [this](const Entry& m, const Entry& o) { PairTest(m.slot, m.sub, o.slot, o.sub); });
}

// Bodies too large for the grid (they have no grid entries): tested against
// every other body with the same rules (filter, decided pairs, never two
// monsters, sub-positions with the rapid switch).
void W::CheckOversized() {
    // The lookup returns null for a free slot, since slot numbers up to slots_.size() include the
    // holes left by removed bodies.
    ScanOversizedPairs(
        oversized_, slots_.size(), [this](std::int32_t s) { return live_[static_cast<std::size_t>(s)] ? &slots_[static_cast<std::size_t>(s)] : nullptr; },
        [this](std::int32_t s) { return static_cast<std::int32_t>(slots_[static_cast<std::size_t>(s)].dummyPhysicsObjPos.size()); },
        MonsterLayer, OpenRapidCollsionCheck, tmpCollsionCheckDict,
        [this](std::int32_t a, std::int32_t sa, std::int32_t b, std::int32_t sb) { PairTest(a, sa, b, sb); });
}

void W::Finish() {
    collisionResultChecking.insert(collisionResultChecking.end(), collisionResult.begin(), collisionResult.end());
    for (const auto& ref : colliderObjList) {
        ColliderObj* c = ref.get();
        if (!c || !c->AutoAsyncTransform) continue;
        if (const Body* b = Find(c->id)) c->UpdatePos({b->pos.x, b->pos.y});
    }
}

// ---- results ------------------------------------------------------------------------------------

void W::GetCallback() { PushAndClear(callbackList); }

void W::WritePositions(lua_State* L) {
    // The row count comes from the map, so it must equal the number of bodies that ForEachBody
    // visits.
    WritePositionRows(L, physicObjsDic.size(), [&](auto&& row) { ForEachBody([&](const Body& b) { row(b.id, b.pos); }); });
}

void W::PullAllPos() {
    if (UseUnSafeMethod) {
        PullAllPosFast();
        return;
    }
    lua_State* L = ScriptState();
    lua_getglobal(L, "PhysicPosition");
    if (!lua_istable(L, -1)) {
        WarnNoPositionTable();
        return;
    }
    WritePositions(L);
}

// ---- the direct table writer --------------------------------------------------------------------

namespace {

// The table header of LuaJIT 2.1 built with 64-bit references.
struct LuaJitGCtab32 {
    std::uint64_t nextgc;
    std::uint32_t masks;
    std::uint32_t pad;
    void* array;
    std::uint64_t gclist;
    std::uint64_t metatable;
    void* node;
    // Counts the slots of the array part including index 0, so valid indexes run from 0 to asize -
    // 1.
    std::uint32_t asize;
    std::uint32_t hmask;
};
// Checks only how this struct is laid out; whether the running Lua matches it is left to
// ProbeLayout.
static_assert(offsetof(LuaJitGCtab32, array) == 16 && offsetof(LuaJitGCtab32, asize) == 48);

const LuaJitGCtab32* Header(lua_State* L, int idx) { return static_cast<const LuaJitGCtab32*>(lua_topointer(L, idx)); }

// Stores the raw 8 bytes with no bounds check, so the caller must keep index below asize; index 5
// lands at byte 40. Numbers are not collected objects, so the collector needs no notice of the
// write.
void SetTableDouble(const LuaJitGCtab32* t, std::uint32_t index, double value) {
    std::memcpy(static_cast<char*>(t->array) + 8 * static_cast<std::size_t>(index), &value, sizeof value);
}

// Confirms the layout on a table of our own: its array part must be where
// the header says, with the size it says, and a number stored there must
// read back through the Lua API.
bool ProbeLayout(lua_State* L) {
    if (sizeof(void*) != 8) return false;
    lua_createtable(L, 8, 0);
    const LuaJitGCtab32* t = Header(L, -1);
    // A table created for 8 array elements must report 9 slots, since index 0 has one too.
    bool ok = t != nullptr && t->asize == 9 && t->array != nullptr;
    if (ok) {
        lua_pushnumber(L, 42.5);
        // First direction: written through the API, then read from memory at byte 24. Both test
        // values, 42.5 and 7.25, are exact in binary, so they can be compared with ==.
        lua_rawseti(L, -2, 3);
        double stored = 0;
        std::memcpy(&stored, static_cast<const char*>(t->array) + 8 * 3, sizeof stored);
        ok = stored == 42.5;
    }
    if (ok) {
        // Second direction: written to memory, then read through the API. The type is checked as
        // well, because the same bits could read back as something other than a number.
        SetTableDouble(t, 5, 7.25);
        lua_rawgeti(L, -1, 5);
        ok = lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) == 7.25;
        lua_pop(L, 1);
    }
    // Pops the probe table, so the stack ends as it began whether the probe passed or not.
    lua_pop(L, 1);
    return ok;
}

}  // namespace

bool W::FastPathAvailable() {
    // The probe runs on the first call only; its answer is kept for the life of the process.
    static const bool ok = ProbeLayout(ScriptState());
    return ok;
}

void W::PullAllPosFast() {
    lua_State* L = ScriptState();
    lua_getglobal(L, "PhysicPosition");
    if (!lua_istable(L, -1)) {
        WarnNoPositionTable();
        return;
    }
    if (!FastPathAvailable()) {
        WritePositions(L);
        return;
    }
    const std::size_t count = physicObjsDic.size();
    // One slot for the count and three per body: two bodies use indexes 0 to 6, so asize must be
    // at least 7.
    const std::size_t n = 3 * count + 1;
    // The header stays in place when the table grows, but its array may move, so SetTableDouble
    // reads t->array afresh for each store.
    const LuaJitGCtab32* t = Header(L, -1);
    if (t->asize < n) {
        // Lets Lua grow the table itself by storing zeros through the API. With asize 5 and n 7,
        // this writes keys 5, 6 and 7.
        for (std::size_t key = t->asize; key <= n; ++key) {
            lua_pushnumber(L, 0);
            lua_rawseti(L, -2, static_cast<int>(key));
        }
    }
    // The array part may still be too small (integer keys can go to a hash
    // part with free nodes): then the ordinary path.
    if (t->asize < n) {
        WritePositions(L);
        return;
    }
    // Index 0 holds the number of current rows; values from an earlier, longer list can remain
    // beyond them.
    SetTableDouble(t, 0, static_cast<double>(count));
    std::uint32_t k = 0;
    ForEachBody([&](const Body& b) {
        // Each row is x, y, id: the first body fills indexes 1 to 3, the second 4 to 6.
        SetTableDouble(t, ++k, b.pos.x);
        SetTableDouble(t, ++k, b.pos.y);
        SetTableDouble(t, ++k, static_cast<double>(b.id));
    });
}

}  // namespace wc::GameClient
