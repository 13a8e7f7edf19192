// The job system in both modes: every index of a parallel-for runs once,
// chains run in order, Complete helps while it waits, handles outlive their
// records, a warm frame makes no records, and quit runs queued work out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/jobs/JobSystem.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

struct Mark {
    std::vector<int>* hits;
    void Execute(int i) { ++(*hits)[static_cast<std::size_t>(i)]; }
};

// Each link reads what the previous link wrote: any reordering or overlap
// of the chain breaks the sequence.
struct Link {
    std::vector<int>* seq;
    int value;
    void Execute() {
        const int last = seq->empty() ? -1 : seq->back();
        seq->push_back(last + 1 == value ? value : -1000);
    }
};

struct Sum {
    std::vector<int>* data;
    long* out;
    void Execute() {
        long s = 0;
        for (int v : *data) s += v;
        *out = s;
    }
};

class JobModes : public ::testing::TestWithParam<int> {};

TEST_P(JobModes, ParallelForRunsEveryIndexOnce) {
    engine::JobSystem jobs(GetParam());
    struct Case {
        int length, batch;
    };
    for (const Case c : {Case{0, 64}, Case{1, 64}, Case{127, 128}, Case{128, 128}, Case{129, 128}, Case{1000, 1},
                         Case{5000, 64}}) {
        std::vector<int> hits(static_cast<std::size_t>(c.length));
        jobs.Complete(jobs.ScheduleParallelFor(Mark{&hits}, c.length, c.batch));
        for (int i = 0; i < c.length; ++i) ASSERT_EQ(hits[static_cast<std::size_t>(i)], 1) << c.length << "/" << c.batch << " @" << i;
    }
}

TEST_P(JobModes, ChainsRunInOrderAfterTheParallelStep) {
    engine::JobSystem jobs(GetParam());
    for (int round = 0; round < 50; ++round) {
        std::vector<int> data(1000, 0), seq;
        long sum = 0;
        engine::JobHandle h = jobs.ScheduleParallelFor(Mark{&data}, 1000, 64);
        h = jobs.Schedule(Sum{&data, &sum}, h);
        for (int v = 0; v < 5; ++v) h = jobs.Schedule(Link{&seq, v}, h);
        jobs.Complete(h);
        ASSERT_EQ(sum, 1000);
        ASSERT_EQ(seq, (std::vector<int>{0, 1, 2, 3, 4}));
    }
}

TEST_P(JobModes, HandlesStayFinishedAfterTheirRecordIsReused) {
    engine::JobSystem jobs(GetParam());
    std::vector<int> seq;
    const engine::JobHandle first = jobs.Schedule(Link{&seq, 0});
    jobs.Complete(first);
    // The next job takes the same record; the old handle must not wait on it.
    std::vector<int> seq2;
    const engine::JobHandle second = jobs.Schedule(Link{&seq2, 0});
    EXPECT_TRUE(jobs.IsCompleted(first));
    jobs.Complete(first);
    jobs.Complete(second);
    EXPECT_TRUE(jobs.IsCompleted(engine::JobHandle{}));
    EXPECT_EQ(seq2, std::vector<int>{0});
}

TEST_P(JobModes, AWarmFrameMakesNoRecords) {
    engine::JobSystem jobs(GetParam());
    std::vector<int> data(512);
    auto frame = [&] {
        engine::JobHandle h = jobs.ScheduleParallelFor(Mark{&data}, 512, 128);
        std::vector<int>* d = &data;
        h = jobs.ScheduleParallelFor(Mark{d}, 512, 64, h);
        jobs.Complete(h);
    };
    for (int i = 0; i < 3; ++i) frame();
    const std::size_t warm = jobs.RecordsMade();
    for (int i = 0; i < 50; ++i) frame();
    // With workers, the second job of a frame finds the first one's record
    // free again only when the first has already finished, so the pool
    // settles at one or two records, the most a frame holds at once; a
    // record that never went back would grow it every frame.
    if (GetParam() == 0) {
        EXPECT_EQ(jobs.RecordsMade(), warm);
    }
    EXPECT_LE(jobs.RecordsMade(), 2u);
}

