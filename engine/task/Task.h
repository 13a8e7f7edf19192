#pragma once
// Resumable tasks on C++20 coroutines. A task function returns engine::Task
// and suspends with co_await on one of the waits below:
//
//   engine::Task Fade(Widget* w) {
//       co_await engine::NextFrame{};            // resumed in the next frame
//       co_await engine::WaitSeconds{0.5f};      // scaled time
//       co_await engine::WaitUntil{[&] { return w->ready; }};
//       co_await engine::EndOfFrame{};           // after the late update
//       co_await Other();                        // runs Other to its end
//       co_await handle;                         // waits for a running task
//   }
//
// Tasks::Start runs the first step at once; the frame loop resumes waiting
// tasks once per frame. A task may be stopped by its handle at any time; a
// task stopped while it runs ends at its next wait.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace engine {

struct TaskState;

class Task {
public:
    struct promise_type {
        TaskState* state = nullptr;
        std::exception_ptr error;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Task& operator=(Task&& o) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    // A task never started is simply dropped.
    ~Task();

    bool valid() const { return static_cast<bool>(h_); }
    // Gives the coroutine up to the scheduler.
    Handle Release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

    // co_await Task: start it (its first step runs now) and continue when it
    // has ended.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() && { return Awaiter{Release()}; }

private:
    explicit Task(Handle h) : h_(h) {}
    Handle h_;
};

// Refers to a started task; never keeps it alive. Equal handles refer to the
// same task.
class TaskHandle {
public:
    TaskHandle() = default;
    bool IsRunning() const;
    std::uint64_t id() const { return id_; }
    explicit operator bool() const { return IsRunning(); }
    bool operator==(const TaskHandle& o) const { return id_ == o.id_; }

    // co_await handle: continue when that task has ended or been stopped
    // (at once when it is not running).
    struct Awaiter {
        std::weak_ptr<TaskState> target;
        bool await_ready() const noexcept;
        bool await_suspend(Task::Handle waiting);
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    friend class Tasks;
    std::weak_ptr<TaskState> state_;
    std::uint64_t id_ = 0;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits at least until the scaled time has advanced by `seconds`; resumed no
// earlier than the next frame.
struct WaitSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

// The predicate is tested once per frame from the next frame on; the task
// goes on in the first frame where it holds.
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};

// Resumed after this frame's late update (from inside the end-of-frame step:
// after the next frame's).
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

class Tasks {
public:
    // Starts a task: its first step runs before this returns. `owner` is the
    // instance id of the object whose end also ends the task (0: none).
    static TaskHandle Start(Task task, std::uint64_t owner = 0);
    // Stops a task; false when it was not running.
    static bool Stop(const TaskHandle& handle);
    static void StopOwnedBy(std::uint64_t owner);
    // Stops every task (tests, shutdown); no waiter is woken by it.
    static void Clear();
    static std::size_t RunningCount();

    // Frame loop only: the waits for a frame, seconds and predicates.
    static void ResumeFrame();
    // Frame loop only: the end-of-frame waits.
    static void ResumeEndOfFrame();

    // Where a task that ends with an exception is reported (default: the
    // console).
    static void SetErrorHandler(std::function<void(const std::string&)> handler);
};

}  // namespace engine
