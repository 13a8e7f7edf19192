// The skeleton loader and event forwarder, and the skeletal runtime's two
// components in the module `Mirel` with the system's additions.
#include <memory>
#include <stdexcept>

#include "bindings/EngineNames.h"
#include "bindings/Event.h"
#include "bindings/wraps/Wraps.h"
#include "engine/skeletal/SkeletonAnimation.h"
#include "model/KovelEventHandler.h"
#include "model/KovelLoader.h"

namespace wc::bind {
namespace {

using engine::skeletal::AnimationState;
using engine::skeletal::MeshSettings;
using engine::skeletal::Skeleton;
using engine::skeletal::SkeletonAnimation;
using engine::skeletal::SkeletonData;
using engine::skeletal::SkeletonRenderer;
using engine::skeletal::UpdateTiming;

// Backs the Ctor entry in KovelLoaderWrap. The loader comes from make_shared, so the script's
// handle holds a share of it from the start and no raw pointer has to be freed by hand.
std::shared_ptr<KovelLoader> KlNew() { return std::make_shared<KovelLoader>(); }

// Turns the raw pointer a script call delivers back into shared ownership. Building a new
// shared_ptr from s would start a second reference count and delete the shader twice, so the
// existing count is joined through weak_from_this. The cast goes from the type that weak pointer
// carries down to Shader. A null s gives null, and so does a shader that no shared_ptr holds,
// because lock() then returns an empty pointer.
std::shared_ptr<engine::Shader> SharedShader(engine::Shader* s) {
    return s ? std::dynamic_pointer_cast<engine::Shader>(s->weak_from_this().lock()) : nullptr;
}

// Renderer.
std::shared_ptr<SkeletonData> SrData(SkeletonRenderer& r) { return r.skeletonDataAsset; }
// Assigns the field and nothing more: Initialize is not run from here. SrSetSkeleton and
// SaSetState compare against the asset stored by this call, so a script that swaps data has to set
// the asset first and the skeleton or state of that data after it.
void SrSetData(SkeletonRenderer& r, std::shared_ptr<SkeletonData> d) { r.skeletonDataAsset = std::move(d); }
// Serves two variables in SkeletonRendererWrap: the writable "skeleton" and the read-only
// "Skeleton". The script gets a share of the same object, not a copy, so changes made through it
// show on the component.
std::shared_ptr<Skeleton> SrSkeleton(SkeletonRenderer& r) { return r.skeleton; }
// A skeleton of other data than the component's would be posed by timelines
// and drawn with slots of that other data: refused.
void SrSetSkeleton(SkeletonRenderer& r, std::shared_ptr<Skeleton> s) {
    // The test is on pointer identity, not on content: two data objects with equal bones and slots
    // still count as different. A null skeleton skips the test and clears the field. With no asset
    // set, a skeleton that has data is refused.
    if (s && s->data() != r.skeletonDataAsset)
        throw std::invalid_argument("SkeletonRenderer: a skeleton of other skeleton data is refused");
    // Reached only when the check has passed, so a refused skeleton leaves the one in place
    // untouched.
    r.skeleton = std::move(s);
}
// The resolved separator slots by name, as FindAndApplySeparatorSlots takes them.
LuaValues SrSeparatorSlots(SkeletonRenderer& r) {
    // A fresh list on each read: changing it in a script does not change the component. To change
    // the separators, a script passes names to FindAndApplySeparatorSlots.
    LuaValues names;
    // Indices that do not fit the current data are skipped, so the result can be shorter than
    // separatorSlots. With five slots, the stored indices 1, 5 and -1 give one name, that of slot
    // 1. Without an asset the list comes back empty.
    for (int i : r.separatorSlots)
        if (r.skeletonDataAsset && i >= 0 && static_cast<std::size_t>(i) < r.skeletonDataAsset->slots.size())
            names.emplace_back(r.skeletonDataAsset->slots[static_cast<std::size_t>(i)].name);
    return names;
}
// Entries that are not strings are dropped and the rest keep their order: {"a", true, "b"} becomes
// a, b.
void SrFindSeparators(SkeletonRenderer& r, LuaTablePtr names) {
    std::vector<std::string> list;
    if (names)
        for (const LuaValue& v : names->ToArray())
            if (v.Is<std::string>()) list.push_back(v.String());
    // Also reached with a nil table or one without strings. The renderer then receives an empty
    // list, so such a call is not the same as making no call.
    r.FindAndApplySeparatorSlots(list);
}
// The settings by name from a table; a field it does not hold keeps its value.
void SrSetMeshSettings(SkeletonRenderer& r, LuaTablePtr t) {
    // Works on a copy of the current settings. The table's fields are laid over that copy, which
    // is what lets a script name a single field and leave the others as they are.
    MeshSettings s = r.meshSettings();
    if (t) {
        // Writes to out only when the table holds a real boolean under that name. A missing field,
        // a number such as 1 or the string "true" leaves the flag alone, so false has to be given
        // explicitly to switch something off.
        auto flag = [&t](const char* name, bool& out) {
            if (LuaValue v = t->Get(name); v.Is<bool>()) out = v.Bool();
        };
        // Scripts work with doubles and the setting is a float, hence the narrowing cast.
        if (LuaValue v = t->Get("zSpacing"); v.Is<double>()) s.zSpacing = static_cast<float>(v.Number());
        flag("pmaVertexColors", s.pmaVertexColors);
        flag("addNormals", s.addNormals);
        flag("calculateTangents", s.calculateTangents);
        flag("singleSubmesh", s.singleSubmesh);
        flag("immutableTriangles", s.immutableTriangles);
        flag("tintBlack", s.tintBlack);
        flag("useClipping", s.useClipping);
    }
    // The settings go in as one struct after all fields are merged, so the renderer does not see a
    // half-changed set. A nil table ends here too and hands back the current settings unchanged.
    r.SetMeshSettings(s);
}
void SrInitialize(SkeletonRenderer& r, bool overwrite) { r.Initialize(overwrite); }
// The raw pointer carries no ownership; the shader stays alive through whoever holds a shared_ptr
// to it. Null when the renderer has no such shader.
engine::Shader* SrKovelShader(SkeletonRenderer& r) { return r.KovelShader().get(); }
// SharedShader makes the renderer a co-owner, so the shader outlives the script's own reference.
// Passing nil stores null.
void SrSetKovelShader(SkeletonRenderer& r, engine::Shader* s) { r.set_KovelShader(SharedShader(s)); }
engine::Color SrColor(SkeletonRenderer& r) { return r.color; }
void SrSetColor(SkeletonRenderer& r, engine::Color c) { r.color = c; }
engine::Vector3 SrInheritance(SkeletonRenderer& r) { return r.physicsPositionInheritanceFactor; }
void SrSetInheritance(SkeletonRenderer& r, engine::Vector3 v) { r.physicsPositionInheritanceFactor = v; }

// Animation.
SkeletonAnimation* SaAddTo(engine::GameObject* go, std::shared_ptr<SkeletonData> data) {
    // A static factory of the component, so the script calls it on the class with the target
    // object as the first argument. The caller's share of the data is moved along, not counted
    // again.
    return SkeletonAnimation::AddToGameObject(go, std::move(data));
}
SkeletonAnimation* SaNewObject(std::shared_ptr<SkeletonData> data) {
    return SkeletonAnimation::NewSkeletonAnimationGameObject(std::move(data));
}
// Backs both "state", which can be written through SaSetState, and "AnimationState", which is
// read-only.
std::shared_ptr<AnimationState> SaState(SkeletonAnimation& a) { return a.state; }
// A state over other skeleton data would apply timelines to bones and slots
// the skeleton does not have: refused.
void SaSetState(SkeletonAnimation& a, std::shared_ptr<AnimationState> s) {
    // Follows the state to its animation data and from there to the skeleton data that was built
    // for, and compares this with the component's asset by pointer. A null state passes and clears
    // the field. As in SrSetSkeleton, the throw comes before the assignment, so the old state
    // survives a refusal.
    if (s && s->data()->skeletonData() != a.skeletonDataAsset)
        throw std::invalid_argument("SkeletonAnimation: an animation state of other skeleton data is refused");
    a.state = std::move(s);
}
void SaInitialize(SkeletonAnimation& a, bool overwrite) { a.Initialize(overwrite); }
void SaUpdate(SkeletonAnimation& a, float delta) { a.Update(delta); }
void SaLateUpdate(SkeletonAnimation& a) { a.LateUpdate(); }
// Goes through SharedShader like the renderer's shader variable, so nil arrives as a null shader
// pointer.
void SaSetShader(SkeletonAnimation& a, engine::Shader* s) { a.SetShader(SharedShader(s)); }
void SaSetMulColor(SkeletonAnimation& a, engine::Color c) { a.SetMulColor(c); }
int SaUpdateTiming(SkeletonAnimation& a) { return static_cast<int>(a.updateTiming); }
// The script passes a plain number. Values from 0 to 3 are cast and stored; 4 or -1 is ignored
// without an error and the old timing stays, unlike the skeleton and state setters, which throw. A
// new UpdateTiming value above 3 needs this bound raised.
void SaSetUpdateTiming(SkeletonAnimation& a, int t) {
    if (t >= 0 && t <= 3) a.updateTiming = static_cast<UpdateTiming>(t);
}
std::string SaAnimationName(SkeletonAnimation& a) { return a.AnimationName(); }
// Uses the component's setter instead of writing a field, so whatever the component does on a
// change of animation still happens.
void SaSetAnimationName(SkeletonAnimation& a, const std::string& name) { a.set_AnimationName(name); }

// Joins the module name and the given name with a dot: "Skeleton" becomes the value of
// kSkeletonModule followed by ".Skeleton". A trailing dot in the argument is kept, which
// DeclareSkeletalTypes uses to build a prefix for nested names.
std::string SkeletalName(const char* name) { return std::string(kSkeletonModule) + "." + name; }

// Gives the skeletal types their script names. Three registration functions call it, in whatever
// order they run, so the declarations sit in the initialiser of a function-local static: the first
// call runs them, later calls skip them.
void DeclareSkeletalTypes() {
    static const bool done = [] {
        // SkeletalName returns a temporary string, so the pointer from c_str() is good until the
        // end of this statement and no longer.
        LuaType::Declare<Skeleton>(SkeletalName("Skeleton").c_str());
        LuaType::Declare<AnimationState>(SkeletalName("AnimationState").c_str());
        LuaType::Declare<SkeletonData, engine::Object>(SkeletalName("SkeletonData").c_str());
        // The two component names are looked up through EngineName by a descriptive key. The wraps
        // below use the same keys, so a key changed here has to change there as well.
        LuaType::Declare<SkeletonRenderer, engine::Behaviour>(
            (std::string(kSkeletonModule) + "." + std::string(EngineName("skeleton renderer component"))).c_str());
        // Names SkeletonRenderer as its base, so it follows the renderer's own declaration.
        LuaType::Declare<SkeletonAnimation, SkeletonRenderer>(
            (std::string(kSkeletonModule) + "." + std::string(EngineName("skeleton animation component"))).c_str());
        // Already ends in a dot, so the two nested delegates below get names of the form module,
        // SkeletonRenderer, delegate.
        const std::string renderer = SkeletalName("SkeletonRenderer.");
        LuaType::Declare<SkeletonRenderer::SkeletonRendererDelegate>((renderer + "SkeletonRendererDelegate").c_str());
        LuaType::Declare<SkeletonRenderer::InstructionDelegate>((renderer + "InstructionDelegate").c_str());
        // Nested in SkeletonRenderer in C++, yet named directly under the module for scripts, as
        // are the two delegates of SkeletonAnimation after it.
        LuaType::Declare<SkeletonRenderer::MeshGeneratorDelegate>(SkeletalName("MeshGeneratorDelegate").c_str());
        LuaType::Declare<SkeletonAnimation::UpdateBonesDelegate>(SkeletalName("UpdateBonesDelegate").c_str());
        LuaType::Declare<SkeletonAnimation::AnimationDelegate>(SkeletalName("AnimationDelegate").c_str());
        return true;
    }();
    (void)done;
}

}  // namespace

// The runtime's skeleton, animation state and skeleton data: the scripts
// hold them and hand them back to the components, without a class name.
std::vector<ClassReg> SkeletalHeldTypes() {
    // The declarations come first because the entries below look the same types up through
    // LuaType::Of.
    DeclareSkeletalTypes();
    // These entries offer equality and a string form and no methods or variables: a script can
    // compare, print and pass such an object on, but not take it apart. The base in each entry
    // repeats the one given to Declare, so SkeletonData stays an engine object while the other two
    // hang off the root.
    return {
        ClassReg{LuaType::Of<Skeleton>(), LuaType::Root(), "Skeleton", false, {EqEntry<Skeleton>(), ToStringFn()}},
        ClassReg{LuaType::Of<AnimationState>(), LuaType::Root(), "AnimationState", false,
                 {EqEntry<AnimationState>(), ToStringFn()}},
        ClassReg{LuaType::Of<SkeletonData>(), LuaType::Of<engine::Object>(), "SkeletonData", false,
                 {EqEntry<SkeletonData>(), ToStringFn()}},
    };
}

ClassReg KovelLoaderWrap() {
    using K = KovelLoader;
    LuaType::Declare<K>("KovelLoader");
    // A plain object, not an engine component: it sits under the root type and can be constructed
    // by a script through KlNew.
    return {LuaType::Of<K>(), LuaType::Root(), "KovelLoader", false,
            {
                Fn<K, "LoadManifest", &K::LoadManifest>(),
                Fn<K, "LoadKovel", &K::LoadKovel>(),
                Ctor<K, &KlNew>(),
                ToStringFn(),
                ClassTypeEntry<K>(),
            }};
}

ClassReg KovelEventHandlerWrap() {
    using H = KovelEventHandler;
    LuaType::Declare<H, engine::Behaviour>("KovelEventHandler");
    // The strings are the names scripts call, so they have to stay letter for letter as they are.
    // There is no Ctor entry: this is a Behaviour, and the entries work on one that already
    // exists.
    return {LuaType::Of<H>(), LuaType::Of<engine::Behaviour>(), "KovelEventHandler", false,
            {
                Fn<H, "RegisterCompleteEvent", &H::RegisterCompleteEvent>(),
                Fn<H, "ResisterEventCallBack", &H::ResisterEventCallBack>(),
                Fn<H, "UnRegisterEventCallBack", &H::UnRegisterEventCallBack>(),
                Fn<H, "UnRegisterCompleteCallBack", &H::UnRegisterCompleteCallBack>(),
                EqEntry<H>(),
                ToStringFn(),
                ClassTypeEntry<H>(),
            }};
}

ClassReg SkeletonAnimationWrap() {
    using A = SkeletonAnimation;
    DeclareSkeletalTypes();
    // The base is the renderer's type. ClearState, Initialize and LateUpdate are listed here as
    // well as on the renderer, and here they are called through a SkeletonAnimation. The five
    // events pair a script name with a delegate type and the member that stores the handlers; that
    // type has to match the member.
    return {LuaType::Of<A>(), LuaType::Of<SkeletonRenderer>(), EngineName("skeleton animation component").data(), false,
            {
                Fn<A, "AddToGameObject", &SaAddTo>(),
                Fn<A, "NewSkeletonAnimationGameObject", &SaNewObject>(),
                Fn<A, "ClearState", &A::ClearState>(),
                Fn<A, "Initialize", &SaInitialize>(),
                Fn<A, "Update", &SaUpdate>(),
                Fn<A, "AfterAnimationApplied", &A::AfterAnimationApplied>(),
                Fn<A, "LateUpdate", &SaLateUpdate>(),
                Fn<A, "OnBecameVisible", &A::OnBecameVisible>(),
                Fn<A, "SetRenderQueue", &A::SetRenderQueue>(),
                Fn<A, "SetShader", &SaSetShader>(),
                Fn<A, "SetSkin", &A::SetSkin>(),
                Fn<A, "SetMulColor", &SaSetMulColor>(),
                Fn<A, "OpenGhostEffect", &A::OpenGhostEffect>(),
                Fn<A, "CloseGhostEffect", &A::CloseGhostEffect>(),
                EqEntry<A>(),
                ToStringFn(),
                Var<A, "state", &SaState, &SaSetState>(),
                Var<A, "loop", &A::loop>(),
                Var<A, "timeScale", &A::timeScale>(),
                Var<A, "AnimationState", &SaState>(),
                Var<A, "UpdateTiming", &SaUpdateTiming, &SaSetUpdateTiming>(),
                Var<A, "unscaledTime", &A::unscaledTime>(),
                Var<A, "AnimationName", &SaAnimationName, &SaSetAnimationName>(),
                Event<A, "OnAnimationRebuild", A::AnimationDelegate, &A::OnAnimationRebuild>(),
                Event<A, "BeforeApply", A::UpdateBonesDelegate, &A::BeforeApply>(),
                Event<A, "UpdateLocal", A::UpdateBonesDelegate, &A::UpdateLocal>(),
                Event<A, "UpdateWorld", A::UpdateBonesDelegate, &A::UpdateWorld>(),
                Event<A, "UpdateComplete", A::UpdateBonesDelegate, &A::UpdateComplete>(),
                ClassTypeEntry<A>(),
            }};
}

ClassReg SkeletonRendererWrap() {
    using R = SkeletonRenderer;
    DeclareSkeletalTypes();
    // A variable with a getter alone, such as "separatorSlots" or "Skeleton", cannot be assigned
    // from a script. Names that differ only in the first letter are separate entries:
    // "skeletonDataAsset" can be written, "SkeletonDataAsset" cannot. The last two delegate
    // entries expose the delegate types themselves next to the events that use them.
    return {LuaType::Of<R>(), LuaType::Of<engine::Behaviour>(), EngineName("skeleton renderer component").data(), false,
            {
                Fn<R, "SetMeshSettings", &SrSetMeshSettings>(),
                Fn<R, "Awake", &R::Awake>(),
                Fn<R, "ClearState", &R::ClearState>(),
                Fn<R, "EnsureMeshGeneratorCapacity", &R::EnsureMeshGeneratorCapacity>(),
                Fn<R, "Initialize", &SrInitialize>(),
                Fn<R, "LateUpdate", &R::LateUpdate>(),
                Fn<R, "FindAndApplySeparatorSlots", &SrFindSeparators>(),
                Fn<R, "ReapplySeparatorSlotNames", &R::ReapplySeparatorSlotNames>(),
                EqEntry<R>(),
                ToStringFn(),
                Var<R, "skeletonDataAsset", &SrData, &SrSetData>(),
                Var<R, "initialSkinName", &R::initialSkinName>(),
                Var<R, "initialFlipX", &R::initialFlipX>(),
                Var<R, "initialFlipY", &R::initialFlipY>(),
                Var<R, "separatorSlots", &SrSeparatorSlots>(),
                Var<R, "zSpacing", &R::zSpacing>(),
                Var<R, "useClipping", &R::useClipping>(),
                Var<R, "immutableTriangles", &R::immutableTriangles>(),
                Var<R, "pmaVertexColors", &R::pmaVertexColors>(),
                Var<R, "clearStateOnDisable", &R::clearStateOnDisable>(),
                Var<R, "tintBlack", &R::tintBlack>(),
                Var<R, "singleSubmesh", &R::singleSubmesh>(),
                Var<R, "addNormals", &R::addNormals>(),
                Var<R, "calculateTangents", &R::calculateTangents>(),
                Var<R, "disableRenderingOnOverride", &R::disableRenderingOnOverride>(),
                Var<R, "color", &SrColor, &SrSetColor>(),
                Var<R, "valid", &R::valid>(),
                Var<R, "skeleton", &SrSkeleton, &SrSetSkeleton>(),
                Var<R, "MaterialsDirty", &R::MaterialsDirty>(),
                Var<R, "KovelShader", &SrKovelShader, &SrSetKovelShader>(),
                Var<R, "Skeleton", &SrSkeleton>(),
                Var<R, "SkeletonDataAsset", &SrData>(),
                Var<R, "PhysicsPositionInheritanceFactor", &SrInheritance, &SrSetInheritance>(),
                Event<R, "GenerateMeshOverride", R::InstructionDelegate, &R::GenerateMeshOverride>(),
                Event<R, "OnPostProcessVertices", R::MeshGeneratorDelegate, &R::OnPostProcessVertices>(),
                Event<R, "OnRebuild", R::SkeletonRendererDelegate, &R::OnRebuild>(),
                Delegate<"SkeletonRendererDelegate", R::SkeletonRendererDelegate>(),
                Delegate<"InstructionDelegate", R::InstructionDelegate>(),
                ClassTypeEntry<R>(),
            }};
}

}  // namespace wc::bind
