// Widget toolkit hot paths, each beside its baseline in the same run:
// a frame after one of 2,000 quad widgets moved against one after all
// moved; a quiet frame against a loop reading one flag per widget; filling
// a draw call of 2,000 quads against copying the same bytes; steady pooled
// list adds against a reserved vector.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/Paired.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "tests/ui/toolkit/QuadWidget.h"
#include "ui/toolkit/UILoader.h"
#include "ui/toolkit/UIPanel.h"

namespace {

// Each benchmark builds its own Scene2000 or plain buffers first and times only the range-for body
// or the Paired lambdas, so scene set-up stays out of the figures. Scene2000 puts its clock behind
// the global engine time and fills the global scene, so two fixtures must not be alive at once.
// Its Frame advances the clock and then runs the loop; benchmarks that bypass the loop do the
// clock step themselves. The fill benchmarks ask for a single material, while the frame benchmarks
// use the default of 40. The list benchmarks at the end need no scene.
constexpr int kWidgets = 2000;
constexpr int kDrawCalls = 40;

// Engine time keeps the address of the clock member, so a fixture must stay where it was built.
// The widget pointers belong to the scene and dangle after DestroyAll.
struct Scene2000 {
    engine::TestClock clock;
    engine::FrameLoop loop;
    wc::UIPanel* panel = nullptr;
    std::vector<uitest::QuadWidget*> widgets;
    std::vector<std::shared_ptr<engine::Material>> materials;

