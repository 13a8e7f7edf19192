/*
 * Builds, moves and tears down the meshes of a weather effect that follows the camera, and
 * supplies the loading, camera, wind and random helpers around them. Groups::Layout and
 * Ground::Layout create the objects under a parent; later calls to Fall and Run advance them by
 * dt, and with empty lists neither moves anything. Both structs keep raw pointers to engine
 * objects, so their lists must be emptied through DestroyAll when those objects go. Mesh objects
 * and the weather camera both take their layer from WaterLayer, which keeps them matched.
 */
#include "scene/WeatherCommon.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"
#include "core/util/Util.h"
#include "engine/core/Messages.h"
#include "engine/render/CameraComponent.h"
#include "resource/bundle/BatchManager.h"
#include "resource/bundle/WWWLoader.h"
#include "scene/RainManager.h"
#include "scene/SnowManager.h"

namespace wc::weather {

void CreateWeatherObjects() {
    // The static initialiser runs its lambda on the first call only, so calling again does not
    // register the handlers twice.
    static const bool registered = [] {
        engine::Messages::Register<RainManager>("OpenRain", &RainManager::OpenRain);
        engine::Messages::Register<RainManager>("CloseRain", &RainManager::CloseRain);
        engine::Messages::Register<SnowManager>("OpenSnow", &SnowManager::OpenSnow);
        engine::Messages::Register<SnowManager>("CloseSnow", &SnowManager::CloseSnow);
        engine::Messages::Register<RainManager>("RegisterLightSoundFunc", &RainManager::RegisterLightSoundFunc);
        engine::Messages::Register<RainManager>("RegisterWindSoundFunc", &RainManager::RegisterWindSoundFunc);
        engine::Messages::Register<SnowManager>("RegisterWindSoundFunc", &SnowManager::RegisterWindSoundFunc);
        return true;
    }();
    (void)registered;
    RainManager::GetInstance();
    SnowManager::GetInstance();
}

void RequestBundle(const std::string& bundlePath, const char* batchName,
                   std::function<void(const std::shared_ptr<engine::AssetBundle>&)> built) {
    BatchManager& mgr = BatchManager::instance();
    WWWLoaderBatch* batch = mgr.CreateBatchLoader(
        [built = std::move(built)](WWWLoaderBatch* b) {
            if (!WWWLoaderBatch::CheckBatchValid(b)) return;
            // The batch is given one loader below, so the front of the queue is the requested
            // bundle; an empty queue hands `built` a null bundle.
            WWWLoader* loader = b->dependentLoaderQueue().empty() ? nullptr : b->dependentLoaderQueue().front();
            built(loader ? loader->assetBundle() : nullptr);
            // The count drops only after `built` has returned, so the batch keeps this reference
            // while `built` works with the bundle.
            b->SetBatchRefCount(b->BatchRefCount() - 1);
        },
        nullptr, false);
    batch->SetBatchName(batchName);
    mgr.AddDependentLoaderToBatch(batch, Util::GetAssetPath(bundlePath), nullptr, nullptr, AssetPRI::DownloadPRI_Common,
                                  false);
    batch->CmpInsertElementToBatch();
}

engine::Transform* MakeWeatherCamera(const char* name, engine::Vector3 base, float fieldOfView, float nearClipPlane,
                                     float farClipPlane, float height, engine::Vector3 rotation) {
    engine::GameObject* go = engine::GameObject::Create(name);
    auto* cam = go->AddComponent<engine::CameraComponent>();
    cam->clearFlags = engine::CameraClearFlags::Depth;
    cam->fieldOfView = fieldOfView;
    cam->nearClipPlane = nearClipPlane;
    cam->farClipPlane = farClipPlane;
    cam->depth = 1;
    // The mask has one bit per layer: layer 4 gives 1 << 4, which is 16.
    cam->cullingMask = 1 << WaterLayer();
    go->transform()->set_position(base + engine::Vector3(0, height, 0));
    go->transform()->set_eulerAngles(rotation);
    engine::Object::DontDestroyOnLoad(go);
    return go->transform();
}

engine::GameObject* PersistentObject(const char* name) {
    engine::GameObject* go = engine::GameObject::Find(name);
    if (go) return go;
    go = engine::GameObject::Create(name);
    engine::Object::DontDestroyOnLoad(go);
    return go;
}

engine::Transform* MainCameraWatch::Take() {
    cam_ = engine::Ref<engine::CameraComponent>(engine::CameraComponent::main());
    return Current();
}

engine::Transform* MainCameraWatch::Current() const {
    engine::CameraComponent* cam = cam_.get();
    if (!cam || !cam->isActiveAndEnabled() || !cam->CompareTag("MainCamera")) return nullptr;
    return cam->transform();
}

// Each call runs one state, and time beyond a threshold is dropped, not carried over. With the
// default record and weaken 0.5 a cycle is about 15 s calm, 1 s rising to 6, 5 s at 6 and 2 s
// falling to 0. A closed wind is frozen with its speed and timers as they are.
void StepWind(WindInfo& w, float dt, float weaken, const std::function<void()>& sound) {
    if (!w.open) return;
    switch (w.state) {
        case SpeedState::Calm:
            w.passTime += dt;
            if (w.passTime > w.intervalTime) {
                if (sound) sound();
                w.passTime = 0;
                w.state = SpeedState::Add;
            }
            break;
        case SpeedState::Add:
            w.curSpeed += w.maxSpeed * dt;
            if (w.curSpeed >= w.maxSpeed) {
                w.curSpeed = w.maxSpeed;
                w.curExistTime = 0;
                w.state = SpeedState::Max;
            }
            break;
        case SpeedState::Max:
            w.curExistTime += dt;
            if (w.curExistTime >= w.totalExistTime) w.state = SpeedState::Weaken;
            break;
        case SpeedState::Weaken:
            w.curSpeed -= weaken * w.maxSpeed * dt;
            if (w.curSpeed < w.beginSpeed) {
                w.curSpeed = w.beginSpeed;
                w.state = SpeedState::Calm;
            }
            break;
    }
}

// A zero b gives 0, not 90. The quotient loses the separate signs, so (1, 1) and (-1, -1) both
// give 45 and the result stays between -90 and 90.
float AngleDegrees(float a, float b) { return b == 0 ? 0 : std::atan(a / b) * 57.29577951308232f; }

float RandomFloat(float min, float max) {
    const int r = engine::Random::Range(0, 10001);
    // Steps are a ten-thousandth of the range: min 2, max 4 and r 2500 give 2.5.
    return min + (max - min) * static_cast<float>(r) / 10000.0f;
}

int WaterLayer() {
    const int layer = engine::LayerMask::NameToLayer("Water");
    // The fallback keeps the result non-negative, as the shift in MakeWeatherCamera needs.
    return layer < 0 ? 4 : layer;
}

engine::GameObject* MakeMeshObject(const std::string& name, const std::shared_ptr<engine::Mesh>& mesh,
                                   const std::shared_ptr<engine::Material>& material) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->set_layer(WaterLayer());
    go->AddComponent<engine::MeshFilter>()->mesh = mesh;
    go->AddComponent<engine::MeshRenderer>()->material = material;
    return go;
}

