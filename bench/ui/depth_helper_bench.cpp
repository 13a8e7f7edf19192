// A panel of 200 quad widgets in which 20 are depth helpers (each on a
// model drawing one quad) rebuilt from scratch, against the same panel with
// a plain quad of its own material in each helper's place: both split the
// batches the same way, so the ratio is what the helpers themselves cost
// (their hooks, their placeholders, the queue copied to the models).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/Paired.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/Renderers.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "tests/ui/toolkit/QuadWidget.h"
#include "ui/ext/ExtRegistration.h"
#include "ui/ext/UIDepthHelper.h"
#include "ui/toolkit/UILoader.h"
#include "ui/toolkit/UIPanel.h"

namespace {

constexpr int kWidgets = 200;
constexpr int kHelpers = 20;

std::shared_ptr<engine::Material> NewMaterial(const char* shader) {
    return std::make_shared<engine::Material>(engine::Shader::Find(shader));
}

// Every tenth widget is a depth helper (or, for the baseline, a quad of
// its own material); the others share one material. The quads stand for
// sprites, so they take the per-frame widget step like the helpers.
wc::UIPanel* MakePanel(const char* name, bool helpers, std::vector<std::shared_ptr<engine::Material>>& keep) {
    auto* panel = engine::GameObject::Create(name)->AddComponent<wc::UIPanel>();
    auto atlas = NewMaterial("Unlit/Transparent Colored");
    keep.push_back(atlas);
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->vertices = {{-10, -10, 0}, {-10, 10, 0}, {10, 10, 0}, {10, -10, 0}};
    mesh->SetTriangles({0, 1, 2, 2, 3, 0});
    for (int i = 0; i < kWidgets; ++i) {
        auto* go = engine::GameObject::Create("W");
        go->transform()->SetParent(panel->transform(), false);
        go->transform()->set_localPosition({static_cast<float>(i % 20) * 30, static_cast<float>(i / 20) * 30, 0});
        const bool slot = i % (kWidgets / kHelpers) == kWidgets / kHelpers / 2;
        if (slot && helpers) {
            go->AddComponent<engine::MeshFilter>()->mesh = mesh;
            go->AddComponent<engine::MeshRenderer>()->material = NewMaterial("Z/Character/Unlit/Transparent");
            wc::UIDepthHelper::Begin(go, false)->set_depth(i);
            continue;
        }
        auto* w = go->AddComponent<uitest::QuadWidget>();
        w->frameHooks = true;  // sprites step every frame, as the helpers do
        w->mat = slot ? NewMaterial("Z/Character/Unlit/Transparent") : atlas;
        if (slot) keep.push_back(w->mat);
        w->set_depth(i);
    }
    return panel;
}

struct Scene {
    engine::TestClock clock;
    engine::FrameLoop loop;
    std::vector<std::shared_ptr<engine::Material>> materials;
    wc::UIPanel* withHelpers = nullptr;
    wc::UIPanel* withQuads = nullptr;

    Scene() {
        engine::Scene::DestroyAll();
        engine::Time::SetClock(&clock);
        engine::RegisterBuiltinShaders();
        wc::RegisterWidgetToolkit();
        wc::RegisterUIExtensions();
        wc::ResCommon::BindResDelegate();
        withHelpers = MakePanel("Helpers", true, materials);
        withQuads = MakePanel("Quads", false, materials);
        for (int i = 0; i < 4; ++i) {
            clock.Advance(1.0 / 60);
            loop.RunFrame();
        }
    }
    ~Scene() {
        engine::Scene::DestroyAll();
        engine::Time::SetClock(nullptr);
    }
    // The panel's draw calls made again from its widgets, refilled, and
    // given their queues.
    static void RebuildOnce(wc::UIPanel* p) {
        p->currentFrameUpdateSelfCount = 0;
        p->Rebuild();
        p->UpdateSelf();
        p->UpdateDrawCalls();
    }
};

void BM_PanelRebuildWithDepthHelpers(benchmark::State& state) {
    Scene s;
    if (s.withHelpers->drawCalls.size != s.withQuads->drawCalls.size || s.withQuads->drawCalls.size != 2 * kHelpers + 1)
        state.SkipWithError("the two panels should split into the same 41 draw calls");
    wcbench::Paired(
        state, 1, [&] { Scene::RebuildOnce(s.withHelpers); }, [&] { Scene::RebuildOnce(s.withQuads); });
}
BENCHMARK(BM_PanelRebuildWithDepthHelpers)->Unit(benchmark::kMicrosecond);

}  // namespace

