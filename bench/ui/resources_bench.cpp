// The UI resource manager's hot paths, each against a plain baseline in the
// same run: the release pass over 500 idle records against one loop over the
// same map; 300 cached-icon requests against 300 hash-map lookups of the
// same keys; packing 100 icons of 48 x 48 on the processor path against a
// memcpy of their pixels.
#include <benchmark/benchmark.h>

#include "bench/support/Paired.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "resource/bundle/ResCommon.h"
#include "ui/ext/RectanglePacker.h"
#include "ui/manager/UIResourceManager.h"
#include "ui/toolkit/UILoader.h"

namespace {

wc::UIResourceManager* FreshManager() {
    engine::Scene::DestroyAll();
    wc::RegisterWidgetToolkit();
    wc::ResCommon::BindResDelegate();
    wc::UIResourceManager::CreateInstance();
    return wc::UIResourceManager::existing();
}

void BM_ReleasePassOver500Records(benchmark::State& state) {
    wc::UIResourceManager* m = FreshManager();
    wc::ResCommon::GlobalNowTime = 10;
    for (int i = 0; i < 500; ++i)
        m->AddResRefMap(nullptr, "atlas" + std::to_string(i),
                        i % 2 ? wc::ResourceType::Type_Atlas : wc::ResourceType::Type_Texture);
    // Idle, none long enough: the pass walks every record and releases none.
    const auto& map = m->RemoveResInfoMap;
    long due = 0;
    wcbench::Paired(
        state, 500,
        [&] {
            m->mLastTickTime = -10;
            m->TryUnloadUIResouce(false);
        },
        [&] {
            const float now = wc::ResCommon::GlobalNowTime;
            for (const auto& [name, r] : map)
                if (r.count == 0 && now - r.time >= 60) ++due;
            benchmark::DoNotOptimize(due);
        });
    engine::Scene::DestroyAll();
}
BENCHMARK(BM_ReleasePassOver500Records);

void BM_CachedIconRequests(benchmark::State& state) {
    wc::UIResourceManager* m = FreshManager();
    auto tex = std::make_shared<engine::Texture2D>(4, 4);
    std::vector<std::string> names;
    std::unordered_map<std::string, std::shared_ptr<engine::Texture2D>> plain;
    for (int i = 0; i < 300; ++i) {
        names.push_back("icon" + std::to_string(i));
        m->TextureCacheMap["Items/" + names.back()] = tex;
        plain["Items/" + names.back()] = tex;
    }
    // One widget with a material of its own: each request finds the cached
    // texture and leaves the widget as it is.
    auto* t = engine::GameObject::Create("w")->AddComponent<wc::UITexture>();
    t->set_material(std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent Colored")));
    std::vector<std::string> keys;
    for (const auto& n : names) keys.push_back("Items/" + n);
    const std::string path = "Items";
    wcbench::Paired(
        state, 300,
        [&] {
            for (const auto& n : names) m->GetIcon(t, n, path, nullptr);
        },
        [&] {
            for (const auto& k : keys) benchmark::DoNotOptimize(plain.find(k));
        });
    engine::Scene::DestroyAll();
}
BENCHMARK(BM_CachedIconRequests);

void BM_PackHundredIcons(benchmark::State& state) {
    std::vector<std::shared_ptr<engine::Texture2D>> icons;
    for (int i = 0; i < 100; ++i) {
        auto t = std::make_shared<engine::Texture2D>(48, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) t->SetPixel32(x, y, {static_cast<std::uint8_t>(i), 20, 30, 255});
        icons.push_back(t);
    }
    std::vector<std::uint8_t> sink(100 * 48 * 48 * 4);
    wcbench::Paired(
        state, 100,
        [&] {
            std::shared_ptr<engine::Texture2D> atlas;
            std::vector<engine::Rect> rects;
            int w = 64, h = 64;
            wc::RectanglePacker::PackTextures(atlas, icons, w, h, 1, 512, rects);
            benchmark::DoNotOptimize(atlas);
        },
        [&] {
            std::size_t at = 0;
            for (const auto& t : icons) {
                const auto& raw = t->GetRawTextureData();
                std::memcpy(sink.data() + at, raw.data(), raw.size());
                at += raw.size();
            }
            benchmark::DoNotOptimize(sink.data());
        });
}
BENCHMARK(BM_PackHundredIcons);

}  // namespace
