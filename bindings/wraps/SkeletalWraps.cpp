// The skeleton loader and event forwarder, and the skeletal runtime's two
// components in the module `Mirel` with the system's additions.
#include <memory>

#include "bindings/EngineNames.h"
#include "bindings/wraps/Wraps.h"
#include "engine/skeletal/SkeletonAnimation.h"
#include "model/KovelEventHandler.h"
#include "model/KovelLoader.h"

namespace wc::bind {
namespace {

using engine::skeletal::SkeletonAnimation;
using engine::skeletal::SkeletonRenderer;
using engine::skeletal::UpdateTiming;

std::shared_ptr<KovelLoader> KlNew() { return std::make_shared<KovelLoader>(); }

std::shared_ptr<engine::Shader> SharedShader(engine::Shader* s) {
    return s ? std::dynamic_pointer_cast<engine::Shader>(s->weak_from_this().lock()) : nullptr;
}

// Renderer.
void SrInitialize(SkeletonRenderer& r, bool overwrite) { r.Initialize(overwrite); }
engine::Shader* SrKovelShader(SkeletonRenderer& r) { return r.KovelShader().get(); }
void SrSetKovelShader(SkeletonRenderer& r, engine::Shader* s) { r.set_KovelShader(SharedShader(s)); }
engine::Color SrColor(SkeletonRenderer& r) { return r.color; }
void SrSetColor(SkeletonRenderer& r, engine::Color c) { r.color = c; }
engine::Vector3 SrInheritance(SkeletonRenderer& r) { return r.physicsPositionInheritanceFactor; }
void SrSetInheritance(SkeletonRenderer& r, engine::Vector3 v) { r.physicsPositionInheritanceFactor = v; }

// Animation.
void SaInitialize(SkeletonAnimation& a, bool overwrite) { a.Initialize(overwrite); }
void SaUpdate(SkeletonAnimation& a, float delta) { a.Update(delta); }
void SaLateUpdate(SkeletonAnimation& a) { a.LateUpdate(); }
void SaSetShader(SkeletonAnimation& a, engine::Shader* s) { a.SetShader(SharedShader(s)); }
void SaSetMulColor(SkeletonAnimation& a, engine::Color c) { a.SetMulColor(c); }
int SaUpdateTiming(SkeletonAnimation& a) { return static_cast<int>(a.updateTiming); }
void SaSetUpdateTiming(SkeletonAnimation& a, int t) {
    if (t >= 0 && t <= 3) a.updateTiming = static_cast<UpdateTiming>(t);
}
std::string SaAnimationName(SkeletonAnimation& a) { return a.AnimationName(); }
void SaSetAnimationName(SkeletonAnimation& a, const std::string& name) { a.set_AnimationName(name); }

void DeclareSkeletalTypes() {
    static const bool done = [] {
        LuaType::Declare<SkeletonRenderer, engine::Behaviour>(
            (std::string(kSkeletonModule) + "." + std::string(EngineName("skeleton renderer component"))).c_str());
        LuaType::Declare<SkeletonAnimation, SkeletonRenderer>(
            (std::string(kSkeletonModule) + "." + std::string(EngineName("skeleton animation component"))).c_str());
        return true;
    }();
    (void)done;
}

}  // namespace

ClassReg KovelLoaderWrap() {
    using K = KovelLoader;
    LuaType::Declare<K>("KovelLoader");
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
    return {LuaType::Of<A>(), LuaType::Of<SkeletonRenderer>(), EngineName("skeleton animation component").data(), false,
            {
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
                Var<A, "loop", &A::loop>(),
                Var<A, "timeScale", &A::timeScale>(),
                Var<A, "UpdateTiming", &SaUpdateTiming, &SaSetUpdateTiming>(),
                Var<A, "unscaledTime", &A::unscaledTime>(),
                Var<A, "AnimationName", &SaAnimationName, &SaSetAnimationName>(),
                ClassTypeEntry<A>(),
            }};
}

ClassReg SkeletonRendererWrap() {
    using R = SkeletonRenderer;
    DeclareSkeletalTypes();
    return {LuaType::Of<R>(), LuaType::Of<engine::Behaviour>(), EngineName("skeleton renderer component").data(), false,
            {
                Fn<R, "Awake", &R::Awake>(),
                Fn<R, "ClearState", &R::ClearState>(),
                Fn<R, "EnsureMeshGeneratorCapacity", &R::EnsureMeshGeneratorCapacity>(),
                Fn<R, "Initialize", &SrInitialize>(),
                Fn<R, "LateUpdate", &R::LateUpdate>(),
                Fn<R, "ReapplySeparatorSlotNames", &R::ReapplySeparatorSlotNames>(),
                EqEntry<R>(),
                ToStringFn(),
                Var<R, "initialSkinName", &R::initialSkinName>(),
                Var<R, "initialFlipX", &R::initialFlipX>(),
                Var<R, "initialFlipY", &R::initialFlipY>(),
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
                Var<R, "MaterialsDirty", &R::MaterialsDirty>(),
                Var<R, "KovelShader", &SrKovelShader, &SrSetKovelShader>(),
                Var<R, "PhysicsPositionInheritanceFactor", &SrInheritance, &SrSetInheritance>(),
                ClassTypeEntry<R>(),
            }};
}

}  // namespace wc::bind
