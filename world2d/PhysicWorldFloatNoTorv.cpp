#include "world2d/PhysicWorldFloatNoTorv.h"

#include <algorithm>
#include <cstring>

#include "core/log/ZLog.h"
#include "script/LuaFunction.h"
#include "script/LuaScriptMgr.h"
#include "world2d/ColliderObj.h"

namespace wc::GameClient {

using W = PhysicWorldFloatNoTorv;
using Cmd = W::PhysicCommandFloatNoTorv;
using R = PhysicWorld::PhysicCommandBase;


// ---- the seven queued commands ------------------------------------------------------------------

struct W::PhysicCommandAdd : Cmd {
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
    void Execute(W& w) override { Apply(w, id, pos, shape, radius, width, height, mass, isTrigger, isStatic, speed); }
    static void Apply(W& w, std::int32_t id, float2 pos, Shape shape, float radius, float width, float height,
                      float mass, bool isTrigger, bool isStatic, float2 speed) {
        Body* b = w.Find(id);
        if (!b) return;
        b->pos = pos;
        b->shape = shape;
        b->radius = radius;
        b->size = {width, height};
        b->mass = mass;
        b->isTrigger = isTrigger;
        b->isStatic = isStatic;
        b->SetSpeed(speed.x, speed.y);
        b->Init();
    }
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
    void Execute(W& w) override { Apply(w, id, speed); }
    static void Apply(W& w, std::int32_t id, float2 s) {
        if (Body* b = w.Find(id)) {
            b->SetSpeed(s.x, s.y);
            b->velocity = s;
        }
    }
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
    void Execute(W& w) override { Apply(w, id, radius, period, center, startAngle, moveDir, luaID, callbackID); }
    static void Apply(W& w, std::int32_t id, float radius, float period, float2 center, float startAngle,
                      float moveDir, std::int32_t luaID, std::int32_t callbackID) {
        Body* b = w.Find(id);
        if (!b) return;
        b->circleMove = CircleMoveStruct{};
        b->moveType = MoveType::Circle;
        b->circleMove.Init(radius, center, period, startAngle, moveDir, luaID, callbackID);
    }
};

struct W::PhysicCommandSetBezierMove : Cmd {
    static constexpr int kOpcode = 18;
    int Opcode() const override { return kOpcode; }
    float2 startPos, endPos;
    float controlXFactor = 0, controlYFactor = 0, speed = 0;
    std::int32_t luaID = 0, callbackID = 0, targetID = 0;
    void Execute(W& w) override {
        Apply(w, id, startPos, endPos, controlXFactor, controlYFactor, speed, luaID, callbackID, targetID);
    }
    static void Apply(W& w, std::int32_t id, float2 start, float2 end, float cx, float cy, float speed,
                      std::int32_t luaID, std::int32_t callbackID, std::int32_t targetID) {
        Body* b = w.Find(id);
        if (!b) return;
        b->bezierMove = BezierMoveStruct{};
        b->moveType = MoveType::Bezier;
        b->isLogicUnit = true;  // no collisions until the path has finished
        b->bezierMove.Init(start, end, cx, cy, speed, luaID, callbackID, targetID);
    }
};

void W::ReleaseCommand(std::unique_ptr<PhysicCommandFloatNoTorv> command) {
    auto& pool = commandPool[static_cast<std::size_t>(command->Opcode())];
    if (pool.size() < kMaxIdleCommands) pool.push_back(std::move(command));
}

// ---- the batch decoders -------------------------------------------------------------------------

void Cmd::ExcuteCommands(W& w) {
    using Op = PhysicWorldFloatCommand;
    if (!Begin()) return;
    const std::int32_t n = GetNextInt();
    for (std::int32_t c = 0; c < n && More(); ++c) {
        // An opcode outside the enumeration is consumed alone, like any other.
        switch (static_cast<Op>(GetNextInt())) {
            case Op::PhysicCommandAdd: {
                const std::int32_t id = GetNextInt();
                const float2 p = GetNextFloat2();
                const auto shape = static_cast<Shape>(GetNextInt());
                const float radius = GetNextFloat(), width = GetNextFloat(), height = GetNextFloat();
                const std::int32_t layer = GetNextInt();
                const float mass = GetNextFloat();
                w.AddBody(id, p, shape, radius, width, height, layer, mass);
                break;
            }
            case Op::PhysicCommandUpdateProp: {
                const std::int32_t id = GetNextInt();
                const float2 p = GetNextFloat2();
                const auto shape = static_cast<Shape>(GetNextInt());
                const float radius = GetNextFloat(), width = GetNextFloat(), height = GetNextFloat(),
                            mass = GetNextFloat();
                const bool isTrigger = GetNextBool(), isStatic = GetNextBool();
                const float2 v = GetNextFloat2();
                PhysicCommandUpdateProp::Apply(w, id, p, shape, radius, width, height, mass, isTrigger, isStatic, v);
                break;
            }
            case Op::PhysicCommandRemove:
                w.RemoveBody(GetNextInt());
                break;
            case Op::PhysicCommandUpdateSingleMove: {
                const std::int32_t id = GetNextInt();
                PhysicCommandUpdateSingleMove::Apply(w, id, GetNextFloat2());
                break;
            }
            case Op::PhysicCommandFollowTarget: {
                const std::int32_t id = GetNextInt(), target = GetNextInt();
                const bool absPos = GetNextBool();
                const float2 off = GetNextFloat2();
                if (Body* b = w.Find(id)) {
                    b->followTarget.targetID = target;
                    b->followTarget.follow = true;
                    b->followTarget.absPos = absPos;
                    b->followTarget.posOffset = off;
                }
                break;
            }
            case Op::PhysicCommandTweenTo: {
                const std::int32_t id = GetNextInt();
                const float2 target = GetNextFloat2();
                const float duration = GetNextFloat();
                const std::int32_t tweenType = GetNextInt();
                const bool bezier = GetNextBool();
                const float2 t1 = GetNextFloat2(), t2 = GetNextFloat2();
                const std::int32_t callbackId = GetNextInt(), followID = GetNextInt();
                if (Body* b = w.Find(id)) {
                    TweenPosition& a = b->animationPos;
                    a.startPos = b->pos;
                    a.isTweening = true;
                    a.targetPos = target;
                    a.followID = followID;
                    a.done = false;
                    a.callbackId = callbackId;
                    a.tweenType = tweenType;
                    a.currentTime = 0;
                    a.druation = duration;
                    a.bezier = bezier;
                    a.t1 = t1;
                    a.t2 = t2;
                }
                break;
            }
            case Op::PhysicCommandChangeTrigger: {
                const std::int32_t id = GetNextInt();
                const bool on = GetNextBool();
                if (Body* b = w.Find(id)) b->isTrigger = on;
                break;
            }
            case Op::PhysicCommandChangeGhost: {
                const std::int32_t id = GetNextInt();
                const bool on = GetNextBool();
                if (Body* b = w.Find(id)) b->ghost = on;
                break;
            }
            case Op::PhysicCommandChangeGravity: {
                const std::int32_t id = GetNextInt();
                const float g = GetNextFloat();
                if (Body* b = w.Find(id)) b->gravity = g;
                break;
            }
            case Op::PhysicCommandUpdatePos: {
                const std::int32_t id = GetNextInt();
                const float2 p = GetNextFloat2();
                if (Body* b = w.Find(id)) b->pos = p;
                break;
            }
            case Op::PhysicAddFilter: {
                const std::int32_t a = GetNextInt(), b = GetNextInt();
                w.AddFilter(GetFilter(a, b));
                break;
            }
            case Op::PhysicUpdateAOI: {
                const std::int32_t role = GetNextInt();
                const float x = GetNextFloat(), y = GetNextFloat(), z = GetNextFloat();
                w.SetRoleAoiPos(role, {x, y, z});
                break;
            }
            case Op::PhysicCheckAOI: {
                const std::int32_t id = GetNextInt(), callback = GetNextInt();
                if (Body* b = w.Find(id)) {
                    b->aoi.check = true;
                    b->aoi.callbackID = callback;
                }
                break;
            }
            case Op::PhysicSetPick: {  // pick: pid, count, ids
                const std::int32_t pid = GetNextInt(), count = GetNextInt();
                for (std::int32_t k = 0; k < count && More(); ++k) {
                    if (Body* b = w.Find(GetNextInt())) {
                        b->aoi.check = true;
                        b->aoi.isIn = true;
                        b->aoi.roleId = pid;
                    }
                }
                break;
            }
            case Op::PhysicCommandUpdateMove: {  // move many: count, (id, vx, vy) each
                const std::int32_t count = GetNextInt();
                for (std::int32_t k = 0; k < count && More(); ++k) {
                    const std::int32_t id = GetNextInt();
                    const float vx = GetNextFloat(), vy = GetNextFloat();
                    if (Body* b = w.Find(id)) b->SetSpeed(vx, vy);
                }
                break;
            }
            case Op::PhysicSetFixedAOI: {
                const std::int32_t id = GetNextInt();
                const float r = GetNextFloat();
                if (Body* b = w.Find(id)) b->aoi.radius = r;
                break;
            }
            case Op::PhysicSetMass: {
                const std::int32_t id = GetNextInt();
                const float m = GetNextFloat();
                if (Body* b = w.Find(id)) {
                    b->mass = m;
                    b->Init();
                }
                break;
            }
            case Op::PhysicSetCircleMove: {
                const std::int32_t id = GetNextInt();
                const float radius = GetNextFloat(), period = GetNextFloat();
                const float2 center = GetNextFloat2();
                const float startAngle = GetNextFloat(), moveDir = GetNextFloat();
                const std::int32_t callback = GetNextInt();
                PhysicCommandSetCircleMove::Apply(w, id, radius, period, center, startAngle, moveDir, id, callback);
                break;
            }
            case Op::PhysicSetBezierMove: {
                const std::int32_t id = GetNextInt();
                const float2 start = GetNextFloat2(), end = GetNextFloat2();
                const float cx = GetNextFloat(), cy = GetNextFloat(), speed = GetNextFloat();
                const std::int32_t luaID = GetNextInt(), callback = GetNextInt(), target = GetNextInt();
                PhysicCommandSetBezierMove::Apply(w, id, start, end, cx, cy, speed, luaID, callback, target);
                break;
            }
            default:
                break;  // consumed alone: what follows is read as the next opcode
        }
    }
}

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

void W::DropAllBodies() {
    physicObjsDic.clear();
    slots_.clear();
    live_.clear();
    freeSlots_.clear();
    gridValid_ = false;
}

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
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        slots_[static_cast<std::size_t>(slot)] = Body{};
        live_[static_cast<std::size_t>(slot)] = 1;
    } else {
        slot = static_cast<std::int32_t>(slots_.size());
        slots_.emplace_back();
        live_.push_back(1);
    }
    Body& b = slots_[static_cast<std::size_t>(slot)];
    b.id = id;
    b.pos = pos;
    b.shape = shape;
    b.radius = radius;
    b.size = {width, height};
    b.layer = layer;
    b.mass = mass;
    b.Init();
    physicObjsDic.emplace(id, slot);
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
    bool regrid = !gridValid_ || rapid != gridRapid_ || monster != gridMonster_;
    // One pass per body: motion, velocity, its cells and the finished-motion
    // report. Each touches only its own body and no later pass changes a
    // body, so this is the same as running them as separate passes. The
    // rarer parts stay out of line so the common straight move stays short.
    const std::size_t n = slots_.size();
    Body* bodies = slots_.data();
    const std::uint8_t* live = live_.data();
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
                sig = CellSig{c.cx0, c.cy0, c.cols, c.rows, b.layer, b.dummyPhysicsObjPos.empty() ? 1 : 2};
            }
            if (sig.kind == 2 || !(sig == sigs[i])) {
                regrid = true;
                sigs[i] = sig;
            }
        }
        if (b.moveType != MoveType::Line) b.CheckCallBack(callbackList);  // lines never report
    }
    tmpCollsionCheckDict.clear();
    if (!pairsPossible) {
        gridValid_ = false;
        return;
    }
    if (regrid) {
        collisionGroupList.clear();
        monsterCollisionGroupList.clear();
        oversized_.clear();
        for (std::size_t i = 0; i < n; ++i)
            if (live[i] && !bodies[i].isLogicUnit) AddCells(bodies[i], static_cast<std::int32_t>(i), monster);
        SortEntries(collisionGroupList);
        SortEntries(monsterCollisionGroupList);
        gridValid_ = true;
        gridRapid_ = rapid;
        gridMonster_ = monster;
    }
    CheckCollision();
    CheckMonsterCollision();
    CheckOversized();
}

