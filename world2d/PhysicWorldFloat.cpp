/*
 * Moves a set of 2D bodies, tests them for collisions and collects finished-motion reports, with
 * the heavy part on worker jobs. Host calls such as AddObj only append to the static command list;
 * Update copies collider positions into the bodies, applies that list, calls the BatchCommit hook
 * and schedules the chain. The jobs use physicObjs and the step's lists directly, while host-side
 * code goes through CompleteStep before touching them. Finish, GetCallback, PullAllPos and
 * AsyncRenderObjPos then hand out the results.
 */
#include "world2d/PhysicWorldFloat.h"

#include <cmath>

#include "core/log/ZLog.h"
#include "script/LuaFunction.h"
#include "world2d/ColliderObj.h"
#include "world2d/RenderObj.h"
#include "world2d/WorldBatch.h"

namespace wc::GameClient {

using W = PhysicWorldFloat;

// ---- the jobs -----------------------------------------------------------------------------------

namespace {
// Plain motion touches only its own body, so it runs as a parallel-for ahead
// of the pair job; the rapid test's sub-positions go to one shared list, so
// the pair job moves the bodies itself then.
struct ApplyMotion {
    // Points into physicObjs, so the vector must not grow or shrink until the chain has completed;
    // AddBody and RemoveBody wait for that reason.
    PhysicObj* bodies;
    float dt;
    void Execute(int i) {
        PhysicObj& b = bodies[i];
        b.ApplyPosSimple(dt);
        b.velocity = {b.speed.x, b.speed.y};
    }
};
constexpr int kMotionBatch = 256;
}  // namespace

// The settings are copied in when Update schedules the job, so changing OpenRapidCollsionCheck or
// MonsterLayer afterwards does not alter a step in flight.
struct W::UpdatePhysicWorld {
    W* world;
    float dt;
    bool rapid;
    std::int32_t monster;
    void Execute() { world->StepMotionAndPairs(dt, rapid, monster); }
};

// Rebuilds the position snapshot once the motion is done. PullAllPos reads this copy, so a body
// added or removed since then does not change its rows.
struct W::RefreshAllPhysicPos {
    W* world;
    void Execute() {
        world->physicObjsPos.clear();
        for (const Body& b : world->physicObjs) world->physicObjsPos.push_back({b.id, b.pos});
    }
};

// Appends to callbackList without clearing it, so reports from several steps add up until
// GetCallback takes them.
struct W::CheckAllPhysicCallback {
    W* world;
    void Execute() {
        for (Body& b : world->physicObjs) b.CheckCallBack(world->callbackList);
    }
};

// ---- host commands ------------------------------------------------------------------------------

void W::HostCommand::Execute(W& w) const {
    using C = WorldCommands<W>;
    // The kinds share fields: pos is the centre for CircleMove and the start point for BezierMove.
    // Gravity for an id that Find does not know does nothing.
    switch (kind) {
        case Kind::Add:
            w.AddBody(id, pos, shape, radius, width, height, layer, mass);
            break;
        case Kind::UpdateProp:
            C::UpdateProp(w, id, pos, shape, radius, width, height, mass, isTrigger, isStatic, speed);
            break;
        case Kind::Remove:
            w.RemoveBody(id);
            break;
        case Kind::SingleMove:
            C::SingleMove(w, id, speed);
            break;
        case Kind::Gravity:
            if (Body* b = w.Find(id)) b->gravity = gravity;
            break;
        case Kind::CircleMove:
            C::CircleMove(w, id, radius, period, pos, startAngle, moveDir, luaID, callbackID);
            break;
        case Kind::BezierMove:
            C::BezierMove(w, id, pos, end, controlX, controlY, pathSpeed, luaID, callbackID, targetID);
            break;
    }
}

namespace {
// Appends a record with default fields and returns a reference for the caller to fill. The
// reference is good only until the next Queue call, since a growing vector moves its records.
W::HostCommand& Queue(W::HostCommand::Kind kind, std::int32_t id) {
    W::HostCommand& c = W::commands.emplace_back();
    c = W::HostCommand{};
    c.kind = kind;
    c.id = id;
    return c;
}
}  // namespace

void W::AddObj(std::int32_t id, std::int32_t layer, float2 pos, Shape shape, float radius, float width, float height,
               float mass, bool, bool, bool) {
    HostCommand& c = Queue(HostCommand::Kind::Add, id);
    c.pos = pos;
    c.shape = shape;
    c.radius = radius;
    c.layer = layer;
    // A circle carries its radius as both width and height: radius 2 with width 5 and height 3 is
    // queued as 2 by 2. Other shapes keep the given size.
    c.width = shape == Shape::Circle ? radius : width;
    c.height = shape == Shape::Circle ? radius : height;
    c.mass = mass;
}

void W::UpdateSigleMove(std::int32_t id, float2 speed) { Queue(HostCommand::Kind::SingleMove, id).speed = speed; }

void W::UpdateBezierMove(std::int32_t id, float2 startPos, float2 endPos, float controlXFactor, float controlYFactor,
                         float speed, std::int32_t luaID, std::int32_t callbackID, std::int32_t targetID) {
    HostCommand& c = Queue(HostCommand::Kind::BezierMove, id);
    c.pos = startPos;
    c.end = endPos;
    c.controlX = controlXFactor;
    c.controlY = controlYFactor;
    c.pathSpeed = speed;
    c.luaID = luaID;
    c.callbackID = callbackID;
    c.targetID = targetID;
}

void W::UpdateCircleMove(std::int32_t id, float radius, float period, float2 center, float startAngle, float moveDir,
                         std::int32_t luaID, std::int32_t callbackID) {
    HostCommand& c = Queue(HostCommand::Kind::CircleMove, id);
    c.radius = radius;
    c.period = period;
    c.pos = center;
    c.startAngle = startAngle;
    c.moveDir = moveDir;
    c.luaID = luaID;
    c.callbackID = callbackID;
}

void W::ChangeGravity(std::int32_t id, float gravity) { Queue(HostCommand::Kind::Gravity, id).gravity = gravity; }

void W::UpdateProp(std::int32_t id, float2 pos, Shape shape, float radius, float width, float height, float mass,
                   float2 speed, bool isTrigger, bool isStatic) {
    HostCommand& c = Queue(HostCommand::Kind::UpdateProp, id);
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

void W::RemoveObj(std::int32_t id) { Queue(HostCommand::Kind::Remove, id); }

// ---- construction, life cycle -------------------------------------------------------------------

W::PhysicWorldFloat() {
    worldType = PhysicWorldType::FLOAT;
    physicObjsDic.reserve(100);
    physicObjsPos.reserve(100);
    collisionResult.reserve(100);
    collisionResultChecking.reserve(100);
    roleAoiPos.reserve(2);
    commands.clear();  // commands queued for an earlier world are dropped
}

W::~PhysicWorldFloat() { CompleteStep(); }

// Waits once and then drops the handle, so repeated calls within a frame cost one check. It
// belongs to the host side: a job calling it would wait on its own chain.
void W::CompleteStep() {
    if (physicHandle.record) {
        engine::JobSystem::Instance().Complete(physicHandle);
        physicHandle = {};
    }
}

// Begins with no bodies and no queued commands, so AddObj calls made before Start are lost.
// Registered colliders and the collision filter are left as they are.
void W::Start() {
    CompleteStep();
    isRunning = true;
    DropCommands();
    physicObjsDic.clear();
    physicObjs.clear();
}

// The wait comes first because the jobs may still use the containers cleared below. Unlike Start,
// this also drops the colliders, the unread reports and the published positions.
void W::Stop() {
    CompleteStep();
    isRunning = false;
    DropCommands();
    physicObjsDic.clear();
    physicObjs.clear();
    colliderObjList.clear();
    callbackList.clear();
    physicObjsPos.clear();
    PhysicWorld::Stop();
}

void W::Dispose() {
    CompleteStep();
    isRunning = false;
    disposed_ = true;
    physicObjsDic = {};
    physicObjs = {};
    physicObjsPos = {};
    callbackList = {};
    collisionResult = {};
    others_ = {};
    monsters_ = {};
    sortScratch_ = {};
    subPositions_ = {};
    subRanges_ = {};
}

// ---- bodies -------------------------------------------------------------------------------------

W::Body* W::Find(std::int32_t id) {
    // A job may still be writing the body, hence the wait. The returned pointer lasts until a body
    // is added or removed, because either can move array elements.
    CompleteStep();
    auto it = physicObjsDic.find(id);
    return it == physicObjsDic.end() ? nullptr : &physicObjs[static_cast<std::size_t>(it->second)];
}

void W::AddBody(std::int32_t id, float2 pos, Shape shape, float radius, float width, float height, std::int32_t layer,
                float mass) {
    CompleteStep();
    if (physicObjsDic.count(id)) {
        ZLog::LogError("Try to Add exist ID:{0} To PhysicWorld", id);
        return;
    }
    Body& b = physicObjs.emplace_back();
    WorldCommands<W>::NewBody(b, id, pos, shape, radius, width, height, layer, mass);
    physicObjsDic.emplace(id, static_cast<std::int32_t>(physicObjs.size() - 1));
}

void W::RemoveBody(std::int32_t id) {
    CompleteStep();
    auto it = physicObjsDic.find(id);
    if (it == physicObjsDic.end()) {
        ZLog::LogWarningOrError("Physic Try to Remove not exist id:{0}", id);
        return;
    }
    const auto index = static_cast<std::size_t>(it->second);
    physicObjsDic.erase(it);
    // Fills the hole with the last body and points that body's entry at its new index. With five
    // bodies, removing index 1 copies index 4 into 1 and maps its id to 1; removing index 4 needs
    // no copy, as 4 + 1 is not below 5.
    if (index + 1 < physicObjs.size()) {
        physicObjs[index] = physicObjs.back();
        physicObjsDic[physicObjs[index].id] = static_cast<std::int32_t>(index);
    }
    physicObjs.pop_back();
}

bool W::HasFilter(std::int32_t key) const {
    for (std::int32_t k : CollisionFilter)
        if (k == key) return true;
    return false;
}

void W::AddFilter(std::int32_t key) {
    CompleteStep();
    if (!HasFilter(key)) CollisionFilter.push_back(key);
}

// Registering the same collider twice keeps one entry. There is no wait, because the jobs do not
// use colliderObjList.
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

void W::CommitBatch(const LuaTablePtr&) {
    CompleteStep();
    WorldCommands<W>::Decode(*this);
}

// ---- the step -----------------------------------------------------------------------------------

void W::Update(float deltaTime) {
    if (!isRunning) return;
    CompleteStep();
    if (std::isnan(deltaTime)) deltaTime = 0;
    // Collider positions go in before the commands run, so a body whose Add is still queued is not
    // found here and takes its collider's position from the next Update on.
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
    for (std::size_t i = 0; i < queued && i < commands.size(); ++i) commands[i].Execute(*this);
    // Removes only the records counted at the start. With 5 counted and 2 appended meanwhile, the
    // first 5 go and the 2 stay.
    commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(std::min(queued, commands.size())));
    // Runs after the queued commands and before the jobs are scheduled, so what the hook commits
    // takes part in this same step.
    if (BatchCommit && BatchCommit->IsAlive()) BatchCommit->Call();
    CompleteStep();  // the hook may have stepped nothing, but it may have scheduled through CommitBatch
    collisionResult.clear();
    physicLength = physicObjs.size();
    // An empty world (or one stopped from the hook) skips the step; its
    // pairs and positions are gone with its bodies, so nothing is handed on.
    if (!isRunning || physicLength == 0) {
        physicObjsPos.clear();
        return;
    }
    auto& jobs = engine::JobSystem::Instance();
    const bool rapid = OpenRapidCollsionCheck;
    // Stays empty in rapid mode, which leaves the pair job with nothing to wait for.
    engine::JobHandle h;
    if (!rapid)
        h = jobs.ScheduleParallelFor(ApplyMotion{physicObjs.data(), deltaTime}, static_cast<int>(physicLength),
                                     kMotionBatch);
    // Each job depends on the one before, so pairs and published positions see moved bodies, and
    // waiting on the last handle covers the whole chain.
    h = jobs.Schedule(UpdatePhysicWorld{this, deltaTime, rapid, MonsterLayer}, h);
    h = jobs.Schedule(RefreshAllPhysicPos{this}, h);
    physicHandle = jobs.Schedule(CheckAllPhysicCallback{this}, h);
}

// A negative sub means the body's own position. Otherwise sub counts from the start of the body's
// range: with first 6, sub 2 reads subPositions_[8].
float2 W::PositionOf(std::int32_t slot, std::int32_t sub) const {
    const Body& b = physicObjs[static_cast<std::size_t>(slot)];
    if (sub < 0) return b.pos;
    return subPositions_[static_cast<std::size_t>(subRanges_[static_cast<std::size_t>(slot)].first + sub)];
}

void W::StepMotionAndPairs(float dt, bool rapid, std::int32_t monster) {
    const std::size_t n = physicObjs.size();
    stepRapid_ = rapid;
    subPositions_.clear();
    subRanges_.assign(n, Body::SubRange{});
    if (rapid) {
        // The body's range is recorded in its own slot, whatever its id.
        struct RangeAt {
            std::vector<Body::SubRange>& ranges;
            std::size_t index;
            Body::SubRange& operator[](std::int32_t) { return ranges[index]; }
        };
        for (std::size_t i = 0; i < n; ++i) {
            Body& b = physicObjs[i];
            RangeAt at{subRanges_, i};
            b.ApplyPos(dt, b.id, subPositions_, at);
            b.velocity = {b.speed.x, b.speed.y};
        }
    }
    decided_.clear();
    others_.clear();
    monsters_.clear();
    oversized_.clear();
    // Comes after the rapid motion, so bodies still move when there is nothing to test.
    if (CollisionFilter.empty()) return;  // no pair can pass
    for (std::size_t i = 0; i < n; ++i)
        if (!physicObjs[i].isLogicUnit) AddCells(i, rapid, monster);
    SortCellEntries(others_, sortScratch_);
    SortCellEntries(monsters_, sortScratch_);
    ScanCellPairs(others_, [this](const CellEntry& a, const CellEntry& b) { PairTest(a.slot, a.sub, b.slot, b.sub); });
    ScanMonsterPairs(monsters_, others_,
                     [this](const CellEntry& m, const CellEntry& o) { PairTest(m.slot, m.sub, o.slot, o.sub); });
    ScanOversizedPairs(
        oversized_, n, [this](std::int32_t s) { return &physicObjs[static_cast<std::size_t>(s)]; },
        [this](std::int32_t s) {
            const Body::SubRange r = subRanges_[static_cast<std::size_t>(s)];
            return r.end - r.first;
        },
        monster, rapid, decided_, [this](std::int32_t a, std::int32_t sa, std::int32_t b, std::int32_t sb) { PairTest(a, sa, b, sb); });
}

void W::AddCells(std::size_t index, bool rapid, std::int32_t monster) {
    const Body& b = physicObjs[index];
    const auto slot = static_cast<std::int32_t>(index);
    const Body::SubRange r = rapid ? subRanges_[index] : Body::SubRange{};
    // The cells are counted before any entry is added, so an oversized body leaves nothing in the
    // grid.
    double total = b.CellsOf(b.pos).count();
    for (std::int32_t k = r.first; k < r.end; ++k) total += b.CellsOf(subPositions_[static_cast<std::size_t>(k)]).count();
    if (total > kMaxCellsPerBody) {
        oversized_.push_back(slot);
        return;
    }
    // The layer is tested as a bit mask: layer 6 with monster 4 has a common bit and goes to
    // monsters_, layer 3 has none and goes to others_.
    std::vector<CellEntry>& list = (b.layer & monster) != 0 ? monsters_ : others_;
    Body::EmitCells(b.CellsOf(b.pos), [&](std::uint32_t key) { list.push_back(CellEntry{key, b.id, -1, slot}); });
    for (std::int32_t k = r.first; k < r.end; ++k) {
        const std::int32_t sub = k - r.first;
        Body::EmitCells(b.CellsOf(subPositions_[static_cast<std::size_t>(k)]),
                        [&](std::uint32_t key) { list.push_back(CellEntry{key, b.id, sub, slot}); });
    }
}

// Runs inside the job, so it indexes physicObjs directly instead of calling Find, which waits for
// the chain.
void W::PairTest(std::int32_t slotA, std::int32_t subA, std::int32_t slotB, std::int32_t subB) {
    const Body& A = physicObjs[static_cast<std::size_t>(slotA)];
    const Body& B = physicObjs[static_cast<std::size_t>(slotB)];
    TestPair(A, PositionOf(slotA, subA), B, PositionOf(slotB, subB), stepRapid_,
             [this](std::int32_t key) { return HasFilter(key); }, decided_, collisionResult);
}

// ---- readers ------------------------------------------------------------------------------------

void W::Finish() {
    CompleteStep();
    // Appends, so pairs from several steps can gather in collisionResultChecking. Calling Finish
    // twice after one Update adds the same pairs twice.
    collisionResultChecking.insert(collisionResultChecking.end(), collisionResult.begin(), collisionResult.end());
    for (const auto& ref : colliderObjList) {
        ColliderObj* c = ref.get();
        if (!c || !c->AutoAsyncTransform) continue;
        if (const Body* b = Find(c->id)) c->UpdatePos({b->pos.x, b->pos.y});
    }
}

void W::GetCallback() {
    CompleteStep();
    PushAndClear(callbackList);
}

void W::PullAllPos() {
    CompleteStep();
    lua_State* L = ScriptState();
    lua_getglobal(L, "PhysicPosition");
    if (!lua_istable(L, -1)) {
        WarnNoPositionTable();
        return;
    }
    WritePositionRows(L, physicObjsPos.size(), [&](auto&& row) {
        for (const PositionEntry& e : physicObjsPos) row(e.id, e.pos);
    });
}

void W::AsyncRenderObjPos(std::vector<SpriteRenderObj>* sprites, bool needCircleShadow, float circleShadowYOffset,
                          float CircleShadowXOffset) {
    CompleteStep();
    if (!sprites) return;
    RenderObjGroup* shadows = RenderObj::CircleShadowROG;
    for (SpriteRenderObj& s : *sprites) {
        auto it = physicObjsDic.find(s.id);
        if (it == physicObjsDic.end()) break;  // the later sprites keep their positions this frame
        const float2 p = physicObjs[static_cast<std::size_t>(it->second)].pos;
        s.pos.x = p.x;
        s.pos.y = p.y;
        // The offsets grow with the sprite: scale 2 with a Y offset of 0.5 gives 1. Without a
        // shadow group the sprite still gets its position.
        if (s.needUpdateCircleShadow && needCircleShadow && shadows)
            shadows->UpdateCircleShadowPos(s.id, p, s.scale * circleShadowYOffset, s.scale * CircleShadowXOffset);
    }
}

}  // namespace wc::GameClient
