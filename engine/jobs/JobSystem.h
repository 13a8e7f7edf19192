#pragma once
// Work for the engine's worker threads: single jobs, parallel-for jobs
// split into inner batches, and chains where a job waits for the one it
// depends on. A job is a value record with Execute() (single) or
// Execute(int index) (parallel-for); it is copied into the job when it is
// scheduled, so the caller's record may change at once.
//
//   JobHandle a = jobs.ScheduleParallelFor(step, count, 128);
//   JobHandle b = jobs.Schedule(check, a);   // runs after a has finished
//   jobs.Complete(b);                         // the main thread helps until b is done
//
// With no workers (the inline mode) every job runs inside the call that
// schedules it, in order, which keeps tests deterministic.
//
// Job records come from a pool that only grows, so scheduling allocates
// nothing once the pool has seen a frame's worth of jobs.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

struct JobRecord;

// A scheduled job, or none. A handle of a finished job stays finished even
// after its record has been reused for another job.
struct JobHandle {
    JobRecord* record = nullptr;
    std::uint64_t generation = 0;
};

class JobSystem {
public:
    // The largest job record a job may carry (its fields copied in).
    static constexpr std::size_t kMaxJobBytes = 192;

    // The process's job system, with workers = cores - 1 unless a count was
    // set before first use.
    static JobSystem& Instance();
    // The worker count the next Instance() starts with, or the running one
    // restarts with (after completing everything queued). 0 = inline.
    static void SetWorkerCount(int workers);
    static int DefaultWorkerCount();

    explicit JobSystem(int workers);
    ~JobSystem();
    JobSystem(const JobSystem&) = delete;
    JobSystem& operator=(const JobSystem&) = delete;

    int WorkerCount() const { return static_cast<int>(workers_.size()); }
    // Ends the workers (at quit): queued jobs are run to their end first.
    void Shutdown();
    void Restart(int workers);

    template <class T> JobHandle Schedule(const T& job, JobHandle dependsOn = {}) {
        return Enqueue(Prepare<T, false>(job), 1, 1, dependsOn);
    }
    // Execute(i) for every i in [0, length), in batches of innerBatch
    // indices; batches may run on different workers at once.
    template <class T> JobHandle ScheduleParallelFor(const T& job, int length, int innerBatch, JobHandle dependsOn = {}) {
        return Enqueue(Prepare<T, true>(job), length, innerBatch, dependsOn);
    }

    // Waits until the job has finished, running queued work meanwhile.
    void Complete(JobHandle handle);
    bool IsCompleted(JobHandle handle);

    // Job records made so far (the pool only grows): a warm frame adds none.
    std::size_t RecordsMade();

private:
    template <class T, bool Parallel> JobRecord* Prepare(const T& job);
    JobRecord* Acquire();
    JobHandle Enqueue(JobRecord* r, int length, int batch, JobHandle dependsOn);
    bool DoneLocked(JobHandle h) const;
    // Claims one batch of the first ready job; false when none is ready.
    bool RunOne(std::unique_lock<std::mutex>& lock);
    JobRecord* Finish(JobRecord* r);
    void RunInline(JobRecord* first, std::unique_lock<std::mutex>& lock);
    void Wake(int batches);
    void WorkerLoop(std::stop_token stop);
    void StartWorkers(int workers);

    std::mutex mutex_;
    std::condition_variable_any work_;  // workers: a job became ready
    std::condition_variable_any done_;  // Complete and Shutdown: a job finished
    int waiters_ = 0;                   // threads waiting on done_
    std::vector<std::unique_ptr<JobRecord>> records_;
    std::vector<JobRecord*> free_;
    std::vector<JobRecord*> ready_;  // FIFO, first ready at readyHead_
    std::size_t readyHead_ = 0;
    std::vector<std::jthread> workers_;
    bool inline_ = true;
};

struct JobRecord {
    alignas(std::max_align_t) unsigned char storage[JobSystem::kMaxJobBytes];
    void (*run)(void* storage, int begin, int end) = nullptr;
    void (*destroy)(void* storage) = nullptr;
    std::uint64_t generation = 1;
    int length = 1, batch = 1, batches = 1;
    int claimed = 0, finished = 0;
    bool done = true;
    bool queued = false;
    JobRecord* firstDependent = nullptr;  // jobs waiting for this one
    JobRecord* nextDependent = nullptr;
};

template <class T, bool Parallel> JobRecord* JobSystem::Prepare(const T& job) {
    static_assert(sizeof(T) <= kMaxJobBytes, "job record too large for a job");
    static_assert(alignof(T) <= alignof(std::max_align_t));
    JobRecord* r = Acquire();
    new (r->storage) T(job);
    if constexpr (Parallel) {
        r->run = [](void* s, int begin, int end) {
            T& t = *std::launder(static_cast<T*>(s));
            for (int i = begin; i < end; ++i) t.Execute(i);
        };
    } else {
        r->run = [](void* s, int, int) { std::launder(static_cast<T*>(s))->Execute(); };
    }
    r->destroy = [](void* s) { std::launder(static_cast<T*>(s))->~T(); };
    return r;
}

}  // namespace engine