void W::AddCells(const Body& b, std::int32_t slot, std::int32_t monster) {
    double total = b.CellsOf(b.pos).count();
    for (const float2& p : b.dummyPhysicsObjPos) total += b.CellsOf(p).count();
    if (total > kMaxCellsPerBody) {
        oversized_.push_back(slot);
        return;
    }
    std::vector<Entry>& list = (b.layer & monster) != 0 ? monsterCollisionGroupList : collisionGroupList;
    Body::EmitCells(b.CellsOf(b.pos), [&](std::uint32_t key) { list.push_back(Entry{key, b.id, -1, slot}); });
    for (std::size_t k = 0; k < b.dummyPhysicsObjPos.size(); ++k) {
        const auto sub = static_cast<std::int32_t>(k);
        Body::EmitCells(b.CellsOf(b.dummyPhysicsObjPos[k]),
                        [&](std::uint32_t key) { list.push_back(Entry{key, b.id, sub, slot}); });
    }
}

// Stable radix sort on the cell key (four 8-bit passes): entries of one cell
// keep the body order.
void W::SortEntries(std::vector<Entry>& list) {
    const std::size_t n = list.size();
    if (n < 2) return;
    if (n < 64) {
        std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
        return;
    }
    sortScratch_.resize(n);
    Entry* src = list.data();
    Entry* dst = sortScratch_.data();
    for (int shift = 0; shift < 32; shift += 8) {
        std::size_t count[257] = {};
        for (std::size_t i = 0; i < n; ++i) ++count[((src[i].key >> shift) & 0xFF) + 1];
        if (count[1 + ((src[0].key >> shift) & 0xFF)] == n) continue;  // one bucket: already in order
        for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
        for (std::size_t i = 0; i < n; ++i) dst[count[(src[i].key >> shift) & 0xFF]++] = src[i];
        std::swap(src, dst);
    }
    if (src != list.data()) std::memcpy(list.data(), src, n * sizeof(Entry));
}

