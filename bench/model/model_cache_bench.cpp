// The model resource cache's sweep, against a baseline in the same run
// (wcbench::Paired: "ratio" = sweep / baseline):
//   BM_CacheSweepNothingDue2000: one sweep over 2,000 idle entries none of
//     which is due yet, against a plain loop over the same entries testing
//     the same conditions (kind, count, idle time against the cache time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/Paired.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "model/ModelResourceManager.h"

namespace {

using Cache = wc::ModelResourceManager;

void BM_CacheSweepNothingDue2000(benchmark::State& state) {
    Cache& cache = Cache::GetInstance();
    std::vector<std::shared_ptr<engine::Texture2D>> held;
    std::vector<Cache::ResValue*> values;
    for (int i = 0; i < 2000; ++i) {
        auto t = std::make_shared<engine::Texture2D>(1, 1);
        const std::string name = "piece" + std::to_string(i);
        cache.SetResCache(t.get(), Cache::ResCacheType::MaterialType, name, wc::EntityType::MainRole);
        values.push_back(cache.GetResCache(Cache::ResCacheType::MaterialType, name));
        held.push_back(std::move(t));
    }
    int due = 0;
    wcbench::Paired(
        state, 2000, [&] { cache.Sweep(Cache::kCheckIntervalTime); },
        [&] {
            const float now = engine::Time::realtimeSinceStartup();
            for (Cache::ResValue* v : values)
                if (v->refCount <= 0 && now - v->lastUseTime >= std::max(60 + v->extraCacheTime, 6.0f)) ++due;
            benchmark::DoNotOptimize(due);
        });
    Cache::DestroyInstance();
}
BENCHMARK(BM_CacheSweepNothingDue2000);

}  // namespace
