// The effect classes the scripts reach: the effect manager's preloads, the
// scene-effect pool, the build description and the scene effect.
#include <memory>

#include "bindings/wraps/Wraps.h"
#include "fx/FxManager.h"
#include "fx/SceneFx.h"

namespace wc::bind {
namespace {

using F = FxManager;
using C = CSceneFxManager;
using B = SceneFxBuildInfo;
using S = SceneFx;

// The scene effect's host callback, named for the scripts; the delegate
// factory makes none, so its constructor reports so.
struct SceneFxSuccessCallBackType {};

// Declares the three effect enumerations once, however many registrations ask. FxManagerWrap needs
// them for its preload arguments and SceneFxBuildInfoWrap for its fields; SceneFxWrap calls it
// too, since its effects are built from that description. CSceneFxManagerWrap does without, as
// neither of its methods takes an enumeration.
void DeclareFxEnums() {
    static const bool once = [] {
        // Each script name is paired by hand with its enumerator, so an enumerator added in C++
        // needs its own pair here to be declared by name.
        DeclareEnum<FxWeight>(
            {{"DontDestroyOnLoad", FxWeight::DontDestroyOnLoad}, {"DestroyOnLoad", FxWeight::DestroyOnLoad}, {"UI", FxWeight::UI}});
        DeclareEnum<FxHideStrategy>({{"HideHighLevel", FxHideStrategy::HideHighLevel},
                                     {"HideMiddleLevel", FxHideStrategy::HideMiddleLevel},
                                     {"NotHide", FxHideStrategy::NotHide},
                                     {"NotPlay", FxHideStrategy::NotPlay}});
        DeclareEnum<SceneFxType>({{"PlayOnceDestroy", SceneFxType::PlayOnceDestroy},
                                  {"PlayOnceHide", SceneFxType::PlayOnceHide},
                                  {"PlayLoop", SceneFxType::PlayLoop},
                                  {"None", SceneFxType::None}});
        return true;
    }();
    (void)once;
}

// ---- FxManager
auto FmGetInstance() { return Unowned{&F::GetInstance()}; }
// The callback is moved into the manager, so this wrapper holds no reference to the script
// function afterwards. The manager's bool goes straight back to the script.
bool FmPreLoadCommon(F& f, std::string name, LuaFunctionPtr cb, FxWeight weight) {
    return f.PreLoadCommonFxTemplate(name, std::move(cb), weight);
}
// The 3 and 4 in these names count the script arguments after the manager: name, callback and
// weight, then optionally a hide strategy. Both are registered under one script name. This form
// passes no strategy, which leaves that choice to the manager's three-argument call.
bool FmPreLoadMainRole3(F& f, std::string name, LuaFunctionPtr cb, FxWeight weight) {
    return f.PreLoadMainRoleFxTemplate(name, std::move(cb), weight);
}
bool FmPreLoadMainRole4(F& f, std::string name, LuaFunctionPtr cb, FxWeight weight, FxHideStrategy strategy) {
    return f.PreLoadMainRoleFxTemplate(name, std::move(cb), weight, strategy);
}

// ---- CSceneFxManager
auto CmGetInstance() { return Unowned{&C::GetInstance()}; }
// Effects reach scripts in two ways. This one passes on the manager's pointer wrapped in Unowned,
// while SfNew returns a shared_ptr that shares ownership with the script. Keep the two apart when
// changing either, since the lifetime of a pooled effect is not the script's to manage.
Unowned<S> CmCreate(C& c) { return Unowned{c.CreateSceneFx()}; }

// ---- SceneFxBuildInfo
std::shared_ptr<B> BiNew() { return std::make_shared<B>(); }

// ---- SceneFx
std::shared_ptr<S> SfNew() { return std::make_shared<S>(); }
// The description is optional at this boundary: a null one makes the call do nothing, because
// dereferencing it for Create would be undefined. Otherwise the effect receives the object by
// dereference.
void SfCreate(S& s, std::shared_ptr<B> info) {
    if (info) s.Create(*info);
}
void SfSetPosition(S& s, engine::Vector3 pos) { s.SetPosition(pos); }
void SfSetPositionXYZ(S& s, float x, float y, float z) { s.SetPosition(x, y, z); }
engine::GameObject* SfGetGameobject(S& s) { return s.GetGameobject(); }
// The digit in the lightning names counts arguments after the effect, and a T marks a Transform
// target with an offset instead of a fixed point. For example, point, colour, width, segments and
// noise make five, so that is SfLightning5. All six forms share one script name.
void SfLightning1(S& s, engine::Vector3 dst) { s.SetLightningEffect(dst); }
void SfLightning5(S& s, engine::Vector3 dst, engine::Color c, float w, int seg, float noise) {
    s.SetLightningEffect(dst, c, w, seg, noise);
}
// Takes two widths where SfLightning5 takes one, so the argument count alone tells those two
// apart.
void SfLightning6(S& s, engine::Vector3 dst, engine::Color c, float w0, float w1, int seg, float noise) {
    s.SetLightningEffect(dst, c, w0, w1, seg, noise);
}
// Has five arguments like SfLightning5, so only the types separate them: this one starts with a
// Transform and has no colour, the other starts with a Vector3 followed by a colour.
void SfLightningT5(S& s, engine::Transform* t, engine::Vector3 offset, float w, int seg, float noise) {
    s.SetLightningEffect(t, offset, w, seg, noise);
}
// Matches SfLightning6 in count, and again the first argument, Transform or Vector3, decides
// between them.
void SfLightningT6(S& s, engine::Transform* t, engine::Vector3 offset, engine::Color c, float w, int seg,
                   float noise) {
    s.SetLightningEffect(t, offset, c, w, seg, noise);
}
void SfLightningT7(S& s, engine::Transform* t, engine::Vector3 offset, engine::Color c, float w0, float w1, int seg,
                   float noise) {
    s.SetLightningEffect(t, offset, c, w0, w1, seg, noise);
}
// The build description belongs to the class, not to one effect, which is why no SceneFx is
// passed. The script receives a share of the same object, so changing a field through it changes
// what other readers see.
std::shared_ptr<B> SfBuildInfo() { return S::mSceneBuildInfo(); }
// A null is ignored and the current description stays, so a script can replace the shared
// description but not clear it. Scripts still holding the old one keep it alive through their own
// share.
void SfSetBuildInfo(std::shared_ptr<B> info) {
    if (info) S::mSceneBuildInfo() = std::move(info);
}

}  // namespace

// Declares SceneFx as well as the manager, because CreateSceneFx returns one. SceneFxWrap makes
// the same declaration, so neither registration depends on the other having run first.
ClassReg CSceneFxManagerWrap() {
    LuaType::Declare<C>("CSceneFxManager");
    LuaType::Declare<S>("SceneFx");
    return {LuaType::Of<C>(), LuaType::Root(), "CSceneFxManager", false,
            {
                Fn<C, "GetInstance", &CmGetInstance>(),
                Fn<C, "CreateSceneFx", &CmCreate>(),
                ToStringFn(),
                ClassTypeEntry<C>(),
            }};
}

ClassReg FxManagerWrap() {
    DeclareFxEnums();
    LuaType::Declare<F>("FxManager");
    return {LuaType::Of<F>(), LuaType::Root(), "FxManager", false,
            {
                Fn<F, "GetInstance", &FmGetInstance>(),
                Fn<F, "PreLoadMainRoleFxTemplate", &FmPreLoadMainRole3, &FmPreLoadMainRole4>(),
                Fn<F, "PreLoadCommonFxTemplate", &FmPreLoadCommon>(),
                ToStringFn(),
                ClassTypeEntry<F>(),
            }};
}

// The fields are bound straight to their members, with no wrapper between, so script writes reach
// the description as they are. BiNew creates it under shared ownership, which is the form SfCreate
// and SfSetBuildInfo accept.
ClassReg SceneFxBuildInfoWrap() {
    DeclareFxEnums();
    LuaType::Declare<B>("SceneFxBuildInfo");
    return {LuaType::Of<B>(), LuaType::Root(), "SceneFxBuildInfo", false,
            {
                Fn<B, "Reset", &B::Reset>(),
                Ctor<B, &BiNew>(),
                ToStringFn(),
                Var<B, "fxName", &B::fxName>(),
                Var<B, "spawnPos", &B::spawnPos>(),
                Var<B, "fxType", &B::fxType>(),
                Var<B, "fxWeight", &B::fxWeight>(),
                Var<B, "sucCallBack", &B::sucCallBack>(),
                Var<B, "destroyCallBack", &B::destroyCallBack>(),
                Var<B, "forceCreate", &B::forceCreate>(),
                Var<B, "repeatTimes", &B::repeatTimes>(),
                Var<B, "hideFxStrategy", &B::hideFxStrategy>(),
                Var<B, "isFitScale", &B::isFitScale>(),
                ClassTypeEntry<B>(),
            }};
}

// Methods with a single form are bound directly; wrappers stand in where overloads must be picked
// apart, as for SetPosition and SetLightningEffect, or where null needs handling, as for Create.
// The tag type declared here exists only to give the callback's constructor entry a script name.
ClassReg SceneFxWrap() {
    DeclareFxEnums();
    LuaType::Declare<S>("SceneFx");
    LuaType::Declare<SceneFxSuccessCallBackType>("SceneFx.mSuccessCallBack");
    return {LuaType::Of<S>(), LuaType::Root(), "SceneFx", false,
            {
                Fn<S, "Destroy", &S::Destroy>(),
                Fn<S, "Create", &SfCreate>(),
                Fn<S, "Play", &S::Play>(),
                Fn<S, "SetPosition", &SfSetPosition, &SfSetPositionXYZ>(),
                Fn<S, "SetRotate", &S::SetRotate>(),
                Fn<S, "GetPosition", &S::GetPosition>(),
                Fn<S, "SetHideObject", &S::SetHideObject>(),
                Fn<S, "GetGameobject", &SfGetGameobject>(),
                Fn<S, "SetScale", &S::SetScale>(),
                Fn<S, "SetLocalScaleForAllChild", &S::SetLocalScaleForAllChild>(),
                Fn<S, "SetLightningEffect", &SfLightning1, &SfLightning5, &SfLightningT5, &SfLightning6,
                   &SfLightningT6, &SfLightningT7>(),
                Fn<S, "SetLayer", &S::SetLayer>(),
                Fn<S, "Pause", &S::Pause>(),
                Fn<S, "Resume", &S::Resume>(),
                Fn<S, "SetPlaySpeed", &S::SetPlaySpeed>(),
                Ctor<S, &SfNew>(),
                ToStringFn(),
                Var<S, "mSceneBuildInfo", &SfBuildInfo, &SfSetBuildInfo>(),
                Delegate<"mSuccessCallBack", SceneFxSuccessCallBackType>(),
                ClassTypeEntry<S>(),
            }};
}

}  // namespace wc::bind
