/*
 * Drives a frame by calling the engine's static subsystems in a fixed order, and passes
 * application events on to the scene. The flags quit_, inFrame_ and quitPending_ decide when
 * teardown may run; once quit_ is set, RunFrame and the event methods return at once. Low-memory
 * callbacks sit in one process-wide list, shared by every FrameLoop.
 */
#include "engine/loop/FrameLoop.h"

#include <utility>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Physics.h"
#include "engine/core/Scene.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/task/AsyncOperation.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

struct LowMemoryCallbacks {
    std::vector<std::pair<std::uint64_t, std::function<void()>>> list;
    std::uint64_t next = 1;
};

LowMemoryCallbacks& L() {
    static LowMemoryCallbacks l;
    return l;
}

}  // namespace

FrameLoop::FrameLoop() {
    Tasks::SetErrorHandler([](const std::string& text) { Debug::Write(LogType::Exception, text); });
}

void FrameLoop::RunFrame() {
    if (quit_) return;
    inFrame_ = true;
    Time::BeginFrame();
    if (input_) input_();
    Scene::RunStarts();
    while (Time::BeginFixedStep()) {
        Scene::RunFixedUpdate();
        Physics::StepTriggers();
    }
    Time::EndFixedSteps();
    Scene::RunStarts();
    Scene::RunUpdate();
    AsyncOperation::UpdateAll();
    Tasks::ResumeFrame();
    Scene::RunLateUpdate();
    ParticleSystem::SimulateActive(Time::deltaTime());
    if (render_) render_();
    Tasks::ResumeEndOfFrame();
    Scene::RunDestroys();
    ++framesRun_;
    inFrame_ = false;
    // inFrame_ has to be cleared first, or this call would only set quitPending_ again.
    if (quitPending_) Quit();
}

void FrameLoop::SetPaused(bool paused) {
    if (quit_ || paused == paused_) return;
    paused_ = paused;
    Scene::BroadcastPause(paused);
}

void FrameLoop::SetFocus(bool focused) {
    if (quit_ || focused == focused_) return;
    focused_ = focused;
    Scene::BroadcastFocus(focused);
}

void FrameLoop::NotifyLowMemory() {
    if (quit_) return;
    Scene::BroadcastLowMemory();
    // Walks a copy, since a callback may add or remove entries; one removed by an earlier callback
    // is still called this time.
    auto callbacks = L().list;
    for (auto& [id, cb] : callbacks) {
        if (cb) cb();
    }
}

void FrameLoop::Quit() {
    if (quit_) return;
    if (inFrame_) {
        quitPending_ = true;
        return;
    }
    // Set before the broadcast, so a behaviour that asks to quit again from its quit callback
    // returns at once.
    quit_ = true;
    Scene::BroadcastQuit();
    Scene::DestroyAll();
    Tasks::Clear();
}

std::uint64_t FrameLoop::AddLowMemoryCallback(std::function<void()> callback) {
    std::uint64_t id = L().next++;
    L().list.emplace_back(id, std::move(callback));
    return id;
}

void FrameLoop::RemoveLowMemoryCallback(std::uint64_t id) {
    std::erase_if(L().list, [id](const auto& e) { return e.first == id; });
}

}  // namespace engine