void SetMesh(engine::GameObject* go, const std::shared_ptr<engine::Mesh>& mesh) {
    if (!go) return;
    if (auto* f = go->GetComponent<engine::MeshFilter>()) f->mesh = mesh;
}

namespace {
std::shared_ptr<engine::Mesh> Pick(const Meshes& meshes, int index) {
    if (meshes.empty()) return nullptr;
    return meshes[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(meshes.size()) - 1))];
}
}  // namespace

// Drops are dealt out in turn: with 3 groups and 5 meshes, drop 4 hangs on group 1 and shows mesh
// 4. Parents are looked up from the front of `list`, so it should be empty at the call, as
// DestroyAll leaves it.
void Groups::Layout(engine::Transform* parent, engine::Vector3 cam, float spacing, float offset, const char* groupName,
                    const char* dropName, int groupCount, int childCount, const Meshes& meshes,
                    const std::shared_ptr<engine::Material>& material) {
    for (int i = 0; i < groupCount; ++i) {
        engine::GameObject* g = engine::GameObject::Create(groupName);
        g->transform()->SetParent(parent, false);
        // Set after parenting because this is a world position; parenting afterwards without
        // keeping it would shift the group by the parent's place.
        g->transform()->set_position({cam.x, static_cast<float>(i) * spacing + cam.y, cam.z + offset});
        list.push_back(g->transform());
    }
    if (list.empty()) return;
    const int n = groupCount * childCount;
    for (int i = 0; i < n; ++i) {
        engine::GameObject* d = MakeMeshObject(dropName, meshes.empty() ? nullptr : meshes[i % meshes.size()], material);
        d->transform()->SetParent(list[static_cast<std::size_t>(i % groupCount)], false);
        drops.push_back(d);
    }
    firstWrapped = false;
}

