// Arbitrary arrays as world batches and transform batches on a running
// main-thread world with cached colliders: no crash, no hang, and no NaN
// among the published positions.
#include <cmath>
#include <cstdlib>
#include <memory>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "fuzz/world2d/BatchBytes.h"
#include "world2d/ColliderObj.h"
#include "world2d/PhysicWorldFloatNoTorv.h"

using wc::GameClient::ColliderObj;
using wc::GameClient::PhysicWorld;
using wc::GameClient::PhysicWorldFloatNoTorv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    lua_State* L = luaL_newstate();
    {
        // The inner block ends the call state's life before lua_close destroys L.
        PhysicWorld::CallState call(L);
        auto world = std::make_shared<PhysicWorldFloatNoTorv>();
        PhysicWorld::Instance = world;
        PhysicWorld::OpenRapidCollsionCheck = (data[0] & 1) != 0;
        PhysicWorld::UseUnSafeMethod = (data[0] & 2) != 0;
        world->Start();
        // Ids 0 to 2 are cached with both a transform and a collider, so small ids in a batch can
        // match live objects.
        for (int i = 0; i < 3; ++i) {
            auto* go = engine::GameObject::Create("fuzz");
            auto* c = go->AddComponent<ColliderObj>();
            c->id = i;
            c->AutoAsyncTransform = true;
            PhysicWorld::CacheTransform(i, go->transform());
            PhysicWorld::CacheColliderObj(i, c);
        }
        // The table has to exist before the first round, because the positions are read back from
        // this global after PullAllPos.
        lua_createtable(L, 0, 0);
        lua_setglobal(L, "PhysicPosition");
        std::size_t p = 1;
        int round = 0;
        while (p < size && round < 16) {
            lua_settop(L, 0);
            // The nil takes stack slot 1 and the array slot 2. Each PushArray uses at least one
            // byte here, so the loop ends even without the limit of 16 rounds.
            lua_pushnil(L);
            p += w2dfuzz::PushArray(L, data + p, size - p, 4096);
            // Even rounds commit a world batch and odd rounds a transform batch, so the two kinds
            // alternate on the same world.
            if (round % 2 == 0) world->CommitBatch(nullptr);
            else PhysicWorld::CommitChange(nullptr);
            lua_settop(L, 0);
            world->Update(round % 3 == 0 ? 0.016f : 1.0f);
            world->Finish();
            world->PullAllPos();
            lua_getglobal(L, "PhysicPosition");
            const int n = static_cast<int>(world->BodyCount());
            // Reads three numbers for each body, so two bodies cover indices 1 to 6. A missing
            // entry converts to 0 and passes; only NaN aborts.
            for (int k = 1; k <= 3 * n; ++k) {
                lua_rawgeti(L, -1, k);
                if (std::isnan(lua_tonumber(L, -1))) std::abort();
                lua_pop(L, 1);
            }
            lua_settop(L, 0);
            world->GetCallback();
            PhysicWorld::GetCollisionList();
            lua_settop(L, 0);
            ++round;
        }
        // The world is stopped first, then the static instance, collider cache and command list
        // are emptied so that nothing carries over. The cached collider pointers go before
        // DestroyAll removes their objects.
        world->Stop();
        PhysicWorld::Instance = nullptr;
        PhysicWorld::cacheColliderObjs.clear();
        PhysicWorldFloatNoTorv::commands.clear();
        engine::Scene::DestroyAll();
    }
    lua_close(L);
    return 0;
}
