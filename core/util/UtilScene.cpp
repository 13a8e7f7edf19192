// The scene, UI and device helpers of Util: transforms through plain
// numbers, the physics ray, the scene-to-UI matrix, child and widget
// lookups, the screen facts and the delayed bundle unload.
#include <cmath>
#include <memory>

#include "core/crypto/DataEncrypt.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/app/Application.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Physics.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"

namespace wc {
namespace {

using engine::Vector3;

// The transform to read or write; null once destroyed.
engine::Transform* Live(engine::Transform* t) { return t && !t->IsDestroyed() ? t : nullptr; }

// True only when all three numbers are finite, so one NaN or infinity is enough to refuse a whole
// vector.
bool Finite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

void Out(const Vector3& v, float& x, float& y, float& z) {
    x = v.x;
    y = v.y;
    z = v.z;
}

// Brings an angle into [0, 360), also one the rounding of 360 - tiny left
// at 360.
float Wrap360(float a) {
    // An angle that is NaN or infinite becomes 0, because fmod would return NaN for it. For the
    // rest fmod keeps the sign of its input: -450 gives -90, and the next step lifts that to 270.
    if (!std::isfinite(a)) return 0;
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    // Adding 360 to something like -0.000001 rounds to exactly 360 in float, which lies outside
    // the half-open range, so it folds to 0.
    if (r >= 360.0f) r = 0;
    return r;
}

// Checks the object before its children and finishes one child's whole subtree before the next
// sibling. A deep match under the first child therefore wins over a direct match in the second. A
// destroyed object ends its branch, descendants included.
engine::GameObject* FindDepthFirst(engine::GameObject* go, std::string_view name) {
    if (!go || go->IsDestroyed()) return nullptr;
    if (go->name() == name) return go;
    engine::Transform* t = go->transform();
    for (int i = 0; t && i < t->childCount(); ++i)
        if (engine::GameObject* hit = FindDepthFirst(t->GetChild(i)->gameObject(), name)) return hit;
    return nullptr;
}

// The view matrix stands on the right, so a point goes from world to camera space first and is
// projected after that. The aspect comes from the current screen size, so the result must be
// computed again after a resolution change.
engine::Matrix4x4 ViewProjection(engine::CameraComponent& camera) {
    const engine::Camera c = camera.ToCamera();
    return c.ProjectionMatrix(camera.Aspect(engine::Screen::width(), engine::Screen::height())) * c.worldToCameraMatrix;
}

}  // namespace

engine::Quaternion Util::sq;
Vector3 Util::physicVectorStart;
Vector3 Util::physicVectorDir;
// Shared by every GetControl call: each one empties it and fills it anew.
std::vector<engine::Component*> Util::resultList;

// Looks up startTask when called, not when the default was bound, so a host bound later also
// serves tasks sent to the window manager's default.
engine::TaskHandle Util::Hooks::StartOnDriver(engine::Task task) { return hooks.startTask(std::move(task)); }

// ---- transforms ----------------------------------------------------------------------------------

namespace {

// One reader and one writer of a vector property for every transform call:
// zeros from a missing transform, nothing written that is not finite.
template <Vector3 (engine::Transform::*Get)() const>
void ReadVector(engine::Transform* t, float& x, float& y, float& z) {
    // The outputs are cleared before the transform is checked, so the caller gets defined values
    // on each path.
    x = y = z = 0;
    if ((t = Live(t))) Out((t->*Get)(), x, y, z);
}
template <void (engine::Transform::*Set)(Vector3)>
void WriteVector(engine::Transform* t, float x, float y, float z) {
    // One bad component drops the whole write. The transform keeps its old vector instead of
    // taking a mix of old and new.
    if ((t = Live(t)) && Finite(x, y, z)) (t->*Set)({x, y, z});
}
template <void (engine::Transform::*Set)(engine::Quaternion)>
void WriteRotation(engine::Transform* t, float x, float y, float z, float w) {
    // A refused rotation leaves before sq is touched, so sq keeps the last rotation that was
    // really applied.
    if (!(t = Live(t)) || !Finite(x, y, z) || !std::isfinite(w)) return;
    // The four numbers are stored as given; nothing here scales them to unit length.
    Util::sq = engine::Quaternion(x, y, z, w);
    (t->*Set)(Util::sq);
}

}  // namespace

void Util::GetTransformPos(engine::Transform* t, float& x, float& y, float& z) {
    ReadVector<&engine::Transform::position>(t, x, y, z);
}
void Util::SetTransformPos(engine::Transform* t, float x, float y, float z) {
    WriteVector<&engine::Transform::set_position>(t, x, y, z);
}
void Util::GetTransformLocalPos(engine::Transform* t, float& x, float& y, float& z) {
    ReadVector<&engine::Transform::localPosition>(t, x, y, z);
}
void Util::SetTransformLocalPos(engine::Transform* t, float x, float y, float z) {
    WriteVector<&engine::Transform::set_localPosition>(t, x, y, z);
}
void Util::GetTransformRotation(engine::Transform* t, float& x, float& y, float& z, float& w) {
    // Without a live transform the four outputs are those of a default-built quaternion, so this
    // reader doesn't go through ReadVector.
    const engine::Quaternion q = (t = Live(t)) ? t->rotation() : engine::Quaternion();
    x = q.x;
    y = q.y;
    z = q.z;
    w = q.w;
}
void Util::SetTransformRotation(engine::Transform* t, float x, float y, float z, float w) {
    WriteRotation<&engine::Transform::set_rotation>(t, x, y, z, w);
}
void Util::SetTransformLocalRotation(engine::Transform* t, float x, float y, float z, float w) {
    WriteRotation<&engine::Transform::set_localRotation>(t, x, y, z, w);
}
void Util::GetTransformEulerAngles(engine::Transform* t, float& x, float& y, float& z) {
    ReadVector<&engine::Transform::eulerAngles>(t, x, y, z);
    // Wrapping comes after the read, so the zeros of a missing transform pass through unchanged.
    x = Wrap360(x);
    y = Wrap360(y);
    z = Wrap360(z);
}
void Util::GetTransformForward(engine::Transform* t, float& x, float& y, float& z) {
    ReadVector<&engine::Transform::forward>(t, x, y, z);
}
void Util::SetTransformLocalScale(engine::Transform* t, float x, float y, float z) {
    WriteVector<&engine::Transform::set_localScale>(t, x, y, z);
}
void Util::GetTransformLocalScale(engine::Transform* t, float& x, float& y, float& z) {
    ReadVector<&engine::Transform::localScale>(t, x, y, z);
}

// ---- physics and cameras ---------------------------------------------------------------------------

void Util::PhysicRaycast(float x1, float y1, float z1, float x2, float y2, float z2, float distance, int layerMask,
                         int& hit, float& px, float& py, float& pz) {
    hit = 0;
    px = py = pz = 0;
    // Both fields are written before the input is checked, so they show the last requested ray
    // even when no cast took place.
    physicVectorStart = {x1, y1, z1};
    physicVectorDir = {x2, y2, z2};
    // Infinity passes as a distance, which allows an unbounded ray, while NaN, zero and negative
    // distances end here with no hit.
    if (!Finite(x1, y1, z1) || !Finite(x2, y2, z2) || std::isnan(distance) || distance <= 0) return;
    // Dividing by the length makes distance count in world units whatever the size of the
    // direction given: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    const float length = std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
    // Finite components can still fail here. Squaring 1e20 overflows float to infinity and
    // squaring 1e-30 underflows to 0, and neither length could be divided by.
    if (!(length > 0) || !std::isfinite(length)) return;
    const engine::Ray ray{{x1, y1, z1}, {x2 / length, y2 / length, z2 / length}};
    // One buffer for every cast: the scripts cast each frame.
    static std::vector<engine::RaycastHit> hits;
    // The buffer still holds the previous cast's hits at this point, so the code below relies on
    // RaycastAll replacing them and on it putting the nearest hit first.
    engine::Physics::RaycastAll(ray, distance, layerMask, hits);
    if (hits.empty()) return;
    hit = 1;
    Out(hits.front().point, px, py, pz);
}

engine::Matrix4x4 Util::GetSceneToUIMatrix(engine::CameraComponent* sceneCamera, engine::CameraComponent* uiCamera) {
    if (!sceneCamera || sceneCamera->IsDestroyed() || !uiCamera || uiCamera->IsDestroyed()) return {};
    // Read from right to left: a scene world point goes to the clip space of the scene camera, and
    // the inverse takes it from there into the UI camera's world. With a perspective camera the
    // transformed point still has to be divided by its w.
    return ViewProjection(*uiCamera).inverse() * ViewProjection(*sceneCamera);
}

// ---- objects and widgets -------------------------------------------------------------------------------

void Util::SetObjectAndChildrenLayer(engine::GameObject* go, int layer) {
    // Also ends the recursion for a destroyed child, whose own children then keep their layer.
    if (!go || go->IsDestroyed()) return;
    go->set_layer(layer);
    engine::Transform* t = go->transform();
    for (int i = 0; t && i < t->childCount(); ++i) SetObjectAndChildrenLayer(t->GetChild(i)->gameObject(), layer);
}

engine::GameObject* Util::GetChild(engine::GameObject* go, std::string_view name) {
    // An empty name would otherwise match the first object that has no name.
    if (name.empty()) return nullptr;
    return FindDepthFirst(go, name);
}

// Returns the first match in component order. The registered name must be equal to typeName, and a
// live component without a registry entry is passed over.
engine::Component* Util::GetComponentOfKind(engine::GameObject* go, std::string_view typeName) {
    if (!go || go->IsDestroyed() || typeName.empty()) return nullptr;
    for (std::size_t i = 0; i < go->componentCount(); ++i) {
        engine::Component* c = go->GetComponentAt(i);
        if (!c || c->IsDestroyed()) continue;
        const engine::ComponentDescription* kind = engine::ComponentRegistry::FindFor(*c);
        if (kind && kind->typeName == typeName) return c;
    }
    return nullptr;
}

engine::Component* Util::GetChildComponent(engine::GameObject* go, std::string_view name, std::string_view typeName) {
    // A child that isn't found needs no check here, since GetComponentOfKind answers null for
    // null.
    return GetComponentOfKind(GetChild(go, name), typeName);
}

engine::Component* Util::AddSlicedSpriteComponent(engine::GameObject* go, std::string_view name) {
    engine::GameObject* child = GetChild(go, name);
    if (!child) return nullptr;
    // Reusing a sprite that is already there keeps repeated calls from stacking widgets on the
    // child.
    if (engine::Component* sprite = GetComponentOfKind(child, "UISprite")) return sprite;
    const engine::ComponentDescription* kind = engine::ComponentRegistry::Find("UISprite");
    // The sprite is made through its registry entry, so nothing can be added while that kind is
    // unregistered.
    if (!kind) return nullptr;
    return child->AddComponent(kind->Create(), kind->callbacks);
}

std::vector<engine::Component*> Util::GetControl(engine::GameObject* go, const std::vector<std::string>& args) {
    resultList.clear();
    // Steps over whole pairs only. With five arguments the loop runs for i = 0 and 2, and the
    // fifth is ignored.
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        const std::string& name = args[i];
        const std::string& type = args[i + 1];
        engine::GameObject* child = GetChild(go, name);
        if (!child) {
            // Drops the components already found, so the caller gets either the full list or an
            // empty one and can index it by pair.
            resultList.clear();
            ZLog::Log("Can't find Obj:" + name);
            break;
        }
        engine::Component* c = GetComponentOfKind(child, type);
        if (!c) {
            resultList.clear();
            ZLog::Log("Can't find " + type + " int " + name);
            break;
        }
        resultList.push_back(c);
    }
    // Returned by copy, so a later call that clears the shared buffer leaves this result alone.
    return resultList;
}

