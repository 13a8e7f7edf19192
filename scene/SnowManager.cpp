#include "scene/SnowManager.h"

#include <algorithm>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "scene/ShaderManager.h"

namespace wc {

namespace {
constexpr const char* kObjectName = "GlobaSnowManagerObject";
}  // namespace

SnowManager* SnowManager::GetInstance() {
    engine::GameObject* go = weather::PersistentObject(kObjectName);
    if (auto* c = go->GetComponent<SnowManager>()) return c;
    return go->AddComponent<SnowManager>();
}

void SnowManager::ForceCloseSnow() {
    if (engine::GameObject* go = engine::GameObject::Find(kObjectName))
        if (auto* c = go->GetComponent<SnowManager>()) c->DestroySnowImmediately();
}

void SnowManager::OpenSnow(const std::string& bundlePath) {
    ZLog::Log("OpenSnow");
    if (m_state != eSnowRunState::None) return;
    m_wind.curSpeed = m_wind.beginSpeed;
    m_wind.passTime = 0;
    m_wind.curExistTime = 0;
    m_wind.state = SpeedState::Calm;
    m_groundSnow.active = false;
    weather::RequestBundle(bundlePath, "snowObject", [this](const std::shared_ptr<engine::AssetBundle>& b) { Build(b); });
}

void SnowManager::CloseSnow() {
    ZLog::Log("ColseSnow");
    if (m_state != eSnowRunState::None) m_state = eSnowRunState::Release;
}

void SnowManager::Build(const std::shared_ptr<engine::AssetBundle>& bundle) {
    if (!bundle || m_state != eSnowRunState::None) return;
    engine::Transform* main = m_mainWatch.Take();
    if (!main) {
        DestroySnowImmediately();
        return;
    }
    m_snow.snowMeshs.clear();
    m_groundSnow.meshes.clear();
    for (int i = 0; i < m_snow.meshCount; ++i)
        m_snow.snowMeshs.push_back(bundle->LoadAsset<engine::Mesh>("snow_LQ" + std::to_string(i)));
    for (int i = 0; i < m_groundSnow.meshCount; ++i)
        m_groundSnow.meshes.push_back(bundle->LoadAsset<engine::Mesh>("snowlie_LQ" + std::to_string(i)));
    ShaderManager& shaders = ShaderManager::GetInstance();
    m_snow.material = std::make_shared<engine::Material>(shaders.FindShader("Z/Scene/Rain"));
    m_snow.material->SetTexture("_MainTex", bundle->LoadAsset<engine::Texture2D>("snow"));
    m_groundSnow.material = std::make_shared<engine::Material>(shaders.FindShader("Z/Scene/SnowLie"));
    m_groundSnow.material->SetTexture("_MainTex", bundle->LoadAsset<engine::Texture2D>("snowlie"));
    m_mainCam = main;
    m_lastMainCamPos = main->position();
    m_state = eSnowRunState::Load;
}

void SnowManager::CreateSnowCamera(float fieldOfView, float nearClipPlane, float farClipPlane, float height,
                                   float rotationX, float rotationY, float rotationZ) {
    if (m_snowCam) return;
    m_snowCam = weather::MakeWeatherCamera("SnowCamera", SNOW_CAMERA_POS, fieldOfView, nearClipPlane, farClipPlane, height,
                                         {rotationX, rotationY, rotationZ});
}

void SnowManager::Fall(float dt, bool releasing) {
    const engine::Vector3 main = m_mainCam->position();
    const engine::Vector3 moved = main - m_lastMainCamPos;
    m_snowCam->set_position(m_snowCam->position() + engine::Vector3(moved.x, 0, moved.z));
    m_lastMainCamPos = main;
    const float angle = weather::AngleDegrees(m_wind.curSpeed, m_snow.speed);
    if (m_snow.groupList.Fall(dt, releasing, m_snowCam->position(), SNOW_OFFSET, m_snow.speed, m_wind.curSpeed, angle,
                              m_snow.startHeight, m_snow.hideHeight, m_snow.snowMeshs)) {
        if (m_groundSnow.list.root) m_groundSnow.list.root->SetActive(true);
        m_groundSnow.active = true;
    }
    if (m_groundSnow.open)
        m_groundSnow.list.Run(dt, releasing, main, m_groundSnow.intervalChangeMesh, m_groundSnow.meshes);
}

void SnowManager::Tick(float dt) {
    if (m_state == eSnowRunState::None) return;
    if (!m_snowCam || !m_mainWatch.Current()) {
        DestroySnowImmediately();
        return;
    }
    switch (m_state) {
        case eSnowRunState::None: return;
        case eSnowRunState::Load:
            m_snow.groupList.Layout(transform(), m_snowCam->position(), SNOW_MESH_HEIGHT, SNOW_OFFSET, "SnowGroup",
                                    "snow", m_snow.groupCount, m_snow.groupChildCount, m_snow.snowMeshs,
                                    m_snow.material);
            if (m_groundSnow.open)
                m_groundSnow.list.Layout(transform(), "groundSnow_root", "groundSnow", m_groundSnow.groundSnowCount,
                                         m_groundSnow.meshes, m_groundSnow.material, m_mainCam->position(), 1.0f);
            m_state = eSnowRunState::Update;
            return;
        case eSnowRunState::Update:
            Fall(dt, false);
            weather::StepWind(m_wind, dt, 0.1f, m_playWindSound);
            return;
        case eSnowRunState::Release:
            Fall(dt, true);
            if (m_snow.groupList.list.empty()) DestroySnowImmediately();
            return;
    }
}

void SnowManager::Update() { Tick(engine::Time::deltaTime()); }

void SnowManager::DestroySnowImmediately() {
    m_snow.groupList.DestroyAll();
    m_groundSnow.list.DestroyAll();
    m_groundSnow.active = false;
    if (m_snowCam) engine::Object::DestroyImmediate(m_snowCam->gameObject());
    m_snowCam = nullptr;
    m_mainCam = nullptr;
    m_mainWatch.Forget();
    m_playWindSound = nullptr;
    m_state = eSnowRunState::None;
}

void SnowManager::SetSnowArg(int groupChildCount, float speed) {
    m_snow.groupChildCount = std::max(0, groupChildCount);
    m_snow.speed = speed;
}
void SnowManager::SetGroundSnowArg(bool open, int groundSnow_count) {
    m_groundSnow.open = open;
    m_groundSnow.groundSnowCount = std::max(0, groundSnow_count);
}
void SnowManager::SetWindArg(bool open, float max_speed, float intervalTime, float totalExistTime) {
    m_wind.open = open;
    m_wind.beginSpeed = 0;
    m_wind.maxSpeed = max_speed;
    m_wind.intervalTime = intervalTime;
    m_wind.totalExistTime = totalExistTime;
}

}  // namespace wc
