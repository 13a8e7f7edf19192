// Life-cycle order across frames, the frame clock and the application
// events of the frame loop.
#include "engine/core/Debug.h"
#include "tests/engine/EngineFixture.h"

namespace enginetest {
namespace {

using engine::GameObject;
using engine::Time;

using LifecycleTest = EngineTest;

// Adds a Recorder to its own object during its first Update.
class Spawner : public engine::Behaviour {
public:
    explicit Spawner(std::vector<std::string>* j) : j_(j) {}
    void Update() override {
        if (!done_) gameObject()->AddComponent<Recorder>(j_, "late");
        done_ = true;
    }

private:
    std::vector<std::string>* j_;
    bool done_ = false;
};

TEST_F(LifecycleTest, CallsArriveInOrderAcrossFrames) {
    GameObject* go = GameObject::Create("a");
    Recorder* a = go->AddComponent<Recorder>(&j, "a");
    go->AddComponent<Spawner>(&j);
    std::vector<std::string> want = {"a.Awake", "a.OnEnable"};
    EXPECT_EQ(j, want);

    struct Step {
        double dt;
        std::function<void()> before;
        std::vector<std::string> want;
    };
    const Step steps[] = {
        // The first frame has no elapsed time, so no fixed step. The spawned
        // component wakes at once but starts only in the next frame.
        {0.1, nullptr, {"a.Start", "a.Update", "late.Awake", "late.OnEnable", "a.LateUpdate"}},
        // 0.05 s of time: two fixed steps of 0.02 s; Start precedes them.
        {0.05, nullptr,
         {"late.Start", "a.FixedUpdate", "late.FixedUpdate", "a.FixedUpdate", "late.FixedUpdate", "a.Update",
          "late.Update", "a.LateUpdate", "late.LateUpdate"}},
        // Disabled: no calls (time 0.06: one fixed step is due).
        {0.01, [&] { a->set_enabled(false); }, {"a.OnDisable", "late.FixedUpdate", "late.Update", "late.LateUpdate"}},
        // Enabled again: no second Start; it now runs after the behaviours
        // that stayed enabled.
        {0.01, [&] { a->set_enabled(true); }, {"a.OnEnable", "late.Update", "a.Update", "late.LateUpdate", "a.LateUpdate"}},
    };
    for (const Step& s : steps) {
        j.clear();
        if (s.before) s.before();
        Frame(s.dt);
        EXPECT_EQ(j, s.want);
    }
}

TEST_F(LifecycleTest, StartWaitsUntilTheBehaviourIsEnabledAndActive) {
    GameObject* go = GameObject::Create("a");
    Recorder* r = go->AddComponent<Recorder>(&j, "r");
    r->set_enabled(false);
    Frame();
    go->SetActive(false);
    r->set_enabled(true);
    Frame();
    std::vector<std::string> want = {"r.Awake", "r.OnEnable", "r.OnDisable"};
    EXPECT_EQ(j, want);
    j.clear();
    go->SetActive(true);
    Frame(0.01);
    want = {"r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"};
    EXPECT_EQ(j, want);
}

TEST_F(LifecycleTest, FrameClockStepsByHand) {
    struct Step {
        double dt;
        float scale;
        float wantTime;
        float wantDelta;
        float wantUnscaledDelta;
        std::int64_t wantFrame;
    };
    const Step steps[] = {
        {0.5, 1, 0, 0, 0, 1},              // first frame: no elapsed time
        {0.1, 1, 0.1f, 0.1f, 0.1f, 2},
        {0.1, 0.5f, 0.15f, 0.05f, 0.1f, 3},  // scaled
        {2.0, 1, 0.15f + 1 / 3.0f, 1 / 3.0f, 2.0f, 4},  // one frame never advances more than 1/3 s
        {0.1, 0, 0.15f + 1 / 3.0f, 0, 0.1f, 5},
    };
    for (const Step& s : steps) {
        Time::setTimeScale(s.scale);
        Frame(s.dt);
        EXPECT_NEAR(Time::time(), s.wantTime, 1e-5);
        EXPECT_NEAR(Time::deltaTime(), s.wantDelta, 1e-5);
        EXPECT_NEAR(Time::unscaledDeltaTime(), s.wantUnscaledDelta, 1e-5);
        EXPECT_EQ(Time::frameCount(), s.wantFrame);
    }
    EXPECT_NEAR(Time::unscaledTime(), 2.8, 1e-5);
    clock.Advance(0.25);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 3.05, 1e-5);  // read live
    EXPECT_NEAR(Time::unscaledTime(), 2.8, 1e-5);            // stored once per frame
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
}

class FixedProbe : public engine::Behaviour {
public:
    int steps = 0;
    float delta = 0;
    void FixedUpdate() override {
        ++steps;
        delta = Time::deltaTime();
    }
};

TEST_F(LifecycleTest, FixedStepsFollowScaledTime) {
    FixedProbe* p = GameObject::Create("f")->AddComponent<FixedProbe>();
    struct Step {
        double dt;
        int wantSteps;
    };
    const Step steps[] = {{0.1, 0}, {0.1, 5}, {0.03, 1}, {0.01, 1}, {0.005, 0}};
    for (const Step& s : steps) {
        int before = p->steps;
        Frame(s.dt);
        EXPECT_EQ(p->steps - before, s.wantSteps) << s.dt;
    }
    EXPECT_FLOAT_EQ(p->delta, 0.02f);
    EXPECT_FALSE(Time::inFixedTimeStep());
}

TEST_F(LifecycleTest, ApplicationEventsReachEnabledBehavioursOfActiveObjects) {
    GameObject* on = GameObject::Create("on");
    on->AddComponent<Recorder>(&j, "on");
    GameObject* off = GameObject::Create("off");
    off->AddComponent<Recorder>(&j, "off");
    GameObject* disabled = GameObject::Create("disabled");
    disabled->AddComponent<Recorder>(&j, "dis")->set_enabled(false);
    Frame(0.01);
    off->SetActive(false);
    int lowMemoryCalls = 0;
    auto id = engine::FrameLoop::AddLowMemoryCallback([&] { ++lowMemoryCalls; });
    j.clear();

    loop.SetPaused(true);
    loop.SetPaused(true);  // no change, no call
    loop.SetFocus(false);
    loop.SetPaused(false);
    loop.NotifyLowMemory();
    engine::FrameLoop::RemoveLowMemoryCallback(id);
    loop.NotifyLowMemory();
    EXPECT_EQ(lowMemoryCalls, 1);
    loop.Quit();
    std::vector<std::string> want = {"on.Pause(true)", "on.Focus(false)", "on.Pause(false)", "on.LowMemory",
                                     "on.LowMemory",   "on.Quit",         "on.OnDisable",    "on.OnDestroy",
                                     "off.OnDestroy",  "dis.OnDestroy"};
    EXPECT_EQ(j, want);
    EXPECT_TRUE(loop.hasQuit());
    EXPECT_EQ(engine::Scene::objectCount(), 0u);
    loop.Quit();
    Frame();
    EXPECT_EQ(j, want);
}

// Asks for the quit path from inside its own update.
class Quitter : public engine::Behaviour {
public:
    Quitter(engine::FrameLoop* loop, std::vector<std::string>* j) : loop_(loop), j_(j) {}
    void Update() override {
        loop_->Quit();
        j_->push_back(std::string("still alive: ") + (IsDestroyed() ? "no" : "yes"));
    }
    void OnApplicationQuit() override { j_->push_back("quit"); }
    void OnDestroy() override { j_->push_back("destroyed"); }

private:
    engine::FrameLoop* loop_;
    std::vector<std::string>* j_;
};

TEST_F(LifecycleTest, QuitFromInsideAFrameRunsWhenTheFrameEnds) {
    GameObject::Create("q")->AddComponent<Quitter>(&loop, &j);
    Frame();
    EXPECT_TRUE(loop.hasQuit());
    std::vector<std::string> want = {"still alive: yes", "quit", "destroyed"};
    EXPECT_EQ(j, want);
    EXPECT_EQ(loop.framesRun(), 1);
}

}  // namespace
}  // namespace enginetest
