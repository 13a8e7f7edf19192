// The body world, scene colliders and the area-of-interest tracker. The
// world's batch and result functions are stack-direct: the batch is read
// straight from stack slot 2 and the host pushes its result table itself.
#include <memory>

#include "bindings/wraps/Wraps.h"
#include "script/LuaScriptMgr.h"
#include "ui/toolkit/UITexture.h"
#include "world2d/Aoi.h"
#include "world2d/ColliderObj.h"
#include "world2d/FlashText.h"
#include "world2d/PhysicWorldFloat.h"
#include "world2d/PhysicWorldFloatNoTorv.h"
#include "world2d/RenderObj.h"

namespace wc::bind {
namespace {

using GameClient::ColliderObj;
using GameClient::PhysicWorld;
using GameClient::PhysicWorldFloatNoTorv;
using GameClient::PhysicWorldFloat;
using GameClient::RenderObj;
using GameClient::RenderObjGroup;
using GameClient::FlashText;

// (instance, batch): the batch goes on top again and the host reads slot 2.
template <class C> int CommitBatchDirect(lua_State* L) {
    // The body runs as a lambda inside Frame, and the number it returns is the count of Lua
    // results.
    return Frame(L, [L] {
        // The count is exact because the slots below are fixed: instance at 1, batch at 2. An
        // extra argument would shift where the pushed copy lands.
        LuaStack::CheckArgsCount(L, 2);
        // Opened before the instance is looked up and held until the lambda returns, so it spans
        // the host call as well.
        CallScope scope;
        C* self = InstanceOf<C>(L, true);
        // The host reads the slot directly, with no conversion in between, so the type is checked
        // here. Nil is refused too, unlike the optional name tables of other wraps.
        if (lua_type(L, 2) != LUA_TTABLE) TypeError(L, 2, "table");
        // The stack goes from instance, batch to instance, batch, batch. Slot 2 is still the
        // batch, and the copy sits at slot 3.
        lua_pushvalue(L, 2);
        // CommitBatch is given no Lua state, so this object supplies L for the length of the call.
        // It must exist before the call and stay alive until it returns.
        PhysicWorld::CallState call(L);
        // The null argument carries no data; the batch reaches the host only through the stack.
        self->CommitBatch(nullptr);
        // No results, so Lua discards the arguments and the pushed copy by itself; no pop is
        // needed.
        return 0;
    });
}

// (batch): a copy of it on top puts it at slot 2 for the host.
int CommitChangeDirect(lua_State* L) {
    // CommitChange is static, so there is no instance to look up and the batch is the first
    // argument.
    return Frame(L, [L] {
        LuaStack::CheckArgsCount(L, 1);
        if (lua_type(L, 1) != LUA_TTABLE) TypeError(L, 1, "table");
        // Here the copy is essential: the stack goes from batch to batch, batch. Without it slot
        // 2, where the host looks, would be empty.
        lua_pushvalue(L, 1);
        PhysicWorld::CallState call(L);
        PhysicWorld::CommitChange(nullptr);
        return 0;
    });
}

// (instance): the host pushes exactly one value, the result.
template <class C, void (C::*F)()> int PushesOne(lua_State* L) {
    // Shared by the functions that take an instance and answer with one value. The member takes no
    // arguments and returns void, so its result can only arrive on the Lua stack.
    return Frame(L, [L] {
        LuaStack::CheckArgsCount(L, 1);
        CallScope scope;
        C* self = InstanceOf<C>(L, true);
        // Gives the member the state to push to; it has to be set up before the call below.
        PhysicWorld::CallState call(L);
        (self->*F)();
        // Lua takes the top value as the result. If the member pushed nothing, the top would still
        // be slot 1 and the script would get its own instance back, so a member used here must
        // push on every path.
        return 1;
    });
}

// The static counterpart of PushesOne: no instance, hence no CallScope and no lookup.
int GetCollisionListDirect(lua_State* L) {
    return Frame(L, [L] {
        // The stack starts empty, so the value the host pushes becomes slot 1.
        LuaStack::CheckArgsCount(L, 0);
        PhysicWorld::CallState call(L);
        PhysicWorld::GetCollisionList();
        // With no argument underneath, a path that pushes nothing would leave Lua without a value
        // to return.
        return 1;
    });
}

// Each call makes a new world, handed to the script as a shared pointer. The two factories below
// do the same for the derived worlds.
std::shared_ptr<PhysicWorld> NewWorld() { return std::make_shared<PhysicWorld>(); }
std::shared_ptr<PhysicWorldFloatNoTorv> NewMainThreadWorld() { return std::make_shared<PhysicWorldFloatNoTorv>(); }

std::shared_ptr<PhysicWorldFloat> NewJobWorld() { return std::make_shared<PhysicWorldFloat>(); }

// (group, batch): the batch goes on top again and the group reads slot 2.
int GroupCommitBatchDirect(lua_State* L) {
    // Follows the same steps as CommitBatchDirect, for a group. The state is passed through
    // PhysicWorld::CallState here as well, though no world takes part in the call.
    return Frame(L, [L] {
        LuaStack::CheckArgsCount(L, 2);
        CallScope scope;
        RenderObjGroup* self = InstanceOf<RenderObjGroup>(L, true);
        // Checked before anything is pushed, so a wrong argument never reaches the group.
        if (lua_type(L, 2) != LUA_TTABLE) TypeError(L, 2, "table");
        lua_pushvalue(L, 2);
        PhysicWorld::CallState call(L);
        self->CommitBatch(nullptr);
        return 0;
    });
}

// The renderer is one for the process; New hands out that one.
auto RoInstance() { return Unowned{RenderObj::instance()}; }
// Returns the same object as RoInstance, so a setting made through a "new" renderer applies to
// every holder. Unowned marks it as not belonging to the script, in contrast to the shared
// pointers other factories return.
auto RoNew() { return Unowned{RenderObj::instance()}; }
void RoSetCamera(RenderObj& r, engine::CameraComponent* c) { r.SetRenderCamera(c); }
// The curves are passed by value, so nil has to become something: each missing axis is replaced on
// its own by a default-constructed curve. With x given and y nil, x goes through as it is and y is
// a default curve.
void RoSetScaleCurve(RenderObj& r, std::shared_ptr<engine::AnimationCurve> x, std::shared_ptr<engine::AnimationCurve> y) {
    r.SetScaleCurve(x ? *x : engine::AnimationCurve{}, y ? *y : engine::AnimationCurve{});
}
// Only the raw pointer is passed, so this call shares no ownership of the group. Nil arrives as a
// null pointer.
void RoSetShadow(RenderObj& r, std::shared_ptr<RenderObjGroup> g) { r.SetCircleShadowRog(g.get()); }
void RoUpdate(RenderObj& r, engine::CameraComponent* c) { r.Update(c); }
void RoDraw(RenderObj& r, engine::CameraComponent* c) { r.Draw(c); }

// Both pointers are moved into New, so the wrapper keeps no reference of its own to the mesh or
// the material.
std::shared_ptr<RenderObjGroup> RogNew(std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> material) {
    return RenderObjGroup::New(std::move(mesh), std::move(material));
}
void RogAddModel(RenderObjGroup& g, const std::string& path, LuaFunctionPtr fn) { g.AddModel(path, std::move(fn)); }
void RogAddUIObj(RenderObjGroup& g, std::int32_t id, UITexture* t) { g.AddUIObj(id, t); }
// GroupCount is a static of the class: one number for all groups, although scripts see it next to
// per-group variables.
int RogGroupCount() { return RenderObjGroup::GroupCount; }
void RogSetGroupCount(int v) { RenderObjGroup::GroupCount = v; }
bool RogOutline(RenderObjGroup& g) { return g.EnableOutLine(); }
// Goes through the setter function and not a field, so whatever the group does on a change is also
// done for scripts. EnableProp works the same way.
void RogSetOutline(RenderObjGroup& g, bool v) { g.set_EnableOutLine(v); }
bool RogProp(RenderObjGroup& g) { return g.EnableProp(); }
void RogSetProp(RenderObjGroup& g, bool v) { g.set_EnableProp(v); }

// Ownership differs between the next two: this object is shared with the script, while the one
// from FtInstance is passed as unowned.
std::shared_ptr<FlashText> FtNew() { return FlashText::New(); }
auto FtInstance() { return Unowned{FlashText::Instance()}; }
void FtUpdate(FlashText& t) { t.Update(); }
void FtClearAll() { FlashText::ClearAll(); }
// The four curves come in the order x, y, scale, alpha and all have the same type, so a swap would
// compile unnoticed. A nil curve is passed as a null pointer, not as a default curve as in
// RoSetScaleCurve.
void FtAddText(FlashText& t, const std::string& text, engine::Vector4 color, engine::Vector2 pos, float duration,
               std::shared_ptr<engine::AnimationCurve> x, std::shared_ptr<engine::AnimationCurve> y,
               std::shared_ptr<engine::AnimationCurve> scale, std::shared_ptr<engine::AnimationCurve> alpha) {
    // The parameters hold the curves until AddText returns; the raw pointers given to it carry no
    // ownership beyond that.
    t.AddText(text, color, pos, duration, x.get(), y.get(), scale.get(), alpha.get());
}
// The character is a string, so one that takes several bytes can be passed whole.
void FtSetCharMargin(FlashText& t, const std::string& c, float m) { t.SetCharMargin(c, m); }
void FtInitRes(FlashText& t, const std::string& path, LuaFunctionPtr fn) { t.InitRes(path, std::move(fn)); }
// Static, as are the counts, the shader and MapCharLen below: setting one affects the class as a
// whole and not a single FlashText.
void FtSetCamera(engine::CameraComponent* c) { FlashText::SetRenderCamera(c); }
int FtGroupCount() { return FlashText::GroupCount; }
void FtSetGroupCount(int v) { FlashText::GroupCount = v; }
int FtMaxTextCount() { return FlashText::MaxTextCount; }
void FtSetMaxTextCount(int v) { FlashText::MaxTextCount = v; }
std::shared_ptr<engine::Shader> FtShader() { return FlashText::instancingShader; }
// Nil stores an empty pointer, which clears the shader for the whole class.
void FtSetShader(std::shared_ptr<engine::Shader> s) { FlashText::instancingShader = std::move(s); }
int FtMapCharLen() { return FlashText::MapCharLen; }
void FtSetMapCharLen(int v) { FlashText::MapCharLen = v; }
// Unlike the settings above, offsetZ belongs to the one object it is set on.
float FtOffsetZ(FlashText& t) { return t.offsetZ; }
void FtSetOffsetZ(FlashText& t, float v) { t.offsetZ = v; }

// GetInstance returns a reference, so its address is taken and passed as unowned; the script must
// not end its life.
auto AoiGetInstance() { return Unowned{&Aoi::GetInstance()}; }
// An object apart from the one AoiGetInstance returns; what is done to one is not done to the
// other.
std::shared_ptr<Aoi> NewAoi() { return std::make_shared<Aoi>(); }

}  // namespace

ClassReg ColliderObjWrap() {
    using C = ColliderObj;
    // Declared under the name with its GameClient prefix, while the entry returned below carries
    // the short name. The other GameClient types do the same.
    LuaType::Declare<C, engine::Behaviour>("GameClient.ColliderObj");
    using GameClient::Shape;
    // Gives scripts the names of the shape values. A new enumerator needs a line here before it
    // has a name on the script side.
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
    // A Raw entry states its script signature by hand, since the function behind it is a plain
    // int(lua_State*) from which nothing can be deduced. Signature and argument check must be
    // changed together: CommitBatch declares an instance and a table and checks for 2 arguments,
    // CommitChange declares a table alone and checks for 1.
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
    // Declared with PhysicWorld as its base, which the returned entry repeats; the two must agree.
    LuaType::Declare<W, B>("GameClient.PhysicWorldFloatNoTorv");
    // The batch and result functions are instantiated again for this class, so the instance is
    // looked up as the derived type and its own members are called. Static functions such as
    // GetCollisionList are registered on the base and not repeated.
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
    // Scripts can reach the tracker by two routes: GetInstance gives the common one, the
    // constructor a private one.
    return {LuaType::Of<Aoi>(), LuaType::Root(), "Aoi", false,
            {
                Fn<Aoi, "GetInstance", &AoiGetInstance>(),
                Ctor<Aoi, &NewAoi>(),
                ToStringFn(),
                ClassTypeEntry<Aoi>(),
            }};
}

ClassReg PhysicWorldFloatWrap() {
    using W = PhysicWorldFloat;
    using B = PhysicWorld;
    LuaType::Declare<W, B>("GameClient.PhysicWorldFloat");
    // Only the constructor is registered for this type. Update, Start, CommitBatch and the rest
    // are entries of the base, PhysicWorld, and are instantiated for that class.
    return {LuaType::Of<W>(), LuaType::Of<B>(), "PhysicWorldFloat", false,
            {
                Ctor<W, &NewJobWorld>(),
                ToStringFn(),
                ClassTypeEntry<W>(),
            }};
}

ClassReg RenderObjWrap() {
    using R = RenderObj;
    LuaType::Declare<R>("GameClient.RenderObj");
    // The constructor entry and the instance variable lead to the same renderer. The variable has
    // no setter, so it cannot be exchanged.
    return {LuaType::Of<R>(), LuaType::Root(), "RenderObj", false,
            {
                Fn<R, "Update", &RoUpdate>(),
                Fn<R, "SetCircleShadowRog", &RoSetShadow>(),
                Fn<R, "SetScaleCurve", &RoSetScaleCurve>(),
                Fn<R, "Draw", &RoDraw>(),
                Fn<R, "SetRenderCamera", &RoSetCamera>(),
                Fn<R, "SetPosZFactor", &R::SetPosZFactor>(),
                Ctor<R, &RoNew>(),
                ToStringFn(),
                Var<R, "instance", &RoInstance>(),
                ClassTypeEntry<R>(),
            }};
}

ClassReg RenderObjGroupWrap() {
    using G = RenderObjGroup;
    LuaType::Declare<G>("GameClient.RenderObjGroup");
    // GetCallback reuses PushesOne, so the group's member is bound by the same rule as the
    // world's: push exactly one value. Plain fields are bound by member pointer, while GroupCount,
    // EnableOutLine and EnableProp need wrapper pairs.
    return {LuaType::Of<G>(), LuaType::Root(), "RenderObjGroup", false,
            {
                Fn<G, "Destroy", &G::Destroy>(),
                Fn<G, "SetTransparentMode", &G::SetTransparentMode>(),
                Fn<G, "Show", &G::Show>(),
                Fn<G, "AddUIObj", &RogAddUIObj>(),
                Fn<G, "ClearAllObj", &G::ClearAllObj>(),
                Raw<G, void(G&, LuaTablePtr)>("CommitBatch", &GroupCommitBatchDirect),
                Fn<G, "UpdateFrame", &G::UpdateFrame>(),
                Raw<G, LuaTablePtr(G&)>("GetCallback", &PushesOne<G, &G::GetCallback>),
                Fn<G, "AddModel", &RogAddModel>(),
                Ctor<G, &RogNew>(),
                ToStringFn(),
                Var<G, "Name", &G::Name>(),
                Var<G, "offsetZ", &G::offsetZ>(),
                Var<G, "BatchCommit", &G::BatchCommit>(),
                Var<G, "needCircleShadow", &G::needCircleShadow>(),
                Var<G, "havePhysics", &G::havePhysics>(),
                Var<G, "CircleShadowScale", &G::CircleShadowScale>(),
                Var<G, "CircleShadowYOffset", &G::CircleShadowYOffset>(),
                Var<G, "CircleShadowXOffset", &G::CircleShadowXOffset>(),
                Var<G, "GroupCount", &RogGroupCount, &RogSetGroupCount>(),
                Var<G, "EnableOutLine", &RogOutline, &RogSetOutline>(),
                Var<G, "EnableProp", &RogProp, &RogSetProp>(),
                ClassTypeEntry<G>(),
            }};
}

ClassReg FlashTextWrap() {
    using T = FlashText;
    LuaType::Declare<T>("GameClient.FlashText");
    // Class-wide and per-object entries stand side by side: those whose wrapper takes no
    // FlashText, such as ClearAll and SetRenderCamera, work without an object, while Update,
    // AddText, SetCharMargin, InitRes and offsetZ need one.
    return {LuaType::Of<T>(), LuaType::Root(), "FlashText", false,
            {
                Fn<T, "Update", &FtUpdate>(),
                Fn<T, "ClearAll", &FtClearAll>(),
                Fn<T, "AddText", &FtAddText>(),
                Fn<T, "SetCharMargin", &FtSetCharMargin>(),
                Fn<T, "InitRes", &FtInitRes>(),
                Fn<T, "SetRenderCamera", &FtSetCamera>(),
                Ctor<T, &FtNew>(),
                ToStringFn(),
                Var<T, "GroupCount", &FtGroupCount, &FtSetGroupCount>(),
                Var<T, "MaxTextCount", &FtMaxTextCount, &FtSetMaxTextCount>(),
                Var<T, "instancingShader", &FtShader, &FtSetShader>(),
                Var<T, "MapCharLen", &FtMapCharLen, &FtSetMapCharLen>(),
                Var<T, "offsetZ", &FtOffsetZ, &FtSetOffsetZ>(),
                Var<T, "Instance", &FtInstance>(),
                ClassTypeEntry<T>(),
            }};
}

}  // namespace wc::bind
