// The shader registry's lookup against a plain std::unordered_map of the
// same 1,000 names in the same run, and the one-pass take-out of 200 named
// shaders when the independent bundle completes (the longest frame of that
// start-up work: it all runs in one frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/log/ZLog.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/render/Shader.h"
#include "scene/ShaderManager.h"

namespace {

std::vector<std::string> Names(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("Z/Bench/Shader" + std::to_string(i));
    return out;
}

void BM_FindShader_Registry(benchmark::State& state) {
    wc::ShaderManager sm;
    const auto names = Names(1000);
    for (const auto& n : names) sm.AddShader(std::make_shared<engine::Shader>(n));
    sm.mAllShaderLoadComplete = true;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sm.FindShader(names[i]));
        i = (i + 7) % names.size();
    }
}
BENCHMARK(BM_FindShader_Registry);

void BM_FindShader_PlainMap(benchmark::State& state) {
    std::unordered_map<std::string, engine::Shader*> map;
    std::vector<std::shared_ptr<engine::Shader>> held;
    const auto names = Names(1000);
    for (const auto& n : names) {
        held.push_back(std::make_shared<engine::Shader>(n));
        map.emplace(n, held.back().get());
    }
    std::size_t i = 0;
    for (auto _ : state) {
        auto it = map.find(names[i]);
        benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
        i = (i + 7) % names.size();
    }
}
BENCHMARK(BM_FindShader_PlainMap);

// 200 shaders taken out of an open independent bundle, registered and
// warmed up: the work of the completion frame.
void BM_TakeOut200(benchmark::State& state) {
    wc::ZLog::consoleSink = [](wc::ZLog::ConsoleChannel, std::string_view) {};
    const auto names = Names(200);
    engine::BundleContents c;
    c.name = "shaderEX";
    const std::string cfg = nlohmann::json{{"shaderNames", names}, {"shaderPaths", names}}.dump();
    c.entries.push_back({"ShaderEXConfig", engine::AssetType::Text, {cfg.begin(), cfg.end()}});
    for (const auto& n : names) c.entries.push_back({n, engine::AssetType::Shader, engine::EncodeShader(engine::Shader(n))});
    std::vector<std::uint8_t> bytes;
    std::string error;
    engine::WriteBundle(c, bytes, error);
    for (auto _ : state) {
        state.PauseTiming();
        auto bundle = engine::AssetBundle::LoadFromMemory(bytes, "shaderEX");
        wc::ShaderManager sm;
        state.ResumeTiming();
        sm.LoadIndependentShaderComplete(bundle, "");
        benchmark::DoNotOptimize(sm.mShaderDic.size());
    }
    wc::ZLog::consoleSink = nullptr;
}
BENCHMARK(BM_TakeOut200)->Unit(benchmark::kMicrosecond);

}  // namespace

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Mesh.h"
#include "scene/RainManager.h"
#include "bench/support/Paired.h"

namespace {

// A main camera and the rain built on a bundle of one-triangle meshes, laid
// out and falling.
wc::RainManager* StartBenchRain() {
    wc::ZLog::consoleSink = [](wc::ZLog::ConsoleChannel, std::string_view) {};
    engine::Scene::DestroyAll();
    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->set_tag("MainCamera");
    cam->AddComponent<engine::CameraComponent>();
    engine::BundleContents c;
    c.name = "rain";
    engine::Mesh tri;
    tri.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    tri.SetTriangles({0, 1, 2});
    for (const char* base : {"rain_LQ", "splash_LQ"})
        for (int i = 0; i < 10; ++i) c.entries.push_back({base + std::to_string(i), engine::AssetType::Mesh, engine::EncodeMesh(tri)});
    std::vector<std::uint8_t> bytes;
    std::string error;
    engine::WriteBundle(c, bytes, error);
    wc::RainManager* rain = wc::RainManager::GetInstance();
    rain->Build(engine::AssetBundle::LoadFromMemory(bytes, "rain"));
    rain->Tick(1.0f / 30);
    return rain;
}

// The baseline: 3 group transforms of 2 children each, moved down and
// sideways in a plain loop and put back on top below the floor.
std::vector<engine::Transform*> PlainGroups() {
    std::vector<engine::Transform*> groups;
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* g = engine::GameObject::Create("RainGroup");
        for (int d = 0; d < 2; ++d) engine::GameObject::Create("rain")->transform()->SetParent(g->transform(), false);
        groups.push_back(g->transform());
    }
    return groups;
}

void PlainFrame(const std::vector<engine::Transform*>& groups, float dt) {
    for (engine::Transform* g : groups) {
        g->set_position(g->position() - g->up() * (40 * dt) + g->right() * (6 * dt));
        if (g->position().y < -15) g->set_position({0, 30, 24});
    }
}

// One rain frame (3 groups of 2 drops, 4 splashes, wind, floor water with
// no materials, lightning) against moving the same 3 group transforms down
// and sideways in a plain loop.
void BM_RainFrame(benchmark::State& state) {
    wc::RainManager* rain = StartBenchRain();
    for (auto _ : state) rain->Tick(1.0f / 30);
    wc::RainManager::ForceCloseRain();
    engine::Scene::DestroyAll();
    wc::ZLog::consoleSink = nullptr;
}
BENCHMARK(BM_RainFrame);

void BM_RainFrame_PlainLoop(benchmark::State& state) {
    engine::Scene::DestroyAll();
    const std::vector<engine::Transform*> groups = PlainGroups();
    const float dt = 1.0f / 30;
    for (auto _ : state) {
        PlainFrame(groups, dt);
    }
    engine::Scene::DestroyAll();
}
BENCHMARK(BM_RainFrame_PlainLoop);

// The two above in turns, 100 frames each, on one scene: "ratio" is a rain
// frame's time over the plain loop's, both under the same machine load.
void BM_RainFrame_Paired(benchmark::State& state) {
    wc::RainManager* rain = StartBenchRain();
    const std::vector<engine::Transform*> groups = PlainGroups();
    const float dt = 1.0f / 30;
    constexpr int kFrames = 100;
    wcbench::Paired(
        state, kFrames,
        [&] {
            for (int f = 0; f < kFrames; ++f) rain->Tick(dt);
        },
        [&] {
            for (int f = 0; f < kFrames; ++f)
                PlainFrame(groups, dt);
        });
    wc::RainManager::ForceCloseRain();
    engine::Scene::DestroyAll();
    wc::ZLog::consoleSink = nullptr;
}
BENCHMARK(BM_RainFrame_Paired);

}  // namespace
