/*
 * Runs a rain effect as a small state machine driven by Update. OpenRain requests a bundle; its
 * arrival builds materials and a rain camera, the next tick lays out rain groups and splashes, and
 * later ticks move them and advance floor water, wind and lightning. CloseRain lets the rain drain
 * until no group is left, and DestroyRainImmediately returns to the idle state from any point,
 * also when a camera is gone. The Set methods fill the settings these steps read, and floor
 * materials registered by name can get a water shader while their original is kept for restoring.
 */
#include "scene/RainManager.h"

#include <algorithm>
#include <cmath>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "scene/SceneHooks.h"
#include "scene/ShaderManager.h"

namespace wc {

namespace {

constexpr const char* kObjectName = "GlobaRainManagerObject";

using weather::MakeMeshObject;
using weather::RandomFloat;

std::shared_ptr<engine::Mesh> Quad() {
    auto m = std::make_shared<engine::Mesh>();
    m->vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m->SetTriangles({0, 2, 1, 0, 3, 2});
    m->RecalculateBounds();
    return m;
}

void DestroyObject(engine::Ref<engine::GameObject>& go) {
    if (engine::GameObject* live = go.get()) engine::Object::DestroyImmediate(live);
    go.reset();
}

}  // namespace

RainManager* RainManager::GetInstance() {
    engine::GameObject* go = weather::PersistentObject(kObjectName);
    if (auto* c = go->GetComponent<RainManager>()) return c;
    return go->AddComponent<RainManager>();
}

// Looks the object up instead of calling GetInstance, so closing rain that was not opened creates
// nothing.
void RainManager::ForceCloseRain() {
    if (engine::GameObject* go = engine::GameObject::Find(kObjectName))
        if (auto* c = go->GetComponent<RainManager>()) c->DestroyRainImmediately();
}

// The order matters: closing the rain gives the floor materials their original shaders back, which
// needs both dictionaries still filled.
void RainManager::ChangeSceneToClear() {
    ForceCloseRain();
    m_tileMap.matDic.clear();
    m_tileMap.shaderRecordDic.clear();
}

// Resets the running values for a new rain but leaves the settings alone. The state stays None
// until Build runs on the bundle's arrival.
void RainManager::OpenRain(const std::string& bundlePath) {
    ZLog::Log("OpenRain");
    if (m_state != eRainRunState::None) return;
    m_light.passTime = 0;
    m_tileMap.curWaterStrength = 0;
    m_wind.curSpeed = m_wind.beginSpeed;
    m_wind.passTime = 0;
    m_wind.curExistTime = 0;
    m_wind.state = SpeedState::Calm;
    m_splash.active = false;
    weather::RequestBundle(bundlePath, "rainObject", [this](const std::shared_ptr<engine::AssetBundle>& b) { Build(b); });
}

void RainManager::CloseRain() {
    ZLog::Log("ColseRain");
    if (m_state != eRainRunState::None) m_state = eRainRunState::Release;
}

void RainManager::Build(const std::shared_ptr<engine::AssetBundle>& bundle) {
    // The second test drops a bundle that arrives after an earlier request has already built the
    // rain.
    if (!bundle || m_state != eRainRunState::None) return;
    engine::Transform* main = m_mainWatch.Take();
    if (!main) {
        DestroyRainImmediately();
        return;
    }
    m_rain.rainMeshs.clear();
    m_splash.meshes.clear();
    for (int i = 0; i < m_rain.meshCount; ++i)
        m_rain.rainMeshs.push_back(bundle->LoadAsset<engine::Mesh>("rain_LQ" + std::to_string(i)));
    for (int i = 0; i < m_splash.meshCount; ++i)
        m_splash.meshes.push_back(bundle->LoadAsset<engine::Mesh>("splash_LQ" + std::to_string(i)));
    ShaderManager& shaders = ShaderManager::GetInstance();
    m_rain.material = std::make_shared<engine::Material>(shaders.FindShader("Z/Scene/Rain"));
    m_rain.material->SetTexture("_MainTex", bundle->LoadAsset<engine::Texture2D>("rain"));
    m_splash.material = std::make_shared<engine::Material>(shaders.FindShader("Z/Scene/SceneRainSplash"));
    m_splash.material->SetTexture("_MainTex", bundle->LoadAsset<engine::Texture2D>("splash"));
    // Lightning: a quad on the main camera, its renderer left off.
    auto light = std::make_shared<engine::Material>(shaders.FindShader("Z/Particles/Additive"));
    light->SetTexture("_MainTex", bundle->LoadAsset<engine::Texture2D>("light"));
    // The texture is treated as a row of lightSpriteFrame frames. With 4 frames, scale and offset
    // are both 0.25, which shows the second quarter.
    const float frame = 1.0f / static_cast<float>(m_light.lightSpriteFrame);
    light->set_mainTextureScale({frame, 1});
    light->set_mainTextureOffset({frame, 0});
    m_light.lightTsf = MakeMeshObject("light", Quad(), light);
    m_light.lightTsf->transform()->SetParent(main, false);
    m_light.lightTsf->transform()->set_localPosition({5.02f, 4.97f, 1.28f});
    m_light.lightTsf->transform()->set_localEulerAngles({0, 0, -29.6f});
    m_light.lightTsf->transform()->set_localScale({6.25f, 13.2f, 11.2f});
    m_light.lightTsf->GetComponent<engine::MeshRenderer>()->enabled = false;
    m_tileMap.normal = bundle->LoadAsset<engine::Texture2D>("water_normal");
    if (!m_rainCam) CreateRainCamera(30, 5, 50, 0, 30, 0, 0);
    m_mainCam = main;
    // Fall moves the rain camera by the difference to this position, so without it the first tick
    // would jump by a stale distance.
    m_lastMainCamPos = main->position();
    m_state = eRainRunState::Load;
}

void RainManager::CreateRainCamera(float fieldOfView, float nearClipPlane, float farClipPlane, float height,
                                   float rotationX, float rotationY, float rotationZ) {
    if (m_rainCam) return;
    m_rainCam = weather::MakeWeatherCamera("RainCamera", RAIN_CAMERA_POS, fieldOfView, nearClipPlane, farClipPlane, height,
                                         {rotationX, rotationY, rotationZ});
}

// Runs once per rain, because its last line moves the state on. The group and splash counts are
// read here, so changing them later does not affect rain already laid out.
void RainManager::Layout() {
    if (!m_mainWatch.Current() || !m_rainCam) {
        DestroyRainImmediately();
        return;
    }
    m_rain.groupList.Layout(transform(), m_rainCam->position(), RAIN_MESH_HEIGHT, RAIN_OFFSET, "RainGroup", "rain",
                            m_rain.groupCount, m_rain.groupChildCount, m_rain.rainMeshs, m_rain.material);
    if (m_splash.open)
        m_splash.list.Layout(transform(), "splash_root", "splash", m_splash.splashCount, m_splash.meshes,
                             m_splash.material, m_mainCam->position(), 0.7f);
    m_state = eRainRunState::Update;
}

// The rain camera follows the main camera in x and z and keeps its own height: a main camera move
// from (10, 5, 0) to (12, 6, 1) shifts it by (2, 0, 1). It moves before the groups do, because
// they are given its new position.
void RainManager::Fall(float dt, bool releasing) {
    const engine::Vector3 main = m_mainCam->position();
    const engine::Vector3 moved = main - m_lastMainCamPos;
    m_rainCam->set_position(m_rainCam->position() + engine::Vector3(moved.x, 0, moved.z));
    m_lastMainCamPos = main;
    if (m_rain.groupList.Fall(dt, releasing, m_rainCam->position(), RAIN_OFFSET, m_rain.speed, m_wind.curSpeed,
                              m_rain.curAngle, m_rain.startHeight, m_rain.hideHeight, m_rain.rainMeshs)) {
        if (m_splash.list.root) m_splash.list.root->SetActive(true);
        m_splash.active = true;
    }
    if (m_splash.open) m_splash.list.Run(dt, releasing, main, 1.0f, m_splash.meshes);
}


void RainManager::SetWaterOnAll() {
    for (auto& [name, mat] : m_tileMap.matDic)
        if (m_tileMap.shaderRecordDic.contains(name)) mat->SetFloat(ShaderManager::UVStrengthId, m_tileMap.curWaterStrength);
}

void RainManager::FloorWater() {
    if (!m_tileMap.open) return;
    TileMapInfo& t = m_tileMap;
    // The scan over the materials is needed only after a new one was added; those with a record
    // have been switched already.
    if (t.mapChange) {
        ShaderManager& sm = ShaderManager::GetInstance();
        const ShaderPtr sprite2 = sm.SceneSpriteShaderOrder2(), alpha5 = sm.SceneSpriteAlphaShaderOrder5();
        for (auto& [name, mat] : t.matDic) {
            if (t.shaderRecordDic.contains(name)) continue;
            const ShaderPtr before = mat->shader();
            ShaderPtr water;
            // The null test keeps a material without a shader from matching a floor shader that is
            // itself null.
            if (before && before == sprite2) water = sm.FindShader("Z/Scene/ScenefloorWaterFlow");
            else if (before && before == alpha5) water = sm.FindShader("Z/Scene/ScenefloorWaterFlowAlpha");
            if (!water) continue;
            // Stored before the switch, because RestoreFloorShaders and RemoveTileMapMat need it
            // to undo the change.
            t.shaderRecordDic[name] = before;
            mat->set_shader(water);
            mat->SetTexture(ShaderManager::NormalMapId, t.normal);
            mat->SetFloat(ShaderManager::UVStrengthId, t.curWaterStrength);
            mat->SetFloat(ShaderManager::ColorIntensityId, t.colorIntensity);
        }
        t.mapChange = false;
    }
    if (t.curWaterStrength < t.maxWaterStrength) {
        // Grows by 0.2 percent of the maximum per tick, whatever the frame time, so full strength
        // takes about 500 ticks.
        t.curWaterStrength = std::min(t.maxWaterStrength, t.curWaterStrength + 0.002f * t.maxWaterStrength);
        SetWaterOnAll();
    }
}

void RainManager::Lightning(float dt) {
    // The caller has checked the main camera this frame.
    if (!m_light.open || !m_light.lightTsf) return;
    m_light.passTime += dt;
    if (m_light.passTime < m_light.intervalTime) return;
    m_light.passTime = 0;
    engine::Transform* t = m_light.lightTsf->transform();
    t->set_localPosition({RandomFloat(-10, 10), 6.5f, 1.28f});
    t->set_localEulerAngles({0, 0, RandomFloat(-30, -20)});
    t->set_localScale({RandomFloat(5, 6), RandomFloat(9, 13), RandomFloat(8, 11)});
    if (m_playLightSound) m_playLightSound();
}

// Both running states check the cameras first, since Fall uses the two transforms unchecked; a
// missing one ends the rain. In Update the wind is stepped after Fall, so a new angle takes effect
// on the next tick.
void RainManager::Tick(float dt) {
    switch (m_state) {
        case eRainRunState::None: return;
        case eRainRunState::Load: Layout(); return;
        case eRainRunState::Update:
            if (!m_rainCam || !m_mainWatch.Current()) {
                DestroyRainImmediately();
                return;
            }
            Fall(dt, false);
            FloorWater();
            weather::StepWind(m_wind, dt, 0.2f, m_playWindSound);
            if (m_wind.open) m_rain.curAngle = weather::AngleDegrees(m_wind.curSpeed, m_rain.speed);
            Lightning(dt);
            return;
        case eRainRunState::Release:
            if (!m_rainCam || !m_mainWatch.Current()) {
                DestroyRainImmediately();
                return;
            }
            Fall(dt, true);
            if (m_tileMap.open) {
                // Drying takes off a fifth of the maximum per tick, so a full floor is dry after
                // about 5 ticks, far sooner than it filled.
                m_tileMap.curWaterStrength =
                    std::max(0.0f, m_tileMap.curWaterStrength - 0.2f * m_tileMap.maxWaterStrength);
                SetWaterOnAll();
            }
            if (m_rain.groupList.list.empty()) DestroyRainImmediately();
            return;
    }
}

void RainManager::Update() { Tick(engine::Time::deltaTime()); }

void RainManager::RestoreFloorShaders() {
    for (auto& [name, shader] : m_tileMap.shaderRecordDic)
        if (auto it = m_tileMap.matDic.find(name); it != m_tileMap.matDic.end()) it->second->set_shader(shader);
    m_tileMap.shaderRecordDic.clear();
}

// Can be called in any state and more than once. The light quad hangs on the main camera, not on
// this object, so it must be destroyed by itself. The sound hooks are dropped too and have to be
// set again for the next rain; registered floor materials and settings stay.
void RainManager::DestroyRainImmediately() {
    m_rain.groupList.DestroyAll();
    m_splash.list.DestroyAll();
    m_splash.active = false;
    DestroyObject(m_light.lightTsf);
    if (m_rainCam) engine::Object::DestroyImmediate(m_rainCam->gameObject());
    m_rainCam = nullptr;
    m_mainCam = nullptr;
    m_mainWatch.Forget();
    m_playLightSound = nullptr;
    m_playWindSound = nullptr;
    RestoreFloorShaders();
    m_state = eRainRunState::None;
}

void RainManager::OnDestroy() {
    m_playLightSound = nullptr;
    m_playWindSound = nullptr;
}

// The speed is read on each Fall and acts at once, while the child count waits for the next
// Layout. A negative count becomes 0.
void RainManager::SetRainArg(int groupChildCount, float speed) {
    m_rain.groupChildCount = std::max(0, groupChildCount);
    m_rain.speed = speed;
}
void RainManager::SetSplashArg(bool open, int splash_count) {
    m_splash.open = open;
    m_splash.splashCount = std::max(0, splash_count);
}
// OpenRain copies beginSpeed into the current speed, so a new value must be set before the rain is
// opened to count as its start.
void RainManager::SetWindArg(bool open, float begin_speed, float max_speed, float intervalTime, float totalExistTime) {
    m_wind.open = open;
    m_wind.beginSpeed = begin_speed;
    m_wind.maxSpeed = max_speed;
    m_wind.intervalTime = intervalTime;
    m_wind.totalExistTime = totalExistTime;
}
// Switching off during rain puts the original shaders back at once instead of waiting for the end.
void RainManager::SetFloorWaterStrengthArg(bool open, float maxWaterStrength, float colorIntensity) {
    m_tileMap.open = open;
    m_tileMap.maxWaterStrength = maxWaterStrength;
    m_tileMap.colorIntensity = colorIntensity;
    if (!open) RestoreFloorShaders();
}
void RainManager::SetLightScreenArg(bool open, float intervalTime, float intensity, float existTotalTime) {
    m_light.open = open;
    m_light.intervalTime = intervalTime;
    m_light.intensity = intensity;
    m_light.existTotalTime = existTotalTime;
}

// The first material under a name stays; a later one is ignored until the name is freed. The
// mapChange flag makes the next FloorWater look at the new material.
void RainManager::AddTileMapMat(const std::string& texName, const std::shared_ptr<engine::Material>& material) {
    if (!material || m_tileMap.matDic.contains(texName)) return;
    m_tileMap.matDic.emplace(texName, material);
    m_tileMap.mapChange = true;
}

// The original shader goes back first, since the material may still be in use elsewhere and its
// record is dropped here.
void RainManager::RemoveTileMapMat(const std::string& texName) {
    auto it = m_tileMap.matDic.find(texName);
    if (it == m_tileMap.matDic.end()) return;
    if (auto r = m_tileMap.shaderRecordDic.find(texName); r != m_tileMap.shaderRecordDic.end()) {
        it->second->set_shader(r->second);
        m_tileMap.shaderRecordDic.erase(r);
    }
    m_tileMap.matDic.erase(it);
}

}  // namespace wc
