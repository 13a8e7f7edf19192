// A fixed particle scene on the offscreen OpenGL device: a seeded fountain
// of additive sparks, some stretched along their motion, and a trail that
// followed an arc, against a stored picture.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"
#include "tests/engine/render/gl/GlFixture.h"

namespace {

using namespace engine;

// A soft round spark: white at the centre, transparent at the rim.
std::shared_ptr<Texture2D> Spark() {
    auto t = std::make_shared<Texture2D>(8, 8);
    t->set_name("spark");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const float dx = (x + 0.5f - 4) / 4, dy = (y + 0.5f - 4) / 4;
            const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            t->SetPixel32(x, y, {255, 255, 255, static_cast<std::uint8_t>(a * 255)});
        }
    t->Apply();
    return t;
}

class ParticleScene : public wctest::GlScene {
protected:
    void TearDown() override {
        Scene::DestroyAll();
        Scene::RunDestroys();
        Graphics::Reset();
        wctest::GlScene::TearDown();
    }
};

TEST_F(ParticleScene, SeededSparksAndATrailMatchTheStoredPicture) {
    auto material = wctest::MaterialOf("Z/Particles/Additive", Spark());
    GameObject* fountain = GameObject::Create("fountain");
    fountain->transform()->set_position({-8, -26, 0});
    auto* ps = fountain->AddComponent<ParticleSystem>();
    ps->randomSeed = 1234;
    ps->material = material;
    ps->startLifetime = 1.5f;
    ps->startSize = 6;
    ps->startSpeed = 30;
    ps->spreadAngle = 20;
    ps->gravity = 20;
    ps->emissionRate = 24;
    ps->trailRatio = 0.5f;
    ps->trailLength = 0.05f;
    ps->startColor = {1, 0.6f, 0.2f, 1};

    GameObject* mover = GameObject::Create("mover");
    auto* trail = mover->AddComponent<TrailRenderer>();
    trail->material = material;
    trail->time = 1;
    trail->startWidth = 4;
    trail->minVertexDistance = 0.5f;
    trail->color = {0.3f, 0.5f, 1, 1};

    ps->Play();
    for (int i = 0; i < 32; ++i) {  // two seconds of frames
        const float a = 3.14159265f * static_cast<float>(i) / 32;
        mover->transform()->set_position({12 + 14 * std::cos(a), 6 + 14 * std::sin(a), 0});
        ParticleSystem::SimulateActive(1.0f / 16);
    }
    ASSERT_GT(ps->ParticleCount(), 20);
    RenderQueue q;
    MeshRenderer::SubmitScene(q);
    ASSERT_EQ(q.size(), 2u);
    auto cam = MakeCamera("main");
    ExpectMatches(Render({cam.get()}, q), "particle_scene");
}

}  // namespace
