// The body world, scene colliders and the area-of-interest tracker. The
// world's batch and result functions are stack-direct: the batch is read
// straight from stack slot 2 and the host pushes its result table itself.
#include <memory>

#include "bindings/wraps/Wraps.h"
#include "script/LuaScriptMgr.h"
#include "world2d/Aoi.h"
#include "world2d/ColliderObj.h"
#include "world2d/PhysicWorldFloatNoTorv.h"

namespace wc::bind {
namespace {

using GameClient::ColliderObj;
using GameClient::PhysicWorld;
using GameClient::PhysicWorldFloatNoTorv;

// (instance, batch): the batch goes on top again and the host reads slot 2.
template <class C> int CommitBatchDirect(lua_State* L) {
    return Frame(L, [L] {
        LuaStack::CheckArgsCount(L, 2);
        CallScope scope;
        C* self = InstanceOf<C>(L, true);
        if (lua_type(L, 2) != LUA_TTABLE) TypeError(L, 2, "table");
        lua_pushvalue(L, 2);
        PhysicWorld::CallState call(L);
        self->CommitBatch(nullptr);
        return 0;
    });
}

// (batch): a copy of it on top puts it at slot 2 for the host.
int CommitChangeDirect(lua_State* L) {
    return Frame(L, [L] {
        LuaStack::CheckArgsCount(L, 1);
        if (lua_type(L, 1) != LUA_TTABLE) TypeError(L, 1, "table");
        lua_pushvalue(L, 1);
        PhysicWorld::CallState call(L);
        PhysicWorld::CommitChange(nullptr);
        return 0;
    });
}

// (instance): the host pushes exactly one value, the result.
template <class C, void (C::*F)()> int PushesOne(lua_State* L) {
    return Frame(L, [L] {
        LuaStack::CheckArgsCount(L, 1);
        CallScope scope;
        C* self = InstanceOf<C>(L, true);
        PhysicWorld::CallState call(L);
        (self->*F)();
        return 1;
    });
}

int GetCollisionListDirect(lua_State* L) {
    return Frame(L, [L] {
        LuaStack::CheckArgsCount(L, 0);
        PhysicWorld::CallState call(L);
        PhysicWorld::GetCollisionList();
        return 1;
    });
}

std::shared_ptr<PhysicWorld> NewWorld() { return std::make_shared<PhysicWorld>(); }
std::shared_ptr<PhysicWorldFloatNoTorv> NewMainThreadWorld() { return std::make_shared<PhysicWorldFloatNoTorv>(); }

auto AoiGetInstance() { return Unowned{&Aoi::GetInstance()}; }
std::shared_ptr<Aoi> NewAoi() { return std::make_shared<Aoi>(); }

}  // namespace

ClassReg ColliderObjWrap() {
    using C = ColliderObj;
    LuaType::Declare<C, engine::Behaviour>("GameClient.ColliderObj");
    using GameClient::Shape;
    DeclareEnum<Shape>({{"Circle", Shape::Circle}, {"Rectangle", Shape::Rectangle}});
    return {LuaType::Of<C>(), LuaType::Of<engine::Behaviour>(), "ColliderObj", false,
            {
                Fn<C, "AddToPhysicWorld", &C::AddToPhysicWorld>(),
                EqEntry<C>(),
                ToStringFn(),
                Var<C, "shape", &C::shape>(),
                Var<C, "Size", &C::Size>(),
                Var<C, "Offset", &C::Offset>(),
                Var<C, "radius", &C::radius>(),
                Var<C, "isTrigger", &C::isTrigger>(),
                Var<C, "layer", &C::layer>(),
                Var<C, "AutoAsyncTransform", &C::AutoAsyncTransform>(),
                Var<C, "AutoChangeRotation", &C::AutoChangeRotation>(),
                Var<C, "id", &C::id>(),
                ClassTypeEntry<C>(),
            }};
}

ClassReg PhysicWorldWrap() {
    using W = PhysicWorld;
    LuaType::Declare<W>("GameClient.PhysicWorld");
    return {LuaType::Of<W>(), LuaType::Root(), "PhysicWorld", false,
            {
                Raw<W, LuaTablePtr(W&)>("PullAllPos", &PushesOne<W, &W::PullAllPos>),
                Fn<W, "Update", &W::Update>(),
                Fn<W, "Finish", &W::Finish>(),
                Fn<W, "Start", &W::Start>(),
                Fn<W, "Stop", &W::Stop>(),
                Raw<W, LuaTablePtr(W&)>("GetCallback", &PushesOne<W, &W::GetCallback>),
                Raw<W, void(W&, LuaTablePtr)>("CommitBatch", &CommitBatchDirect<W>),
                Raw<W, LuaTablePtr()>("GetCollisionList", &GetCollisionListDirect),
                Fn<W, "IsWXRender", &W::IsWXRender>(),
                Fn<W, "CacheTransform", &W::CacheTransform>(),
                Fn<W, "UnCacheTransform", &W::UnCacheTransform>(),
                Fn<W, "CacheColliderObj", &W::CacheColliderObj>(),
                Fn<W, "UnCacheColliderObj", &W::UnCacheColliderObj>(),
                Raw<W, void(LuaTablePtr)>("CommitChange", &CommitChangeDirect),
                Ctor<W, &NewWorld>(),
                ToStringFn(),
                Var<W, "Instance", &W::Instance>(),
                Var<W, "OpenRapidCollsionCheck", &W::OpenRapidCollsionCheck>(),
                Var<W, "BatchCommit", &W::BatchCommit>(),
                Var<W, "UseUnSafeMethod", &W::UseUnSafeMethod>(),
                ClassTypeEntry<W>(),
            }};
}

ClassReg PhysicWorldFloatNoTorvWrap() {
    using W = PhysicWorldFloatNoTorv;
    using B = PhysicWorld;
    LuaType::Declare<W, B>("GameClient.PhysicWorldFloatNoTorv");
    return {LuaType::Of<W>(), LuaType::Of<B>(), "PhysicWorldFloatNoTorv", false,
            {
                Raw<W, LuaTablePtr(W&)>("PullAllPos", &PushesOne<W, &W::PullAllPos>),
                Fn<W, "Update", &W::Update>(),
                Raw<W, void(W&, LuaTablePtr)>("CommitBatch", &CommitBatchDirect<W>),
                Fn<W, "Finish", &W::Finish>(),
                Fn<W, "Start", &W::Start>(),
                Fn<W, "Stop", &W::Stop>(),
                Raw<W, LuaTablePtr(W&)>("GetCallback", &PushesOne<W, &W::GetCallback>),
                Ctor<W, &NewMainThreadWorld>(),
                ToStringFn(),
                ClassTypeEntry<W>(),
            }};
}

ClassReg AoiWrap() {
    LuaType::Declare<Aoi>("Aoi");
    return {LuaType::Of<Aoi>(), LuaType::Root(), "Aoi", false,
            {
                Fn<Aoi, "GetInstance", &AoiGetInstance>(),
                Ctor<Aoi, &NewAoi>(),
                ToStringFn(),
                ClassTypeEntry<Aoi>(),
            }};
}

}  // namespace wc::bind
