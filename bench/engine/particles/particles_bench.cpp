// One frame of 200 effects of 10 particle systems with 50 particles each:
// the frame's simulation and draw submission, next to a plain loop that
// moves the same particles and writes the same instance data (a matrix and
// a colour each). The difference is what the systems, the scene walk and
// the draw items add.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Renderers.h"
#include "engine/render/Shader.h"

namespace {

constexpr int kEffects = 200, kSystems = 10, kParticles = 50;
constexpr float kFrame = 1.0f / 60;

struct Effects {
    std::vector<engine::ParticleSystem*> systems;
    engine::RenderQueue queue;

    Effects() {
        engine::Scene::DestroyAll();
        auto material = std::make_shared<engine::Material>(engine::Shader::Create("Z/Particles/Additive", 3000));
        for (int e = 0; e < kEffects; ++e) {
            engine::GameObject* root = engine::GameObject::Create("effect");
            for (int s = 0; s < kSystems; ++s) {
                engine::GameObject* go = engine::GameObject::Create("system");
                go->transform()->SetParent(root->transform(), false);
                auto* ps = go->AddComponent<engine::ParticleSystem>();
                ps->randomSeed = static_cast<std::uint32_t>(e * kSystems + s + 1);
                ps->material = material;
                ps->startLifetime = 1e5f;  // nobody dies while measured
                ps->emissionRate = 0;
                ps->loop = false;
                ps->duration = 0.001f;
                ps->emissionTimes.assign(kParticles, 0.0f);  // all at once
                ps->trailRatio = 0;
                ps->Play();
                ps->Simulate(kFrame);
                systems.push_back(ps);
            }
        }
    }
    ~Effects() {
        engine::Scene::DestroyAll();
        engine::Scene::RunDestroys();
    }
};

void BM_ParticleFrame(benchmark::State& state) {
    Effects fx;
    if (fx.systems.front()->ParticleCount() != kParticles) state.SkipWithError("systems not filled");
    for (auto _ : state) {
        engine::ParticleSystem::SimulateActive(kFrame);
        engine::MeshRenderer::SubmitScene(fx.queue);
        benchmark::DoNotOptimize(fx.queue.items().data());
        fx.queue.Clear();
    }
    state.counters["particles"] = kEffects * kSystems * kParticles;
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond);

// The baseline: the same particles in one flat array, moved and written
// out as camera-facing quads with their fading colour.
void BM_PlainParticleLoop(benchmark::State& state) {
    struct P {
        engine::Vector3 position, velocity;
        float age, lifetime, size;
    };
    std::vector<P> particles(kEffects * kSystems * kParticles);
    for (std::size_t i = 0; i < particles.size(); ++i)
        particles[i] = {{0, 0, 0}, {0.1f * static_cast<float>(i % 7), 1, 0}, 0, 1e5f, 1};
    std::vector<engine::Matrix4x4> matrices(particles.size());
    std::vector<engine::Vector4> colors(particles.size());
    const engine::Vector3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
    for (auto _ : state) {
        for (std::size_t i = 0; i < particles.size(); ++i) {
            P& p = particles[i];
            p.age += kFrame;
            p.position += p.velocity * kFrame;
            const engine::Vector3 a = right * p.size, b = up * p.size;
            matrices[i].m = {a.x, a.y, a.z, 0, b.x, b.y, b.z, 0, forward.x, forward.y, forward.z, 0,
                             p.position.x, p.position.y, p.position.z, 1};
            colors[i] = {1, 1, 1, 1 - p.age / p.lifetime};
        }
        benchmark::DoNotOptimize(matrices.data());
        benchmark::DoNotOptimize(colors.data());
    }
    state.counters["particles"] = static_cast<double>(particles.size());
}
BENCHMARK(BM_PlainParticleLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