TEST_P(JobModes, ShutdownRunsQueuedWorkToItsEnd) {
    std::vector<int> seq;
    {
        engine::JobSystem jobs(GetParam());
        engine::JobHandle h;
        for (int v = 0; v < 20; ++v) h = jobs.Schedule(Link{&seq, v}, h);
        jobs.Shutdown();
        EXPECT_EQ(jobs.WorkerCount(), 0);
        // After quit the system still serves, inline.
        jobs.Complete(jobs.Schedule(Link{&seq, 20}));
    }
    ASSERT_EQ(seq.size(), 21u);
    EXPECT_EQ(seq.back(), 20);
}

// A job may schedule jobs of its own and wait for them (a frame job
// handing out a parallel step); inline, it ran under the system's lock and
// the inner schedule never returned.
TEST_P(JobModes, AJobSchedulesAndCompletesJobsOfItsOwn) {
    engine::JobSystem jobs(GetParam());
    struct Outer {
        engine::JobSystem* jobs;
        std::vector<int>* hits;
        std::vector<int>* seq;
        void Execute() {
            engine::JobHandle h = jobs->ScheduleParallelFor(Mark{hits}, 300, 16);
            h = jobs->Schedule(Link{seq, 0}, h);
            jobs->Complete(h);
            seq->push_back(seq->back() + 1 == 1 ? 1 : -1000);
        }
    };
    for (int round = 0; round < 20; ++round) {
        std::vector<int> hits(300), seq;
        engine::JobHandle h = jobs.Schedule(Outer{&jobs, &hits, &seq});
        h = jobs.Schedule(Link{&seq, 2}, h);
        jobs.Complete(h);
        ASSERT_EQ(seq, (std::vector<int>{0, 1, 2})) << round;
        ASSERT_EQ(std::count(hits.begin(), hits.end(), 1), 300) << round;
    }
}

INSTANTIATE_TEST_SUITE_P(InlineAndThreaded, JobModes, ::testing::Values(0, 1, 4),
                         [](const auto& info) { return info.param == 0 ? std::string("Inline") : "Workers" + std::to_string(info.param); });

TEST(JobInline, RunsInsideTheScheduleCall) {
    engine::JobSystem jobs(0);
    std::vector<int> seq;
    jobs.Schedule(Link{&seq, 0});
    EXPECT_EQ(seq, std::vector<int>{0});  // no Complete needed
}

TEST(JobThreaded, CompleteHelpsWhenEveryWorkerIsBusy) {
    engine::JobSystem jobs(1);
    std::atomic<bool> release{false};
    struct Block {
        std::atomic<bool>* release;
        void Execute() {
            while (!release->load()) std::this_thread::yield();
        }
    };
    struct Release {
        std::atomic<bool>* release;
        void Execute() { release->store(true); }
    };
    const engine::JobHandle blocker = jobs.Schedule(Block{&release});
    // The only worker may sit in Block; the main thread must run Release
    // itself while it waits, or this never returns.
    const engine::JobHandle rel = jobs.Schedule(Release{&release});
    jobs.Complete(rel);
    jobs.Complete(blocker);
    EXPECT_TRUE(release.load());
}

#if defined(__linux__)
// The default counts the cores the process may run on: held to one or two
// cores it starts no worker or one, whatever the machine has.
TEST(JobSystemDefaults, WorkersFollowTheCoresTheProcessMayUse) {
    cpu_set_t saved;
    CPU_ZERO(&saved);
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
    std::vector<int> allowed;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &saved)) allowed.push_back(c);
    for (std::size_t n = 1; n <= std::min<std::size_t>(2, allowed.size()); ++n) {
        cpu_set_t few;
        CPU_ZERO(&few);
        for (std::size_t i = 0; i < n; ++i) CPU_SET(allowed[i], &few);
        ASSERT_EQ(sched_setaffinity(0, sizeof(few), &few), 0);
        EXPECT_EQ(engine::JobSystem::DefaultWorkerCount(), static_cast<int>(n) - 1) << n << " cores";
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
    EXPECT_LE(engine::JobSystem::DefaultWorkerCount(), static_cast<int>(allowed.size()) - 1);
}
#endif

}  // namespace
