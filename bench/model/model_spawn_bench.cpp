// A model request served by its template factory, against a baseline in the
// same run (wcbench::Paired: "ratio" = request / baseline):
//   BM_PooledRequestFromCreatedFactory: the object of a model whose factory
//     is Created and holds an idle pooled instance (taken from the pool,
//     named, and given back afterwards), against a plain copy of the same
//     template (a tree of 40 objects with renderers), destroyed afterwards.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/Paired.h"
#include "engine/core/GameObject.h"
#include "engine/render/Renderers.h"
#include "model/ObjectSpawn.h"
#include "model/TemplateFactoryManager.h"

namespace {

class RequestSpawner : public wc::ObjectSpawn {
public:
    using ObjectSpawn::ObjectSpawn;
};

engine::GameObject* Template() {
    engine::GameObject* root = engine::GameObject::Create("crate");
    for (int i = 0; i < 8; ++i) {
        engine::GameObject* part = engine::GameObject::Create("part" + std::to_string(i));
        part->transform()->SetParent(root->transform(), false);
        for (int j = 0; j < 4; ++j) {
            engine::GameObject* leaf = engine::GameObject::Create("leaf" + std::to_string(j));
            leaf->AddComponent<engine::MeshFilter>();
            leaf->AddComponent<engine::MeshRenderer>();
            leaf->transform()->SetParent(part->transform(), false);
        }
    }
    return root;
}

void BM_PooledRequestFromCreatedFactory(benchmark::State& state) {
    wc::TemplateFactoryManager& manager = wc::TemplateFactoryManager::GetInstance();
    wc::TemplateFactory* factory = manager.CreateTemplateFactory("crate_key");
    factory->SetTemplateGameObject(Template());
    factory->SetFactoryStatus(wc::TemplateFactory::FactoryStatus::Created);
    manager.AddInstaceToPool("crate_key", factory->Produce());
    RequestSpawner spawn(1, 7, wc::EntityType::Item, false, false);
    spawn.SetTemplateKey("crate_key");
    engine::GameObject* tpl = factory->GetTemplateGameObject();
    wcbench::Paired(
        state, 1,
        [&] {
            engine::GameObject* go = spawn.GetObjectFromTemplateFactory();
            benchmark::DoNotOptimize(go);
            spawn.ResetObject();
            manager.AddInstaceToPool("crate_key", go);
        },
        [&] {
            engine::GameObject* go = engine::GameObject::Instantiate(tpl);
            benchmark::DoNotOptimize(go);
            engine::Object::DestroyImmediate(go);
        });
    wc::TemplateFactoryManager::DestroyInstance();
}
BENCHMARK(BM_PooledRequestFromCreatedFactory);

}  // namespace
