// Engine types: scene objects, transforms, components, behaviours and the
// frame clock.
#include <cmath>
#include <stdexcept>
#include <string>

#include "bindings/EngineNames.h"
#include "bindings/wraps/Wraps.h"
#include "core/log/ZLog.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Math.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "script/LuaArray.h"
#include "engine/audio/AudioSource.h"

namespace wc::bind {
// The camera callback delegate type (made from a script function by the
// bridge's delegate factory).
struct CameraCallbackType {};
namespace {

using engine::Behaviour;
using engine::Component;
using engine::GameObject;
using engine::Time;
using engine::Transform;
using engine::Vector3;

// ---- component lookup by host type -------------------------------------------------------------

bool IsOf(const Component* c, const LuaType* type) {
    // The test uses the object's dynamic type, so asking for a base type also finds derived ones:
    // a camera answers to the behaviour type it is declared under. The null and destroyed tests
    // come first because DynamicType needs an object to look at, and a null type matches nothing.
    return c && !c->IsDestroyed() && type && HostObject::DynamicType(c)->IsAssignableTo(type);
}

// Returns the first match in component order, so with two components of one type the one at the
// lower index wins. Whether the object is active plays no part here.
Component* FindOn(const GameObject* go, const LuaType* type) {
    if (!go || go->IsDestroyed()) return nullptr;
    for (std::size_t i = 0; i < go->componentCount(); ++i)
        if (Component* c = go->GetComponentAt(i); IsOf(c, type)) return c;
    return nullptr;
}

// Walks depth first and appends to out: the object's own matches, then each child's whole branch
// in child order. For a root with children A and B, where A has a child C, the order is root, A,
// C, B. FindInChildren relies on this order.
void CollectIn(const GameObject* go, const LuaType* type, bool includeInactive, std::vector<HostObject>& out) {
    // Returning here cuts off the whole branch, not just this object's own components. The test
    // also applies to the object the search starts from, so an inactive start gives nothing unless
    // includeInactive is set.
    if (!go || go->IsDestroyed() || (!includeInactive && !go->activeInHierarchy())) return;
    for (std::size_t i = 0; i < go->componentCount(); ++i)
        if (Component* c = go->GetComponentAt(i); IsOf(c, type)) out.push_back(HostObject::Engine(c));
    // A missing transform ends the branch. A child without a scene object is caught by the null
    // test at the top of the next call.
    Transform* t = go->transform();
    for (int i = 0; t && i < t->childCount(); ++i) CollectIn(t->GetChild(i)->gameObject(), type, includeInactive, out);
}

// Gathers the matches of the whole tree and keeps the first, so the cost is that of a full walk
// even when the object itself has a match. Because a parent's components come before its
// children's, a match on the object itself wins.
Component* FindInChildren(const GameObject* go, const LuaType* type, bool includeInactive) {
    std::vector<HostObject> found;
    CollectIn(go, type, includeInactive, found);
    // The downcast holds because CollectIn puts nothing but components into the list.
    return found.empty() ? nullptr : static_cast<Component*>(found.front().engineObject());
}

// Turns a script value into a message argument by trying one kind after another. Numbers travel as
// double, even whole ones, so a receiver should expect 3 to arrive as 3.0.
engine::MessageArg ToMessageArg(const LuaValue& v) {
    if (auto* b = v.Get<bool>()) return *b;
    if (auto* d = v.Get<double>()) return *d;
    if (auto* s = v.Get<std::string>()) return *s;
    // The Ref is built from the engine object inside the host object. A host object without one
    // fails the second test and ends as the empty argument.
    if (auto* o = v.Get<HostObject>(); o && o->engineObject()) return engine::Ref<engine::Object>(o->engineObject());
    // A script function is held until the receiver lets go of the callback;
    // once its script state has ended, calling it does nothing.
    if (auto* f = v.Get<LuaFunctionPtr>(); f && *f)
        return engine::MessageCallback([fn = *f] {
            if (fn->IsAlive()) fn->Call();
        });
    // Nil, an empty function and kinds not tried above all arrive as an empty argument; the
    // message is still sent.
    return {};
}

// ---- GameObject ---------------------------------------------------------------------------------

Component* GoGetComponent(GameObject& go, const LuaType* type) { return FindOn(&go, type); }
// Passes false for inactive objects, and the search begins at go itself, so calling this on an
// inactive object gives null even if it carries the component.
Component* GoGetComponentInChildren(GameObject& go, const LuaType* type) { return FindInChildren(&go, type, false); }
// Only kinds registered by name can be made; any other type gives null.
Component* GoAddComponent(GameObject& go, const LuaType* type) {
    if (!type) return nullptr;
    // The full name is tried first and the short name only when that fails, so a kind registered
    // under its full name wins over another that merely shares the short one.
    const engine::ComponentDescription* kind = engine::ComponentRegistry::Find(type->fullName);
    if (!kind) kind = engine::ComponentRegistry::Find(type->shortName);
    if (!kind) {
        // An unknown kind is logged but does not raise an error, so the script sees null and must
        // test for it.
        ZLog::LogWarning("AddComponent: no component kind named {0}", type->fullName);
        return nullptr;
    }
    // The component and the callbacks come from the same registry entry and are handed over
    // together, so the object gets the callbacks that belong to that kind.
    return go.AddComponent(kind->Create(), kind->callbacks);
}
Component* GoGetComponentInChildrenAll(GameObject& go, const LuaType* type, bool includeInactive) {
    return FindInChildren(&go, type, includeInactive);
}
// The climb starts at the object's own transform, so its own component is found before a parent's.
// FindOn does not ask about activity, so inactive ancestors count too, unlike in the default
// search of children.
Component* GoGetComponentInParent(GameObject& go, const LuaType* type) {
    for (Transform* t = go.transform(); t; t = t->parent())
        if (Component* c = FindOn(t->gameObject(), type)) return c;
    return nullptr;
}
// The result is never null: with no match the script gets an empty array. CollectIn appends
// straight into the new array's items, so they keep the depth-first order.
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
// The value is converted once by ToMessageArg before sending. A value it cannot express still
// leads to a send, with an empty argument.
void GoSendMessageWith(GameObject& go, std::string_view method, LuaValue value) {
    go.SendMessage(method, ToMessageArg(value));
}
void GoSetActive(GameObject& go, bool active) { go.SetActive(active); }
GameObject* GoFind(std::string_view name) { return GameObject::Find(name); }
GameObject* GoNew() { return GameObject::Create(); }
GameObject* GoNewNamed(std::string name) { return GameObject::Create(std::move(name)); }
// Lets script code read gameObject on a scene object just as it does on a component, without first
// finding out which of the two it holds.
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
// The flag chooses the space of the rotation; the form without it leaves the choice to Transform's
// own default.
void TrRotateIn(Transform& t, Vector3 e, bool worldSpace) { t.Rotate(e, worldSpace); }
void TrRotateXYZ(Transform& t, float x, float y, float z) { t.Rotate(Vector3(x, y, z)); }
// A null target is ignored and the rotation stays as it was. Otherwise the position is read once,
// so the transform does not follow a target that moves later.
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
// The second argument is fixed at true, so a script that assigns parent cannot choose the other
// behaviour. A null parent is passed on as it is.
void TrSetParent(Transform& t, Transform* p) { t.SetParent(p, true); }
int TrChildCount(Transform& t) { return t.childCount(); }

// ---- Component and Behaviour -------------------------------------------------------------------------

Component* CoGetComponent(Component& c, const LuaType* type) { return FindOn(c.gameObject(), type); }
// The component's scene object may be null here, since CollectIn treats null as an empty tree.
// This form has no flag for inactive objects; a script that needs them asks the scene object
// instead.
Component* CoGetComponentInChildren(Component& c, const LuaType* type) {
    return FindInChildren(c.gameObject(), type, false);
}
void CoSendMessage(Component& c, std::string_view method) { c.SendMessage(method); }
// Uses the same conversion as the scene object's form, so a receiver sees the same argument
// whichever of the two the script called.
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
    // Comparing with the enum's own values avoids casting an arbitrary script number into the
    // enum. RGBA32 has no case because the default already covers it.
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
// Of the three constructors this is the one that lets a script decide about the mip chain; the
// other two leave it to Texture2D's default.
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
// Takes over size, depth and anti-aliasing but not the picture: the new texture has its own
// contents.
std::shared_ptr<engine::RenderTexture> RtNewLike(engine::RenderTexture* other) {
    // A null source gives a texture asked for with size 0 by 0 and no depth, so the script
    // receives an object here and not null.
    if (!other) return std::make_shared<engine::RenderTexture>(0, 0, 0);
    return std::make_shared<engine::RenderTexture>(other->width(), other->height(), other->depth(),
                                                   other->antiAliasing());
}

// Script numbers are held as double, which represents whole numbers exactly up to 2^53, so the
// frame count loses nothing in practice.
double TiFrameCount() { return static_cast<double>(Time::frameCount()); }

// ---- Camera ----------------------------------------------------------------------------------------------
// Screen points are pixels of the screen the frame is drawn for; viewport
// points are 0..1 across the camera's viewport.
using engine::CameraComponent;
// The size is read anew on each call and never stored, so the camera conversions below follow a
// change of screen size at once.
int ScreenW() { return engine::Screen::width(); }
int ScreenH() { return engine::Screen::height(); }
Vector3 CaWorldToScreenPoint(CameraComponent& c, Vector3 p) { return c.WorldToScreenPoint(p, ScreenW(), ScreenH()); }
Vector3 CaScreenToWorldPoint(CameraComponent& c, Vector3 p) { return c.ScreenToWorldPoint(p, ScreenW(), ScreenH()); }
// Goes through screen pixels, then takes off the viewport's corner and divides by its size in
// pixels. With a screen 1000 wide and a rect with x 0.5 and width 0.5, screen x 750 gives (750 -
// 500) / 500 = 0.5, the middle of the viewport. The z of the screen point is passed on unchanged.
Vector3 CaWorldToViewportPoint(CameraComponent& c, Vector3 p) {
    const Vector3 s = c.WorldToScreenPoint(p, ScreenW(), ScreenH());
    const float vw = static_cast<float>(ScreenW()) * c.rect.width, vh = static_cast<float>(ScreenH()) * c.rect.height;
    // An empty viewport has no inner coordinates, so a default vector is returned and the division
    // by zero below is avoided.
    if (vw <= 0 || vh <= 0) return {};
    return {(s.x - c.rect.x * static_cast<float>(ScreenW())) / vw, (s.y - c.rect.y * static_cast<float>(ScreenH())) / vh,
            s.z};
}
// The reverse of CaWorldToViewportPoint: the viewport point becomes pixels first. With the same
// screen 1000 wide and rect x 0.5, width 0.5, a v.x of 0.5 gives (0.5 + 0.5 * 0.5) * 1000 = 750.
// Nothing is divided here, so an empty viewport needs no special case.
Vector3 CaViewportToWorldPoint(CameraComponent& c, Vector3 v) {
    const float w = static_cast<float>(ScreenW()), h = static_cast<float>(ScreenH());
    return c.ScreenToWorldPoint({(c.rect.x + v.x * c.rect.width) * w, (c.rect.y + v.y * c.rect.height) * h, v.z},
                                ScreenW(), ScreenH());
}
// From the near plane through the screen point, away from the camera.
LuaRay CaScreenPointToRay(CameraComponent& c, Vector3 p) {
    const engine::Ray r = c.ScreenPointToRay(p, ScreenW(), ScreenH());
    // Copies the ray number by number into the script's own ray type, so the result keeps no tie
    // to the engine's value.
    return {{r.origin.x, r.origin.y, r.origin.z}, {r.direction.x, r.direction.y, r.direction.z}};
}
float CaNear(CameraComponent& c) { return c.nearClipPlane; }
// NaN and infinity are dropped without a message and the old value stays. Such a number would
// spread through the projection matrix and from there into each conversion made with it. The far
// plane, field of view and orthographic size follow the same rule.
void CaSetNear(CameraComponent& c, float v) {
    if (std::isfinite(v)) c.nearClipPlane = v;
}
float CaFar(CameraComponent& c) { return c.farClipPlane; }
void CaSetFar(CameraComponent& c, float v) {
    if (std::isfinite(v)) c.farClipPlane = v;
}
float CaFov(CameraComponent& c) { return c.fieldOfView; }
void CaSetFov(CameraComponent& c, float v) {
    if (std::isfinite(v)) c.fieldOfView = v;
}
bool CaHdr(CameraComponent& c) { return c.allowHDR; }
void CaSetHdr(CameraComponent& c, bool v) { c.allowHDR = v; }
bool CaMsaa(CameraComponent& c) { return c.allowMSAA; }
void CaSetMsaa(CameraComponent& c, bool v) { c.allowMSAA = v; }
float CaOrthoSize(CameraComponent& c) { return c.orthographicSize; }
void CaSetOrthoSize(CameraComponent& c, float v) {
    if (std::isfinite(v)) c.orthographicSize = v;
}
bool CaOrtho(CameraComponent& c) { return c.orthographic; }
void CaSetOrtho(CameraComponent& c, bool v) { c.orthographic = v; }
// Asks the camera for the aspect at the current screen size and does not read the field directly.
// CaProjection uses the same call, so a script that does its own maths with this value agrees with
// the matrix.
float CaAspect(CameraComponent& c) { return c.Aspect(ScreenW(), ScreenH()); }
void CaSetAspect(CameraComponent& c, float v) {
    // Zero and negative ratios are ignored as well as non-finite ones, because a width-to-height
    // ratio has to be positive to be usable in a projection.
    if (std::isfinite(v) && v > 0) c.aspect = v;
}
int CaCullingMask(CameraComponent& c) { return c.cullingMask; }
void CaSetCullingMask(CameraComponent& c, int v) { c.cullingMask = v; }
bool CaOcclusion(CameraComponent& c) { return c.useOcclusionCulling; }
void CaSetOcclusion(CameraComponent& c, bool v) { c.useOcclusionCulling = v; }
engine::Color CaBackground(CameraComponent& c) { return c.backgroundColor; }
void CaSetBackground(CameraComponent& c, engine::Color v) { c.backgroundColor = v; }
int CaClearFlags(CameraComponent& c) { return static_cast<int>(c.clearFlags); }
void CaSetClearFlags(CameraComponent& c, int v) {
    // The cast is made only for numbers from Skybox to Nothing; others leave the flags alone. This
    // relies on the enum's values running without gaps between those two, so keep that in mind
    // when adding one.
    if (v >= static_cast<int>(engine::CameraClearFlags::Skybox) && v <= static_cast<int>(engine::CameraClearFlags::Nothing))
        c.clearFlags = static_cast<engine::CameraClearFlags>(v);
}
// Returns a copy. A script that changes the width of the rect it read alters only that copy and
// must assign the rect back to the camera for the change to count.
engine::Rect CaRect(CameraComponent& c) { return c.rect; }
// The numbers are fractions of the screen, not pixels, since the viewport conversions multiply
// them by the screen size. A rect of 0, 0, 0.5, 1 is the half of the screen that starts at x 0.
void CaSetRect(CameraComponent& c, engine::Rect r) { c.rect = r; }
// Built from the camera's present state on each read, so a script that keeps the matrix must read
// it again after the camera moves. The property has no setter.
engine::Matrix4x4 CaWorldToCamera(CameraComponent& c) { return c.ToCamera().worldToCameraMatrix; }
engine::Matrix4x4 CaProjection(CameraComponent& c) { return c.ToCamera().ProjectionMatrix(c.Aspect(ScreenW(), ScreenH())); }
CameraComponent* CaMain() { return CameraComponent::main(); }
// A camera made by a script stands on a scene object of its own.
CameraComponent* CaNew() { return GameObject::Create("Camera")->AddComponent<CameraComponent>(); }

// ---- Mesh --------------------------------------------------------------------------------------------------
// Meshes made by scripts (a sprite group's quad): positions, one uv pair per
// position and the triangles of submesh 0. Triangles never name a vertex
// the mesh does not have, so a device never reads past its vertex buffer.
using engine::Mesh;
std::shared_ptr<Mesh> MeNew() { return std::make_shared<Mesh>(); }
std::shared_ptr<LuaArrayOf<Vector3>> MeVertices(Mesh& m) { return std::make_shared<LuaArrayOf<Vector3>>(m.vertices); }
// Replacing the vertices can leave old triangles pointing past the new end, so each index of each
// submesh is checked against the new count. With triangles 0 1 2, 2 3 0 and only three new
// vertices, index 3 is not below 3 and the check fails.
void MeSetVertices(Mesh& m, std::vector<Vector3> v) {
    const auto n = static_cast<std::int32_t>(v.size());
    bool fits = true;
    for (int s = 0; s < m.subMeshCount(); ++s)
        for (std::int32_t i : m.GetTriangles(s)) fits = fits && i < n;
    if (!fits) {
        ZLog::LogError("Mesh.vertices: {0} vertices are too few for the triangles; the triangles are dropped", n);
        // One bad index drops the triangles of all submeshes, not just those of the submesh it was
        // found in. A script that shrinks a mesh should therefore assign its triangles again after
        // the vertices.
        for (int s = 0; s < m.subMeshCount(); ++s) m.SetTriangles({}, s);
    }
    // The new vertices go in only after misfitting triangles are gone, so the mesh at no point
    // holds an index without its vertex.
    m.vertices = std::move(v);
}
std::shared_ptr<LuaArrayOf<engine::Vector2>> MeUv(Mesh& m) {
    return std::make_shared<LuaArrayOf<engine::Vector2>>(m.uv);
}
void MeSetUv(Mesh& m, std::vector<engine::Vector2> uv) {
    // A wrong count is reported but not refused. An empty list is the proper way to have no uv
    // pairs and logs nothing.
    if (!uv.empty() && uv.size() != m.vertices.size())
        ZLog::LogError("Mesh.uv: {0} pairs for {1} vertices; the mesh is drawn without them", uv.size(),
                       m.vertices.size());
    // Stored even when the counts differ, so uv pairs set before their vertices begin to match
    // once those vertices are assigned. Setting the vertices first avoids the error message.
    m.uv = std::move(uv);
}
std::shared_ptr<LuaArrayOf<int>> MeTriangles(Mesh& m) {
    // Only submesh 0 is shown to scripts. The indices are copied into a new array, so changing an
    // element does nothing to the mesh until the array is assigned back, and that goes through the
    // checks in MeSetTriangles.
    const auto& t = m.GetTriangles(0);
    return std::make_shared<LuaArrayOf<int>>(std::vector<int>(t.begin(), t.end()));
}
void MeSetTriangles(Mesh& m, std::vector<int> t) {
    // The length is tested first, so seven indices are refused before SetTriangles is even called.
    // Its own result then covers the indices themselves. The limit is the present vertex count,
    // which is why a growing mesh needs its vertices set before its triangles.
    if (t.size() % 3 != 0 || !m.SetTriangles(std::vector<std::int32_t>(t.begin(), t.end())))
        ZLog::LogError("Mesh.triangles: {0} indices are not whole triangles of its {1} vertices; kept the old ones",
                       t.size(), m.vertices.size());
}

// ---- Material ----------------------------------------------------------------------------------------------
// Properties by name or by id; with the same argument count the name is
// tried first, so a number there is taken as a name (its text).
using engine::Material;
// The shared owner of an engine object a script hands over (shaders and
// textures are made shared); null for none.
template <class T> std::shared_ptr<T> Held(T* object) {
    // The object yields a weak pointer to itself, and locking it joins the existing ownership;
    // building a new shared_ptr from the raw pointer would start a second count and delete the
    // object twice. An object that no shared_ptr owns gives null, as does one that is not a T.
    return object ? std::dynamic_pointer_cast<T>(object->weak_from_this().lock()) : nullptr;
}
std::shared_ptr<Material> MaNewShader(engine::Shader* shader) { return std::make_shared<Material>(Held(shader)); }
// Copying null gives a material without a shader, not an error. The null is tested first because
// the copy constructor needs a real material to read.
std::shared_ptr<Material> MaNewCopy(Material* other) {
    return other ? std::make_shared<Material>(*other) : std::make_shared<Material>(nullptr);
}
// HasProperty lists its id form first in MaterialWrap, the reverse of the get and set pairs. Keep
// this in mind when changing the order of the overloads there.
bool MaHasId(Material& m, int id) { return m.HasProperty(id); }
bool MaHasName(Material& m, std::string name) { return m.HasProperty(name); }
void MaEnableKeyword(Material& m, std::string k) { m.EnableKeyword(k); }
void MaDisableKeyword(Material& m, std::string k) { m.DisableKeyword(k); }
void MaSetFloatName(Material& m, std::string name, float v) { m.SetFloat(name, v); }
void MaSetFloatId(Material& m, int id, float v) { m.SetFloat(id, v); }
void MaSetColorName(Material& m, std::string name, engine::Color c) { m.SetColor(name, c); }
void MaSetColorId(Material& m, int id, engine::Color c) { m.SetColor(id, c); }
void MaSetVectorName(Material& m, std::string name, engine::Vector4 v) { m.SetVector(name, v); }
void MaSetVectorId(Material& m, int id, engine::Vector4 v) { m.SetVector(id, v); }
// Held gives the material a share in the texture's ownership in place of the script's raw pointer.
// A null texture is passed on as null.
void MaSetTextureName(Material& m, std::string name, engine::Texture* t) { m.SetTexture(name, Held(t)); }
void MaSetTextureId(Material& m, int id, engine::Texture* t) { m.SetTexture(id, Held(t)); }
float MaGetFloatName(Material& m, std::string name) { return m.GetFloat(name); }
float MaGetFloatId(Material& m, int id) { return m.GetFloat(id); }
engine::Color MaGetColorName(Material& m, std::string name) { return m.GetColor(name); }
// Reads the property as a vector and takes x, y, z and w as the four colour channels in that
// order, so (1, 0, 0, 1) comes back as opaque red.
engine::Color MaGetColorId(Material& m, int id) {
    const engine::Vector4 v = m.GetVector(id);
    return {v.x, v.y, v.z, v.w};
}
// The script gets the bare pointer from the shared one, which is null when the material has no
// texture to give for that name.
engine::Texture* MaGetTextureName(Material& m, std::string name) { return m.GetTexture(name).get(); }
engine::Texture* MaGetTextureId(Material& m, int id) { return m.GetTexture(id).get(); }
// The offset of a texture property: the z and w of its "<name>_ST" vector,
// whose scale (x, y) stays (1, 1 when never set).
void MaSetTextureOffset(Material& m, std::string name, engine::Vector2 offset) {
    // For a property named _MainTex this is the id of _MainTex_ST, the vector in which scale and
    // offset are kept together.
    const int st = engine::Shader::PropertyToID(name + "_ST");
    // Looking in the map itself tells "never set" apart from a stored vector of zeros. An unset
    // property starts from (1, 1, 0, 0), so an offset of (0.25, 0.5) is written as (1, 1, 0.25,
    // 0.5); starting from zeros would give a scale of 0 and shrink the texture lookup to a single
    // point.
    const auto it = m.vectors().find(st);
    const engine::Vector4 old = it == m.vectors().end() ? engine::Vector4{1, 1, 0, 0} : it->second;
    m.SetVector(st, {old.x, old.y, offset.x, offset.y});
}
engine::Shader* MaShader(Material& m) { return m.shader().get(); }
// The shader goes through Held like a texture does, so the material shares its ownership. Null is
// passed on as null.
void MaSetShader(Material& m, engine::Shader* s) {
    m.set_shader(Held(s));
}
int MaRenderQueue(Material& m) { return m.renderQueue(); }
void MaSetRenderQueue(Material& m, int q) { m.set_renderQueue(q); }

// ---- Matrix4x4 and Rect ------------------------------------------------------------------------------------
using engine::Matrix4x4;
Matrix4x4 MxNew() { return {}; }
// Each argument is a column, not a row. All sixteen elements are written, so what a new matrix
// starts with does not matter here.
Matrix4x4 MxNewColumns(engine::Vector4 c0, engine::Vector4 c1, engine::Vector4 c2, engine::Vector4 c3) {
    Matrix4x4 m;
    const engine::Vector4 cols[4] = {c0, c1, c2, c3};
    // Column c takes x, y, z and w downwards as rows 0 to 3. A last column of (1, 2, 3, 1) puts 1,
    // 2 and 3 into the top three rows of column 3, where a translation belongs.
    for (int c = 0; c < 4; ++c) {
        m.At(0, c) = cols[c].x;
        m.At(1, c) = cols[c].y;
        m.At(2, c) = cols[c].z;
        m.At(3, c) = cols[c].w;
    }
    return m;
}
// Elements in column order: index = row + 4 * column.
float MxGet(Matrix4x4& m, int i) {
    // The test comes before the cast because a negative number would turn into a huge unsigned
    // index. As an example of the order, index 13 is row 1 of column 3: 1 + 4 * 3.
    if (i < 0 || i > 15) throw std::out_of_range("Matrix4x4 index out of range: " + std::to_string(i));
    return m.m[static_cast<std::size_t>(i)];
}
void MxSet(Matrix4x4& m, int i, float v) {
    // Throws before writing, so a bad index leaves the matrix as it was.
    if (i < 0 || i > 15) throw std::out_of_range("Matrix4x4 index out of range: " + std::to_string(i));
    m.m[static_cast<std::size_t>(i)] = v;
}
// The order matters: a stands on the left, so when the product is applied to a column vector, b
// acts first and a second.
Matrix4x4 MxMul(Matrix4x4& a, Matrix4x4 b) { return a * b; }
// Each result component is one row of the matrix times the vector, with no division by w
// afterwards. With a last column of (1, 2, 3, 1) in an otherwise identity matrix, (0, 0, 0, 1)
// becomes (1, 2, 3, 1), while a vector with w 0 is not shifted at all.
engine::Vector4 MxMulVector(Matrix4x4& a, engine::Vector4 v) {
    engine::Vector4 r;
    r.x = a.At(0, 0) * v.x + a.At(0, 1) * v.y + a.At(0, 2) * v.z + a.At(0, 3) * v.w;
    r.y = a.At(1, 0) * v.x + a.At(1, 1) * v.y + a.At(1, 2) * v.z + a.At(1, 3) * v.w;
    r.z = a.At(2, 0) * v.x + a.At(2, 1) * v.y + a.At(2, 2) * v.z + a.At(2, 3) * v.w;
    r.w = a.At(3, 0) * v.x + a.At(3, 1) * v.y + a.At(3, 2) * v.z + a.At(3, 3) * v.w;
    return r;
}
Vector3 MxMultiplyPoint(Matrix4x4& m, Vector3 p) { return m.MultiplyPoint(p); }
Matrix4x4 MxInverse(Matrix4x4& m) { return m.inverse(); }

using engine::Rect;
// The last two numbers are a size and not the far corner: 2, 0, 4, 1 spans x from 2 to 6.
Rect RcNew(float x, float y, float w, float h) { return {x, y, w, h}; }
float RcWidth(Rect& r) { return r.width; }
void RcSetWidth(Rect& r, float v) { r.width = v; }
float RcHeight(Rect& r) { return r.height; }
void RcSetHeight(Rect& r, float v) { r.height = v; }
// The edges move alone: the opposite edge stays where it is.
float RcXMin(Rect& r) { return r.x; }
void RcSetXMin(Rect& r, float v) {
    // The width is worked out first because it needs the old x. With x 2 and width 4, setting the
    // left edge to 3 gives width 4 + (2 - 3) = 3 and then x 3, so the right edge stays at 6. In
    // the other order the width would not change and the right edge would move.
    r.width += r.x - v;
    r.x = v;
}
float RcXMax(Rect& r) { return r.x + r.width; }
// Only the width changes: with x 2, a right edge of 10 gives width 8. A value below x gives a
// negative width, which is stored as it is.
void RcSetXMax(Rect& r, float v) { r.width = v - r.x; }
float RcYMin(Rect& r) { return r.y; }
void RcSetYMin(Rect& r, float v) {
    // As for the left edge, the height is changed while y still has its old value, or the opposite
    // edge would move.
    r.height += r.y - v;
    r.y = v;
}
float RcYMax(Rect& r) { return r.y + r.height; }
void RcSetYMax(Rect& r, float v) { r.height = v - r.y; }
float TiRealtime() { return Time::realtimeSinceStartup(); }

}  // namespace

void DeclareEngineTypes() {
    // The static local makes the declarations run once, however often this is called, and C++
    // makes a second thread wait until the first has finished them.
    static const bool done = [] {
        // Bases are declared ahead of the types built on them: the component before the behaviour,
        // the behaviour before the camera, the texture base before both textures. Place a new type
        // below its base. Each name is a temporary string whose text ends with its statement.
        LuaType::Declare<GameObject, engine::Object>(EngineFullName("scene object").c_str());
        LuaType::Declare<Component, engine::Object>(EngineFullName("component base").c_str());
        LuaType::Declare<Behaviour, Component>(EngineFullName("behaviour base").c_str());
        LuaType::Declare<Transform, Component>(EngineFullName("transform").c_str());
        // Time has no base type, which std::nullptr_t marks here and a null base in TimeWrap's
        // record marks there. The matrix and the rectangle are handled the same way.
        LuaType::Declare<Time, std::nullptr_t>(EngineFullName("time").c_str());
        LuaType::Declare<engine::Texture, engine::Object>(EngineFullName("texture base").c_str());
        LuaType::Declare<engine::Texture2D, engine::Texture>(EngineFullName("2D texture").c_str());
        LuaType::Declare<engine::RenderTexture, engine::Texture>(EngineFullName("render texture").c_str());
        LuaType::Declare<engine::AudioBehaviour, Behaviour>(EngineFullName("audio behaviour base").c_str());
        LuaType::Declare<engine::AudioSource, engine::AudioBehaviour>(EngineFullName("audio source").c_str());
        LuaType::Declare<engine::AudioClip, engine::Object>(EngineFullName("audio clip").c_str());
        LuaType::Declare<engine::CameraComponent, Behaviour>(EngineFullName("camera").c_str());
        LuaType::Declare<engine::Shader, engine::Object>(EngineFullName("shader").c_str());
        LuaType::Declare<engine::Mesh, engine::Object>(EngineFullName("mesh").c_str());
        LuaType::Declare<engine::Material, engine::Object>(EngineFullName("material").c_str());
        // The callback's name is the camera's full name with a suffix, so it follows the camera if
        // that name changes. CameraWrap lists the matching delegate entry.
        LuaType::Declare<CameraCallbackType>((EngineFullName("camera") + ".CameraCallback").c_str());
        LuaType::Declare<engine::Matrix4x4, std::nullptr_t>(EngineFullName("4x4 matrix").c_str());
        LuaType::Declare<engine::Rect, std::nullptr_t>(EngineFullName("rectangle").c_str());
        DeclareModelEngineTypes();
        return true;
    }();
    (void)done;
}

// This wrap and those below do not declare their types; DeclareEngineTypes does that. The base
// given in the record has to be the same one as in that declaration.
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

// Two of the LookAt forms take a single argument, a transform or a point, and they differ only in
// its type. The transform form is listed first.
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

// GetComponent and SendMessage lead to the same lookups and conversion as on the scene object, so
// a change in FindOn, CollectIn or ToMessageArg affects both tables.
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
    // Width and height are listed on this base alone. The two texture types below name it as their
    // base and do not repeat them, so removing them here would take them from those tables too.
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

// The three constructors take two, three and four arguments, so the count alone tells them apart.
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

// The constructors take three numbers, four numbers or one render texture to imitate, so here too
// the argument count decides.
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

// The getters take no object, because the clock is static state shared by all scripts. Only
// timeScale has a setter, and a change to it therefore applies everywhere.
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

// main sits among the properties, but its getter takes no camera, so it asks for the main camera
// whichever one it is read from. The two matrices have no setters because they are computed from
// the camera's other values.
ClassReg CameraWrap() {
    using C = engine::CameraComponent;
    return {LuaType::Of<C>(), LuaType::Of<Behaviour>(), EngineName("camera").data(), false,
            {
                Fn<C, "WorldToScreenPoint", &CaWorldToScreenPoint>(),
                Fn<C, "WorldToViewportPoint", &CaWorldToViewportPoint>(),
                Fn<C, "ViewportToWorldPoint", &CaViewportToWorldPoint>(),
                Fn<C, "ScreenToWorldPoint", &CaScreenToWorldPoint>(),
                Fn<C, "ScreenPointToRay", &CaScreenPointToRay>(),
                Ctor<C, &CaNew>(),
                EqEntry<C>(),
                ToStringFn(),
                Var<C, "nearClipPlane", &CaNear, &CaSetNear>(),
                Var<C, "farClipPlane", &CaFar, &CaSetFar>(),
                Var<C, "fieldOfView", &CaFov, &CaSetFov>(),
                Var<C, "allowHDR", &CaHdr, &CaSetHdr>(),
                Var<C, "allowMSAA", &CaMsaa, &CaSetMsaa>(),
                Var<C, "orthographicSize", &CaOrthoSize, &CaSetOrthoSize>(),
                Var<C, "orthographic", &CaOrtho, &CaSetOrtho>(),
                Var<C, "aspect", &CaAspect, &CaSetAspect>(),
                Var<C, "cullingMask", &CaCullingMask, &CaSetCullingMask>(),
                Var<C, "useOcclusionCulling", &CaOcclusion, &CaSetOcclusion>(),
                Var<C, "backgroundColor", &CaBackground, &CaSetBackground>(),
                Var<C, "clearFlags", &CaClearFlags, &CaSetClearFlags>(),
                Var<C, "rect", &CaRect, &CaSetRect>(),
                Var<C, "worldToCameraMatrix", &CaWorldToCamera>(),
                Var<C, "projectionMatrix", &CaProjection>(),
                Var<C, "main", &CaMain>(),
                Delegate<"CameraCallback", CameraCallbackType>(),
                ClassTypeEntry<C>(),
            }};
}

// Vertices and triangles are reached only through setters that check them against each other. A
// new entry that writes either one must keep the same check, or an index could name a missing
// vertex.
ClassReg MeshWrap() {
    using M = engine::Mesh;
    return {LuaType::Of<M>(), LuaType::Of<engine::Object>(), EngineName("mesh").data(), false,
            {
                Ctor<M, &MeNew>(),
                EqEntry<M>(),
                ToStringFn(),
                Var<M, "vertices", &MeVertices, &MeSetVertices>(),
                Var<M, "uv", &MeUv, &MeSetUv>(),
                Var<M, "triangles", &MeTriangles, &MeSetTriangles>(),
                ClassTypeEntry<M>(),
            }};
}

// Where a property can be given by name or by id, both forms sit in one entry and their order
// counts. Swapping a pair changes how a plain number is understood.
ClassReg MaterialWrap() {
    using M = engine::Material;
    return {LuaType::Of<M>(), LuaType::Of<engine::Object>(), EngineName("material").data(), false,
            {
                Fn<M, "HasProperty", &MaHasId, &MaHasName>(),
                Fn<M, "EnableKeyword", &MaEnableKeyword>(),
                Fn<M, "DisableKeyword", &MaDisableKeyword>(),
                Fn<M, "SetFloat", &MaSetFloatName, &MaSetFloatId>(),
                Fn<M, "SetColor", &MaSetColorName, &MaSetColorId>(),
                Fn<M, "SetVector", &MaSetVectorName, &MaSetVectorId>(),
                Fn<M, "SetTexture", &MaSetTextureName, &MaSetTextureId>(),
                Fn<M, "GetFloat", &MaGetFloatName, &MaGetFloatId>(),
                Fn<M, "GetColor", &MaGetColorName, &MaGetColorId>(),
                Fn<M, "GetTexture", &MaGetTextureName, &MaGetTextureId>(),
                Fn<M, "SetTextureOffset", &MaSetTextureOffset>(),
                Ctor<M, &MaNewShader, &MaNewCopy>(),
                EqEntry<M>(),
                ToStringFn(),
                Var<M, "shader", &MaShader, &MaSetShader>(),
                Var<M, "renderQueue", &MaRenderQueue, &MaSetRenderQueue>(),
                ClassTypeEntry<M>(),
            }};
}

// The product has a matrix form and a vector form under one operator name, chosen by the type of
// the right-hand value. The indexer reads and writes single elements with the bounds check of
// MxGet and MxSet.
ClassReg Matrix4x4Wrap() {
    using M = engine::Matrix4x4;
    return {LuaType::Of<M>(), nullptr, EngineName("4x4 matrix").data(), false,
            {
                Fn<M, "MultiplyPoint", &MxMultiplyPoint>(),
                Ctor<M, &MxNew, &MxNewColumns>(),
                Indexer<M, &MxGet, &MxSet>(),
                Fn<M, "__mul", &MxMul, &MxMulVector>(),
                EqEntry<M>(),
                ToStringFn(),
                Var<M, "inverse", &MxInverse>(),
                ClassTypeEntry<M>(),
            }};
}

// There is no entry that moves a rectangle as a whole. A script can set xMin and then restore the
// width: from x 2, width 4, setting xMin to 3 leaves width 3, and setting the width back to 4
// gives a span from 3 to 7.
ClassReg RectWrap() {
    using R = engine::Rect;
    return {LuaType::Of<R>(), nullptr, EngineName("rectangle").data(), false,
            {
                Ctor<R, &RcNew>(),
                EqEntry<R>(),
                ToStringFn(),
                Var<R, "width", &RcWidth, &RcSetWidth>(),
                Var<R, "height", &RcHeight, &RcSetHeight>(),
                Var<R, "xMin", &RcXMin, &RcSetXMin>(),
                Var<R, "xMax", &RcXMax, &RcSetXMax>(),
                Var<R, "yMin", &RcYMin, &RcSetYMin>(),
                Var<R, "yMax", &RcYMax, &RcSetYMax>(),
                ClassTypeEntry<R>(),
            }};
}

}  // namespace wc::bind
