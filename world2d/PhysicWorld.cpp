/*
 * Applies flat Lua command arrays to cached transforms and colliders, and hands gathered results
 * back to scripts as new Lua arrays. CommitChange binds the shared reader to the batch, then for
 * each command takes an opcode, an id and that opcode's arguments, looks the id up in one of the
 * two static caches and forwards the values. Because a command carries no length, each branch must
 * consume exactly what the script wrote, or everything after it is misread. Reads and results both
 * go through ScriptState, so they stay on the same Lua stack within one call.
 */
#include "world2d/PhysicWorld.h"

#include <cmath>
#include <limits>

#include "core/helpers/RenderUtil.h"
#include "core/log/ZLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/MathQuaternion.h"
#include "engine/time/Time.h"
#include "script/LuaScriptMgr.h"
#include "world2d/ColliderObj.h"

namespace wc::GameClient {

lua_State* PhysicWorld::ScriptState() { return callState_ ? callState_ : LuaScriptMgr::GetInstance().GetL(); }

// ---- the batch reader ---------------------------------------------------------------------------

bool PhysicWorld::PhysicCommandBase::Begin() {
    // Reads increment the cursor before indexing, so 0 makes the next read return element 1, the
    // command count.
    currentIndex = 0;
    L_ = ScriptState();
    // Zeroed before the check, so after a failed Begin, More() is false rather than using the
    // previous batch's length.
    length_ = 0;
    if (L_ == nullptr || lua_gettop(L_) < 2 || lua_type(L_, 2) != LUA_TTABLE) return false;
    length_ = lua_objlen(L_, 2);
    return true;
}

// Examples: -2.7 gives -2, and 4294967295 gives -1 because its low 32 bits are all ones.
std::int32_t PhysicWorld::PhysicCommandBase::ToInt(double v) {
    if (std::isnan(v)) return 0;
    v = std::trunc(v);
    std::int64_t wide;
    // Converting an out-of-range double to an integer is undefined, so the ends are handled first.
    // The upper literal rounds to 2^63, which itself does not fit, hence >= there.
    if (v <= -9223372036854775808.0) wide = std::numeric_limits<std::int64_t>::min();
    else if (v >= 9223372036854775807.0) wide = std::numeric_limits<std::int64_t>::max();
    else wide = static_cast<std::int64_t>(v);
    // Going through unsigned types keeps the low 32 bits: positive infinity, held to the 64-bit
    // maximum, becomes -1, and negative infinity becomes 0.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

// Infinities saturate too, so a number taken from a batch is finite by the time it reaches a
// transform or collider.
float PhysicWorld::PhysicCommandBase::ToFloat(double v) {
    if (std::isnan(v)) return 0;
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax) return std::numeric_limits<float>::max();
    if (v < -kMax) return -std::numeric_limits<float>::max();
    return static_cast<float>(v);
}

// ---- results ------------------------------------------------------------------------------------

void PhysicWorld::PullAllPos() { lua_pushnil(ScriptState()); }

void PhysicWorld::GetCallback() { lua_createtable(ScriptState(), 0, 0); }

void PhysicWorld::PushAndClear(std::vector<std::int32_t>& list) {
    lua_State* L = ScriptState();
    lua_createtable(L, static_cast<int>(list.size()), 0);
    int k = 0;
    for (std::int32_t v : list) {
        lua_pushinteger(L, v);
        // lua_rawseti pops the value, so the table is back on top for the next round and is what
        // remains for the caller.
        lua_rawseti(L, -2, ++k);
    }
    list.clear();
}

void PhysicWorld::WarnNoPositionTable() {
    if (warnedNoPositionTable_) return;
    warnedNoPositionTable_ = true;
    ZLog::LogWarning("PhysicPosition is not a table: body positions are not published");
}

void PhysicWorld::GetCollisionList() {
    lua_State* L = ScriptState();
    PhysicWorld* world = Instance.get();
    // Without a world the script still gets a table, so it can loop over the result without a nil
    // check.
    if (world == nullptr) {
        lua_createtable(L, 0, 0);
        return;
    }
    std::vector<std::int64_t>& pairs = world->collisionResultChecking;
    // Two elements per pair. This is only a preallocation hint, capped so that the cast to int
    // cannot overflow; the table still grows if there are more.
    lua_createtable(L, static_cast<int>(std::min<std::size_t>(pairs.size() * 2, 1u << 30)), 0);
    int k = 0;
    for (std::int64_t key : pairs) {
        std::int32_t a, b;
        // A key built from ids 7 and 3 is pushed as 3, then 7.
        SpliteCollision(key, a, b);
        lua_pushinteger(L, a);
        lua_rawseti(L, -2, ++k);
        lua_pushinteger(L, b);
        lua_rawseti(L, -2, ++k);
    }
    // Emptied after copying, so a later call does not report the same pairs again.
    pairs.clear();
}

// ---- caches -------------------------------------------------------------------------------------

void PhysicWorld::CacheTransform(std::int32_t id, engine::Transform* transform) {
    // Caching an id again replaces its earlier entry.
    cacheTransfrom[id] = engine::Ref<engine::Transform>(transform);
}
void PhysicWorld::UnCacheTransform(std::int32_t id) { cacheTransfrom.erase(id); }
void PhysicWorld::CacheColliderObj(std::int32_t id, ColliderObj* collider) {
    // The base Stop clears the transform cache but leaves this map alone.
    cacheColliderObjs[id] = engine::Ref<ColliderObj>(collider);
}
void PhysicWorld::UnCacheColliderObj(std::int32_t id) { cacheColliderObjs.erase(id); }

// ---- the transform batch ------------------------------------------------------------------------

namespace {

engine::Transform* FindTransform(std::int32_t id) {
    auto it = PhysicWorld::cacheTransfrom.find(id);
    if (it == PhysicWorld::cacheTransfrom.end()) return nullptr;
    engine::Transform* t = it->second.get();
    // An entry may remain after its game object is gone. It then counts as not found, though it
    // stays in the map.
    return (t && t->gameObject()) ? t : nullptr;
}

ColliderObj* FindCollider(std::int32_t id) {
    auto it = PhysicWorld::cacheColliderObjs.find(id);
    if (it == PhysicWorld::cacheColliderObjs.end()) return nullptr;
    ColliderObj* c = it->second.get();
    return (c && c->gameObject()) ? c : nullptr;
}

}  // namespace

void PhysicWorld::CommitChange(const LuaTablePtr&) {
    using R = PhysicCommandBase;
    using TC = TransformCommand;
    if (!R::Begin()) return;
    const std::int32_t n = R::GetNextInt();
    // Both limits matter: a count larger than the data stops at the array's end. For {2, 8, 5,
    // true}, n is 2, SetActive runs for id 5, the cursor reaches 4 and the loop ends. More() is
    // not checked inside a command, so arguments absent from the last one read as 0 or false.
    for (std::int32_t c = 0; c < n && R::More(); ++c) {
        const std::int32_t op = R::GetNextInt();
        // The upper bound is the last enumerator; a command added after it must move this bound
        // too.
        if (op < 0 || op > static_cast<std::int32_t>(TC::UpdateBezierMove)) {
            ZLog::LogError("CommitChange ,Error CMD {0}", op);
            // An unknown opcode has no known argument count, so just the opcode is skipped and the
            // next element is taken as an opcode. Each such miss uses up one of the n commands.
            continue;
        }
        const std::int32_t id = R::GetNextInt();
        // The cursor is static: a handler called below that started another batch would rewind it
        // and break the rest of this one.
        switch (static_cast<TC>(op)) {
            case TC::LocalPosition: {
                // Arguments are read before the lookup, here and in the other branches, so a
                // command for an unknown id still moves the cursor past its data.
                const float2 p = R::GetNextFloat2();
                if (engine::Transform* t = FindTransform(id)) t->set_localPosition({p.x, p.y, 0});
                break;
            }
            case TC::LocalRotation: {
                // Separate declarators are evaluated left to right. Reading inside the
                // constructor's argument list would leave the order unspecified and could swap
                // components.
                const float x = R::GetNextFloat(), y = R::GetNextFloat(), z = R::GetNextFloat(),
                            w = R::GetNextFloat();
                if (engine::Transform* t = FindTransform(id)) t->set_localRotation(engine::Quaternion(x, y, z, w));
                break;
            }
            case TC::LocalScale: {
                const float x = R::GetNextFloat(), y = R::GetNextFloat(), z = R::GetNextFloat();
                if (engine::Transform* t = FindTransform(id)) t->set_localScale({x, y, z});
                break;
            }
            case TC::UpdateProp:
                if (ColliderObj* o = FindCollider(id)) o->UpdateProp();
                break;
            case TC::FadeIn: {
                const float time = R::GetNextFloat();
                const bool in = R::GetNextBool();
                const float maxAlpha = R::GetNextFloat();
                if (ColliderObj* o = FindCollider(id)) o->FadeIn(time, in, maxAlpha);
                break;
            }
            case TC::SetProp: {
                const std::int32_t shape = R::GetNextInt();
                const float radius = R::GetNextFloat();
                const float2 size = R::GetNextFloat2();
                // Assigns the collider's fields and nothing more; UpdateProp and AddToPhysicWorld
                // are commands of their own.
                if (ColliderObj* o = FindCollider(id)) {
                    o->shape = static_cast<Shape>(shape);
                    o->radius = radius;
                    o->Size = {size.x, size.y};
                }
                break;
            }
            case TC::SetLayer: {
                const std::int32_t layer = R::GetNextInt();
                if (ColliderObj* o = FindCollider(id)) o->layer = layer;
                break;
            }
            case TC::SetSpeed: {
                const float2 s = R::GetNextFloat2();
                if (ColliderObj* o = FindCollider(id)) o->Speed = {s.x, s.y};
                break;
            }
            case TC::SetActive: {
                const bool active = R::GetNextBool();
                if (engine::Transform* t = FindTransform(id)) t->gameObject()->SetActive(active);
                else ZLog::Log("Can't Find {0} to Set Active", id);
                break;
            }
            case TC::AddToPhysicWorld:
                if (ColliderObj* o = FindCollider(id)) o->AddToPhysicWorld();
                break;
            case TC::EnabledTrail: {
                const bool enable = R::GetNextBool();
                if (engine::Transform* t = FindTransform(id)) RenderUtil::EnabledTrail(t->gameObject(), enable);
                break;
            }
            case TC::SetPhysicID: {
                const std::int32_t newId = R::GetNextInt();
                // The cache key does not change: later commands in the batch must still address
                // this collider by the old id.
                if (ColliderObj* o = FindCollider(id)) o->id = newId;
                break;
            }
            case TC::SetEnable: {
                const bool enable = R::GetNextBool();
                if (ColliderObj* o = FindCollider(id)) o->set_enabled(enable);
                break;
            }
            case TC::SetAlpha: {
                const float alpha = R::GetNextFloat();
                if (ColliderObj* o = FindCollider(id)) o->SetAlpha(alpha);
                break;
            }
            // A missing collider is logged as an error here, while most other commands skip an
            // unknown id silently.
            case TC::DisablePhysic:
                if (ColliderObj* o = FindCollider(id)) o->RemoveFromPhysicWorld();
                else ZLog::LogError("Can't find {0} to DisablePhysic", id);
                break;
            case TC::SetRenderVisible: {
                const bool visible = R::GetNextBool();
                if (ColliderObj* o = FindCollider(id)) o->SetRenderVisible(visible);
                break;
            }
            // Seven numbers follow the id. The id itself is passed on ahead of callbackID, so the
            // batch does not carry it twice.
            case TC::UpdateCircleMove: {
                const float radius = R::GetNextFloat(), period = R::GetNextFloat();
                const float2 center = R::GetNextFloat2();
                const float startAngle = R::GetNextFloat(), moveDir = R::GetNextFloat();
                const std::int32_t callbackID = R::GetNextInt();
                if (ColliderObj* o = FindCollider(id))
                    o->UpdateCircleMove(radius, period, {center.x, center.y}, startAngle, moveDir, id, callbackID);
                break;
            }
            // Nine numbers follow the id: two points, two control factors, speed, callback and
            // target. The batch puts the callback before the target, and the reads must keep that
            // order.
            case TC::UpdateBezierMove: {
                const float2 start = R::GetNextFloat2(), end = R::GetNextFloat2();
                const float cx = R::GetNextFloat(), cy = R::GetNextFloat(), speed = R::GetNextFloat();
                const std::int32_t callbackID = R::GetNextInt(), targetID = R::GetNextInt();
                if (ColliderObj* o = FindCollider(id))
                    o->UpdateBezierMove({start.x, start.y}, {end.x, end.y}, cx, cy, speed, id, callbackID, targetID);
                break;
            }
        }
    }
}

}  // namespace wc::GameClient
