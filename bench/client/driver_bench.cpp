// One idle frame of the client: the driver started with the built subsystems
// (script manager, resource service with its download manager, hot update
// finished), every slot the do-nothing default, no script work. Next to it,
// in the same run, an empty engine frame with only the camera object in the
// scene: the difference is what the driver's fixed calls add to a frame.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "client/ClientBoot.h"
#include "client/loading/UILoadPanel.h"
#include "client/update/UpdateControllerEx.h"
#include "client/wClientProxy.h"
#include "core/log/ZLog.h"
#include "engine/app/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"
#include "resource/ResService.h"
#include "script/LuaLoader.h"
#include "script/LuaScriptMgr.h"

namespace {

// Each run is a fresh process for the subsystems the driver starts.
void ResetSubsystems() {
    wc::wClientProxy::Shutdown();
    wc::ResService::GetInstance().OnDestroy();
    wc::UpdateControllerEx::DestroyInstance();
    wc::UILoadPanel::ResetStatics();
    wc::LuaLoader::DestroyInstance();
    wc::LuaScriptMgr::DestroyInstance();
}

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
        ResetSubsystems();
        engine::GameObject* camera = engine::GameObject::Create("Main Camera");
        camera->set_tag("MainCamera");
        if (withClient) wc::InstallClient();
        // Start-up, the update without a configuration service, the scripts.
        for (int i = 0; i < 6; ++i) Frame();
    }
    ~Scene() {
        engine::Tasks::Clear();
        engine::Scene::DestroyAll();
        ResetSubsystems();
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
