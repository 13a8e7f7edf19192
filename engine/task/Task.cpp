/*
 * Runs coroutine tasks from one process-wide scheduler: each started task has a shared TaskState
 * that owns its coroutine frame and records what it waits for. The co_await types only write that
 * wait into the state. ResumeFrame and ResumeEndOfFrame then go over the list and resume the tasks
 * whose wait is over, while a task waiting for another is resumed from that one's Finish. Stopping
 * and normal ending both go through Finish, which frees the frame. Nothing here locks, so all
 * calls must come from one thread.
 */
#include "engine/task/Task.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "engine/time/Time.h"

namespace engine {

enum class WaitKind { None, NextFrame, Seconds, Until, EndOfFrame, OtherTask };

struct TaskState : std::enable_shared_from_this<TaskState> {
    std::uint64_t id = 0;
    std::uint64_t owner = 0;
    Task::Handle handle;
    WaitKind wait = WaitKind::None;
    std::int64_t frame = 0;       // frame in which the wait began
    bool waitBeganAtEnd = false;  // ... inside the end-of-frame step
    double until = 0;
    std::function<bool()> predicate;
    std::shared_ptr<TaskState> awaited;
    // A task started by `co_await Task` ends with the task that awaits it.
    std::shared_ptr<TaskState> inlineChild;
    // Weak, so being waited for does not keep a waiter alive. Entries of waiters that have since
    // ended or moved on may stay here; Finish sifts them out.
    std::vector<std::weak_ptr<TaskState>> waiters;
    bool running = false;
    bool stopRequested = false;
    bool done = false;
};

namespace {

struct Scheduler {
    std::vector<std::shared_ptr<TaskState>> tasks;
    // Unfinished tasks per non-zero owner. An entry is erased when it reaches zero, so StopOwnedBy
    // can return without a scan for an owner that has none.
    std::unordered_map<std::uint64_t, int> ownedCount;
    std::uint64_t nextId = 1;
    bool inEndOfFrame = false;
    bool clearing = false;  // everything is being stopped: wake no waiter
    std::function<void(const std::string&)> onError;
};

Scheduler& S() {
    static Scheduler s;
    return s;
}

void Report(const std::string& text) {
    if (S().onError) {
        S().onError(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

void Resume(const std::shared_ptr<TaskState>& state);

void Kill(const std::shared_ptr<TaskState>& state);

// The coroutine has ended (returned, failed or was stopped): free its frame
// and let its waiters go on.
void Finish(const std::shared_ptr<TaskState>& state) {
    // The flag is set before anything that can run foreign code (the error handler, destructors in
    // the frame, waiters), so a nested Stop of this task finds it ended and does nothing.
    if (state->done) return;
    state->done = true;
    if (state->handle) {
        // The exception lives in the promise, inside the coroutine frame, so it must be reported
        // before the frame is destroyed.
        if (state->handle.done() && state->handle.promise().error) {
            try {
                std::rethrow_exception(state->handle.promise().error);
            } catch (const std::exception& e) {
                Report(std::string("Task ended with an error: ") + e.what());
            } catch (...) {
                Report("Task ended with an error");
            }
        }
        state->handle.destroy();
        state->handle = {};
    }
    if (state->owner != 0) {
        auto it = S().ownedCount.find(state->owner);
        if (it != S().ownedCount.end() && --it->second <= 0) S().ownedCount.erase(it);
    }
    state->predicate = nullptr;
    state->awaited.reset();
    // This task is among the child's waiters, but it is already marked done, so the child's own
    // Finish does not resume it.
    if (state->inlineChild) {
        auto child = std::move(state->inlineChild);
        Kill(child);
    }
    auto waiters = std::move(state->waiters);
    if (S().clearing) return;
    // Wakes a waiter only if it still waits for this very task. It is resumed right here, nested,
    // so a chain of waiting tasks can unwind within one frame.
    for (auto& w : waiters) {
        auto waiter = w.lock();
        if (waiter && !waiter->done && waiter->wait == WaitKind::OtherTask && waiter->awaited == state) {
            waiter->wait = WaitKind::None;
            waiter->awaited.reset();
            Resume(waiter);
        }
    }
}

void Kill(const std::shared_ptr<TaskState>& state) {
    if (state->done) return;
    // A coroutine that is executing cannot be destroyed. The request is only noted, and Resume
    // finishes the task once control comes back from it.
    if (state->running) {
        state->stopRequested = true;
        return;
    }
    Finish(state);
}

void Resume(const std::shared_ptr<TaskState>& state) {
    if (state->done || state->running || !state->handle) return;
    state->wait = WaitKind::None;
    state->running = true;
    state->handle.resume();
    state->running = false;
    // The coroutine suspends at its end instead of freeing itself, which is why done() and the
    // promise can still be read here.
    if (state->handle.done() || state->stopRequested) Finish(state);
}

std::shared_ptr<TaskState> StartState(Task::Handle handle, std::uint64_t owner) {
    auto state = std::make_shared<TaskState>();
    state->id = S().nextId++;
    state->owner = owner;
    state->handle = handle;
    // The state pointer and the list entry must be in place before Resume, because the first step
    // may already wait, start other tasks or stop this one.
    handle.promise().state = state.get();
    if (owner != 0) ++S().ownedCount[owner];
    S().tasks.push_back(state);
    Resume(state);
    return state;
}

std::shared_ptr<TaskState> Self(Task::Handle h) {
    TaskState* raw = h.promise().state;
    return raw ? raw->shared_from_this() : nullptr;
}

void BeginWait(Task::Handle h, WaitKind kind) {
    TaskState* s = h.promise().state;
    s->wait = kind;
    s->frame = Time::frameCount();
    s->waitBeganAtEnd = S().inEndOfFrame;
}

void Compact() {
    auto& v = S().tasks;
    std::erase_if(v, [](const std::shared_ptr<TaskState>& t) { return t->done; });
}

}  // namespace

Task& Task::operator=(Task&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Task::~Task() {
    if (h_) h_.destroy();
}

bool Task::Awaiter::await_suspend(Handle parent) {
    TaskState* p = parent.promise().state;
    // The child inherits the owner, so StopOwnedBy reaches both. Its frame now belongs to its
    // state, hence the awaiter's handle is cleared.
    auto started = StartState(child, p->owner);
    child = {};
    // A child that ended in its first step had no waiter registered yet and woke nobody; returning
    // false lets the parent go on instead of suspending for good.
    if (started->done) return false;
    auto self = Self(parent);
    if (!self) return false;
    self->wait = WaitKind::OtherTask;
    self->awaited = started;
    self->inlineChild = started;
    started->waiters.push_back(self);
    return true;
}

bool TaskHandle::IsRunning() const {
    auto s = state_.lock();
    return s && !s->done;
}

bool TaskHandle::Awaiter::await_ready() const noexcept {
    auto s = target.lock();
    return !s || s->done;
}

bool TaskHandle::Awaiter::await_suspend(Task::Handle waiting) {
    auto t = target.lock();
    auto self = Self(waiting);
    // A task waiting for itself would never be woken, so it simply goes on.
    if (!t || t->done || !self || t == self) return false;
    self->wait = WaitKind::OtherTask;
    self->awaited = t;
    t->waiters.push_back(self);
    return true;
}

void NextFrame::await_suspend(Task::Handle h) const { BeginWait(h, WaitKind::NextFrame); }

void WaitSeconds::await_suspend(Task::Handle h) const {
    BeginWait(h, WaitKind::Seconds);
    // A wait of 0.5 begun at time 2.0 ends at 2.5, whatever the frame lengths in between.
    h.promise().state->until = Time::timeAsDouble() + seconds;
}

void WaitUntil::await_suspend(Task::Handle h) {
    BeginWait(h, WaitKind::Until);
    h.promise().state->predicate = std::move(predicate);
}

void EndOfFrame::await_suspend(Task::Handle h) const { BeginWait(h, WaitKind::EndOfFrame); }

TaskHandle Tasks::Start(Task task, std::uint64_t owner) {
    TaskHandle handle;
    if (!task.valid()) return handle;
    auto state = StartState(task.Release(), owner);
    handle.state_ = state;
    handle.id_ = state->id;
    return handle;
}

bool Tasks::Stop(const TaskHandle& handle) {
    auto s = handle.state_.lock();
    if (!s || s->done) return false;
    Kill(s);
    return true;
}

void Tasks::StopOwnedBy(std::uint64_t owner) {
    if (owner == 0 || !S().ownedCount.contains(owner)) return;
    auto snapshot = S().tasks;
    // A parent is listed before the child it awaits, so it ends first and is not woken by that
    // child's end.
    for (auto& t : snapshot) {
        if (t->owner == owner) Kill(t);
    }
}

void Tasks::Clear() {
    // Without the flag, stopping an awaited task would resume its waiters and run more of their
    // code during the shutdown.
    S().clearing = true;
    auto snapshot = S().tasks;
    for (auto& t : snapshot) Kill(t);
    S().clearing = false;
    Compact();
}

std::size_t Tasks::RunningCount() {
    std::size_t n = 0;
    for (auto& t : S().tasks) n += t->done ? 0 : 1;
    return n;
}

void Tasks::ResumeFrame() {
    const std::int64_t frame = Time::frameCount();
    // A little tolerance, so that sums of frame times that land on the
    // wait's end are not missed by rounding.
    const double now = Time::timeAsDouble() + 1e-6;
    // Resumed tasks may start others, which grows the list, so the loop runs over a copy.
    auto snapshot = S().tasks;
    for (auto& t : snapshot) {
        // A wait begun in frame 10 is first looked at in frame 11, even if this step runs after it
        // began in frame 10.
        if (t->done || t->running || t->frame >= frame) continue;
        bool go = false;
        switch (t->wait) {
            case WaitKind::NextFrame: go = true; break;
            case WaitKind::Seconds: go = now >= t->until; break;
            case WaitKind::Until: go = !t->predicate || t->predicate(); break;
            default: break;
        }
        if (go) Resume(t);
    }
    Compact();
}

void Tasks::ResumeEndOfFrame() {
    const std::int64_t frame = Time::frameCount();
    S().inEndOfFrame = true;
    auto snapshot = S().tasks;
    for (auto& t : snapshot) {
        if (t->done || t->running || t->wait != WaitKind::EndOfFrame) continue;
        // A wait begun earlier in frame 10 ends in that frame's step, one begun inside the step
        // only in frame 11's; otherwise a task woken by another could run twice in one step.
        if (t->waitBeganAtEnd && t->frame >= frame) continue;
        Resume(t);
    }
    S().inEndOfFrame = false;
    Compact();
}

void Tasks::SetErrorHandler(std::function<void(const std::string&)> handler) { S().onError = std::move(handler); }

}  // namespace engine
