// Rain: the build with and without a main camera, opening while it runs,
// the default layout (3 groups of 2 drops, 4 splashes on staggered timers),
// a gust at 30 frames a second, and the floor shaders swapped and restored.
#include <gtest/gtest.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "scene/RainManager.h"
#include "scene/SnowManager.h"
#include "scene/ShaderManager.h"
#include "tests/support/LogCapture.h"

namespace {

using wc::RainManager;
using State = wc::eRainRunState;

// A bundle of ten small meshes for each name base.
std::shared_ptr<engine::AssetBundle> MeshBundle(const std::string& name, std::vector<const char*> bases) {
    // One triangle is enough, since these tests look at names, counts and timers and not at the
    // shape of the drops.
    engine::Mesh tri;
    tri.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    tri.SetTriangles({0, 1, 2});
    engine::BundleContents c;
    c.name = name;
    // The digit is appended to the base, so "rain_LQ" gives rain_LQ0 to rain_LQ9. Two bases make
    // twenty entries.
    for (const char* base : bases)
        for (int i = 0; i < 10; ++i)
            c.entries.push_back({base + std::to_string(i), engine::AssetType::Mesh, engine::EncodeMesh(tri)});
    std::vector<std::uint8_t> bytes;
    std::string error;
    // An ASSERT macro would not compile here, because it returns without a value and this function
    // returns a bundle.
    EXPECT_TRUE(engine::WriteBundle(c, bytes, error)) << error;
    return engine::AssetBundle::LoadFromMemory(bytes, name);
}

std::shared_ptr<engine::AssetBundle> RainBundle() { return MeshBundle("rain", {"rain_LQ", "splash_LQ"}); }
std::shared_ptr<engine::AssetBundle> SnowBundle() { return MeshBundle("snow", {"snow_LQ", "snowlie_LQ"}); }

class RainTest : public testing::Test {
protected:
    // The rain manager is one object for the whole process, so a clean scene and a new shader
    // manager are needed before each test.
    void SetUp() override {
        engine::Scene::DestroyAll();
        wc::ShaderManager::ResetInstance();
        engine::Random::InitState(1);  // the same meshes and lightning every run
        rain = RainManager::GetInstance();
    }
    // The rain is closed first, while the scene objects and the shader manager it worked with
    // still exist. Those two are cleared afterwards.
    void TearDown() override {
        RainManager::ForceCloseRain();
        engine::Scene::DestroyAll();
        wc::ShaderManager::ResetInstance();
    }
    // The tag and an enabled camera component are both needed for the object to count as the main
    // camera. The cases below take away one or the other.
    engine::GameObject* MainCamera() {
        engine::GameObject* go = engine::GameObject::Create("Main Camera");
        go->set_tag("MainCamera");
        go->AddComponent<engine::CameraComponent>();
        return go;
    }
    RainManager* rain = nullptr;
};

TEST_F(RainTest, WithoutAMainCameraNothingIsBuilt) {
    rain->Build(RainBundle());
    EXPECT_EQ(rain->m_state, State::None);
    EXPECT_EQ(engine::GameObject::Find("RainCamera"), nullptr);
    EXPECT_EQ(engine::GameObject::Find("light"), nullptr);
}

// The main camera the rain was built with stops being one: the rain is
// destroyed at its next step, even where another main camera has come, and
// nothing it made (the lightning quad went with a destroyed camera) is
// touched twice.
TEST_F(RainTest, TheRecordedMainCameraGoneEndsTheRain) {
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        void (*lose)(engine::GameObject*);
        bool secondCamera;
    };
    const Case cases[] = {
        {"destroyed", [](engine::GameObject* go) { engine::Object::DestroyImmediate(go); }, true},
        {"destroyed, none left", [](engine::GameObject* go) { engine::Object::DestroyImmediate(go); }, false},
        {"deactivated", [](engine::GameObject* go) { go->SetActive(false); }, false},
        {"untagged", [](engine::GameObject* go) { go->set_tag("Untagged"); }, false},
        {"camera disabled", [](engine::GameObject* go) { go->GetComponent<engine::CameraComponent>()->set_enabled(false); },
         false},
    };
    for (const Case& c : cases) {
        // The camera is lost once straight after the build, before the first step has laid
        // anything out, and once while the rain is running. Both states need their own way to the
        // end.
        for (State at : {State::Load, State::Update}) {
            engine::GameObject* first = MainCamera();
            rain->Build(RainBundle());
            ASSERT_EQ(rain->m_state, State::Load) << c.name;
            if (at == State::Update) rain->Tick(1.0f / 30);
            ASSERT_EQ(rain->m_state, at) << c.name;
            c.lose(first);
            // The second camera comes after the loss and before the next step. The rain must not
            // move over to it, so it has to remember the camera object itself and not just look
            // for a main camera.
            engine::GameObject* second = c.secondCamera ? MainCamera() : nullptr;
            rain->Tick(1.0f / 30);
            EXPECT_EQ(rain->m_state, State::None) << c.name;
            EXPECT_EQ(engine::GameObject::Find("RainGroup"), nullptr) << c.name;
            EXPECT_EQ(engine::GameObject::Find("RainCamera"), nullptr) << c.name;
            EXPECT_EQ(rain->m_mainCam, nullptr) << c.name;
            // Both cameras have to be gone before the next round, or it would build its rain with
            // a leftover. The first one still exists in the cases that merely switch something
            // off.
            if (second) engine::Object::DestroyImmediate(second);
            if (engine::GameObject* left = engine::GameObject::Find("Main Camera")) engine::Object::DestroyImmediate(left);
        }
    }
}

