// The recycling list view beside its baselines in the same run: the
// visibility pass of a 10,000-cell list during a fling against a plain loop
// classifying the same 10,000 rectangles against the window (with the heap
// allocations per pass counted), and frames with a resting view against
// frames with an empty component in its place.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/support/Paired.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Graphics.h"
#include "engine/time/Time.h"
#include "tests/ui/toolkit/QuadWidget.h"
#include "ui/ext/UIScrollViewSystem.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UILoader.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// Every heap allocation of the program is counted; the replacements pair
// malloc with free, which the compiler cannot see through its inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using View = wc::UIScrollViewSystem;

class EmptyComponent : public engine::Cloneable<EmptyComponent, engine::Behaviour> {
public:
    void Update() override {}
};

class Pass : public engine::Cloneable<Pass, engine::Behaviour> {
public:
    void Update() override { View::UpdateAllScrollView(); }
};

struct Lists {
    engine::TestClock clock;
    engine::FrameLoop loop;
    View* view = nullptr;

    explicit Lists(int cells) {
        engine::Scene::DestroyAll();
        engine::Time::SetClock(&clock);
        engine::Graphics::Reset();
        wc::RegisterWidgetToolkit();
        View::ResetStatics();
        engine::GameObject::Create("pass")->AddComponent<Pass>();
        auto* camGo = engine::GameObject::Create("UICam");
        camGo->transform()->set_position({0, 0, -100});
        auto* cam = camGo->AddComponent<engine::CameraComponent>();
        cam->orthographic = true;
        cam->orthographicSize = 360;
        camGo->AddComponent<wc::UICamera>();
        auto* tpl = engine::GameObject::Create("cell");
        tpl->set_layer(engine::LayerMask::NameToLayer("UI"));
        auto* w = tpl->AddComponent<uitest::QuadWidget>();
        w->set_width(100);
        w->set_height(50);
        view = View::Create(engine::GameObject::Create("parent"), {100, 300}, {100, 50}, cells, 1, tpl, nullptr, "", 360);
        for (int i = 0; i < 40; ++i) Frame();
    }
    ~Lists() {
        engine::Scene::DestroyAll();
        View::ResetStatics();
        engine::Time::SetClock(nullptr);
    }
    void Frame() {
        clock.Advance(1.0 / 60);
        loop.RunFrame();
    }
};

constexpr int kCells = 10000;

void BM_FlingPass10000Cells(benchmark::State& state) {
    Lists l(kCells);
    View* v = l.view;
    // The window runs down the list 37 units a pass, as a fling moves it,
    // and starts over near the end.
    const float origin = v->mOriClipStartPos.y;
    float offset = 0;
    long allocations = 0, passes = 0;
    auto fling = [&] {
        offset += 37;
        if (offset > 50.0f * (kCells - 10)) offset = 0;
        engine::Vector3 p = v->mOriClipStartPos;
        p.y = origin - offset;
        v->mClipTrans->set_localPosition(p);
        v->dirty = true;
        const long before = gAllocations.load(std::memory_order_relaxed);
        v->UpdateSelf();
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
        ++passes;
    };
    for (int i = 0; i < 3000; ++i) fling();  // pool and work lists at their working sizes
    allocations = passes = 0;

    // The same rectangles in flat arrays against the same window.
    std::vector<float> left(kCells), right(kCells), bottom(kCells), top(kCells);
    for (int i = 0; i < kCells; ++i) {
        const auto& c = v->mCellList[i];
        left[i] = c.position.x - c.width / 2;
        right[i] = c.position.x + c.width / 2;
        bottom[i] = c.position.y - c.height / 2;
        top[i] = c.position.y + c.height / 2;
    }
    std::vector<int> hits;
    hits.reserve(kCells);
    float baseOffset = 0;
    auto plain = [&] {
        baseOffset += 37;
        if (baseOffset > 50.0f * (kCells - 10)) baseOffset = 0;
        const engine::Vector3 clip = v->mClipTrans->localPosition();
        const float cy = origin - baseOffset;
        const float wl = clip.x - 50, wr = clip.x + 50, wb = cy - 150, wt = cy + 150;
        hits.clear();
        for (int i = kCells - 1; i >= 0; --i)
            if (!(wl >= right[i] || wr <= left[i] || wb >= top[i] || wt <= bottom[i])) hits.push_back(i);
        benchmark::DoNotOptimize(hits.data());
    };
    wcbench::Paired(state, 1, fling, plain);
    state.counters["allocs_per_pass"] = passes > 0 ? static_cast<double>(allocations) / static_cast<double>(passes) : 0;
}
BENCHMARK(BM_FlingPass10000Cells)->Unit(benchmark::kMicrosecond);

void BM_RestingViewFrame(benchmark::State& state) {
    Lists l(100);
    View* v = l.view;
    auto* empty = engine::GameObject::Create("empty")->AddComponent<EmptyComponent>();
    empty->set_enabled(false);
    for (int i = 0; i < 60; ++i) l.Frame();
    constexpr int kFrames = 100;
    wcbench::Paired(
        state, kFrames,
        [&] {
            empty->set_enabled(false);
            v->set_enabled(true);
            for (int i = 0; i < kFrames; ++i) l.Frame();
        },
        [&] {
            v->set_enabled(false);
            empty->set_enabled(true);
            for (int i = 0; i < kFrames; ++i) l.Frame();
        });
}
BENCHMARK(BM_RestingViewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
