// Resumable tasks: each kind of wait, where in the frame it resumes,
// stopping, owners and failures.
#include "engine/core/Debug.h"
#include "tests/engine/EngineFixture.h"

namespace enginetest {
namespace {

using engine::GameObject;
using engine::NextFrame;
using engine::Task;
using engine::TaskHandle;
using engine::Tasks;

using TaskTest = EngineTest;

// Notes "<frame>:<what>" so that tests see in which frame a step ran.
struct Steps {
    // Each task holds its own copy of Steps, and the copies write to one list through this
    // pointer. The list must therefore outlive the tasks.
    std::vector<std::string>* j;
    void operator()(const std::string& what) const {
        j->push_back(std::to_string(engine::Time::frameCount()) + ":" + what);
    }
};

// The parameters are taken by value because a coroutine keeps them in its frame across waits; a
// reference to a temporary argument would dangle after the first one.
Task Waits(Steps note, std::function<bool()> until) {
    note("begin");
    co_await NextFrame{};
    note("next frame");
    co_await engine::WaitSeconds{0.25f};
    note("seconds");
    co_await engine::WaitUntil{until};
    note("until");
    co_await engine::EndOfFrame{};
    note("end of frame");
    // The task is already at the end of a frame here, so this wait must last until the end of the
    // following one and not return at once.
    co_await engine::EndOfFrame{};
    note("end of next frame");
}

TEST_F(TaskTest, EachWaitResumesInItsFrame) {
    bool flag = false;
    Steps note{&j};
    Frame();  // frame 1, time 0
    // The lambda reads flag by reference, so a later change to the local variable is seen by the
    // waiting task.
    TaskHandle h = Tasks::Start(Waits(note, [&] { return flag; }));
    EXPECT_EQ(j, std::vector<std::string>{"1:begin"});  // first step at once
    EXPECT_TRUE(h.IsRunning());
    // The wait of 0.25 s starts in frame 2 at time 0.1 and is due at 0.35. Frame 4 is at 0.3, too
    // early, so it resumes in frame 5 at 0.4.
    for (int i = 0; i < 6; ++i) Frame(0.1);  // frames 2..7, time 0.1..0.6
    // Set between frames 7 and 8, so frame 8 is the first to find the condition true. The
    // end-of-frame wait that follows still finishes in that same frame.
    flag = true;
    Frame(0.1);  // frame 8
    Frame(0.1);  // frame 9
    std::vector<std::string> want = {"1:begin",        "2:next frame", "5:seconds",          "8:until",
                                     "8:end of frame", "9:end of next frame"};
    EXPECT_EQ(j, want);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(Tasks::RunningCount(), 0u);
}

TEST_F(TaskTest, WaitSecondsCountsScaledTime) {
    struct Case {
        float scale;
        double frameDt;
        float seconds;
        int wantFrames;  // frames after the start until it resumes
    };
    // The frames needed are the seconds divided by scale times step: 0.3 / (0.5 * 0.1) = 6, and
    // 0.3 / (2 * 0.1) = 1.5, rounded up to 2. A wait of zero seconds still takes one frame.
    const Case cases[] = {{1, 0.1, 0.3f, 3}, {0.5f, 0.1, 0.3f, 6}, {2, 0.1, 0.3f, 2}, {1, 0.1, 0, 1}};
    for (const Case& c : cases) {
        engine::Time::setTimeScale(c.scale);
        Frame(c.frameDt);
        bool done = false;
        // The values go in as parameters and not as captures. The lambda object is a temporary
        // that is gone after this statement, and its captures with it, while parameters are copied
        // into the coroutine frame.
        Tasks::Start([](float secs, bool* d) -> Task {
            co_await engine::WaitSeconds{secs};
            *d = true;
        }(c.seconds, &done));
        int frames = 0;
        // The limit of 100 turns a task that never resumes into a failed check instead of an
        // endless loop.
        while (!done && frames < 100) {
            Frame(c.frameDt);
            ++frames;
        }
        EXPECT_EQ(frames, c.wantFrames) << c.scale << " " << c.seconds;
    }
}

Task Once(Steps note, std::string name) {
    note(name);
    co_await NextFrame{};
    note(name + " done");
}

TEST_F(TaskTest, WaitsResumeBetweenUpdateAndLateUpdate) {
    GameObject* go = GameObject::Create("host");
    go->AddComponent<Recorder>(&j, "r");
    Frame(0.01);
    // Drops what the recorder noted in its first frame, so that the list holds one ordinary frame
    // only.
    j.clear();
    Steps note{&j};
    Tasks::Start(Once(note, "t"));
    Tasks::Start([](Steps n) -> Task {
        co_await engine::EndOfFrame{};
        n("eof");
    }(note));
    Frame(0.01);
    // The recorder notes without frame numbers.
    std::vector<std::string> want = {"1:t", "r.Update", "2:t done", "r.LateUpdate", "2:eof"};
    EXPECT_EQ(j, want);
}

Task Child(Steps note) {
    note("child begin");
    co_await NextFrame{};
    note("child end");
}

Task Parent(Steps note) {
    note("parent begin");
    // The child's first step runs inside this await, so "child begin" falls in the same frame as
    // "parent begin".
    co_await Child(note);
    note("parent after child");
    // A child that ends without waiting costs no frame: the parent goes on within frame 2.
    co_await [](Steps n) -> Task {
        n("quick child");
        co_return;
    }(note);
    note("parent end");
}

TEST_F(TaskTest, AwaitingAnotherTask) {
    Steps note{&j};
    Frame();
    Tasks::Start(Parent(note));
    Frame();
    std::vector<std::string> want = {"1:parent begin", "1:child begin",  "2:child end", "2:parent after child",
                                     "2:quick child",  "2:parent end"};
    EXPECT_EQ(j, want);

    // Waiting on a handle: going on when it ends, also when it is stopped.
    j.clear();
    TaskHandle longOne = Tasks::Start([](Steps n) -> Task {
        co_await engine::WaitSeconds{100};
        n("never");
    }(note));
    Tasks::Start([](Steps n, TaskHandle other) -> Task {
        co_await other;
        n("other ended");
        co_await TaskHandle{};  // not running: goes straight on
        n("after empty handle");
    }(note, longOne));
    Frame();
    EXPECT_TRUE(j.empty());
    // Stop returns true only for a task that was still running. It also resumes the waiter before
    // it returns, so both notes carry frame 3 although no further Frame is called.
    EXPECT_TRUE(Tasks::Stop(longOne));
    EXPECT_FALSE(Tasks::Stop(longOne));
    want = {"3:other ended", "3:after empty handle"};
    EXPECT_EQ(j, want);

    // Stopping everything wakes no waiter.
    j.clear();
    TaskHandle again = Tasks::Start([](Steps n) -> Task {
        co_await engine::WaitSeconds{100};
        n("never");
    }(note));
    Tasks::Start([](Steps n, TaskHandle other) -> Task {
        co_await other;
        n("woken by the clear");
    }(note, again));
    // Ends the waiting task along with the one it waits on; resuming waiters here would run code
    // in the middle of the clearing.
    Tasks::Clear();
    EXPECT_TRUE(j.empty());
    EXPECT_EQ(Tasks::RunningCount(), 0u);
}

TEST_F(TaskTest, StoppingEndsATaskAndTheOnesItStarted) {
    Steps note{&j};
    Frame();
    TaskHandle h = Tasks::Start(Parent(note));
    EXPECT_EQ(Tasks::RunningCount(), 2u);  // parent and its child
    Tasks::Stop(h);
    EXPECT_EQ(Tasks::RunningCount(), 0u);
    // Gives the child's pending wait a chance to resume, which would add "child end" if it had
    // survived the stop.
    Frame();
    std::vector<std::string> want = {"1:parent begin", "1:child begin"};
    EXPECT_EQ(j, want);

    // Stopped from inside: ends at its next wait.
    j.clear();
    // Passed by address because the handle exists only once Start has returned. The task waits a
    // frame before it reads the handle, by which time it has been assigned.
    TaskHandle self;
    self = Tasks::Start([](Steps n, TaskHandle* me) -> Task {
        co_await NextFrame{};
        n("stop myself");
        // Stopping from inside does not cut the running step short; the task goes on to its next
        // wait and ends there.
        Tasks::Stop(*me);
        n("still in this step");
        co_await NextFrame{};
        n("never");
    }(note, &self));
    Frame();
    Frame();
    want = {"3:stop myself", "3:still in this step"};
    EXPECT_EQ(j, want);
    EXPECT_FALSE(self.IsRunning());
}

class Looper : public engine::Behaviour {
public:
    int ticks = 0;
    void Start() override {
        // The task holds a bare pointer to its component. That is valid only because the task ends
        // together with its owner.
        StartTask([](Looper* self) -> Task {
            for (;;) {
                ++self->ticks;
                co_await NextFrame{};
            }
        }(this));
    }
};

TEST_F(TaskTest, TasksEndWithTheirOwner) {
    GameObject* go = GameObject::Create("owner");
    Looper* l = go->AddComponent<Looper>();
    Frame();
    Frame();
    // The first Frame calls Start, which runs the first step at once, and the second resumes it:
    // two ticks.
    EXPECT_EQ(l->ticks, 2);
    EXPECT_EQ(Tasks::RunningCount(), 1u);
    go->SetActive(false);  // deactivation ends the owner's tasks
    EXPECT_EQ(Tasks::RunningCount(), 0u);
    go->SetActive(true);

    // Nothing starts on an inactive object, not even the first step.
    go->SetActive(false);
    bool ran = false;
    // Keeps anything the refused start may log off the console.
    engine::Debug::SetConsoleEcho(false);
    TaskHandle h = l->StartTask([](bool* r) -> Task {
        *r = true;
        co_return;
    }(&ran));
    engine::Debug::SetConsoleEcho(true);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(h.IsRunning());
    go->SetActive(true);

    GameObject* other = GameObject::Create("other");
    engine::Ref<Looper> l2(other->AddComponent<Looper>());
    Frame();
    // Only the new object's task is counted. The first Looper is active again, but reactivation
    // neither revives its ended task nor calls Start a second time.
    EXPECT_EQ(Tasks::RunningCount(), 1u);
    engine::Object::Destroy(other);
    // Destroy is checked after a further frame, unlike deactivation above, which ends the tasks
    // within the call.
    Frame();
    EXPECT_EQ(Tasks::RunningCount(), 0u);
    EXPECT_FALSE(l2);
}

TEST_F(TaskTest, AFailingTaskIsReportedAndEnds) {
    std::vector<std::pair<engine::LogType, std::string>> logged;
    engine::Debug::SetConsoleEcho(false);
    // The receiver writes to a local list by reference, so it has to be removed before the test
    // returns.
    auto id = engine::Debug::AddReceiver(
        [&](const std::string& c, const std::string&, engine::LogType t) { logged.emplace_back(t, c); });
    Steps note{&j};
    TaskHandle h = Tasks::Start([](Steps n) -> Task {
        n("before");
        co_await NextFrame{};
        // Thrown after a wait, so it surfaces while Frame resumes the task and not inside Start.
        // Frame must catch and log it, since an escaping exception would fail the test.
        throw std::runtime_error("bad step");
    }(note));
    Frame();
    engine::Debug::RemoveReceiver(id);
    engine::Debug::SetConsoleEcho(true);
    EXPECT_FALSE(h.IsRunning());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, engine::LogType::Exception);
    EXPECT_NE(logged[0].second.find("bad step"), std::string::npos);
    // An empty Task has nothing to run, and starting it gives a handle that is not running.
    EXPECT_FALSE(Tasks::Start(Task{}).IsRunning());
}

}  // namespace
}  // namespace enginetest