TEST_F(RainTest, DefaultLayoutAndOpeningWhileRunning) {
    MainCamera();
    rain->Build(RainBundle());
    // Build makes the camera but leaves the state at Load. The groups and splashes checked below
    // are laid out by the first Tick.
    ASSERT_EQ(rain->m_state, State::Load);
    EXPECT_NE(engine::GameObject::Find("RainCamera"), nullptr);
    rain->Tick(1.0f / 30);
    ASSERT_EQ(rain->m_state, State::Update);
    EXPECT_EQ(rain->m_rain.groupList.list.size(), 3u);
    EXPECT_EQ(rain->m_rain.groupList.drops.size(), 6u);
    ASSERT_EQ(rain->m_splash.list.list.size(), 4u);
    // The splashes start 0.7 seconds apart, so the one at index i waits i times 0.7 seconds.
    const std::vector<float> timers{0.0f, 0.7f, 1.4f, 2.1f};
    for (std::size_t i = 0; i < timers.size(); ++i) EXPECT_FLOAT_EQ(rain->m_splash.list.times[i], timers[i]);
    EXPECT_FALSE(rain->m_splash.list.root->activeSelf());

    wctest::LogCapture log;
    // The call is logged but must not start again: the state stays Update and the running rain is
    // kept.
    rain->OpenRain("weather/rain.mirel3d");
    EXPECT_TRUE(log.Has("OpenRain"));
    EXPECT_EQ(rain->m_state, State::Update);

    // Closing lets the groups fall out, then everything goes.
    rain->CloseRain();
    // The limit of 200 steps, about 6.7 seconds of rain time, turns a rain that never ends into a
    // failed check instead of an endless loop.
    for (int i = 0; i < 200 && rain->m_state != State::None; ++i) rain->Tick(1.0f / 30);
    EXPECT_EQ(rain->m_state, State::None);
    EXPECT_EQ(engine::GameObject::Find("RainCamera"), nullptr);
    EXPECT_TRUE(rain->m_rain.groupList.list.empty());
}

