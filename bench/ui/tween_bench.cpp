// Tweens and scroll views, each beside its baseline in the same run: 1,000
// running position tweens per frame against a plain loop computing the same
// eased values and writing the positions (apart, and taken in turns); a
// frame of dragging a scroll view of 500 widgets against a frame that moves
// the same content by hand.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/Paired.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/CameraComponent.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "tests/ui/toolkit/QuadWidget.h"
#include "ui/toolkit/Tween.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UILoader.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIScrollView.h"

namespace {

// Two fixtures drive the benchmarks. Tweens has bare objects and no frame loop, so its benchmarks
// open each time frame with Step and then update the tweens or the positions themselves. List500
// builds a camera, a clipped panel and a scroll view, and runs whole frames. Each baseline repeats
// the motion of its counterpart with the same step sizes, so a change to a duration, easing or
// distance must be made on both sides. Tween, camera and clock state is global, so only one
// fixture may be alive at a time.
constexpr int kTweens = 1000;
constexpr int kItems = 500;

// The objects are empty, without widgets or a panel, so what is timed is the motion and not any
// drawing work.
struct Tweens {
    engine::TestClock clock;
    std::vector<engine::Transform*> objects;

    Tweens() {
        engine::Scene::DestroyAll();
        engine::Time::SetClock(&clock);
        // The list of running tweens is static and outlives a scene, so it is emptied here; the
        // count checked after the loops then covers this fixture's tweens alone.
        wc::UITweener::ResetStatics();
        wc::RegisterWidgetToolkit();
        for (int i = 0; i < kTweens; ++i) objects.push_back(engine::GameObject::Create("T")->transform());
        Step();
    }
    ~Tweens() {
        engine::Scene::DestroyAll();
        wc::UITweener::ResetStatics();
        engine::Time::SetClock(nullptr);
    }
    // Sets the clock first and opens the frame second, so the frame's delta is the 1/60 s just
    // added.
    void Step() {
        clock.Advance(1.0 / 60);
        engine::Time::BeginFrame();
    }
};

void BM_PositionTweens1000(benchmark::State& state) {
    Tweens t;
    for (std::size_t i = 0; i < t.objects.size(); ++i) {
        // A tween of 2 seconds towards (100, i, 0), so each object has its own target. At 1/60 s
        // per step one pass takes about 120 steps.
        auto* tw = wc::TweenPosition::Begin(t.objects[i]->gameObject(), 2, {100, static_cast<float>(i), 0});
        // Looping keeps the tweens running for however many iterations the library picks; one that
        // finished would leave less work to time.
        tw->style = wc::UITweener::Style::Loop;
        tw->method = wc::TweenType::Quad_EaseInOut;
    }
    t.Step();
    // One update before the loop takes the tweens' first-time work out of the measurement.
    wc::UITweener::UpdateTweener();
    for (auto _ : state) {
        t.Step();
        wc::UITweener::UpdateTweener();
    }
    // Checks after timing that the full set was still running; otherwise the figure would describe
    // fewer tweens.
    if (wc::UITweener::tweenerList().size() != kTweens) state.SkipWithError("tweens stopped");
}
BENCHMARK(BM_PositionTweens1000)->Unit(benchmark::kMicrosecond);

// The same motion without tweens: one factor per object, eased and written.
void BM_PositionTweens1000_PlainLoop(benchmark::State& state) {
    Tweens t;
    std::vector<float> factors(t.objects.size(), 0.0f);
    std::vector<engine::Vector3> from(t.objects.size()), to(t.objects.size());
    for (std::size_t i = 0; i < t.objects.size(); ++i) to[i] = {100, static_cast<float>(i), 0};
    for (auto _ : state) {
        t.Step();
        const float delta = engine::Time::unscaledDeltaTime();
        for (std::size_t i = 0; i < t.objects.size(); ++i) {
            // 0.5 is one over the tween's duration of 2 seconds. A delta of 1/60 s adds about
            // 0.0083 to the factor.
            float f = factors[i] + 0.5f * delta;
            // Wraps past the end and keeps the overshoot: 1.005 becomes 0.005. Exactly 1 is left
            // alone, so the end position can still be written.
            if (f > 1) f -= std::floor(f);
            factors[i] = f;
            const float v = wc::Tween::tweenTo(f, wc::TweenType::Quad_EaseInOut);
            // Eases from start to target. With a start at the origin, object 10 at v = 0.5 lands
            // on (50, 5, 0).
            t.objects[i]->set_localPosition(from[i] + (to[i] - from[i]) * v);
        }
    }
}
BENCHMARK(BM_PositionTweens1000_PlainLoop)->Unit(benchmark::kMicrosecond);

// The two above taken in turns, frame by frame, on 2,000 objects of one
// scene: the first 1,000 tweened, the other 1,000 moved by the plain loop.
// "ratio" is the tweens' time over the loop's.
void BM_PositionTweens1000_PairedWithPlainLoop(benchmark::State& state) {
    Tweens t;
    std::vector<engine::Transform*> plain;
    // A second set of objects, so neither side overwrites positions the other has written.
    for (int i = 0; i < kTweens; ++i) plain.push_back(engine::GameObject::Create("P")->transform());
    for (std::size_t i = 0; i < t.objects.size(); ++i) {
        auto* tw = wc::TweenPosition::Begin(t.objects[i]->gameObject(), 2, {100, static_cast<float>(i), 0});
        tw->style = wc::UITweener::Style::Loop;
        tw->method = wc::TweenType::Quad_EaseInOut;
    }
    std::vector<float> factors(plain.size(), 0.0f);
    std::vector<engine::Vector3> from(plain.size()), to(plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) to[i] = {100, static_cast<float>(i), 0};
    // Each side opens its own frame, so each sees a delta of 1/60 s and one pair moves the shared
    // clock on by 2/60 s.
    auto tweens = [&] {
        t.Step();
        wc::UITweener::UpdateTweener();
    };
    auto loop = [&] {
        t.Step();
        const float delta = engine::Time::unscaledDeltaTime();
        for (std::size_t i = 0; i < plain.size(); ++i) {
            float f = factors[i] + 0.5f * delta;
            if (f > 1) f -= std::floor(f);
            factors[i] = f;
            const float v = wc::Tween::tweenTo(f, wc::TweenType::Quad_EaseInOut);
            plain[i]->set_localPosition(from[i] + (to[i] - from[i]) * v);
        }
    };
    // The tweens go first because the ratio is the first side over the second.
    wcbench::Paired(state, 1, tweens, loop);
    if (wc::UITweener::tweenerList().size() != kTweens) state.SkipWithError("tweens stopped");
}
BENCHMARK(BM_PositionTweens1000_PairedWithPlainLoop)->Unit(benchmark::kMicrosecond);

// A clipped list of 500 quads in a scroll view, with the event camera's
// state the drag reads.
struct List500 {
    engine::TestClock clock;
    engine::FrameLoop loop;
    wc::UIPanel* panel = nullptr;
    wc::UIScrollView* view = nullptr;
    wc::UICamera* cam = nullptr;
    // The camera statics point at this member after Aim, so it must live until the destructor
    // resets them. Benchmarks write the touch position here and the drag reads it through that
    // pointer.
    wc::UICamera::MouseOrTouch touch;
    std::shared_ptr<engine::Material> material;