void W::PairTest(std::int32_t slotA, std::int32_t subA, std::int32_t slotB, std::int32_t subB) {
    const Body& A = slots_[static_cast<std::size_t>(slotA)];
    const Body& B = slots_[static_cast<std::size_t>(slotB)];
    // A body's own position and one of its sub-positions can share a cell.
    if (A.id == B.id) return;
    if (!HasFilter(A.layer | B.layer)) return;
    const std::int64_t key = GetCollisionPair(A.id, B.id);
    if (tmpCollsionCheckDict.contains(key)) return;
    if (OpenRapidCollsionCheck) {
        if (!Body::CheckOverlap(PositionOf(A, subA), PositionOf(B, subB), A, B)) return;
        tmpCollsionCheckDict.insert(key);
    } else {
        tmpCollsionCheckDict.insert(key);
        if (!Body::CheckOverlap(A, B)) return;
    }
    collisionResult.push_back(key);
}

void W::CheckCollision() {
    const std::vector<Entry>& L = collisionGroupList;
    for (std::size_t i = 0; i + 1 < L.size(); ++i)
        for (std::size_t j = i + 1; j < L.size() && L[j].key == L[i].key; ++j)
            PairTest(L[i].slot, L[i].sub, L[j].slot, L[j].sub);
}

void W::CheckMonsterCollision() {
    const std::vector<Entry>& M = monsterCollisionGroupList;
    const std::vector<Entry>& L = collisionGroupList;
    std::size_t s = 0;
    for (const Entry& m : M) {
        std::ptrdiff_t first = -1;
        while (s < L.size()) {
            if (m.key < L[s].key) break;
            if (m.key > L[s].key) {
                ++s;
                continue;
            }
            if (first < 0) first = static_cast<std::ptrdiff_t>(s);
            PairTest(m.slot, m.sub, L[s].slot, L[s].sub);
            ++s;
        }
        if (first >= 0) s = static_cast<std::size_t>(first);
    }
}