    explicit Scene2000(int drawCalls = kDrawCalls) {
        // Objects left over from an earlier benchmark go first, so the panel sees only the widgets
        // made here.
        engine::Scene::DestroyAll();
        engine::Time::SetClock(&clock);
        wc::RegisterWidgetToolkit();
        wc::ResCommon::BindResDelegate();
        for (int i = 0; i < drawCalls; ++i)
            materials.push_back(std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent Colored")));
        panel = engine::GameObject::Create("Panel")->AddComponent<wc::UIPanel>();
        for (int i = 0; i < kWidgets; ++i) {
            auto* go = engine::GameObject::Create("Quad");
            go->transform()->SetParent(panel->transform(), false);
            go->transform()->set_localPosition({static_cast<float>(i % 50) * 10, static_cast<float>(i / 50) * 10, 0});
            auto* w = go->AddComponent<uitest::QuadWidget>();
            // Splits the widgets into equal runs: with 40 draw calls, 0 to 49 get group 0 and 1999
            // gets 79960 / 2000 = 39. Material and depth both follow the group, so widgets sharing
            // a material are neighbours in depth order. With one draw call every group is 0.
            int group = i * drawCalls / kWidgets;
            w->mat = materials[static_cast<std::size_t>(group)];
            w->set_depth(group);
            widgets.push_back(w);
        }
        // Lets the work of first building the panel happen before timing starts.
        for (int i = 0; i < 4; ++i) Frame();
    }
    ~Scene2000() {
        // Objects are destroyed while the clock is still installed; the clock is then detached
        // before the member itself dies.
        engine::Scene::DestroyAll();
        engine::Time::SetClock(nullptr);
    }
    void Frame() {
        clock.Advance(1.0 / 60);
        loop.RunFrame();
    }
};

void BM_FrameAfterOneWidgetMoved(benchmark::State& state) {
    Scene2000 s;
    // Timings mean little if the widgets were batched differently from the plan. An error raised
    // before the loop makes the loop run zero times.
    if (s.panel->drawCalls.size != kDrawCalls) state.SkipWithError("unexpected draw-call count");
    float x = 0;
    for (auto _ : state) {
        x = x == 0 ? 1.0f : 0.0f;
        // Widget 1000 starts at (0, 200) in group 20. The first turn takes it to (1, 0), and later
        // turns switch x between 0 and 1, so the position differs from the last one on each turn.
        s.widgets[1000]->transform()->set_localPosition({x, 0, 0});
        s.Frame();
    }
}
BENCHMARK(BM_FrameAfterOneWidgetMoved)->Unit(benchmark::kMicrosecond);

void BM_FrameAfterAllWidgetsMoved(benchmark::State& state) {
    Scene2000 s;
    float x = 0;
    for (auto _ : state) {
        x = x == 0 ? 1.0f : 0.0f;
        // Stacks the widgets on one point, giving up the grid. After the first turn each moves by
        // one unit per frame, like the single widget above.
        for (auto* w : s.widgets) w->transform()->set_localPosition({x, 0, 0});
        s.Frame();
    }
}
BENCHMARK(BM_FrameAfterAllWidgetsMoved)->Unit(benchmark::kMicrosecond);

void BM_QuietFrame(benchmark::State& state) {
    Scene2000 s;
    for (auto _ : state) s.Frame();
}
BENCHMARK(BM_QuietFrame)->Unit(benchmark::kMicrosecond);

// Baseline: one flag per widget read in a plain loop, plus the engine's own
// empty frame.
void BM_FlagLoopBaseline(benchmark::State& state) {
    Scene2000 s;
    for (auto _ : state) {
        int n = 0;
        for (auto* w : s.widgets) n += w->mChanged ? 1 : 0;
        // Keeps the count alive; otherwise the compiler could drop the flag loop.
        benchmark::DoNotOptimize(n);
        s.clock.Advance(1.0 / 60);
        engine::Time::BeginFrame();
    }
}
BENCHMARK(BM_FlagLoopBaseline)->Unit(benchmark::kMicrosecond);

void BM_FillDrawCall2000Quads(benchmark::State& state) {
    // One material and one depth, so the first draw call stands for the whole set of quads.
    Scene2000 s(1);
    wc::UIDrawCall* dc = s.panel->drawCalls[0];
    // No frame runs inside the loop, so the same draw call is refilled each time from unchanged
    // widgets.
    for (auto _ : state) s.panel->FillDrawCall(dc);
    // Counts four vertices per quad, each with one Vector3, one Vector2 and one Color32. At 12, 8
    // and 4 bytes that is 2000 * 4 * 24 = 192,000 bytes per turn. The memcpy baseline must use the
    // same formula for the two rates to compare.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidgets * 4 *
                            (sizeof(engine::Vector3) + sizeof(engine::Vector2) + sizeof(engine::Color32)));
}
BENCHMARK(BM_FillDrawCall2000Quads)->Unit(benchmark::kMicrosecond);

void BM_MemcpySameBytesBaseline(benchmark::State& state) {
    std::size_t bytes = static_cast<std::size_t>(kWidgets) * 4 *
                        (sizeof(engine::Vector3) + sizeof(engine::Vector2) + sizeof(engine::Color32));
    // Both buffers are written here, so their memory is already touched when the copying starts.
    std::vector<char> src(bytes, 1), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MemcpySameBytesBaseline)->Unit(benchmark::kMicrosecond);

// The two above taken in turns, for a ratio that holds on a busy machine.
void BM_PairedFillDrawCallAgainstMemcpy(benchmark::State& state) {
    Scene2000 s(1);
    wc::UIDrawCall* dc = s.panel->drawCalls[0];
    std::size_t bytes = static_cast<std::size_t>(kWidgets) * 4 *
                        (sizeof(engine::Vector3) + sizeof(engine::Vector2) + sizeof(engine::Color32));
    std::vector<char> src(bytes, 1), dst(bytes);
    // The measured side goes first and the baseline second. Both lambdas capture by reference, so
    // the scene and the buffers have to outlive this call.
    wcbench::Paired(
        state, 1, [&] { s.panel->FillDrawCall(dc); },
        [&] {
            std::memcpy(dst.data(), src.data(), bytes);
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_PairedFillDrawCallAgainstMemcpy)->Unit(benchmark::kMicrosecond);

void BM_BetterListAddSteady(benchmark::State& state) {
    // The setting is reached through the type, not through the list, so it is made before the list
    // exists and is still on after this benchmark ends.
    wc::BetterList<engine::Vector3>::S().UsePool = true;
    wc::BetterListVector3 l;
    for (auto _ : state) {
        // Starting from empty caps the count at 1024, however many turns run.
        l.Clear();
        for (int i = 0; i < 1024; ++i) l.Add(engine::Vector3{static_cast<float>(i), 0, 0});
        benchmark::DoNotOptimize(l.buffer);
    }
}
BENCHMARK(BM_BetterListAddSteady);

void BM_VectorPushBackReservedBaseline(benchmark::State& state) {
    std::vector<engine::Vector3> v;
    // Room for all 1024 elements up front, and clear() keeps the capacity, so no push_back in the
    // loop reallocates.
    v.reserve(1024);
    for (auto _ : state) {
        v.clear();
        for (int i = 0; i < 1024; ++i) v.push_back(engine::Vector3{static_cast<float>(i), 0, 0});
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_VectorPushBackReservedBaseline);

}  // namespace

namespace {
// The panel pass alone on a quiet frame (no engine frame around it).
void BM_QuietPanelPass(benchmark::State& state) {
    Scene2000 s;
    for (auto _ : state) {
        s.clock.Advance(1.0 / 60);
        // Opens a new time frame after the clock step, so the panel pass sees a fresh frame even
        // though the frame loop is skipped.
        engine::Time::BeginFrame();
        wc::UIPanel::UpdatePanel();
    }
}
BENCHMARK(BM_QuietPanelPass)->Unit(benchmark::kMicrosecond);
}  // namespace