// ---- screen -----------------------------------------------------------------------------------------

float Util::GetDeviceScreenSize(int width, int height, float dpi) {
    // Written as a negated comparison so that NaN also falls back to 100.
    if (!(dpi > 0) || !std::isfinite(dpi)) dpi = 100;
    // Squaring in double avoids int overflow, which would start at a side of 46341. A screen of
    // 1920 by 1080 at 100 dpi has a diagonal of about 2203 pixels, which gives 22.03 inches.
    const double w = width, h = height;
    return static_cast<float>(std::sqrt(w * w + h * h) / dpi);
}

float Util::GetDeviceScreenSize() {
    return GetDeviceScreenSize(engine::Screen::width(), engine::Screen::height(), engine::Screen::dpi);
}

void Util::SetScreenResolution(int width, int height) {
    // The window keeps its full-screen mode: only the drawing size changes.
    engine::Graphics::SetScreenSize(width, height);
    // Comes after the size is set, so the views that re-read it get the new one.
    hooks.screenSizeDirty();
}

// ---- bundles, tasks, driver ------------------------------------------------------------------------------

void Util::DelayToUnload(const std::shared_ptr<engine::AssetBundle>& bundle) {
    if (!bundle) return;
    if (engine::Application::isPlaying) {
        // The task receives its own shared pointer, so the bundle stays alive through the wait
        // even if the caller drops its reference.
        hooks.startTask(UnloadBundleAsync(bundle));
        return;
    }
    bundle->Unload(false);
}

