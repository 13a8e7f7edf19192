#pragma once
// The body world as the scripts and the host see it: the shared enums and
// settings, the operations every variant has (in a fixed order), the flat
// batch reader, the transform batch, and the collision list.
//
// A batch is a Lua array at stack slot 2 of the current call: element 1 is
// the command count, then each command's opcode and its arguments, with no
// per-command length. The reader keeps one cursor shared by every batch; a
// batch is read to its end before the next one starts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "script/LuaValue.h"
#include "world2d/ColliderObj.h"
#include "world2d/PhysicBody.h"

namespace wc::GameClient {

struct SpriteRenderObj;

class PhysicWorld {
public:
    using Shape = GameClient::Shape;
    using MoveType = GameClient::MoveType;
    enum class PhysicWorldType : std::int32_t { FLOAT = 0, FLOATNOTORV = 1, FIXED = 2, CPP = 3 };
    enum class TransformCommand : std::int32_t {
        LocalPosition = 0,
        LocalRotation = 1,
        LocalScale = 2,
        UpdateProp = 3,
        FadeIn = 4,
        SetProp = 5,
        SetLayer = 6,
        SetSpeed = 7,
        SetActive = 8,
        AddToPhysicWorld = 9,
        EnabledTrail = 10,
        SetPhysicID = 11,
        SetEnable = 12,
        SetAlpha = 13,
        DisablePhysic = 14,
        SetRenderVisible = 15,
        UpdateCircleMove = 16,
        UpdateBezierMove = 17,
    };

    // Transforms and colliders cached by the scripts for the transform batch.
    static inline std::unordered_map<std::int32_t, engine::Ref<engine::Transform>> cacheTransfrom;
    static inline std::unordered_map<std::int32_t, engine::Ref<ColliderObj>> cacheColliderObjs;
    // The active world, set by the scripts; host callers do nothing while it
    // is null.
    static inline std::shared_ptr<PhysicWorld> Instance;
    static inline bool OpenRapidCollsionCheck = false;
    static inline std::int32_t MonsterLayer = 2;
    static inline bool UseUnSafeMethod = false;

    // Pairs waiting for GetCollisionList; Finish appends each step's pairs.
    std::vector<std::int64_t> collisionResultChecking;
    PhysicWorldType worldType = PhysicWorldType::FLOAT;
    // The scripts' batch hook, called once inside every Update of a running
    // world.
    LuaFunctionPtr BatchCommit;
    // Guards a push pass between overlapping bodies that nothing enables.
    bool openCollisionPush = false;

    PhysicWorld() = default;
    PhysicWorld(const PhysicWorld&) = delete;
    PhysicWorld& operator=(const PhysicWorld&) = delete;
    virtual ~PhysicWorld() = default;

    virtual void Dispose() {}
    // Leaves one value on the script manager's stack: the table written.
    virtual void PullAllPos();
    virtual void AddObj(std::int32_t /*id*/, std::int32_t /*layer*/, float2 /*pos*/, Shape /*shape*/,
                        float /*radius*/, float /*width*/, float /*height*/, float /*mass*/, bool /*isTrigger*/,
                        bool /*isStatic*/, bool /*isLogicUnit*/) {}
    virtual void UpdateSigleMove(std::int32_t /*id*/, float2 /*speed*/) {}
    virtual void UpdateBezierMove(std::int32_t /*id*/, float2 /*startPos*/, float2 /*endPos*/,
                                  float /*controlXFactor*/, float /*controlYFactor*/, float /*speed*/,
                                  std::int32_t /*luaID*/, std::int32_t /*callbackID*/, std::int32_t /*targetID*/) {}
    virtual void UpdateCircleMove(std::int32_t /*id*/, float /*radius*/, float /*period*/, float2 /*center*/,
                                  float /*startAngle*/, float /*moveDir*/, std::int32_t /*luaID*/,
                                  std::int32_t /*callbackID*/) {}
    virtual void ChangeGravity(std::int32_t /*id*/, float /*gravity*/) {}
    virtual void UpdateProp(std::int32_t /*id*/, float2 /*pos*/, Shape /*shape*/, float /*radius*/, float /*width*/,
                            float /*height*/, float /*mass*/, float2 /*speed*/, bool /*isTrigger*/,
                            bool /*isStatic*/) {}
    virtual void RemoveObj(std::int32_t /*id*/) {}
    virtual void Update(float /*deltaTime*/) {}
    virtual void RegisterColObj(ColliderObj* /*collider*/) {}
    virtual void UnRegisterColObj(ColliderObj* /*collider*/) {}
    virtual void Finish() {}
    virtual void Start() {}
    // Stops and empties the world; the base clears the transform cache
    // (variants call it last).
    virtual void Stop() { cacheTransfrom.clear(); }
    // Leaves one value on the script manager's stack: a new array.
    virtual void GetCallback();
    virtual void CommitBatch(const LuaTablePtr& /*commands*/) {}
    virtual void AsyncRenderObjPos(std::vector<SpriteRenderObj>* /*sprites*/, bool /*needCircleShadow*/,
                                   float /*circleShadowYOffset*/, float /*CircleShadowXOffset*/) {}