TEST_F(RainTest, AGustAtThirtyFramesASecond) {
    MainCamera();
    rain->Build(RainBundle());
    // This first step moves the rain from Load to Update, so the times below are counted from a
    // running rain.
    rain->Tick(1.0f / 30);
    int windSounds = 0;
    rain->RegisterWindSoundFunc([&] { ++windSounds; });
    const float dt = 1.0f / 30;
    // Half a step is added before the cut to an integer, so a product that comes out just below a
    // whole number does not lose a step. For example, 14.9 seconds give 447 steps and 0.2 seconds
    // give 6.
    auto runFor = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 30 + 0.5f); ++i) rain->Tick(dt);
    };
    // The stretches add up to 14.9, 15.1, 16.2, 21.3 and 26.4 seconds. Each check lies a little
    // before or after a change of state, so the rounding of many small steps cannot tip it.
    runFor(14.9f);
    EXPECT_EQ(rain->m_wind.state, RainManager::SpeedState::Calm);
    runFor(0.2f);
    // Six steps have passed in this stretch, yet the sound is called once: it belongs to the start
    // of the gust and not to each step of it.
    EXPECT_EQ(windSounds, 1);
    EXPECT_EQ(rain->m_wind.state, RainManager::SpeedState::Add);
    // Reaching 6 takes one second, so 1.1 seconds end just after the change. The speed must then
    // be exactly 6, without overshoot from the last step.
    runFor(1.1f);  // 6 per second up to 6
    EXPECT_EQ(rain->m_wind.state, RainManager::SpeedState::Max);
    EXPECT_FLOAT_EQ(rain->m_wind.curSpeed, 6);
    // The slant follows from the wind speed: 6 / 40 = 0.15, whose arc tangent is about 8.53
    // degrees. The long factor turns radians into degrees.
    EXPECT_NEAR(rain->m_rain.curAngle, std::atan(6.0f / 40.0f) * 57.2957795f, 1e-3);
    runFor(5.1f);
    EXPECT_EQ(rain->m_wind.state, RainManager::SpeedState::Weaken);
    // Falling from 6 at 1.2 per second takes 5 seconds. The speed must stop at 0 and not go below
    // it.
    runFor(5.1f);  // 1.2 per second down to 0
    EXPECT_EQ(rain->m_wind.state, RainManager::SpeedState::Calm);
    EXPECT_FLOAT_EQ(rain->m_wind.curSpeed, 0);
}

TEST_F(RainTest, FloorShadersAreSwappedAndRestored) {
    wc::ShaderManager& sm = wc::ShaderManager::GetInstance();
    // SetUp gave the test a new shader manager, so both the ordinary shaders and the water
    // versions that replace them have to be added by hand.
    for (const char* n : {"Z/Scene/SpriteOrder2", "Z/Scene/SpriteAlphaOrder5", "Z/Scene/ScenefloorWaterFlow",
                          "Z/Scene/ScenefloorWaterFlowAlpha", "Z/Other"})
        sm.AddShader(std::make_shared<engine::Shader>(n));
    auto sprite = std::make_shared<engine::Material>(sm.FindShader("Z/Scene/SpriteOrder2"));
    auto alpha = std::make_shared<engine::Material>(sm.FindShader("Z/Scene/SpriteAlphaOrder5"));
    auto other = std::make_shared<engine::Material>(sm.FindShader("Z/Other"));
    // The materials are handed over before the rain exists. The names "a", "b" and "c" are the
    // keys by which one can be taken out again.
    rain->AddTileMapMat("a", sprite);
    rain->AddTileMapMat("b", alpha);
    rain->AddTileMapMat("c", other);
    MainCamera();
    rain->Build(RainBundle());
    rain->Tick(1.0f / 30);
    // The first step only brings the rain to Update, and the swap is checked after a further one.
    rain->Tick(1.0f / 30);
    EXPECT_EQ(sprite->shader()->name(), "Z/Scene/ScenefloorWaterFlow");
    EXPECT_EQ(alpha->shader()->name(), "Z/Scene/ScenefloorWaterFlowAlpha");
    // This shader has no water version, so the rain must leave the material as it was.
    EXPECT_EQ(other->shader()->name(), "Z/Other");
    EXPECT_GT(sprite->GetFloat(wc::ShaderManager::UVStrengthId), 0.0f);
    // Taking one material out gives it its old shader back at once, while the rain goes on. The
    // one still registered gets its shader back when the rain is destroyed.
    rain->RemoveTileMapMat("b");
    EXPECT_EQ(alpha->shader()->name(), "Z/Scene/SpriteAlphaOrder5");
    rain->DestroyRainImmediately();
    EXPECT_EQ(sprite->shader()->name(), "Z/Scene/SpriteOrder2");
    EXPECT_EQ(rain->m_state, State::None);
}