// Bodies too large for the grid (they have no grid entries): tested against
// every other body with the same rules (filter, decided pairs, never two
// monsters, sub-positions with the rapid switch).
void W::CheckOversized() {
    for (std::int32_t o : oversized_) {
        const Body& A = slots_[static_cast<std::size_t>(o)];
        const bool aMonster = (A.layer & MonsterLayer) != 0;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (!live_[i] || static_cast<std::int32_t>(i) == o) continue;
            const Body& B = slots_[i];
            if (B.isLogicUnit || (aMonster && (B.layer & MonsterLayer) != 0)) continue;
            const auto slotB = static_cast<std::int32_t>(i);
            if (!OpenRapidCollsionCheck) {
                PairTest(o, -1, slotB, -1);
                continue;
            }
            const auto na = static_cast<std::int32_t>(A.dummyPhysicsObjPos.size());
            const auto nb = static_cast<std::int32_t>(B.dummyPhysicsObjPos.size());
            const std::int64_t key = GetCollisionPair(A.id, B.id);
            for (std::int32_t a = -1; a < na && !tmpCollsionCheckDict.contains(key); ++a)
                for (std::int32_t b = -1; b < nb && !tmpCollsionCheckDict.contains(key); ++b) PairTest(o, a, slotB, b);
        }
    }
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