    // Leaves one value on the stack: the pairs gathered by Finish since the
    // last call, as (smaller id, larger id) per pair; empty without a world.
    static void GetCollisionList();
    static bool IsWXRender() { return false; }
    static void CacheTransform(std::int32_t id, engine::Transform* transform);
    static void UnCacheTransform(std::int32_t id);
    static void CacheColliderObj(std::int32_t id, ColliderObj* collider);
    static void UnCacheColliderObj(std::int32_t id);
    // Decodes and applies one transform batch (read at stack slot 2).
    static void CommitChange(const LuaTablePtr& commands);
    static std::int32_t GetFilter(std::int32_t layerA, std::int32_t layerB) { return layerA | layerB; }

    // The Lua state batches are read from and results pushed onto: the
    // calling binding's while one runs (a script may call from a coroutine),
    // else the script manager's.
    static lua_State* ScriptState();
    class CallState {
    public:
        explicit CallState(lua_State* L) : saved_(callState_) { callState_ = L; }
        ~CallState() { callState_ = saved_; }
        CallState(const CallState&) = delete;
        CallState& operator=(const CallState&) = delete;

    private:
        lua_State* saved_;
    };

    // The pair key: the smaller id in the low 32 bits, the larger in the high.
    static std::int64_t GetCollisionPair(std::int32_t a, std::int32_t b) {
        const std::int32_t lo = a < b ? a : b, hi = a < b ? b : a;
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(hi)) << 32) |
                                         static_cast<std::uint32_t>(lo));
    }
    static void SpliteCollision(std::int64_t key, std::int32_t& a, std::int32_t& b) {
        const auto u = static_cast<std::uint64_t>(key);
        a = static_cast<std::int32_t>(static_cast<std::uint32_t>(u & 0xFFFFFFFFu));
        b = static_cast<std::int32_t>(static_cast<std::uint32_t>(u >> 32));
    }

    // The batch reader. Begin binds it to the array at slot 2 of the script
    // manager's stack; every read takes the next element with a raw index.
    class PhysicCommandBase {
    public:
        static inline std::int32_t currentIndex = 0;

        // Starts a batch: false (nothing to read) when slot 2 is no table.
        static bool Begin();
        // True while the cursor is inside the array: counts read from a
        // batch stop at its length.
        static bool More() { return static_cast<std::size_t>(currentIndex) < length_; }

        static std::int32_t GetNextInt() {
            lua_rawgeti(L_, 2, ++currentIndex);
            const double v = lua_tonumber(L_, -1);
            lua_pop(L_, 1);
            return ToInt(v);
        }
        static float GetNextFloat() {
            lua_rawgeti(L_, 2, ++currentIndex);
            const double v = lua_tonumber(L_, -1);
            lua_pop(L_, 1);
            return ToFloat(v);
        }
        static bool GetNextBool() {
            lua_rawgeti(L_, 2, ++currentIndex);
            const bool v = lua_toboolean(L_, -1) != 0;
            lua_pop(L_, 1);
            return v;
        }
        // A string, or the text of a number; false (and "") for anything else.
        static bool GetNextString(std::string& out) {
            lua_rawgeti(L_, 2, ++currentIndex);
            const int t = lua_type(L_, -1);
            bool ok = false;
            out.clear();
            if (t == LUA_TSTRING || t == LUA_TNUMBER) {
                std::size_t n = 0;
                const char* s = lua_tolstring(L_, -1, &n);
                out.assign(s, n);
                ok = true;
            }
            lua_pop(L_, 1);
            return ok;
        }
        static float2 GetNextFloat2() {
            const float x = GetNextFloat();
            return {x, GetNextFloat()};
        }

        // One rule for every number a batch carries. An int: NaN reads 0,
        // the value is truncated toward zero and held to the 64-bit range,
        // then its low 32 bits are taken. A float: NaN reads 0 and values
        // beyond the float range saturate.
        static std::int32_t ToInt(double v);
        static float ToFloat(double v);

    private:
        static inline lua_State* L_ = nullptr;
        static inline std::size_t length_ = 0;
    };

protected:
    // "PhysicPosition" missing or not a table: one warning per world.
    void WarnNoPositionTable();
    // Pushes a new array 1..n of the list's values and empties the list.
    static void PushAndClear(std::vector<std::int32_t>& list);
    // Writes the position rows into the table on top of the stack: element 0
    // the count, then x, y, id per body; each(row) calls row(id, pos) per body.
    template <class Each> static void WritePositionRows(lua_State* L, std::size_t count, Each&& each) {
        lua_pushinteger(L, static_cast<lua_Integer>(count));
        lua_rawseti(L, -2, 0);
        int k = 0;
        each([&](std::int32_t id, float2 pos) {
            lua_pushnumber(L, pos.x);
            lua_rawseti(L, -2, ++k);
            lua_pushnumber(L, pos.y);
            lua_rawseti(L, -2, ++k);
            lua_pushinteger(L, id);
            lua_rawseti(L, -2, ++k);
        });
    }

private:
    static inline lua_State* callState_ = nullptr;
    bool warnedNoPositionTable_ = false;
};

}  // namespace wc::GameClient