// The parameter is taken by value because the coroutine outlives the call that starts it; a
// reference could dangle after the first wait.
engine::Task Util::UnloadBundleAsync(std::shared_ptr<engine::AssetBundle> bundle) {
    const std::int64_t start = engine::Time::frameCount();
    // Widened to 64 bits before adding so the sum can't overflow int. With 3 from the hook and 2
    // in DelayUnloadFrameConnt the unload comes 5 frames after start; a sum of zero or less
    // doesn't wait at all. Later changes to either value don't affect a wait already running.
    const std::int64_t wait = static_cast<std::int64_t>(hooks.bundleDelayUnLoadFrame()) + DelayUnloadFrameConnt;
    while (engine::Time::frameCount() - start < wait) co_await engine::NextFrame{};
    // Unloaded by someone else meanwhile: nothing left to do.
    if (bundle && !bundle->isUnloaded()) bundle->Unload(false);
}

std::shared_ptr<engine::Texture2D> Util::GetPlatformBundleTexture(const std::string& path, const std::string& key) {
    std::shared_ptr<engine::Texture2D> texture;
    if (auto bundle = DataEncrypt::LoadBundleFromEncryptFile(GetReadOnlyPathForLoadFromFile(path))) {
        // The texture has to be taken before the unload is scheduled, because outside play mode
        // DelayToUnload unloads the bundle right away.
        texture = bundle->LoadAsset<engine::Texture2D>(key);
        DelayToUnload(bundle);
    }
    if (!texture) ZLog::LogError("Load Texture From Bundle [" + path + "] get null");
    return texture;
}

