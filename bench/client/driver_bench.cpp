// One idle frame of the client: the driver started, every manager present
// (the do-nothing defaults), no script work. Next to it, in the same run, an
// empty engine frame with only the camera object in the scene: the
// difference is what the driver's fixed manager calls add to a frame.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "client/ClientBoot.h"
#include "client/wClientProxy.h"
#include "core/log/ZLog.h"
#include "engine/app/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"

namespace {

struct Scene {
    engine::TestClock clock;
    engine::FrameLoop loop;

    explicit Scene(bool withClient) {
        engine::Tasks::Clear();
        engine::Scene::DestroyAll();
        engine::Debug::SetConsoleEcho(false);
        engine::Time::SetClock(&clock);
        engine::Time::Reset();
        // No log folder: the start-up lines go nowhere.
        engine::Application::persistentDataPath.clear();
        wc::ZLog::ResetState();
        wc::wClientProxy::ResetStatics();
        engine::GameObject* camera = engine::GameObject::Create("Main Camera");
        camera->set_tag("MainCamera");
        if (withClient) wc::InstallClient();
        for (int i = 0; i < 3; ++i) Frame();
    }
    ~Scene() {
        engine::Tasks::Clear();
        engine::Scene::DestroyAll();
        engine::Time::SetClock(nullptr);
    }
    void Frame() {
        clock.Advance(1.0 / 60);
        loop.RunFrame();
    }
};

void BM_EmptyEngineFrame(benchmark::State& state) {
    Scene s(false);
    for (auto _ : state) s.Frame();
}
BENCHMARK(BM_EmptyEngineFrame);

void BM_ClientIdleFrame(benchmark::State& state) {
    Scene s(true);
    if (!wc::wClientProxy::instance || !wc::wClientProxy::instance->mAwakeInitOver) {
        state.SkipWithError("client did not start");
        return;
    }
    for (auto _ : state) s.Frame();
}
BENCHMARK(BM_ClientIdleFrame);

}  // namespace
