#pragma once
// Rain over the 2D maps: rain meshes in groups that follow the camera,
// splashes on the ground, gusts of wind slanting the rain, a lightning quad
// with a sound hook, and water slowly showing on the map's floor materials.
// One component on the persistent object "GlobaRainManagerObject", idle
// until OpenRain; fed by one bundle of meshes and textures.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/GameObject.h"
#include "scene/WeatherCommon.h"

namespace engine {
class AssetBundle;
class GameObject;
class Material;
class Mesh;
class Shader;
class Texture;
class Transform;
}  // namespace engine

namespace wc {

enum class eRainRunState { None = 0, Load = 2, Update = 3, Release = 4 };

class RainManager : public engine::Cloneable<RainManager, engine::Behaviour> {
public:
    using SpeedState = weather::SpeedState;
    using WindInfo = weather::WindInfo;

    struct RainInfo {
        int groupCount = 3, groupChildCount = 2;
        float speed = 40, curAngle = 0, startHeight = 30, hideHeight = -15;
        int meshCount = 10;
        std::vector<std::shared_ptr<engine::Mesh>> rainMeshs;
        std::shared_ptr<engine::Material> material;
        weather::Groups groupList;  // the group transforms and their drops
    };
    struct SplashInfo {
        bool open = true;
        bool active = false;
        int splashCount = 4, meshCount = 10;
        std::vector<std::shared_ptr<engine::Mesh>> meshes;
        weather::Ground list;  // splash_root, the splashes and their timers
        std::shared_ptr<engine::Material> material;
    };
    struct LightInfo {
        bool open = true;
        float intervalTime = 20, passTime = 0;
        int lightSpriteFrame = 4;
        float intensity = 0, existTotalTime = 0;  // stored, not used
        engine::Ref<engine::GameObject> lightTsf;  // on the main camera: gone with it
    };
    struct TileMapInfo {
        bool open = true, mapChange = false;
        float maxWaterStrength = 0.15f, curWaterStrength = 0, colorIntensity = 0.9f;
        std::unordered_map<std::string, std::shared_ptr<engine::Material>> matDic;
        std::unordered_map<std::string, std::shared_ptr<engine::Shader>> shaderRecordDic;
        std::shared_ptr<engine::Texture> normal;
    };

    static constexpr engine::Vector3 RAIN_CAMERA_POS{-3000, 0, 0};
    static constexpr float RAIN_MESH_HEIGHT = 15, RAIN_OFFSET = 24;

    static RainManager* GetInstance();
    static void ForceCloseRain();

    void OpenRain(const std::string& bundlePath);
    void CloseRain();
    void DestroyRainImmediately();
    void ChangeSceneToClear();
    void SetRainArg(int groupChildCount, float speed);
    void SetSplashArg(bool open, int splash_count);
    void SetWindArg(bool open, float begin_speed, float max_speed, float intervalTime, float totalExistTime);
    void SetFloorWaterStrengthArg(bool open, float maxWaterStrength, float colorIntensity);
    void SetLightScreenArg(bool open, float intervalTime, float intensity, float existTotalTime);
    void RegisterLightSoundFunc(std::function<void()> fn) { m_playLightSound = std::move(fn); }
    void RegisterWindSoundFunc(std::function<void()> fn) { m_playWindSound = std::move(fn); }
    void CreateRainCamera(float fieldOfView, float nearClipPlane, float farClipPlane, float height, float rotationX,
                          float rotationY, float rotationZ);
    void AddTileMapMat(const std::string& texName, const std::shared_ptr<engine::Material>& material);
    void RemoveTileMapMat(const std::string& texName);
    void SetState(eRainRunState state) { m_state = state; }

    // The bundle has loaded (null: the batch was invalid).
    void Build(const std::shared_ptr<engine::AssetBundle>& bundle);
    // One frame of the current state.
    void Tick(float dt);
    void Update() override;
    void OnDestroy() override;

    eRainRunState m_state = eRainRunState::None;
    engine::Transform* m_mainCam = nullptr;
    engine::Transform* m_rainCam = nullptr;
    engine::Vector3 m_lastMainCamPos;
    RainInfo m_rain;
    SplashInfo m_splash;
    LightInfo m_light;
    TileMapInfo m_tileMap;
    WindInfo m_wind;
    std::function<void()> m_playLightSound, m_playWindSound;

private:
    void Layout();
    void Fall(float dt, bool releasing);
    void FloorWater();
    void Lightning(float dt);
    void SetWaterOnAll();
    void RestoreFloorShaders();

    weather::MainCameraWatch m_mainWatch;
};

}  // namespace wc
