// The engine types models are made of, as the scripts see them (module
// "MirelEngine"): clips and the animator, mesh filters, renderers with their
// property blocks, colliders.
#include <memory>
#include <string>

#include "bindings/EngineNames.h"
#include "bindings/wraps/Wraps.h"
#include "core/log/ZLog.h"
#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Physics.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Renderers.h"

namespace wc::bind {
namespace {

using engine::GameObject;

// The shared owner of an engine object a script hands over; null for none.
template <class T> std::shared_ptr<T> Shared(T* object) {
    // The owner is found through the object's own weak reference, which yields the base type it is
    // declared on, hence the cast back to T. An object that no shared_ptr owns any more gives null
    // here, the same as a null argument, so callers must accept an empty result for a non-null
    // pointer.
    return object ? std::dynamic_pointer_cast<T>(object->weak_from_this().lock()) : nullptr;
}
// A component made by a script stands on a scene object of its own.
template <class T> T* NewOn(const char* name) { return GameObject::Create(name)->AddComponent<T>(); }


// ---- Animator: a state by name is tried before a hash, so a number
// given there is taken as a name (its text).
using engine::Animator;
Animator* AnNew() { return NewOn<Animator>("Animator"); }
void AnPlayName(Animator& a, std::string s) { a.Play(s); }
void AnPlayNameLayer(Animator& a, std::string s, int layer) { a.Play(s, layer); }
void AnPlayNameLayerTime(Animator& a, std::string s, int layer, float t) { a.Play(s, layer, t); }
void AnPlayHash(Animator& a, int h) { a.Play(h); }
void AnPlayHashLayer(Animator& a, int h, int layer) { a.Play(h, layer); }
void AnPlayHashLayerTime(Animator& a, int h, int layer, float t) { a.Play(h, layer, t); }
int AnCulling(Animator& a) { return a.cullingMode; }
void AnSetCulling(Animator& a, int v) {
    // The two constants are taken as the ends of one unbroken range and both ends are accepted.
    // The check is needed because the script passes a plain int, which can hold numbers that are
    // no mode.
    if (v < Animator::AlwaysAnimate || v > Animator::CullCompletely) {
        // A refused number leaves the mode untouched and raises no script error, so the script
        // carries on with the old mode.
        ZLog::LogWarning("Animator.cullingMode: {0} is not a culling mode; kept {1}", v, a.cullingMode);
        return;
    }
    a.cullingMode = v;
}

// ---- MeshFilter: both names reach the one mesh the filter draws.
using engine::MeshFilter;
MeshFilter* MfNew() { return NewOn<MeshFilter>("MeshFilter"); }
// The filter keeps its ownership: only a raw pointer goes out, and it is null while no mesh is
// set.
engine::Mesh* MfMesh(MeshFilter& f) { return f.mesh.get(); }
// Going through Shared makes the filter a co-owner, so the mesh outlives the script's own
// reference. A null mesh empties the filter.
void MfSetMesh(MeshFilter& f, engine::Mesh* m) { f.mesh = Shared(m); }

// ---- MaterialPropertyBlock
using engine::MaterialPropertyBlock;
// A block is no component, so unlike the constructors built on NewOn this one creates no scene
// object; the block lives as long as its shared owners.
std::shared_ptr<MaterialPropertyBlock> MbNew() { return std::make_shared<MaterialPropertyBlock>(); }
void MbSetFloatName(MaterialPropertyBlock& b, std::string n, float v) { b.SetFloat(n, v); }
void MbSetFloatId(MaterialPropertyBlock& b, int id, float v) { b.SetFloat(id, v); }
void MbSetColorName(MaterialPropertyBlock& b, std::string n, engine::Color c) {
    // The name is turned into an id first, so both colour forms end in the same SetVector call.
    // The channels keep their order: r 1, g 0.5, b 0, a 1 becomes the vector (1, 0.5, 0, 1).
    b.SetVector(engine::Shader::PropertyToID(n), {c.r, c.g, c.b, c.a});
}
void MbSetColorId(MaterialPropertyBlock& b, int id, engine::Color c) { b.SetVector(id, {c.r, c.g, c.b, c.a}); }

// ---- Collider and BoxCollider
using engine::BoxCollider;
using engine::Collider;
// A script that constructs the base type gets a box collider, handed back as its base. Only the
// scene object's name differs from what BcNew makes.
Collider* CoNew() { return NewOn<BoxCollider>("Collider"); }
bool ClEnabled(Collider& c) { return c.enabled(); }
void ClSetEnabled(Collider& c, bool on) { c.set_enabled(on); }
BoxCollider* BcNew() { return NewOn<BoxCollider>("BoxCollider"); }
// The vector is returned by value, so changing a component of the result does not move the box; a
// caller has to assign a whole vector through BcSetCenter. BcSize works the same way.
engine::Vector3 BcCenter(BoxCollider& b) { return b.center; }
void BcSetCenter(BoxCollider& b, engine::Vector3 v) { b.center = v; }
engine::Vector3 BcSize(BoxCollider& b) { return b.size; }
void BcSetSize(BoxCollider& b, engine::Vector3 v) { b.size = v; }

// ---- Renderer and MeshRenderer: `material` is the renderer's own copy
// (made on first use), `sharedMaterial` the one it shares.
using engine::MeshRenderer;
using engine::Renderer;
// As with CoNew, the base type is built as a concrete one: the component is a MeshRenderer seen
// through a Renderer pointer.
Renderer* ReNew() { return NewOn<MeshRenderer>("Renderer"); }
// The renderer receives a raw pointer; the by-value holder guarantees the block only until this
// call returns.
void ReSetBlock(Renderer& r, std::shared_ptr<MaterialPropertyBlock> b) { r.SetPropertyBlock(b.get()); }
// Blocks of one material slot are laid over every slot: the renderers here
// keep one block.
void ReSetBlockAt(Renderer& r, std::shared_ptr<MaterialPropertyBlock> b, int materialIndex) {
    // Only the sign of the index matters. Index 0 and index 3 both reach the same call below,
    // while -1 leaves the current block in place.
    if (materialIndex < 0) {
        ZLog::LogWarning("Renderer.SetPropertyBlock: material index {0} is negative; the block is not set",
                         materialIndex);
        return;
    }
    r.SetPropertyBlock(b.get());
}
// This read can change the renderer, since the first one makes the copy. The script gets a bare
// pointer and no share in the material.
engine::Material* ReMaterial(Renderer& r) { return r.GetMaterial().get(); }
void ReSetMaterial(Renderer& r, engine::Material* m) {
    // This list is a copy, so the edit takes effect only when set_materials hands it back.
    // Starting from the current list keeps the other slots: with materials a and b, setting c
    // gives c and b.
    auto mats = r.sharedMaterials();
    // Calling front() on an empty vector is undefined, so a renderer without materials first gets
    // one empty slot, which the next line fills.
    if (mats.empty()) mats.push_back(nullptr);
    mats.front() = Shared(m);
    r.set_materials(std::move(mats));
}
engine::Material* ReShared(Renderer& r) { return r.sharedMaterial().get(); }
void ReSetShared(Renderer& r, engine::Material* m) { r.set_sharedMaterial(Shared(m)); }
MeshRenderer* MrNew() { return NewOn<MeshRenderer>("MeshRenderer"); }

}  // namespace

void DeclareModelEngineTypes() {
    // The static's initializer runs once, on the first call, and later calls do nothing. The Wrap
    // functions below declare nothing themselves and look their types up with LuaType::Of, so the
    // declarations are made here. Each base declared in this list stands before the type derived
    // from it: Collider before BoxCollider, Renderer before MeshRenderer.
    static const bool done = [] {
        LuaType::Declare<Animator, engine::Behaviour>(EngineFullName("animator").c_str());
        LuaType::Declare<MeshFilter, engine::Component>(EngineFullName("mesh filter").c_str());
        LuaType::Declare<MaterialPropertyBlock>(EngineFullName("material property block").c_str());
        LuaType::Declare<Collider, engine::Component>(EngineFullName("collider").c_str());
        LuaType::Declare<BoxCollider, Collider>(EngineFullName("box collider").c_str());
        LuaType::Declare<Renderer, engine::Component>(EngineFullName("renderer base").c_str());
        LuaType::Declare<MeshRenderer, Renderer>(EngineFullName("mesh renderer").c_str());
        return true;
    }();
    (void)done;
}

ClassReg AnimatorWrap() {
    using A = Animator;
    // The order of the Play forms carries meaning: the three name forms come before the three hash
    // forms, and swapping them would change what a number given to Play selects. Within each group
    // the argument count tells the forms apart.
    return {LuaType::Of<A>(), LuaType::Of<engine::Behaviour>(), EngineName("animator").data(), false,
            {
                Fn<A, "Play", &AnPlayName, &AnPlayNameLayer, &AnPlayNameLayerTime, &AnPlayHash, &AnPlayHashLayer,
                   &AnPlayHashLayerTime>(),
                Ctor<A, &AnNew>(),
                EqEntry<A>(),
                ToStringFn(),
                Var<A, "cullingMode", &AnCulling, &AnSetCulling>(),
                ClassTypeEntry<A>(),
            }};
}

ClassReg MeshFilterWrap() {
    using M = MeshFilter;
    // Reading `mesh` makes no private copy here, unlike `material` on a renderer: a change made
    // through either name is seen by whatever else shares the mesh.
    return {LuaType::Of<M>(), LuaType::Of<engine::Component>(), EngineName("mesh filter").data(), false,
            {
                Ctor<M, &MfNew>(),
                EqEntry<M>(),
                ToStringFn(),
                Var<M, "sharedMesh", &MfMesh, &MfSetMesh>(),
                Var<M, "mesh", &MfMesh, &MfSetMesh>(),
                ClassTypeEntry<M>(),
            }};
}

ClassReg MaterialPropertyBlockWrap() {
    using B = MaterialPropertyBlock;
    return {LuaType::Of<B>(), LuaType::Root(), EngineName("material property block").data(), false,
            {
                Fn<B, "SetFloat", &MbSetFloatName, &MbSetFloatId>(),
                Fn<B, "SetColor", &MbSetColorName, &MbSetColorId>(),
                Ctor<B, &MbNew>(),
                ToStringFn(),
                ClassTypeEntry<B>(),
            }};
}

ClassReg ColliderWrap() {
    using C = Collider;
    return {LuaType::Of<C>(), LuaType::Of<engine::Component>(), EngineName("collider").data(), false,
            {
                Ctor<C, &CoNew>(),
                EqEntry<C>(),
                ToStringFn(),
                Var<C, "enabled", &ClEnabled, &ClSetEnabled>(),
                ClassTypeEntry<C>(),
            }};
}

ClassReg BoxColliderWrap() {
    using B = BoxCollider;
    // Only the box's own properties are listed; `enabled` is registered on Collider, which is
    // named here as the base.
    return {LuaType::Of<B>(), LuaType::Of<Collider>(), EngineName("box collider").data(), false,
            {
                Ctor<B, &BcNew>(),
                EqEntry<B>(),
                ToStringFn(),
                Var<B, "center", &BcCenter, &BcSetCenter>(),
                Var<B, "size", &BcSize, &BcSetSize>(),
                ClassTypeEntry<B>(),
            }};
}

ClassReg RendererWrap() {
    using R = Renderer;
    return {LuaType::Of<R>(), LuaType::Of<engine::Component>(), EngineName("renderer base").data(), false,
            {
                Fn<R, "SetPropertyBlock", &ReSetBlock, &ReSetBlockAt>(),
                Ctor<R, &ReNew>(),
                EqEntry<R>(),
                ToStringFn(),
                Var<R, "material", &ReMaterial, &ReSetMaterial>(),
                Var<R, "sharedMaterial", &ReShared, &ReSetShared>(),
                ClassTypeEntry<R>(),
            }};
}

ClassReg MeshRendererWrap() {
    using M = MeshRenderer;
    // No member is added to those of Renderer, the base named here; the type has its own entry so
    // that scripts can construct it and refer to it by its class.
    return {LuaType::Of<M>(), LuaType::Of<Renderer>(), EngineName("mesh renderer").data(), false,
            {
                Ctor<M, &MrNew>(),
                EqEntry<M>(),
                ToStringFn(),
                ClassTypeEntry<M>(),
            }};
}

}  // namespace wc::bind