TEST_F(RainTest, TheWeatherAnswersMessagesByMethodName) {
    // The two objects are looked up by name below, so the spelling of those names is part of what
    // callers depend on.
    wc::weather::CreateWeatherObjects();
    engine::GameObject* rainObject = engine::GameObject::Find("GlobaRainManagerObject");
    engine::GameObject* snowObject = engine::GameObject::Find("GlobaSnowManagerObject");
    ASSERT_NE(rainObject, nullptr);
    ASSERT_NE(snowObject, nullptr);
    wctest::LogCapture log;
    // The result tells whether the object had a method of that name to take the message. It says
    // nothing about the bundle, which does not load here.
    EXPECT_TRUE(rainObject->SendMessage("OpenRain", std::string("weather/none.mirel3d")));
    EXPECT_TRUE(rainObject->SendMessage("CloseRain"));
    EXPECT_TRUE(snowObject->SendMessage("OpenSnow", std::string("weather/none.mirel3d")));
    EXPECT_TRUE(snowObject->SendMessage("CloseSnow"));
    EXPECT_EQ(log.Count("OpenRain"), 1u);
    // The count matches the text exactly as the log spells it, so changing the message means
    // changing this line too.
    EXPECT_EQ(log.Count("ColseSnow"), 1u);
    EXPECT_EQ(rain->m_state, State::None);  // the bundle never loaded
}

}  // namespace

namespace {

using wc::SnowManager;


class SnowTest : public RainTest {
protected:
    // Snow is closed before the base class destroys the scene, because its objects live in the
    // same scene as those of the rain.
    void TearDown() override {
        SnowManager::ForceCloseSnow();
        RainTest::TearDown();
    }
};

TEST_F(SnowTest, WithoutItsCameraSnowIsGoneAtTheFirstLayout) {
    MainCamera();
    SnowManager* snow = SnowManager::GetInstance();
    // A main camera is enough for the build to reach Load. The snow's own camera is missed only at
    // the first step, which then takes everything down.
    snow->Build(SnowBundle());
    ASSERT_EQ(snow->m_state, wc::eSnowRunState::Load);
    snow->Tick(1.0f / 30);
    EXPECT_EQ(snow->m_state, wc::eSnowRunState::None);
    EXPECT_EQ(engine::GameObject::Find("SnowGroup"), nullptr);
}

TEST_F(SnowTest, WithItsCameraSnowLiesOnOneSecondTimers) {
    MainCamera();
    SnowManager* snow = SnowManager::GetInstance();
    // The snow camera has to be made by its own call before the first step. The rain, in contrast,
    // makes its camera during Build.
    snow->CreateSnowCamera(30, 5, 50, 0, 30, 0, 0);
    snow->Build(SnowBundle());
    snow->Tick(1.0f / 30);
    ASSERT_EQ(snow->m_state, wc::eSnowRunState::Update);
    EXPECT_EQ(snow->m_snow.groupList.drops.size(), 6u);
    ASSERT_EQ(snow->m_groundSnow.list.times.size(), 4u);
    // The timers are 0, 1, 2 and 3 seconds, against the rain's steps of 0.7.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(snow->m_groundSnow.list.times[i], static_cast<float>(i));
    snow->CloseSnow();
    // The limit is 300 steps, or 10 seconds, and the loop ends as soon as the state is None. The
    // camera made by the separate call must be gone by then as well.
    for (int i = 0; i < 300 && snow->m_state != wc::eSnowRunState::None; ++i) snow->Tick(1.0f / 30);
    EXPECT_EQ(snow->m_state, wc::eSnowRunState::None);
    EXPECT_EQ(engine::GameObject::Find("SnowCamera"), nullptr);
}

}  // namespace