std::shared_ptr<engine::Texture2D> Util::LoadTexture2DInResource(const std::string& path) {
    static constexpr std::string_view kFirstScreen = "Texture/first_screen";
    std::shared_ptr<engine::Texture2D> texture = hooks.builtinTexture(std::string(kFirstScreen));
    if (!texture)
        ZLog::LogError("LoadTexture2DInResource Error with url : {0} , Error msg : {1}", path,
                       std::string(kFirstScreen) + " is not among the built-in resources");
    return texture;
}

void Util::DoUnloadUnusedAssets() {
    // The clean-up goes first so that whatever the pools let go can still be collected by the
    // unload that follows.
    hooks.cleanSceneResources();
    hooks.doUnloadUnusedAssets(false);
}

engine::Task Util::DelayRun(std::function<void()> call, float seconds) {
    // A delay that is zero, negative or not finite is skipped, and the call then runs without a
    // wait.
    if (std::isfinite(seconds) && seconds > 0) co_await engine::WaitSeconds{seconds};
    if (call) call();
}

void Util::DelayRunFunction(std::function<void()> call, float seconds) {
    // The callable moves into the task, so anything it captures by reference must outlive the
    // delay.
    hooks.startOnWindowManager(DelayRun(std::move(call), seconds));
}

std::string Util::StackTraceModelName(const std::vector<std::string>& callerFirst) {
    static constexpr std::string_view kSkipped = "ResponseWrite,ResponseWriteError,";
    // Each name is put in front of the text so far, which reverses the order: C, B, A grows from
    // "C()->" to "A()->B()->C()->", and the closing loop cuts the last arrow. If every name is
    // skipped the text stays empty.
    std::string text;
    for (const std::string& name : callerFirst)
        if (kSkipped.find(name) == std::string_view::npos) text = name + "()->" + text;
    while (!text.empty() && (text.back() == '-' || text.back() == '>')) text.pop_back();
    return text;
}

}  // namespace wc
