// Sprite geometry: filling 1,000 nine-slice sprites through the widget
// against a bare loop writing the same 36 vertices, texture coordinates and
// colours for each.
#include <benchmark/benchmark.h>

#include "bench/support/Paired.h"

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UILoader.h"
#include "ui/toolkit/UISprite.h"

namespace {

// Builds a scene of identical sliced sprites and times how fast they write their vertices into
// three shared streams, then times a hand-written loop that produces the same geometry from
// constants. Those constants follow from the scene's sprite size, border and texture size, so a
// change on one side has to be carried over to the other. Each fill clears its streams first and
// then writes all the sprites one after another.
constexpr int kSprites = 1000;

// Only one scene can be alive at a time, since the constructor and the destructor both destroy all
// objects of the global scene. The sprite pointers are not owned and end with it.
struct SlicedScene {
    std::vector<wc::UISprite*> sprites;
    wc::BetterListVector3 v;
    wc::BetterListVector2 u;
    wc::BetterListColor32 c;

    SlicedScene() {
        engine::Scene::DestroyAll();
        wc::RegisterWidgetToolkit();
        wc::ResCommon::BindResDelegate();
        auto* atlas = engine::GameObject::Create("Atlas")->AddComponent<wc::UIAtlas>();
        auto mat = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent Colored"));
        mat->set_mainTexture(std::make_shared<engine::Texture2D>(256, 256));
        atlas->set_spriteMaterial(mat);
        auto rec = std::make_shared<wc::UISpriteData>();
        rec->name = "frame";
        rec->width = rec->height = 64;
        // Leaves a 32 x 32 centre in the 64 x 64 frame. At 200 x 120 the corners stay 16 x 16 and
        // the centre stretches to 168 x 88.
        rec->borderLeft = rec->borderRight = rec->borderTop = rec->borderBottom = 16;
        atlas->set_spriteList({rec});
        for (int i = 0; i < kSprites; ++i) {
            auto* s = engine::GameObject::Create("Sprite")->AddComponent<wc::UISprite>();
            s->set_atlas(atlas);
            s->set_spriteName("frame");
            s->mType = wc::UIBasicSprite::Type::Sliced;
            s->mWidth = 200;
            s->mHeight = 120;
            sprites.push_back(s);
        }
    }
    ~SlicedScene() { engine::Scene::DestroyAll(); }
};

// Both sides fill once before timing, so the streams have grown to their
// size and every timed pass measures the fill alone.
void FillAll(SlicedScene& scene) {
    // Without the clearing, every pass would add another 36,000 vertices to the streams.
    scene.v.Clear();
    scene.u.Clear();
    scene.c.Clear();
    for (wc::UISprite* s : scene.sprites) s->OnFill(scene.v, scene.u, scene.c);
    benchmark::DoNotOptimize(scene.v.buffer);
}

void BM_FillSlicedSprites(benchmark::State& state) {
    SlicedScene scene;
    FillAll(scene);
    for (auto _ : state) FillAll(scene);
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_FillSlicedSprites);

// Baseline: the same 36 vertices per sprite from a precomputed 4 x 4 grid.
struct BareStreams {
    wc::BetterListVector3 v;
    wc::BetterListVector2 u;
    wc::BetterListColor32 c;
};

void BareFill(BareStreams& b) {
    auto& v = b.v;
    auto& u = b.u;
    auto& c = b.c;
    // Edges of the 200 x 120 sprite around its centre, moved in by the border of 16: -100 + 16 =
    // -84.
    const float xs[4] = {-100, -84, 84, 100}, ys[4] = {-60, -44, 44, 60};
    // The same edges in the 256 x 256 texture: 16 / 256 = 0.0625, 48 / 256 = 0.1875 and 64 / 256 =
    // 0.25. The frame lies at the top of the texture, where v is 1, so v starts at 1 - 0.25 =
    // 0.75.
    const float us[4] = {0, 0.0625f, 0.1875f, 0.25f}, vs[4] = {0.75f, 0.8125f, 0.9375f, 1};
    const engine::Color32 col{255, 255, 255, 255};
    {
        v.Clear();
        u.Clear();
        c.Clear();
        for (int s = 0; s < kSprites; ++s) {
            // Room for nine cells of four vertices is made once per sprite, ahead of the adds.
            v.AllocateMoreWithSize(v.size + 36);
            u.AllocateMoreWithSize(u.size + 36);
            c.AllocateMoreWithSize(c.size + 36);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x) {
                    // Corners go bottom left, top left, top right, bottom right; the texture
                    // coordinates below must keep the same order.
                    v.Add(engine::Vector3{xs[x], ys[y], 0});
                    v.Add(engine::Vector3{xs[x], ys[y + 1], 0});
                    v.Add(engine::Vector3{xs[x + 1], ys[y + 1], 0});
                    v.Add(engine::Vector3{xs[x + 1], ys[y], 0});
                    u.Add(engine::Vector2{us[x], vs[y]});
                    u.Add(engine::Vector2{us[x], vs[y + 1]});
                    u.Add(engine::Vector2{us[x + 1], vs[y + 1]});
                    u.Add(engine::Vector2{us[x + 1], vs[y]});
                    for (int k = 0; k < 4; ++k) c.Add(col);
                }
        }
        benchmark::DoNotOptimize(v.buffer);
    }
}

void BM_FillSlicedBaseline(benchmark::State& state) {
    BareStreams b;
    BareFill(b);
    for (auto _ : state) BareFill(b);
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_FillSlicedBaseline);

// Both in turns in one benchmark: "ratio" is the widget fill's time over
// the bare loop's under the same machine load.
void BM_FillSlicedPaired(benchmark::State& state) {
    SlicedScene scene;
    BareStreams b;
    wcbench::Paired(state, kSprites, [&] { FillAll(scene); }, [&] { BareFill(b); });
}
BENCHMARK(BM_FillSlicedPaired);

}  // namespace
