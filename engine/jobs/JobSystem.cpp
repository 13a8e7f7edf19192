#include "engine/jobs/JobSystem.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace engine {

namespace {
int gConfiguredWorkers = -1;  // -1: the default
std::unique_ptr<JobSystem>& Slot() {
    static std::unique_ptr<JobSystem> instance;
    return instance;
}
}  // namespace

int JobSystem::DefaultWorkerCount() {
    // The cores this process may run on, not the machine's: a process held
    // to two cores with a worker for every core of the machine spends its
    // frames switching between workers that wait for one another.
    unsigned cores = std::thread::hardware_concurrency();
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int allowed = CPU_COUNT(&set);
        if (allowed > 0 && (cores == 0 || static_cast<unsigned>(allowed) < cores)) cores = static_cast<unsigned>(allowed);
    }
#endif
    return cores > 1 ? static_cast<int>(cores) - 1 : 0;
}

JobSystem& JobSystem::Instance() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<JobSystem>(gConfiguredWorkers < 0 ? DefaultWorkerCount() : gConfiguredWorkers);
    return *slot;
}

void JobSystem::SetWorkerCount(int workers) {
    gConfiguredWorkers = std::max(workers, 0);
    if (auto& slot = Slot()) slot->Restart(gConfiguredWorkers);
}

JobSystem::JobSystem(int workers) { StartWorkers(workers); }

JobSystem::~JobSystem() {
    Shutdown();
    for (auto& r : records_)
        if (!r->done && r->destroy) r->destroy(r->storage);
}

void JobSystem::StartWorkers(int workers) {
    inline_ = workers <= 0;
    for (int i = 0; i < workers; ++i)
        workers_.emplace_back([this](std::stop_token stop) { WorkerLoop(stop); });
}

void JobSystem::Shutdown() {
    {
        // Queued work is not lost: the caller helps the workers run it out.
        std::unique_lock lock(mutex_);
        while (RunOne(lock)) {
        }
        ++waiters_;
        done_.wait(lock, [&] {
            return std::all_of(records_.begin(), records_.end(), [](const auto& r) { return r->done; });
        });
        --waiters_;
    }
    for (auto& w : workers_) w.request_stop();
    work_.notify_all();
    workers_.clear();  // joins
    inline_ = true;
}

void JobSystem::Restart(int workers) {
    Shutdown();
    StartWorkers(workers);
}

std::size_t JobSystem::RecordsMade() {
    std::lock_guard lock(mutex_);
    return records_.size();
}

JobRecord* JobSystem::Acquire() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) {
        records_.push_back(std::make_unique<JobRecord>());
        free_.reserve(records_.size());
        ready_.reserve(records_.size());
        return records_.back().get();
    }
    JobRecord* r = free_.back();
    free_.pop_back();
    return r;
}

bool JobSystem::DoneLocked(JobHandle h) const {
    return h.record == nullptr || h.record->generation != h.generation || h.record->done;
}

JobHandle JobSystem::Enqueue(JobRecord* r, int length, int batch, JobHandle dependsOn) {
    std::unique_lock lock(mutex_);
    r->length = std::max(length, 0);
    r->batch = std::max(batch, 1);
    r->batches = std::max((r->length + r->batch - 1) / r->batch, 1);
    r->claimed = r->finished = 0;
    r->done = false;
    r->queued = false;
    r->firstDependent = r->nextDependent = nullptr;
    const JobHandle handle{r, r->generation};
    if (!DoneLocked(dependsOn)) {
        JobRecord* d = dependsOn.record;
        r->nextDependent = d->firstDependent;
        d->firstDependent = r;
        return handle;
    }
    if (inline_) {
        RunInline(r, lock);
        return handle;
    }
    r->queued = true;
    ready_.push_back(r);
    const int batches = r->batches;
    lock.unlock();
    Wake(batches);
    return handle;
}

bool JobSystem::RunOne(std::unique_lock<std::mutex>& lock) {
    if (readyHead_ >= ready_.size()) return false;
    JobRecord* r = ready_[readyHead_];
    const int b = r->claimed++;
    if (r->claimed >= r->batches) {
        if (++readyHead_ == ready_.size()) {
            ready_.clear();
            readyHead_ = 0;
        } else if (readyHead_ >= 64 && readyHead_ * 2 >= ready_.size()) {
            // Keeps the queue inside the capacity it already has.
            ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(readyHead_));
            readyHead_ = 0;
        }
    }
    lock.unlock();
    const int begin = b * r->batch, end = std::min(begin + r->batch, r->length);
    r->run(r->storage, begin, r->length == 0 ? 0 : end);
    lock.lock();
    if (++r->finished == r->batches) Finish(r);
    return true;
}

// Inline: runs the job here and now, batch by batch as a worker would, then
// the dependents it readies, depth first. The lock is let go while a job
// runs: a job may schedule or complete jobs of its own.
void JobSystem::RunInline(JobRecord* first, std::unique_lock<std::mutex>& lock) {
    first->nextDependent = nullptr;
    JobRecord* pending = first;
    while (pending) {
        JobRecord* r = pending;
        pending = r->nextDependent;
        r->nextDependent = nullptr;
        lock.unlock();
        for (int b = 0; b < r->batches; ++b) {
            const int begin = b * r->batch, end = std::min(begin + r->batch, r->length);
            r->run(r->storage, begin, r->length == 0 ? 0 : end);
        }
        lock.lock();
        r->finished = r->batches;
        if (JobRecord* readied = Finish(r)) {
            JobRecord* last = readied;
            while (last->nextDependent) last = last->nextDependent;
            last->nextDependent = pending;
            pending = readied;
        }
    }
}

// Under the lock: the job's dependents become ready, its record goes back
// to the pool and its handles read finished. Inline, the dependents are
// handed back (still linked) for the caller to run.
JobRecord* JobSystem::Finish(JobRecord* r) {
    r->destroy(r->storage);
    r->done = true;
    ++r->generation;
    JobRecord* d = r->firstDependent;
    r->firstDependent = nullptr;
    free_.push_back(r);
    if (waiters_ > 0) done_.notify_all();
    if (inline_) return d;
    int readied = 0;
    while (d) {
        JobRecord* next = d->nextDependent;
        d->nextDependent = nullptr;
        d->queued = true;
        ready_.push_back(d);
        readied += d->batches;
        d = next;
    }
    if (readied > 0) Wake(readied);
    return nullptr;
}

// Wakes no more workers than there are batches to take: waking them all
// for every job would have them queue on the lock for nothing.
void JobSystem::Wake(int batches) {
    const int n = std::min(batches, static_cast<int>(workers_.size()));
    if (n >= static_cast<int>(workers_.size())) {
        work_.notify_all();
        return;
    }
    for (int i = 0; i < n; ++i) work_.notify_one();
}

void JobSystem::Complete(JobHandle handle) {
    std::unique_lock lock(mutex_);
    while (!DoneLocked(handle)) {
        if (RunOne(lock)) continue;
        // Woken by any finish; new ready work also finishes a job first or
        // comes from this thread.
        ++waiters_;
        done_.wait(lock);
        --waiters_;
    }
}

bool JobSystem::IsCompleted(JobHandle handle) {
    std::lock_guard lock(mutex_);
    return DoneLocked(handle);
}

void JobSystem::WorkerLoop(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (RunOne(lock)) continue;
        work_.wait(lock, stop, [&] { return readyHead_ < ready_.size(); });
    }
}

}  // namespace engine
