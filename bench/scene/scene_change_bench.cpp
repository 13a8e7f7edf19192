// The tile sweep over a full cache against a plain loop over the same map,
// and reading placements against copying their floats from a flat buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/support/Paired.h"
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

// The read against a baseline that makes the same list: 5,000 records, each
// given its name (one of 40, copied) and its ten floats from flat arrays.
void BM_ReadPlacements5000AgainstFlatRecords(benchmark::State& state) {
    const std::vector<wc::PrefabTransformInfoProto> list = Placements();
    const std::vector<std::uint8_t> bytes = wc::ComponentPlacements::Write(list);
    std::vector<std::string> names(40);
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = list[i].name;
    std::vector<std::uint32_t> nameOf(list.size());
    std::vector<float> values(list.size() * 10);
    for (std::size_t i = 0; i < list.size(); ++i) {
        nameOf[i] = static_cast<std::uint32_t>(i % names.size());
        std::memcpy(&values[i * 10], &list[i].px, sizeof(float) * 3);
        std::memcpy(&values[i * 10 + 3], &list[i].rw, sizeof(float) * 4);
        std::memcpy(&values[i * 10 + 7], &list[i].sx, sizeof(float) * 3);
    }
    std::string error;
    wcbench::Paired(
        state, 1, [&] { benchmark::DoNotOptimize(wc::ComponentPlacements::Read(bytes, error)); },
        [&] {
            std::vector<wc::PrefabTransformInfoProto> out;
            out.reserve(nameOf.size());
            for (std::size_t i = 0; i < nameOf.size(); ++i) {
                wc::PrefabTransformInfoProto& p = out.emplace_back();
                p.name = names[nameOf[i]];
                const float* v = &values[i * 10];
                p.px = v[0], p.py = v[1], p.pz = v[2], p.rw = v[3], p.rx = v[4];
                p.ry = v[5], p.rz = v[6], p.sx = v[7], p.sy = v[8], p.sz = v[9];
            }
            benchmark::DoNotOptimize(out.data());
        });
}
BENCHMARK(BM_ReadPlacements5000AgainstFlatRecords);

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
