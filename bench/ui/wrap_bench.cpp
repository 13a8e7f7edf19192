// A wrapped list of 20 items standing for 10,000 entries: one drag frame
// (the scroll view moves the panel and its clip region, the list re-wraps,
// the frame runs) against the same 20 items unwrapped in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "tests/ui/toolkit/QuadWidget.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UILoader.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIScrollView.h"
#include "ui/toolkit/UIWrapContent.h"

namespace {

// Holds the scene, clock and frame loop of one run. Time keeps a pointer to the `clock` member, so
// an instance has to stay where it was built until its destructor takes the clock away.
struct List20 {
    engine::TestClock clock;
    engine::FrameLoop loop;
    wc::UIPanel* panel = nullptr;
    float step = 12;  // units per drag frame (720 per second at 60 frames)

    explicit List20(bool wrapped) {
        engine::Scene::DestroyAll();
        wc::UICamera::ResetStatics();
        engine::Time::SetClock(&clock);
        wc::RegisterWidgetToolkit();
        wc::ResCommon::BindResDelegate();
        panel = engine::GameObject::Create("Scroll")->AddComponent<wc::UIPanel>();
        panel->gameObject()->AddComponent<wc::UIScrollView>()->movement = wc::UIScrollView::Movement::Vertical;
        panel->set_clipping(wc::UIDrawCall::Clipping::SoftClip);
        // The region is 1200 units high while the 20 items below span about 2000, so some of them
        // lie outside it at any moment.
        panel->set_baseClipRegion({0, 0, 400, 1200});
        auto* content = engine::GameObject::Create("Content");
        content->transform()->SetParent(panel->transform(), false);
        auto mat = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent Colored"));
        for (int i = 0; i < 20; ++i) {
            auto* go = engine::GameObject::Create("Item" + std::to_string(i));
            go->transform()->SetParent(content->transform(), false);
            // Items go downwards 100 units apart, from 0 for the first to -1900 for the last; with
            // a height of 90 a gap of 10 remains.
            go->transform()->set_localPosition({0, static_cast<float>(-i * 100), 0});
            auto* w = go->AddComponent<uitest::QuadWidget>();
            w->mat = mat;
            w->set_width(380);
            w->set_height(90);
        }
        if (wrapped) {
            auto* wrap = content->AddComponent<wc::UIWrapContent>();
            // The range -9999 to 0 holds 10,000 indices. They run negative because the list grows
            // downwards.
            wrap->minIndex = -9999;
            wrap->maxIndex = 0;
            wrap->onInitializeItem = [](engine::GameObject* go, int, int real) { benchmark::DoNotOptimize(go), benchmark::DoNotOptimize(real); };
        }
        // One frame runs before any measuring, so the first-frame work of the new components stays
        // out of the timed loop.
        Frame();
    }
    ~List20() {
        wc::UICamera::ResetStatics();
        engine::Scene::DestroyAll();
        // The clock is detached last, after the scene is gone and before the member itself is
        // destroyed; otherwise Time would keep a dangling pointer.
        engine::Time::SetClock(nullptr);
    }
    void Frame() {
        // The clock moves first, so the frame that follows sees a sixtieth of a second gone by.
        clock.Advance(1.0 / 60);
        loop.RunFrame();
    }
    // One frame of dragging: down the whole list and back.
    void Drag() {
        engine::Vector3 p = panel->transform()->localPosition();
        // The direction flips once at each end. With steps of 12 the panel reaches 999012, turns
        // and goes to 999000, which no longer passes the test; at the other end it reaches -12,
        // turns and goes to 0.
        if (p.y > 999000 || p.y < 0) step = -step;
        panel->transform()->set_localPosition({p.x, p.y + step, p.z});
        engine::Vector2 o = panel->clipOffset();
        // The clip region moves against the panel by the same amount, so it stays in place on the
        // screen while the content slides through it.
        panel->set_clipOffset({o.x, o.y - step});
        // The callback comes after both the position and the offset are set, so its handler sees a
        // matching pair. It may be unset, hence the test.
        if (panel->onClipMove) panel->onClipMove(panel);
        Frame();
    }
};

void BM_WrappedList20For10000DragFrame(benchmark::State& state) {
    // The list is built before the loop, so its setup is not timed.
    List20 l(true);
    for (auto _ : state) l.Drag();
}
BENCHMARK(BM_WrappedList20For10000DragFrame);

// Baseline: the same 20 items without wrapping.
void BM_Unwrapped20DragFrame(benchmark::State& state) {
    List20 l(false);
    for (auto _ : state) l.Drag();
}
BENCHMARK(BM_Unwrapped20DragFrame);

}  // namespace