    List500() {
        engine::Scene::DestroyAll();
        engine::Time::SetClock(&clock);
        wc::UITweener::ResetStatics();
        wc::UICamera::ResetStatics();
        wc::RegisterWidgetToolkit();
        wc::ResCommon::BindResDelegate();
        auto* camGo = engine::GameObject::Create("Cam");
        camGo->transform()->set_position({0, 0, -100});
        auto* cc = camGo->AddComponent<engine::CameraComponent>();
        cc->orthographic = true;
        cc->orthographicSize = 360;
        cam = camGo->AddComponent<wc::UICamera>();
        material = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent Colored"));
        panel = engine::GameObject::Create("List")->AddComponent<wc::UIPanel>();
        panel->set_clipping(wc::UIDrawCall::Clipping::SoftClip);
        // Read as centre and size, the window covers x from -500 to 500 and y from -300 to 300.
        panel->set_baseClipRegion({0, 0, 1000, 600});
        for (int i = 0; i < kItems; ++i) {
            auto* go = engine::GameObject::Create("Item");
            go->transform()->SetParent(panel->transform(), false);
            // Ten rows of 50 columns. Rows run from y 270 down to -270 and fit the window's
            // height; columns run from x -450 to 4940, so most of the items lie beyond its right
            // edge.
            go->transform()->set_localPosition({static_cast<float>(i % 50) * 110 - 450, static_cast<float>(i / 50) * -60 + 270, 0});
            auto* w = go->AddComponent<uitest::QuadWidget>();
            w->mat = material;
            w->SetDimensions(100, 50);
        }
        view = panel->gameObject()->AddComponent<wc::UIScrollView>();
        // Both options are off before any press. The baseline that moves the panel by hand has no
        // counterpart to either.
        view->smoothDragStart = false;
        view->restrictWithinPanel = false;
        for (int i = 0; i < 4; ++i) Frame();
    }
    ~List500() {
        engine::Scene::DestroyAll();
        wc::UICamera::ResetStatics();
        engine::Time::SetClock(nullptr);
    }
    void Frame() {
        clock.Advance(1.0 / 60);
        loop.RunFrame();
    }
    // Makes this fixture's camera and touch the current ones. The values are static, so this must
    // come before Press or Drag.
    void Aim() {
        wc::UICamera::currentCamera = cam->cachedCamera();
        wc::UICamera::currentTouch = &touch;
        wc::UICamera::currentTouchID = 0;
    }
};

void BM_ScrollViewDrag500(benchmark::State& state) {
    List500 s;
    s.Aim();
    s.touch.pos = {720, 360};
    wc::UICamera::lastWorldPosition = {0, 0, 0};
    // Starts the drag, with the touch already in place, so later movement is measured from screen
    // x 720. It is not released, and each turn continues the same drag.
    s.view->Press(true);
    float x = 720;
    for (auto _ : state) {
        // Swinging between 720 and 722 gives a real movement on each turn without the list
        // drifting away over many iterations. Both values are exact as floats, so the comparison
        // is reliable.
        x = x == 720 ? 722 : 720;  // two pixels each way
        // A whole frame has run since the last drag, so the statics are set again instead of
        // relying on what that frame left in them.
        s.Aim();
        s.touch.pos = {x, 360};
        s.view->Drag();
        s.Frame();
    }
}
BENCHMARK(BM_ScrollViewDrag500)->Unit(benchmark::kMicrosecond);

// The same content moved by hand: the panel's object and its clip offset.
void BM_ScrollViewDrag500_MovedByHand(benchmark::State& state) {
    List500 s;
    float d = 2;
    for (auto _ : state) {
        // Flips first, so the shifts go -2, +2, -2 and the panel returns to its start every second
        // turn, the same distance as the drag.
        d = -d;
        engine::Transform* t = s.panel->transform();
        t->set_localPosition(t->localPosition() + engine::Vector3{d, 0, 0});
        engine::Vector2 co = s.panel->clipOffset();
        // The clip offset moves against the panel, which keeps the window still while the content
        // slides: from 0 and 0, the position becomes -2 and the offset 2, and their sum stays 0.
        s.panel->set_clipOffset({co.x - d, co.y});
        s.Frame();
    }
}
BENCHMARK(BM_ScrollViewDrag500_MovedByHand)->Unit(benchmark::kMicrosecond);

}  // namespace
