// Engine types: scene objects, transforms, components, behaviours and the
// frame clock.
#include <string>

#include "bindings/EngineNames.h"
#include "bindings/wraps/Wraps.h"
#include "core/log/ZLog.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "script/LuaArray.h"
#include "engine/audio/AudioSource.h"

namespace wc::bind {
namespace {

using engine::Behaviour;
using engine::Component;
using engine::GameObject;
using engine::Time;
using engine::Transform;
using engine::Vector3;

// ---- component lookup by host type -------------------------------------------------------------

bool IsOf(const Component* c, const LuaType* type) {
    return c && !c->IsDestroyed() && type && HostObject::DynamicType(c)->IsAssignableTo(type);
}

Component* FindOn(const GameObject* go, const LuaType* type) {
    if (!go || go->IsDestroyed()) return nullptr;
    for (std::size_t i = 0; i < go->componentCount(); ++i)
        if (Component* c = go->GetComponentAt(i); IsOf(c, type)) return c;
    return nullptr;
}

void CollectIn(const GameObject* go, const LuaType* type, bool includeInactive, std::vector<HostObject>& out) {
    if (!go || go->IsDestroyed() || (!includeInactive && !go->activeInHierarchy())) return;
    for (std::size_t i = 0; i < go->componentCount(); ++i)
        if (Component* c = go->GetComponentAt(i); IsOf(c, type)) out.push_back(HostObject::Engine(c));
    Transform* t = go->transform();
    for (int i = 0; t && i < t->childCount(); ++i) CollectIn(t->GetChild(i)->gameObject(), type, includeInactive, out);
}

Component* FindInChildren(const GameObject* go, const LuaType* type, bool includeInactive) {
    std::vector<HostObject> found;
    CollectIn(go, type, includeInactive, found);
    return found.empty() ? nullptr : static_cast<Component*>(found.front().engineObject());
}

engine::MessageArg ToMessageArg(const LuaValue& v) {
    if (auto* b = v.Get<bool>()) return *b;
    if (auto* d = v.Get<double>()) return *d;
    if (auto* s = v.Get<std::string>()) return *s;
    if (auto* o = v.Get<HostObject>(); o && o->engineObject()) return engine::Ref<engine::Object>(o->engineObject());
    // A script function is held until the receiver lets go of the callback;
    // once its script state has ended, calling it does nothing.
    if (auto* f = v.Get<LuaFunctionPtr>(); f && *f)
        return engine::MessageCallback([fn = *f] {
            if (fn->IsAlive()) fn->Call();
        });
    return {};
}

// ---- GameObject ---------------------------------------------------------------------------------

Component* GoGetComponent(GameObject& go, const LuaType* type) { return FindOn(&go, type); }
Component* GoGetComponentInChildren(GameObject& go, const LuaType* type) { return FindInChildren(&go, type, false); }
// Only kinds registered by name can be made; any other type gives null.
Component* GoAddComponent(GameObject& go, const LuaType* type) {
    if (!type) return nullptr;
    const engine::ComponentDescription* kind = engine::ComponentRegistry::Find(type->fullName);
    if (!kind) kind = engine::ComponentRegistry::Find(type->shortName);
    if (!kind) {
        ZLog::LogWarning("AddComponent: no component kind named {0}", type->fullName);
        return nullptr;
    }
    return go.AddComponent(kind->Create(), kind->callbacks);
}
Component* GoGetComponentInChildrenAll(GameObject& go, const LuaType* type, bool includeInactive) {
    return FindInChildren(&go, type, includeInactive);
}
Component* GoGetComponentInParent(GameObject& go, const LuaType* type) {
    for (Transform* t = go.transform(); t; t = t->parent())
        if (Component* c = FindOn(t->gameObject(), type)) return c;
    return nullptr;
}
std::shared_ptr<LuaArrayOf<HostObject>> GoGetComponentsInChildren(GameObject& go, const LuaType* type) {
    auto arr = std::make_shared<LuaArrayOf<HostObject>>();
    CollectIn(&go, type, false, arr->items);
    return arr;
}
std::shared_ptr<LuaArrayOf<HostObject>> GoGetComponentsInChildrenAll(GameObject& go, const LuaType* type,
                                                                     bool includeInactive) {
    auto arr = std::make_shared<LuaArrayOf<HostObject>>();
    CollectIn(&go, type, includeInactive, arr->items);
    return arr;
}
void GoSendMessage(GameObject& go, std::string_view method) { go.SendMessage(method); }
void GoSendMessageWith(GameObject& go, std::string_view method, LuaValue value) {
    go.SendMessage(method, ToMessageArg(value));
}
void GoSetActive(GameObject& go, bool active) { go.SetActive(active); }
GameObject* GoFind(std::string_view name) { return GameObject::Find(name); }
GameObject* GoNew() { return GameObject::Create(); }
GameObject* GoNewNamed(std::string name) { return GameObject::Create(std::move(name)); }
GameObject* GoSelf(GameObject& go) { return &go; }
Transform* GoTransform(GameObject& go) { return go.transform(); }
int GoLayer(GameObject& go) { return go.layer(); }
void GoSetLayer(GameObject& go, int layer) { go.set_layer(layer); }
bool GoActiveSelf(GameObject& go) { return go.activeSelf(); }
bool GoActiveInHierarchy(GameObject& go) { return go.activeInHierarchy(); }
std::string GoTag(GameObject& go) { return go.tag(); }
void GoSetTag(GameObject& go, std::string tag) { go.set_tag(std::move(tag)); }

// ---- Transform -----------------------------------------------------------------------------------

void TrRotate(Transform& t, Vector3 e) { t.Rotate(e); }
void TrRotateIn(Transform& t, Vector3 e, bool worldSpace) { t.Rotate(e, worldSpace); }
void TrRotateXYZ(Transform& t, float x, float y, float z) { t.Rotate(Vector3(x, y, z)); }
void TrLookAtTransform(Transform& t, Transform* target) {
    if (target) t.LookAt(target->position());
}
void TrLookAt(Transform& t, Vector3 target) { t.LookAt(target); }
void TrLookAtUp(Transform& t, Vector3 target, Vector3 up) { t.LookAt(target, up); }
Vector3 TrTransformPoint(Transform& t, Vector3 p) { return t.TransformPoint(p); }
Vector3 TrTransformPointXYZ(Transform& t, float x, float y, float z) { return t.TransformPoint(Vector3(x, y, z)); }
Vector3 TrInverseTransformPoint(Transform& t, Vector3 p) { return t.InverseTransformPoint(p); }
Vector3 TrInverseTransformPointXYZ(Transform& t, float x, float y, float z) {
    return t.InverseTransformPoint(Vector3(x, y, z));
}
Transform* TrFind(Transform& t, std::string_view path) { return t.Find(path); }
Transform* TrGetChild(Transform& t, int index) { return t.GetChild(index); }
Vector3 TrPosition(Transform& t) { return t.position(); }
void TrSetPosition(Transform& t, Vector3 v) { t.set_position(v); }
Vector3 TrLocalPosition(Transform& t) { return t.localPosition(); }
void TrSetLocalPosition(Transform& t, Vector3 v) { t.set_localPosition(v); }
Vector3 TrEulerAngles(Transform& t) { return t.eulerAngles(); }
void TrSetEulerAngles(Transform& t, Vector3 v) { t.set_eulerAngles(v); }
Vector3 TrLocalEulerAngles(Transform& t) { return t.localEulerAngles(); }
void TrSetLocalEulerAngles(Transform& t, Vector3 v) { t.set_localEulerAngles(v); }
Vector3 TrUp(Transform& t) { return t.up(); }
Vector3 TrForward(Transform& t) { return t.forward(); }
engine::Quaternion TrRotation(Transform& t) { return t.rotation(); }
void TrSetRotation(Transform& t, engine::Quaternion q) { t.set_rotation(q); }
engine::Quaternion TrLocalRotation(Transform& t) { return t.localRotation(); }
void TrSetLocalRotation(Transform& t, engine::Quaternion q) { t.set_localRotation(q); }
Vector3 TrLocalScale(Transform& t) { return t.localScale(); }
void TrSetLocalScale(Transform& t, Vector3 v) { t.set_localScale(v); }
Transform* TrParent(Transform& t) { return t.parent(); }
void TrSetParent(Transform& t, Transform* p) { t.SetParent(p, true); }
int TrChildCount(Transform& t) { return t.childCount(); }

// ---- Component and Behaviour -------------------------------------------------------------------------

Component* CoGetComponent(Component& c, const LuaType* type) { return FindOn(c.gameObject(), type); }
Component* CoGetComponentInChildren(Component& c, const LuaType* type) {
    return FindInChildren(c.gameObject(), type, false);
}
void CoSendMessage(Component& c, std::string_view method) { c.SendMessage(method); }
void CoSendMessageWith(Component& c, std::string_view method, LuaValue value) {
    c.SendMessage(method, ToMessageArg(value));
}
Transform* CoTransform(Component& c) { return c.transform(); }
GameObject* CoGameObject(Component& c) { return c.gameObject(); }
bool BeEnabled(Behaviour& b) { return b.enabled(); }
void BeSetEnabled(Behaviour& b, bool on) { b.set_enabled(on); }

// ---- Time ------------------------------------------------------------------------------------------------

float TiTime() { return Time::time(); }
float TiDeltaTime() { return Time::deltaTime(); }
float TiTimeScale() { return Time::timeScale(); }
void TiSetTimeScale(float s) { Time::setTimeScale(s); }
int TxWidth(engine::Texture& t) { return t.width(); }
int TxHeight(engine::Texture& t) { return t.height(); }

// Textures made by scripts (to draw into, or to hand to a texture widget).
// Sizes are held to the engine's texture limit; an unknown format number
// gives RGBA32.
engine::TextureFormat FormatOf(int format) {
    switch (format) {
        case static_cast<int>(engine::TextureFormat::Alpha8): return engine::TextureFormat::Alpha8;
        case static_cast<int>(engine::TextureFormat::RGB24): return engine::TextureFormat::RGB24;
        default: return engine::TextureFormat::RGBA32;
    }
}
std::shared_ptr<engine::Texture2D> T2New(int w, int h) { return std::make_shared<engine::Texture2D>(w, h); }
std::shared_ptr<engine::Texture2D> T2NewFormat(int w, int h, int format) {
    return std::make_shared<engine::Texture2D>(w, h, FormatOf(format));
}
std::shared_ptr<engine::Texture2D> T2NewMips(int w, int h, int format, bool mipChain) {
    return std::make_shared<engine::Texture2D>(w, h, FormatOf(format), mipChain);
}
// Render textures are 8-bit RGBA; a format argument is taken and not used.
std::shared_ptr<engine::RenderTexture> RtNew(int w, int h, int depth) {
    return std::make_shared<engine::RenderTexture>(w, h, depth);
}
std::shared_ptr<engine::RenderTexture> RtNewFormat(int w, int h, int depth, int /*format*/) {
    return std::make_shared<engine::RenderTexture>(w, h, depth);
}
std::shared_ptr<engine::RenderTexture> RtNewLike(engine::RenderTexture* other) {
    if (!other) return std::make_shared<engine::RenderTexture>(0, 0, 0);
    return std::make_shared<engine::RenderTexture>(other->width(), other->height(), other->depth(),
                                                   other->antiAliasing());
}

double TiFrameCount() { return static_cast<double>(Time::frameCount()); }
float TiRealtime() { return Time::realtimeSinceStartup(); }

}  // namespace

void DeclareEngineTypes() {
    static const bool done = [] {
        LuaType::Declare<GameObject, engine::Object>(EngineFullName("scene object").c_str());
        LuaType::Declare<Component, engine::Object>(EngineFullName("component base").c_str());
        LuaType::Declare<Behaviour, Component>(EngineFullName("behaviour base").c_str());
        LuaType::Declare<Transform, Component>(EngineFullName("transform").c_str());
        LuaType::Declare<Time, std::nullptr_t>(EngineFullName("time").c_str());
        LuaType::Declare<engine::Texture, engine::Object>(EngineFullName("texture base").c_str());
        LuaType::Declare<engine::Texture2D, engine::Texture>(EngineFullName("2D texture").c_str());
        LuaType::Declare<engine::RenderTexture, engine::Texture>(EngineFullName("render texture").c_str());
        LuaType::Declare<engine::AudioBehaviour, Behaviour>(EngineFullName("audio behaviour base").c_str());
        LuaType::Declare<engine::AudioSource, engine::AudioBehaviour>(EngineFullName("audio source").c_str());
        LuaType::Declare<engine::AudioClip, engine::Object>(EngineFullName("audio clip").c_str());
        return true;
    }();
    (void)done;
}

ClassReg GameObjectWrap() {
    using G = GameObject;
    return {LuaType::Of<G>(), LuaType::Of<engine::Object>(), EngineName("scene object").data(), false,
            {
                Fn<G, "GetComponent", &GoGetComponent>(),
                Fn<G, "GetComponentInChildren", &GoGetComponentInChildren, &GoGetComponentInChildrenAll>(),
                Fn<G, "GetComponentInParent", &GoGetComponentInParent>(),
                Fn<G, "GetComponentsInChildren", &GoGetComponentsInChildren, &GoGetComponentsInChildrenAll>(),
                Fn<G, "SendMessage", &GoSendMessage, &GoSendMessageWith>(),
                Fn<G, "AddComponent", &GoAddComponent>(),
                Fn<G, "SetActive", &GoSetActive>(),
                Fn<G, "Find", &GoFind>(),
                Ctor<G, &GoNew, &GoNewNamed>(),
                EqEntry<G>(),
                ToStringFn(),
                Var<G, "transform", &GoTransform>(),
                Var<G, "layer", &GoLayer, &GoSetLayer>(),
                Var<G, "activeSelf", &GoActiveSelf>(),
                Var<G, "activeInHierarchy", &GoActiveInHierarchy>(),
                Var<G, "tag", &GoTag, &GoSetTag>(),
                Var<G, "gameObject", &GoSelf>(),
                ClassTypeEntry<G>(),
            }};
}

ClassReg TransformWrap() {
    using T = Transform;
    return {LuaType::Of<T>(), LuaType::Of<Component>(), EngineName("transform").data(), false,
            {
                Fn<T, "Rotate", &TrRotate, &TrRotateIn, &TrRotateXYZ>(),
                Fn<T, "LookAt", &TrLookAtTransform, &TrLookAt, &TrLookAtUp>(),
                Fn<T, "TransformPoint", &TrTransformPoint, &TrTransformPointXYZ>(),
                Fn<T, "InverseTransformPoint", &TrInverseTransformPoint, &TrInverseTransformPointXYZ>(),
                Fn<T, "Find", &TrFind>(),
                Fn<T, "GetChild", &TrGetChild>(),
                EqEntry<T>(),
                ToStringFn(),
                Var<T, "position", &TrPosition, &TrSetPosition>(),
                Var<T, "localPosition", &TrLocalPosition, &TrSetLocalPosition>(),
                Var<T, "eulerAngles", &TrEulerAngles, &TrSetEulerAngles>(),
                Var<T, "localEulerAngles", &TrLocalEulerAngles, &TrSetLocalEulerAngles>(),
                Var<T, "up", &TrUp>(),
                Var<T, "forward", &TrForward>(),
                Var<T, "rotation", &TrRotation, &TrSetRotation>(),
                Var<T, "localRotation", &TrLocalRotation, &TrSetLocalRotation>(),
                Var<T, "localScale", &TrLocalScale, &TrSetLocalScale>(),
                Var<T, "parent", &TrParent, &TrSetParent>(),
                Var<T, "childCount", &TrChildCount>(),
                ClassTypeEntry<T>(),
            }};
}

ClassReg BehaviourWrap() {
    using B = Behaviour;
    return {LuaType::Of<B>(), LuaType::Of<Component>(), EngineName("behaviour base").data(), false,
            {
                EqEntry<B>(),
                ToStringFn(),
                Var<B, "enabled", &BeEnabled, &BeSetEnabled>(),
                ClassTypeEntry<B>(),
            }};
}

ClassReg ComponentWrap() {
    using C = Component;
    return {LuaType::Of<C>(), LuaType::Of<engine::Object>(), EngineName("component base").data(), false,
            {
                Fn<C, "GetComponent", &CoGetComponent>(),
                Fn<C, "GetComponentInChildren", &CoGetComponentInChildren>(),
                Fn<C, "SendMessage", &CoSendMessage, &CoSendMessageWith>(),
                EqEntry<C>(),
                ToStringFn(),
                Var<C, "transform", &CoTransform>(),
                Var<C, "gameObject", &CoGameObject>(),
                ClassTypeEntry<C>(),
            }};
}

// Textures reach the scripts as values to hand on (to a widget, a
// material) with their size; loads make them, the scripts never do.
ClassReg TextureWrap() {
    using T = engine::Texture;
    return {LuaType::Of<T>(), LuaType::Of<engine::Object>(), EngineName("texture base").data(), false,
            {
                EqEntry<T>(),
                ToStringFn(),
                Var<T, "width", &TxWidth>(),
                Var<T, "height", &TxHeight>(),
                ClassTypeEntry<T>(),
            }};
}

// Shaders reach the scripts as values to hand on to a material; the
// shader registry finds them by name.
ClassReg ShaderWrap() {
    using S = engine::Shader;
    return {LuaType::Of<S>(), LuaType::Of<engine::Object>(), EngineName("shader").data(), false,
            {
                EqEntry<S>(),
                ToStringFn(),
                ClassTypeEntry<S>(),
            }};
}

ClassReg Texture2DWrap() {
    using T = engine::Texture2D;
    return {LuaType::Of<T>(), LuaType::Of<engine::Texture>(), EngineName("2D texture").data(), false,
            {
                Ctor<T, &T2New, &T2NewFormat, &T2NewMips>(),
                EqEntry<T>(),
                ToStringFn(),
                ClassTypeEntry<T>(),
            }};
}

ClassReg RenderTextureWrap() {
    using T = engine::RenderTexture;
    return {LuaType::Of<T>(), LuaType::Of<engine::Texture>(), EngineName("render texture").data(), false,
            {
                Ctor<T, &RtNew, &RtNewFormat, &RtNewLike>(),
                EqEntry<T>(),
                ToStringFn(),
                ClassTypeEntry<T>(),
            }};
}

ClassReg TimeWrap() {
    using T = Time;
    return {LuaType::Of<T>(), nullptr, EngineName("time").data(), true,
            {
                Var<T, "time", &TiTime>(),
                Var<T, "deltaTime", &TiDeltaTime>(),
                Var<T, "timeScale", &TiTimeScale, &TiSetTimeScale>(),
                Var<T, "frameCount", &TiFrameCount>(),
                Var<T, "realtimeSinceStartup", &TiRealtime>(),
                ClassTypeEntry<T>(),
            }};
}

}  // namespace wc::bind