void W::GetCallback() {
    lua_State* L = ScriptState();
    lua_createtable(L, static_cast<int>(callbackList.size()), 0);
    int k = 0;
    for (std::int32_t v : callbackList) {
        lua_pushinteger(L, v);
        lua_rawseti(L, -2, ++k);
    }
    callbackList.clear();
}

void W::WritePositions(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(physicObjsDic.size()));
    lua_rawseti(L, -2, 0);
    int k = 0;
    ForEachBody([&](const Body& b) {
        lua_pushnumber(L, b.pos.x);
        lua_rawseti(L, -2, ++k);
        lua_pushnumber(L, b.pos.y);
        lua_rawseti(L, -2, ++k);
        lua_pushinteger(L, b.id);
        lua_rawseti(L, -2, ++k);
    });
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
    std::uint32_t asize;
    std::uint32_t hmask;
};
static_assert(offsetof(LuaJitGCtab32, array) == 16 && offsetof(LuaJitGCtab32, asize) == 48);

const LuaJitGCtab32* Header(lua_State* L, int idx) { return static_cast<const LuaJitGCtab32*>(lua_topointer(L, idx)); }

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
    bool ok = t != nullptr && t->asize == 9 && t->array != nullptr;
    if (ok) {
        lua_pushnumber(L, 42.5);
        lua_rawseti(L, -2, 3);
        double stored = 0;
        std::memcpy(&stored, static_cast<const char*>(t->array) + 8 * 3, sizeof stored);
        ok = stored == 42.5;
    }
    if (ok) {
        SetTableDouble(t, 5, 7.25);
        lua_rawgeti(L, -1, 5);
        ok = lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) == 7.25;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return ok;
}

}  // namespace

bool W::FastPathAvailable() {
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
    const std::size_t n = 3 * count + 1;
    const LuaJitGCtab32* t = Header(L, -1);
    if (t->asize < n) {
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
    SetTableDouble(t, 0, static_cast<double>(count));
    std::uint32_t k = 0;
    ForEachBody([&](const Body& b) {
        SetTableDouble(t, ++k, b.pos.x);
        SetTableDouble(t, ++k, b.pos.y);
        SetTableDouble(t, ++k, static_cast<double>(b.id));
    });
}

}  // namespace wc::GameClient
