// 300 running HUD texts with eleven curves each, stepped by their per-frame
// pass, against a plain loop that evaluates the same 3,300 curves through a
// flat array and writes the same positions, rotations, scales, widget
// alphas and camera sizes on 300 other objects. Taken in turns, frame by
// frame; "ratio" is the HUD pass's time over the loop's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/support/Paired.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/CameraComponent.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "tests/ui/toolkit/QuadWidget.h"
#include "ui/ext/HUDText.h"
#include "ui/toolkit/UILoader.h"

namespace {

// Drives both sides from one test clock: each turn moves it on by a sixtieth of a second, then
// either the static HUD pass or the plain loop writes to its own 300 objects. The loop borrows the
// curves handed to the texts, so both sides read the same data. Static state is reset on entry and
// on exit, because the benchmark library may call the function more than once.
constexpr int kTexts = 300;
constexpr int kCurves = 11;

// Keys lie at 0, 1.5 and 3 seconds, and only the middle height depends on the seed. Seed 9 gives 9
// % 7 = 2, so the key values are 0, 3 and 0.5.
engine::AnimationCurve Wave(int seed) {
    engine::AnimationCurve c;
    const float s = static_cast<float>(seed % 7);
    c.AddKey({0, 0, 1, 1});
    c.AddKey({1.5f, 1 + s, 0, 0});
    c.AddKey({3, 0.5f, -1, -1});
    return c;
}

struct Target {
    engine::Transform* t;
    uitest::QuadWidget* w;
    engine::CameraComponent* cam;
};

Target NewTarget(const char* name) {
    auto* go = engine::GameObject::Create(name);
    auto* w = go->AddComponent<uitest::QuadWidget>();
    auto* cam = go->AddComponent<engine::CameraComponent>();
    return {go->transform(), w, cam};
}

void BM_HudTexts300x11_PairedWithPlainLoop(benchmark::State& state) {
    engine::TestClock clock;
    engine::Scene::DestroyAll();
    engine::Time::SetClock(&clock);
    wc::RegisterWidgetToolkit();
    wc::ResCommon::BindResDelegate();
    wc::HUDText::sHUDTextList().Clear();
    auto step = [&] {
        // Loops within the curves' three seconds, so the texts keep running.
        clock.Advance(1.0 / 60);
        engine::Time::BeginFrame();
    };
    step();

    // Keeps the curves alive for the plain loop: flat holds raw pointers to them, so this vector
    // must last until the timing ends.
    std::vector<std::shared_ptr<engine::AnimationCurve>> owned;
    for (int i = 0; i < kTexts; ++i) {
        Target tg = NewTarget("H");
        std::shared_ptr<engine::AnimationCurve> c[kCurves];
        for (int k = 0; k < kCurves; ++k) owned.push_back(c[k] = std::make_shared<engine::AnimationCurve>(Wave(i + k)));
        wc::HUDText::begin(tg.t->gameObject(), 1e9f, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10],
                           nullptr);
    }
    std::vector<Target> plain;
    std::vector<const engine::AnimationCurve*> flat;
    std::vector<engine::Vector3> restPos(kTexts), restRot(kTexts);
    for (int i = 0; i < kTexts; ++i) {
        plain.push_back(NewTarget("P"));
        for (int k = 0; k < kCurves; ++k) flat.push_back(owned[static_cast<std::size_t>(i * kCurves + k)].get());
    }
    // Taken with no step since the texts began, so the loop counts its time from the frame in
    // which they started.
    const double start = engine::Time::timeAsDouble();

    auto huds = [&] {
        step();
        wc::HUDText::UpdateHudText();
    };
    auto loop = [&] {
        step();
        const float t = static_cast<float>(engine::Time::timeAsDouble() - start);
        for (int i = 0; i < kTexts; ++i) {
            // Each object has eleven neighbouring pointers, so object 2 reads entries 22 to 32.
            // Within a group, 0 to 2 are position, 3 to 5 scale, 6 to 8 rotation, 9 alpha and 10
            // camera size.
            const engine::AnimationCurve* const* c = &flat[static_cast<std::size_t>(i * kCurves)];
            const Target& p = plain[static_cast<std::size_t>(i)];
            p.t->set_localPosition(restPos[i] +
                                   engine::Vector3{c[0]->Evaluate(t), c[1]->Evaluate(t), c[2]->Evaluate(t)});
            p.t->set_localEulerAngles(restRot[i] +
                                      engine::Vector3{c[6]->Evaluate(t), c[7]->Evaluate(t), c[8]->Evaluate(t)});
            p.w->set_alpha(std::max(0.0f, c[9]->Evaluate(t)));
            p.cam->orthographicSize = 5 + c[10]->Evaluate(t);
            p.t->set_localScale({c[3]->Evaluate(t), c[4]->Evaluate(t), c[5]->Evaluate(t)});
        }
    };
    wcbench::Paired(state, 1, huds, loop);
    // A text that left the list or stopped would give the HUD side less work and make the ratio
    // meaningless.
    if (wc::HUDText::sHUDTextList().size != kTexts) state.SkipWithError("HUD texts left the list");
    for (int i = 0; i < wc::HUDText::sHUDTextList().size; ++i)
        if (wc::HUDText::sHUDTextList().buffer[i]->stoped) {
            state.SkipWithError("a HUD text stopped");
            break;
        }
    // The list holds pointers to components, so it is emptied before they are destroyed. The clock
    // is a local, so Time has to let go of it before the function returns.
    wc::HUDText::sHUDTextList().Clear();
    engine::Scene::DestroyAll();
    engine::Time::SetClock(nullptr);
}
BENCHMARK(BM_HudTexts300x11_PairedWithPlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
