// The model side's per-frame passes, each against a baseline in the same
// run (wcbench::Paired: "ratio" = pass / baseline):
//   BM_ModelUpdate300: ModelDataManager.OnUpdate over 300 standing models,
//     against a plain loop calling Update on the same handles.
//   BM_FactoryPassIdle300: the template factories' pass over 300 factories
//     with nothing to serve or destroy, against a plain loop testing the
//     same two conditions (a waiting model, an expired unused template).
//   BM_PoolUpdateQuiet1000: the instance pool's timed shrink with 1,000
//     idle objects in 300 keys inside the update period, against an empty
//     call.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/Paired.h"
#include "engine/core/GameObject.h"
#include "model/GameObjectPool.h"
#include "model/ModelData.h"
#include "model/ModelDataManager.h"
#include "model/ObjectSpawn.h"
#include "model/TemplateFactoryManager.h"
#include "resource/bundle/ResCommon.h"

namespace {

class BenchSpawner : public wc::ObjectSpawn {
public:
    using ObjectSpawn::ObjectSpawn;
    void CreateWithConfig(wc::VisualPropertyInfo&) override {}
    engine::GameObject* Generate(bool) override { return GetObjectFromTemplateFactory(); }
};

// 300 models of 300 keys, every template ready and every model standing.
struct Models {
    std::vector<wc::ModelData*> handles;
    Models() {
        auto make = [](int id, int key, wc::EntityType e, bool d, bool r) -> std::unique_ptr<wc::ObjectSpawn> {
            return std::make_unique<BenchSpawner>(id, key, e, d, r);
        };
        wc::ModelData::spawners = {make, make, make, make};
        for (int i = 0; i < 300; ++i) {
            auto v = wc::VisualPropertyInfo::New();
            v->addPartElement("body", "mesh" + std::to_string(i), "mat");
            handles.push_back(wc::ModelDataManager::GetInstance().CreateModelData(i, wc::EntityType::Monster, nullptr, v));
            wc::TemplateFactory* f = wc::TemplateFactoryManager::GetInstance().GetTemplateFactory("mesh" + std::to_string(i) + "_mat");
            f->SetTemplateGameObject(engine::GameObject::Create("t"));
            f->SetFinishedLoadAsset(true);
            f->TrySetFactoryReady();
        }
        wc::TemplateFactoryManager::GetInstance().RunPass(60);
        wc::ModelDataManager::GetInstance().OnLateUpdate();
    }
};

Models& TheModels() {
    static Models m;
    return m;
}

void BM_ModelUpdate300(benchmark::State& state) {
    Models& m = TheModels();
    wc::ModelDataManager& manager = wc::ModelDataManager::GetInstance();
    wcbench::Paired(
        state, 300, [&] { manager.OnUpdate(); },
        [&] {
            for (wc::ModelData* h : m.handles) h->Update();
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_ModelUpdate300);

void BM_FactoryPassIdle300(benchmark::State& state) {
    TheModels();
    wc::TemplateFactoryManager& manager = wc::TemplateFactoryManager::GetInstance();
    const std::vector<wc::TemplateFactory*> factories = manager.GetAllTemplateFactory();
    int due = 0;
    wcbench::Paired(
        state, 300, [&] { manager.RunPass(60); },
        [&] {
            for (wc::TemplateFactory* f : factories) {
                if (!f->GetWaitingEntityIds().empty() && f->IsReadyOrCreated()) ++due;
                if (f->GetRefCount() == 0 && f->IsReadyOrCreated() && wc::ResCommon::GlobalNowTime - f->GetLastUseTime() >= 60) ++due;
            }
            benchmark::DoNotOptimize(due);
        });
}
BENCHMARK(BM_FactoryPassIdle300);

[[gnu::noinline]] void EmptyCall(wc::GameObjectPool* pool) { benchmark::DoNotOptimize(pool); }

void BM_PoolUpdateQuiet1000(benchmark::State& state) {
    wc::ResCommon::GlobalNowTime = 0;
    wc::GameObjectPool pool([](engine::GameObject*) {}, 2000);
    for (int i = 0; i < 1000; ++i) pool.AddCache("key" + std::to_string(i % 300), engine::GameObject::Create("idle"));
    wc::ResCommon::GlobalNowTime = 1;  // inside the five-second period
    wcbench::Paired(
        state, 1, [&] { pool.Update(); }, [&] { EmptyCall(&pool); });
}
BENCHMARK(BM_PoolUpdateQuiet1000);

}  // namespace
