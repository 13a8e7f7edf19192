#pragma once
// Snow over the 2D maps: snow meshes in groups that follow the snow camera,
// lying snow patches that change now and then, and wind. One component on
// the persistent object "GlobaSnowManagerObject", idle until OpenSnow. It
// makes no camera of its own: CreateSnowCamera comes first.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "scene/WeatherCommon.h"

namespace engine {
class AssetBundle;
class Material;
class Mesh;
class Transform;
}  // namespace engine

namespace wc {

enum class eSnowRunState { None = 0, Load = 2, Update = 3, Release = 4 };

class SnowManager : public engine::Cloneable<SnowManager, engine::Behaviour> {
public:
    using SpeedState = weather::SpeedState;
    using WindInfo = weather::WindInfo;

    struct SnowInfo {
        int groupCount = 3, groupChildCount = 2;
        float speed = 10, startHeight = 15, hideHeight = -20;
        int meshCount = 10;
        std::vector<std::shared_ptr<engine::Mesh>> snowMeshs;
        std::shared_ptr<engine::Material> material;
        weather::Groups groupList;
    };
    struct GroundSnowInfo {
        bool open = true, active = false;
        int groundSnowCount = 4, meshCount = 10;
        float intervalChangeMesh = 10;
        std::vector<std::shared_ptr<engine::Mesh>> meshes;
        weather::Ground list;  // groundSnow_root, the patches and their timers
        std::shared_ptr<engine::Material> material;
    };

    static constexpr engine::Vector3 SNOW_CAMERA_POS{-4000, 0, 0};
    static constexpr float SNOW_MESH_HEIGHT = 15, SNOW_OFFSET = 35;

    static SnowManager* GetInstance();
    static void ForceCloseSnow();

    void OpenSnow(const std::string& bundlePath);
    void CloseSnow();
    void DestroySnowImmediately();
    void SetSnowArg(int groupChildCount, float speed);
    void SetGroundSnowArg(bool open, int groundSnow_count);
    void SetWindArg(bool open, float max_speed, float intervalTime, float totalExistTime);
    void RegisterWindSoundFunc(std::function<void()> fn) { m_playWindSound = std::move(fn); }
    void CreateSnowCamera(float fieldOfView, float nearClipPlane, float farClipPlane, float height, float rotationX,
                          float rotationY, float rotationZ);
    void SetState(eSnowRunState state) { m_state = state; }

    void Build(const std::shared_ptr<engine::AssetBundle>& bundle);
    void Tick(float dt);
    void Update() override;

    eSnowRunState m_state = eSnowRunState::None;
    engine::Transform* m_mainCam = nullptr;
    engine::Transform* m_snowCam = nullptr;
    engine::Vector3 m_lastMainCamPos;
    SnowInfo m_snow;
    GroundSnowInfo m_groundSnow;
    WindInfo m_wind;
    std::function<void()> m_playWindSound;

private:
    void Fall(float dt, bool releasing);

    weather::MainCameraWatch m_mainWatch;
};

}  // namespace wc
