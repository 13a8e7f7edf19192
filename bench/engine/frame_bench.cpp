// One frame of the loop with 10,000 live components, next to the same
// components' own work done in a plain loop: the difference is what the
// loop adds (dispatch, lists, clock, task and destroy steps).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"

namespace {

constexpr int kComponents = 10000;

// Moves and spins its object a little every frame.
class Mover : public engine::Behaviour {
public:
    void Update() override { Work(engine::Time::deltaTime()); }

    void Work(float dt) {
        engine::Transform* t = transform();
        t->set_localPosition(t->localPosition() + velocity_ * dt);
        t->set_localRotation(t->localRotation() * spin_);
    }

private:
    engine::Vector3 velocity_{1, 0.5f, 0};
    engine::Quaternion spin_ = engine::Quaternion::Euler(0, 1, 0);
};

struct World {
    engine::TestClock clock;
    engine::FrameLoop loop;
    std::vector<Mover*> movers;

    World() {
        engine::Scene::DestroyAll();
        engine::Tasks::Clear();
        engine::Time::SetClock(&clock);
        movers.reserve(kComponents);
        for (int i = 0; i < kComponents; ++i) movers.push_back(engine::GameObject::Create("m")->AddComponent<Mover>());
        clock.Advance(1.0 / 60);
        loop.RunFrame();  // the first frame starts them
    }
    ~World() {
        engine::Scene::DestroyAll();
        engine::Time::SetClock(nullptr);
    }
};

void BM_FrameLoop(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        w.clock.Advance(1.0 / 60);
        w.loop.RunFrame();
    }
    state.counters["components"] = kComponents;
}
BENCHMARK(BM_FrameLoop)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopSameWork(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        w.clock.Advance(1.0 / 60);
        float dt = 1.0f / 60;
        for (Mover* m : w.movers) m->Work(dt);
        benchmark::ClobberMemory();
    }
    state.counters["components"] = kComponents;
}
BENCHMARK(BM_PlainLoopSameWork)->Unit(benchmark::kMicrosecond);

}  // namespace
