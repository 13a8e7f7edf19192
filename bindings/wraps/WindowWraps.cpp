// The window manager, the scene input, follow targets and the screen blur as
// the scripts see them; script arrays of names arrive as tables (nil counts
// as empty).
#include <cmath>
#include <string>
#include <vector>

#include "bindings/wraps/Wraps.h"
#include "script/LuaFunction.h"
#include "script/LuaTable.h"
#include "ui/ext/BlurScreen.h"
#include "ui/ext/InputEventManager.h"
#include "ui/ext/UIFollowTarget.h"
#include "ui/manager/GameUIManager.h"
#include "ui/toolkit/ScriptFunctionSlot.h"

namespace wc::bind {
namespace {

using engine::Vector3;

// Copies the string entries of a script table in ToArray order. An entry whose Get gives no string
// is dropped without an error and leaves no gap: a table holding "a", true, "b" yields two names,
// with "b" at index 1, so an index here need not match the script's index.
std::vector<std::string> Names(const LuaTablePtr& t) {
    std::vector<std::string> out;
    // The loop dereferences the table, so a nil argument has to leave here with the empty list.
    if (!t) return out;
    for (const LuaValue& v : t->ToArray())
        if (const std::string* s = v.Get<std::string>()) out.push_back(*s);
    return out;
}

// ---- GameUIManager
GameUIManager* GmInstance() { return GameUIManager::instance(); }
// Both tables are turned into plain string lists before OpenWindow runs, so the manager never
// handles a script table. Nil for either one passes an empty list.
void GmOpen(GameUIManager& m, const std::string& layout, int panel, float timeOut, LuaTablePtr atlas, LuaTablePtr icons) {
    m.OpenWindow(layout, panel, timeOut, Names(atlas), Names(icons));
}
// The form without an icon table; its empty list makes the same call as GmOpen with nil icons.
void GmOpen4(GameUIManager& m, const std::string& layout, int panel, float timeOut, LuaTablePtr atlas) {
    m.OpenWindow(layout, panel, timeOut, Names(atlas), {});
}
void GmClose(GameUIManager& m, int panel) { m.CloseWindow(panel); }
bool GmBig(GameUIManager& m, int panel, int w, int h) { return m.IsBigSizePanel(panel, w, h); }
// The script gets the raw object pointer out of the manager's handle, and no ownership comes with
// it.
engine::GameObject* GmRoot(GameUIManager& m) { return m.uiRoot.get(); }
void GmSetRoot(GameUIManager& m, engine::GameObject* go) { m.uiRoot = go; }
engine::CameraComponent* GmCamera(GameUIManager& m) { return m.camera.get(); }
void GmSetCamera(GameUIManager& m, engine::CameraComponent* c) { m.camera = c; }

// ---- InputEventManager
std::shared_ptr<InputEventManager> IeInstance() { return InputEventManager::Shared(); }
// Makes a separate object on each call. The handler slots are members, so a handler set on this
// one is not set on the manager that IeInstance returns.
std::shared_ptr<InputEventManager> IeNew() { return std::make_shared<InputEventManager>(); }
Vector3 IeTouch(InputEventManager& m) { return m.getTouchPos(); }
void IeBind(InputEventManager& m, int key, LuaFunctionPtr fn) { m.RegisterKeyDownBind(key, std::move(fn)); }
Vector3 IeHit(InputEventManager& m, Vector3 p) { return m.GetHitTerrianPos(p); }
Vector3 IeNearest(InputEventManager& m, Vector3 src, Vector3 target) { return m.GetNearnestAvailablePos(src, target); }
bool IeReach(InputEventManager& m) { return m.IsCanReach(); }
// The slot is a template argument, so one getter serves all the on... variables. It returns a copy
// of the pointer and leaves the slot filled.
template <LuaFunctionPtr InputEventManager::*Slot> LuaFunctionPtr IeGet(InputEventManager& m) { return m.*Slot; }
// Writes go through ReplaceScriptFunction and not a bare assignment; a new handler slot should be
// exposed through this setter too, so that all of them are replaced the same way.
template <LuaFunctionPtr InputEventManager::*Slot> void IeSet(InputEventManager& m, LuaFunctionPtr f) {
    ReplaceScriptFunction(m.*Slot, std::move(f));
}

// ---- UIFollowTarget
void FtCreate(engine::Transform* src, engine::Transform* tar) { UIFollowTarget::Create(src, tar); }
// Passes the third argument on explicitly; the two-argument form above leaves that choice to
// Create.
void FtCreate3(engine::Transform* src, engine::Transform* tar, bool threeD) { UIFollowTarget::Create(src, tar, threeD); }
void FtSetCamera(UIFollowTarget& f, engine::CameraComponent* c) { f.SetGameCamera(c); }
engine::Transform* FtTarget(UIFollowTarget& f) { return f.target.get(); }
void FtSetTarget(UIFollowTarget& f, engine::Transform* t) { f.target = t; }

// ---- BlurScreen
std::shared_ptr<BlurScreen> BsNew() { return std::make_shared<BlurScreen>(); }
UITexture* BsGrep(int power, float radius, int iterations) { return BlurScreen::GrepScene(power, radius, iterations); }
// Same capture with percent given by the script; BsGrep leaves it to what GrepScene does without
// one.
UITexture* BsGrep4(int power, float radius, int iterations, float percent) {
    return BlurScreen::GrepScene(power, radius, iterations, percent);
}
UITexture* BsGrepUI(int power, float radius, int iterations) {
    return BlurScreen::GrepSceneAndUI(power, radius, iterations);
}

}  // namespace

ClassReg GameUIManagerWrap() {
    using M = GameUIManager;
    // The type is declared with its base before the LuaType::Of calls below ask for either; the
    // other wraps keep the same order.
    LuaType::Declare<M, engine::Behaviour>("GameUIManager");
    // OpenWindow lists two candidates under one name, which differ only in the trailing icon
    // table. The instance variable has a getter and no setter, so scripts cannot replace the
    // manager through it.
    return {LuaType::Of<M>(), LuaType::Of<engine::Behaviour>(), "GameUIManager", false,
            {
                Fn<M, "IsBigSizePanel", &GmBig>(),
                Fn<M, "OpenWindow", &GmOpen, &GmOpen4>(),
                Fn<M, "CloseWindow", &GmClose>(),
                EqEntry<M>(),
                ToStringFn(),
                Var<M, "uiRoot", &GmRoot, &GmSetRoot>(),
                Var<M, "camera", &GmCamera, &GmSetCamera>(),
                Var<M, "instance", &GmInstance>(),
                ClassTypeEntry<M>(),
            }};
}

ClassReg BlurScreenWrap() {
    using B = BlurScreen;
    LuaType::Declare<B>("BlurScreen");
    // Without an engine base the type hangs off LuaType::Root. Both capture functions take no
    // BlurScreen argument, so a script needs no object to call them.
    return {LuaType::Of<B>(), LuaType::Root(), "BlurScreen", false,
            {
                Fn<B, "GrepScene", &BsGrep, &BsGrep4>(),
                Fn<B, "GrepSceneAndUI", &BsGrepUI>(),
                Ctor<B, &BsNew>(),
                ToStringFn(),
                ClassTypeEntry<B>(),
            }};
}

ClassReg InputEventManagerWrap() {
    using I = InputEventManager;
    LuaType::Declare<I>("InputEventManager");
    // Each handler variable names its member twice, once for the getter and once for the setter.
    // The two must match, or a script would read back a different slot from the one it wrote.
    return {LuaType::Of<I>(), LuaType::Root(), "InputEventManager", false,
            {
                Fn<I, "GetInstance", &IeInstance>(),
                Fn<I, "getTouchPos", &IeTouch>(),
                Fn<I, "RegisterKeyDownBind", &IeBind>(),
                Fn<I, "GetHitTerrianPos", &IeHit>(),
                Fn<I, "GetNearnestAvailablePos", &IeNearest>(),
                Fn<I, "IsCanReach", &IeReach>(),
                Ctor<I, &IeNew>(),
                ToStringFn(),
                Var<I, "onClick", &IeGet<&I::onClick>, &IeSet<&I::onClick>>(),
                Var<I, "onPress", &IeGet<&I::onPress>, &IeSet<&I::onPress>>(),
                Var<I, "onRelease", &IeGet<&I::onRelease>, &IeSet<&I::onRelease>>(),
                Var<I, "onDrag", &IeGet<&I::onDrag>, &IeSet<&I::onDrag>>(),
                Var<I, "onDragStart", &IeGet<&I::onDragStart>, &IeSet<&I::onDragStart>>(),
                Var<I, "onDragEnd", &IeGet<&I::onDragEnd>, &IeSet<&I::onDragEnd>>(),
                Var<I, "onSlide", &IeGet<&I::onSlide>, &IeSet<&I::onSlide>>(),
                Var<I, "onScroll", &IeGet<&I::onScroll>, &IeSet<&I::onScroll>>(),
                ClassTypeEntry<I>(),
            }};
}

ClassReg UIFollowTargetWrap() {
    using F = UIFollowTarget;
    LuaType::Declare<F, engine::Behaviour>("UIFollowTarget");
    // Create takes two transforms and no UIFollowTarget, and its wrappers return nothing, so a
    // script does not get the new follower from the call.
    return {LuaType::Of<F>(), LuaType::Of<engine::Behaviour>(), "UIFollowTarget", false,
            {
                Fn<F, "Create", &FtCreate, &FtCreate3>(),
                Fn<F, "SetGameCamera", &FtSetCamera>(),
                EqEntry<F>(),
                ToStringFn(),
                Var<F, "target", &FtTarget, &FtSetTarget>(),
                ClassTypeEntry<F>(),
            }};
}

}  // namespace wc::bind
