// The touch event system's hot paths, each beside its baseline in the same
// run: one touch's ray cast over 2,000 widget colliders against a plain loop
// of ray-box tests over the same boxes; "Notify" of one event name to 1,000
// objects against a direct virtual call on each.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/Paired.h"
#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/core/Physics.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/CameraComponent.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "tests/ui/toolkit/QuadWidget.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UILoader.h"
#include "ui/toolkit/UIPanel.h"

namespace {

// Two fixtures serve two groups of benchmarks: this one for ray casts, Receivers1000 for message
// delivery. Here a camera, a panel and a grid of colliders are built, then a few frames run before
// a ray is cast. The ray-cast benchmark and its baseline sweep the same screen positions, and the
// baseline reads the boxes kept here. The camera statics and the engine clock are global, so the
// constructor sets them and the destructor clears them; fixtures must not overlap.
struct Colliders2000 {
    engine::TestClock clock;
    engine::FrameLoop loop;
    std::vector<engine::BoxCollider*> boxes;
    engine::CameraComponent* cam = nullptr;

    Colliders2000() {
        engine::Scene::DestroyAll();
        wc::UICamera::ResetStatics();
        engine::Time::SetClock(&clock);
        wc::RegisterWidgetToolkit();
        wc::ResCommon::BindResDelegate();
        auto* camGo = engine::GameObject::Create("Cam");
        camGo->transform()->set_position({0, 0, -100});
        cam = camGo->AddComponent<engine::CameraComponent>();
        cam->orthographic = true;
        // Half the view height in world units. Screen y 360 then falls on world y 0, which the
        // plain loop relies on when it builds its ray by hand.
        cam->orthographicSize = 360;
        camGo->AddComponent<wc::UICamera>();
        auto* panel = engine::GameObject::Create("Panel")->AddComponent<wc::UIPanel>();
        // A 50 x 40 grid of 24 x 14 buttons over the screen.
        for (int i = 0; i < 2000; ++i) {
            auto* go = engine::GameObject::Create("W");
            go->transform()->SetParent(panel->transform(), false);
            // Steps of 28 and 17 leave gaps of 4 and 3 between the buttons. The centres run from
            // (-700, -340) for i = 0 to (672, 323) for i = 1999.
            go->transform()->set_localPosition(
                {static_cast<float>(i % 50) * 28 - 700, static_cast<float>(i / 50) * 17 - 340, 0});
            auto* w = go->AddComponent<uitest::QuadWidget>();
            w->set_width(24);
            w->set_height(14);
            // Depths cycle through 0 to 6 and, as 50 % 7 is 1, each row starts one step further
            // on. Neighbours therefore differ in depth.
            w->set_depth(i % 7);
            auto* b = go->AddComponent<engine::BoxCollider>();
            // Flat in z: the boxes lie in the panel's plane and the ray crosses them head on.
            b->size = {24, 14, 0};
            boxes.push_back(b);
        }
        for (int i = 0; i < 3; ++i) {
            clock.Advance(1.0 / 60);
            loop.RunFrame();
        }
    }
    ~Colliders2000() {
        // Clears the static camera state before the camera object it may refer to is destroyed.
        wc::UICamera::ResetStatics();
        engine::Scene::DestroyAll();
        engine::Time::SetClock(nullptr);
    }
};

void BM_TouchRaycast2000Colliders(benchmark::State& state) {
    Colliders2000 s;
    float x = 100;
    for (auto _ : state) {
        // Walks x from 113 up to 1309 in steps of 13, then wraps to 100. At y 360 the ray runs
        // along row 20, whose centres are at y 0. Most positions hit a button, but x = 230 is
        // world -490, in the gap between the centres -504 and -476.
        x = x > 1300 ? 100 : x + 13;
        benchmark::DoNotOptimize(wc::UICamera::Raycast({x, 360, 0}));
    }
}
BENCHMARK(BM_TouchRaycast2000Colliders);

// Baseline: the same ray against every box in its object's space.
void BM_PlainRayBoxLoop2000(benchmark::State& state) {
    Colliders2000 s;
    float x = 100;
    for (auto _ : state) {
        x = x > 1300 ? 100 : x + 13;
        // The screen point turned into a world segment by hand: x = 113 becomes -607. It starts
        // 0.3 in front of the camera at z -100 and ends 1000 beyond it. A change to the camera's
        // place or size has to be carried over here.
        const engine::Vector3 from{x - 720, 0, -99.7f}, to{x - 720, 0, 900};
        int hits = 0;
        for (engine::BoxCollider* b : s.boxes) {
            engine::Transform* t = b->gameObject()->transform();
            const engine::Vector3 half = b->size * 0.5f;
            // Both ends move into the object's own space, where the box is aligned with the axes
            // and spans centre minus half to centre plus half. A result of zero or more counts as
            // a hit. The loop does not stop at a hit, so the cost covers all the boxes.
            hits += engine::Physics::SegmentBox(t->InverseTransformPoint(from), t->InverseTransformPoint(to),
                                                b->center - half, b->center + half) >= 0;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PlainRayBoxLoop2000);

// One handler reached by both routes, as a registered message and as a direct call. Its body is a
// single increment, so the time measured is mostly the delivery.
class Receiver : public engine::Cloneable<Receiver, engine::Behaviour> {
public:
    int clicks = 0;
    virtual void OnClick() { ++clicks; }
};

// The two lists run in parallel: receivers[i] sits on objects[i]. The scene owns both, and the
// pointers are dead once the destructor has run.
struct Receivers1000 {
    std::vector<engine::GameObject*> objects;
    std::vector<Receiver*> receivers;
    Receivers1000() {
        engine::Scene::DestroyAll();
        // The fixture is built many times in one process, since the library may also rerun a
        // benchmark to settle its iteration count. The flag keeps the handler registered just
        // once.
        static bool registered = false;
        if (!registered) {
            // A pointer to a virtual member still dispatches virtually, so the message route
            // includes the same virtual call as the baseline.
            engine::Messages::Register<Receiver>("OnClick", &Receiver::OnClick);
            registered = true;
        }
        for (int i = 0; i < 1000; ++i) {
            auto* go = engine::GameObject::Create("R");
            receivers.push_back(go->AddComponent<Receiver>());
            objects.push_back(go);
        }
    }
    ~Receivers1000() { engine::Scene::DestroyAll(); }
};

// The event flow's path: the name resolved once, as the event system does.
void BM_Notify1000Objects(benchmark::State& state) {
    Receivers1000 r;
    // Resolved ahead of the loop, which leaves name look-up out of the timing.
    const engine::MessageId onClick = engine::Messages::Id("OnClick");
    for (auto _ : state)
        for (engine::GameObject* go : r.objects) wc::UICamera::Notify(go, onClick);
    benchmark::DoNotOptimize(r.receivers[0]->clicks);
}
BENCHMARK(BM_Notify1000Objects);

// The same by name (one name look-up per call).
void BM_NotifyByName1000Objects(benchmark::State& state) {
    Receivers1000 r;
    for (auto _ : state)
        for (engine::GameObject* go : r.objects) wc::UICamera::Notify(go, "OnClick");
    benchmark::DoNotOptimize(r.receivers[0]->clicks);
}
BENCHMARK(BM_NotifyByName1000Objects);

// Baseline: a direct virtual call on each receiver.
void BM_DirectVirtualCall1000(benchmark::State& state) {
    Receivers1000 r;
    for (auto _ : state) {
        for (Receiver* rc : r.receivers) {
            rc->OnClick();
            // A barrier after each call makes the compiler store every increment instead of
            // merging them across turns.
            benchmark::ClobberMemory();
        }
    }
    benchmark::DoNotOptimize(r.receivers[0]->clicks);
}
BENCHMARK(BM_DirectVirtualCall1000);

// Notify by id and the direct virtual call taken in turns.
void BM_PairedNotifyAgainstVirtualCall(benchmark::State& state) {
    Receivers1000 r;
    const engine::MessageId onClick = engine::Messages::Id("OnClick");
    // Both sides walk the same 1000 receivers in the same order and raise the same counters, so
    // they touch the same memory. The second argument is the number of calls in one turn.
    wcbench::Paired(
        state, static_cast<long>(r.objects.size()),
        [&] {
            for (engine::GameObject* go : r.objects) wc::UICamera::Notify(go, onClick);
        },
        [&] {
            for (Receiver* rc : r.receivers) {
                rc->OnClick();
                benchmark::ClobberMemory();
            }
        });
    benchmark::DoNotOptimize(r.receivers[0]->clicks);
}
BENCHMARK(BM_PairedNotifyAgainstVirtualCall);

}  // namespace
