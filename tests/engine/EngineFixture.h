#pragma once
// A clean engine for each test: an empty scene, no tasks, a hand-driven
// clock at 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"

namespace enginetest {

class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Scene::DestroyAll();
        engine::Tasks::Clear();
        engine::Time::SetClock(&clock);
    }
    void TearDown() override {
        engine::Scene::DestroyAll();
        engine::Tasks::Clear();
        engine::Time::SetClock(nullptr);
    }
    // Advances the clock by `dt` and runs one frame.
    void Frame(double dt = 0.1) {
        clock.Advance(dt);
        loop.RunFrame();
    }

    engine::TestClock clock;
    engine::FrameLoop loop;
    // Journal of Recorder calls; a member so that it outlives the objects,
    // which are destroyed in TearDown.
    std::vector<std::string> j;
};

// Writes each life-cycle call as "<label>.<call>" into a shared journal.
class Recorder : public engine::Cloneable<Recorder, engine::Behaviour> {
public:
    Recorder(std::vector<std::string>* journal, std::string label) : journal_(journal), label_(std::move(label)) {}

    void Awake() override { Note("Awake"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationFocus(bool f) override { Note(f ? "Focus(true)" : "Focus(false)"); }
    void OnApplicationQuit() override { Note("Quit"); }
    void OnLowMemory() override { Note("LowMemory"); }

    void set_label(std::string l) { label_ = std::move(l); }

private:
    void Note(const char* what) { journal_->push_back(label_ + "." + what); }
    std::vector<std::string>* journal_;
    std::string label_;
};

}  // namespace enginetest
