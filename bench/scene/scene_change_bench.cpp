// The tile sweep over a full cache against a plain loop over the same map,
// and reading placements against copying their floats from a flat buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "scene/ComponentPlacements.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "scene/Scene2DLoadManager.h"
#include "scene/TerrainHelper.h"

namespace {

// 200 shown tiles: the sweep runs (the cache is full) and releases nothing.
void BM_TileSweep200(benchmark::State& state) {
    wc::Scene2DLoadManager::ResetInstance();
    wc::Scene2DLoadManager& s = wc::Scene2DLoadManager::GetInstance();
    for (int k = 0; k < 200; ++k) s.AddTileResCache("m_" + std::to_string(k) + "_0", nullptr, false);
    for (auto _ : state) {
        s.immediateCheck = true;
        s.TryClearTileResCache();
    }
    wc::Scene2DLoadManager::ResetInstance();
}
BENCHMARK(BM_TileSweep200);

// Baseline: the same map walked with the same test per entry.
void BM_TileSweep200Baseline(benchmark::State& state) {
    std::map<std::string, wc::Scene2DLoadManager::TileResCache*> cache;
    std::vector<wc::Scene2DLoadManager::TileResCache> entries(200);
    for (int k = 0; k < 200; ++k) cache["m_" + std::to_string(k) + "_0"] = &entries[static_cast<std::size_t>(k)];
    for (auto _ : state) {
        int listed = 0;
        for (auto& [key, e] : cache) listed += e->releaseTime >= 0.1f ? 1 : 0;
        benchmark::DoNotOptimize(listed);
    }
}
BENCHMARK(BM_TileSweep200Baseline);

std::vector<wc::PrefabTransformInfoProto> Placements() {
    std::vector<wc::PrefabTransformInfoProto> list(5000);
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = {"c" + std::to_string(i % 40), float(i), 1, 2, 1, 0, 0, 0, 1, 1, 1};
    return list;
}

void BM_ReadPlacements5000(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = wc::ComponentPlacements::Write(Placements());
    std::string error;
    for (auto _ : state) benchmark::DoNotOptimize(wc::ComponentPlacements::Read(bytes, error));
}
BENCHMARK(BM_ReadPlacements5000);

// Baseline: the 50,000 floats of the same list copied from a flat buffer.
void BM_ReadPlacements5000Baseline(benchmark::State& state) {
    std::vector<float> flat(50000, 1.0f);
    for (auto _ : state) {
        std::vector<float> copy(flat.size());
        std::memcpy(copy.data(), flat.data(), flat.size() * sizeof(float));
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_ReadPlacements5000Baseline);

// A frame of the terrain helper with no change running and no tile cached.
void BM_TerrainHelperRestingFrame(benchmark::State& state) {
    wc::Scene2DLoadManager::ResetInstance();
    engine::Behaviour* helper = &wc::TerrainHelper::Instance();
    for (auto _ : state) {
        helper->Update();
        benchmark::ClobberMemory();
    }
    engine::Scene::DestroyAll();
}
BENCHMARK(BM_TerrainHelperRestingFrame);

// Baseline: the frame call of a component that does nothing.
struct Idle : engine::Behaviour {
    void Update() override {}
};
void BM_TerrainHelperRestingFrameBaseline(benchmark::State& state) {
    engine::GameObject* go = engine::GameObject::Create("idle");
    engine::Behaviour* idle = go->AddComponent<Idle>();
    for (auto _ : state) {
        idle->Update();
        benchmark::ClobberMemory();
    }
    engine::Scene::DestroyAll();
}
BENCHMARK(BM_TerrainHelperRestingFrameBaseline);

}  // namespace