// Until the first wrap the groups are pulled back to the camera's x and z each frame, so the whole
// column follows it. Afterwards a group drifts with the wind and is recentred only when it wraps.
bool Groups::Fall(float dt, bool releasing, engine::Vector3 cam, float offset, float speed, float side, float angle,
                  float startHeight, float hideHeight, const Meshes& meshes) {
    bool wrappedNow = false;
    // Turning the groups only when the wind changed the angle.
    const bool turn = angle != appliedAngle;
    appliedAngle = angle;
    if (list.empty()) return false;
    if (turn) {
        const engine::Quaternion q = engine::Quaternion::Euler({0, 0, angle});
        for (engine::Transform* g : list) g->set_localRotation(q);
    }
    // The groups share their parent and their rotation, so one frame's step
    // down their up axis and along their right axis is the same for all.
    const engine::Quaternion rotation = list.front()->rotation();
    // At angle 0 with side 2, speed 10 and dt 0.1 the step is (0.2, -1, 0); turned groups move
    // along their tilted axes.
    const engine::Vector3 step = rotation * engine::Vector3(side * dt, -speed * dt, 0);
    // Under a parent that only moves (no rotation, no scale), as the weather
    // object is, a group's place is its local one shifted by the parent's:
    // read and written without walking the hierarchy for each group.
    const engine::Transform* parent = list.front()->parent();
    engine::Vector3 shift;
    bool shifted = parent == nullptr;
    if (parent) {
        const engine::Quaternion r = parent->rotation();
        const engine::Vector3 s = parent->lossyScale();
        // The tests are exact because adding the parent's position is right only without rotation
        // or scale; otherwise the world accessors are used.
        if (r.x == 0 && r.y == 0 && r.z == 0 && s.x == 1 && s.y == 1 && s.z == 1) {
            shifted = true;
            shift = parent->position();
        }
    }
    auto place = [&](engine::Transform* g) { return shifted ? g->localPosition() + shift : g->position(); };
    auto move = [&](engine::Transform* g, engine::Vector3 p) {
        if (shifted) g->set_localPosition(p - shift);
        else g->set_position(p);
    };
    for (std::size_t i = 0; i < list.size();) {
        engine::Transform* g = list[i];
        engine::Vector3 p = place(g);
        if (!firstWrapped && !releasing) {
            p.x = cam.x;
            p.z = cam.z + offset;
        }
        p = p + step;
        if (p.y >= hideHeight) {
            move(g, p);
            ++i;
            continue;
        }
        if (releasing) {
            // The drops leave the list first, since the test reads their parent and destroying the
            // group destroys its children too.
            std::erase_if(drops, [g](engine::GameObject* d) { return d->transform()->parent() == g; });
            engine::Object::DestroyImmediate(g->gameObject());
            // The next group slides into slot i, so the index must not advance.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The overshoot is kept so the spacing between groups survives the wrap: startHeight 30,
        // hideHeight -10 and p.y -12 give 30 - 2 = 28.
        move(g, {cam.x, startHeight - (hideHeight - p.y), cam.z + offset});
        const int last = std::max(1, static_cast<int>(meshes.size()) - 1);
        for (engine::GameObject* d : drops)
            if (d->transform()->parent() == g) SetMesh(d, Pick(meshes, engine::Random::Range(0, last)));
        if (!firstWrapped) wrappedNow = true;
        // Set inside the loop, so the groups after this one are no longer held, already in this
        // same frame.
        firstWrapped = true;
        ++i;
    }
    return wrappedNow;
}

// Drops are children of the groups and go with them, so their list is only cleared. The other
// fields return to their start values: a new layout is held under the camera again, and angle 0
// matches its unturned groups.
void Groups::DestroyAll() {
    for (engine::Transform* g : list)
        if (g && g->gameObject()) engine::Object::DestroyImmediate(g->gameObject());
    list.clear();
    drops.clear();
    firstWrapped = false;
    appliedAngle = 0;
}

void Ground::Layout(engine::Transform* parent, const char* rootName, const char* pieceName, int count,
                    const Meshes& meshes, const std::shared_ptr<engine::Material>& material, engine::Vector3 main,
                    float timerStep) {
    root = engine::GameObject::Create(rootName);
    root->transform()->SetParent(parent, false);
    for (int i = 0; i < count; ++i) {
        engine::GameObject* s = MakeMeshObject(pieceName, meshes.empty() ? nullptr : meshes[i % meshes.size()], material);
        s->transform()->SetParent(root->transform(), false);
        s->transform()->set_localPosition({main.x, 1, main.z});
        list.push_back(s);
        // Staggers the pieces: a timerStep of 0.1 gives 0, 0.1, 0.2, so they do not all move in
        // one frame.
        times.push_back(static_cast<float>(i) * timerStep);
    }
    // Hidden from the start; Run does not show it, so the owner has to activate root.
    root->SetActive(false);
}

void Ground::Run(float dt, bool releasing, engine::Vector3 main, float restart, const Meshes& meshes) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        times[i] -= dt;
        if (times[i] >= 0) continue;
        if (releasing) {
            list[i]->SetActive(false);
            // The long wait keeps a hidden piece from being handled again on every frame.
            times[i] = 100;
            continue;
        }
        list[i]->transform()->set_localPosition({main.x, 0, main.z});
        SetMesh(list[i], Pick(meshes, engine::Random::Range(0, static_cast<int>(meshes.size()))));
        times[i] = restart;
    }
}

// Destroying root takes its child pieces with it, and the null pointer lets a second call pass
// without effect.
void Ground::DestroyAll() {
    if (root) engine::Object::DestroyImmediate(root);
    root = nullptr;
    list.clear();
    times.clear();
}

}  // namespace wc::weather
