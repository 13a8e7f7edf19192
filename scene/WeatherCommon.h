#pragma once
// What rain and snow share: the wind record and its step, and the groups of
// falling meshes that follow the weather camera with their ground pieces
// (splashes, lying snow) on timers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/CameraComponent.h"

namespace engine {
class AssetBundle;
class GameObject;
class Material;
class Mesh;
class Transform;
}  // namespace engine

namespace wc::weather {

enum class SpeedState { Calm = 0, Add = 1, Max = 2, Weaken = 3 };

struct WindInfo {
    bool open = true;
    float maxSpeed = 6, curSpeed = 0, beginSpeed = 0, intervalTime = 15, passTime = 0, totalExistTime = 5,
          curExistTime = 0;
    SpeedState state = SpeedState::Calm;
};

// Makes both weather objects (idle) and registers the messages they answer
// by method name: "OpenRain" / "OpenSnow" (the bundle path), "CloseRain" /
// "CloseSnow", and the sound hooks "RegisterLightSoundFunc" (rain) and
// "RegisterWindSoundFunc" (both; a script function, or nothing to clear
// it). Called once at start-up.
void CreateWeatherObjects();

// Loads the effect's bundle (a relative path) in a batch of its own at the
// common priority; `built` gets the bundle once the batch is valid.
void RequestBundle(const std::string& bundlePath, const char* batchName,
                   std::function<void(const std::shared_ptr<engine::AssetBundle>&)> built);
// The weather camera: clear depth only, depth 1, only the weather layer, at
// `base` raised by `height`, kept across scene changes.
engine::Transform* MakeWeatherCamera(const char* name, engine::Vector3 base, float fieldOfView, float nearClipPlane,
                                     float farClipPlane, float height, engine::Vector3 rotation);
// The scene object of that name, made persistent on first use.
engine::GameObject* PersistentObject(const char* name);

// The main camera an effect is built with, looked up once. It stays the
// effect's camera only while it still is a main camera: alive, tagged
// "MainCamera", active and enabled. Once it is not, the effect has no main
// camera (and destroys itself), even when another camera has become the
// main one, since its recorded place belongs to the old one.
class MainCameraWatch {
public:
    // Looks the main camera up and keeps it; null when there is none.
    engine::Transform* Take();
    // The kept camera's transform while it is still a main camera, else null.
    engine::Transform* Current() const;
    void Forget() { cam_.reset(); }

private:
    engine::Ref<engine::CameraComponent> cam_;
};

// One step of the gust cycle; `weaken` is the share of maxSpeed lost per
// second while it dies down.
void StepWind(WindInfo& w, float dt, float weaken, const std::function<void()>& sound);

// atan(a / b) in degrees.
float AngleDegrees(float a, float b);
// A uniform value in [min, max] through the scene's random hook.
float RandomFloat(float min, float max);
// The weather layer, which only the weather camera renders.
int WaterLayer();
engine::GameObject* MakeMeshObject(const std::string& name, const std::shared_ptr<engine::Mesh>& mesh,
                                   const std::shared_ptr<engine::Material>& material);
void SetMesh(engine::GameObject* go, const std::shared_ptr<engine::Mesh>& mesh);

using Meshes = std::vector<std::shared_ptr<engine::Mesh>>;

// The falling groups of one effect.
struct Groups {
    std::vector<engine::Transform*> list;
    std::vector<engine::GameObject*> drops;
    bool firstWrapped = false;
    float appliedAngle = 0;  // the rotation the groups have about z

    // groupCount groups at (camera x, i × spacing + camera y, camera z +
    // offset) under parent, groupCount × childCount drops spread over them.
    void Layout(engine::Transform* parent, engine::Vector3 cam, float spacing, float offset, const char* groupName,
                const char* dropName, int groupCount, int childCount, const Meshes& meshes,
                const std::shared_ptr<engine::Material>& material);
    // One frame of falling; true on the first wrap. Releasing: no holding,
    // no wrapping, groups below hideHeight are destroyed.
    bool Fall(float dt, bool releasing, engine::Vector3 cam, float offset, float speed, float side, float angle,
              float startHeight, float hideHeight, const Meshes& meshes);
    void DestroyAll();
};

// The ground pieces of one effect on their timers.
struct Ground {
    engine::GameObject* root = nullptr;
    std::vector<engine::GameObject*> list;
    std::vector<float> times;

    void Layout(engine::Transform* parent, const char* rootName, const char* pieceName, int count, const Meshes& meshes,
                const std::shared_ptr<engine::Material>& material, engine::Vector3 main, float timerStep);
    // Timers run down; one below 0 moves to the main camera with a random
    // mesh and restarts at `restart` (releasing: hides it, 100 s).
    void Run(float dt, bool releasing, engine::Vector3 main, float restart, const Meshes& meshes);
    void DestroyAll();
};

}  // namespace wc::weather
