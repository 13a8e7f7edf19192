// The effect manager's budget, against a baseline in the same run
// (wcbench::Paired: "ratio" = measured / baseline):
//   BM_CreateUnderBudget1000: 1,000 CreateParticleInstance calls (each
//     given back afterwards) with 200 live registered instances under the
//     particle budget, against the same calls and give-backs with the limit
//     off (no registry, no budget test).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/Paired.h"
#include "engine/core/GameObject.h"
#include "engine/particles/ParticleSystem.h"
#include "fx/FxHooks.h"
#include "fx/FxManager.h"

namespace {

void BM_CreateUnderBudget1000(benchmark::State& state) {
    bool limit = true;
    wc::FxHooks::Get().tuning = [&limit] {
        wc::FxHooks::Tuning t;
        t.OpenFXCountLimit = limit;
        t.ParticleBalanceCount = 100000;
        return t;
    };
    wc::FxManager& fx = wc::FxManager::GetInstance();
    engine::GameObject* tpl = engine::GameObject::Create("bench");
    tpl->AddComponent<engine::ParticleSystem>();
    fx.AddTemplate(tpl, wc::FxManager::EffectDecodeLevel::end, "", nullptr);
    std::vector<wc::ParticleInstance*> live;
    for (int i = 0; i < 200; ++i) {
        wc::ParticleInstance* p = fx.CreateParticleInstance("bench", {}, wc::FxWeight::DestroyOnLoad, nullptr, false,
                                                            wc::FxHideStrategy::NotHide, false);
        p->Play(false);
        live.push_back(p);
    }
    std::vector<wc::ParticleInstance*> made;
    made.reserve(1000);
    auto run = [&](bool on) {
        limit = on;
        for (int i = 0; i < 1000; ++i)
            made.push_back(fx.CreateParticleInstance("bench", {}, wc::FxWeight::DestroyOnLoad, nullptr, false,
                                                     wc::FxHideStrategy::NotHide, false));
        for (wc::ParticleInstance* p : made) p->DestroyOrCacheObject();
        made.clear();
        benchmark::ClobberMemory();
    };
    wcbench::Paired(state, 1000, [&] { run(true); }, [&] { run(false); });
    limit = true;
    for (wc::ParticleInstance* p : live) p->DestroyOrCacheObject();
    wc::FxManager::DestroyInstance();
    wc::FxHooks::Reset();
}
BENCHMARK(BM_CreateUnderBudget1000);

}  // namespace
