// The heartbeat on a test clock: its message, its lifetime, and runs that
// stop and start while an older thread is still asleep.
#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include "net/HeartbeatThread.h"
#include "net/NetManager.h"
#include "tests/net/NetTestSupport.h"

namespace wc {
namespace {

// Virtual time for the heartbeat threads. Sleeps return at once unless the
// clock is gated; then each sleep waits until the test releases its ticket.
class TestClock {
public:
    // The sleeper is a static hook that holds this, so the clock must exist before Run and outlive
    // each thread that sleeps on it. The second argument is ignored: Stop does not end a gated
    // sleep, only Release does.
    explicit TestClock(bool gated) : gated_(gated) {
        HeartbeatThread::sleeper = [this](std::int32_t ms, const std::function<bool()>&) { Sleep(ms); };
    }
    ~TestClock() { HeartbeatThread::sleeper = {}; }

    void Sleep(std::int32_t ms) {
        std::unique_lock lock(mu_);
        // Runs on the sleeping thread itself, so pthread_self names the heartbeat thread and not
        // the test's. The first size read is kept.
        if (stackSize_ == 0) {
            pthread_attr_t attr;
            if (pthread_getattr_np(pthread_self(), &attr) == 0) {
                pthread_attr_getstacksize(&attr, &stackSize_);
                pthread_attr_destroy(&attr);
            }
        }
        // Tickets count from 0 in the order in which sleeps begin, across all threads that share
        // this clock.
        const int ticket = tickets_++;
        cv_.notify_all();
        // A released ticket stays in the set, so a Release that comes before its sleep still
        // counts.
        cv_.wait(lock, [&] { return !gated_ || released_.count(ticket) > 0; });
        // Time moves only when a sleep ends, which makes a send between two sleeps carry an exact
        // time.
        now_ += ms;
    }
    // Waits until `n` sleeps have begun.
    bool WaitForSleeps(int n) {
        // The lock is held for one check at a time, so threads can take their tickets between
        // checks.
        return test::RunUntil([] {}, [&] {
            std::lock_guard lock(mu_);
            return tickets_ >= n;
        });
    }
    void Release(int ticket) {
        std::lock_guard lock(mu_);
        released_.insert(ticket);
        cv_.notify_all();
    }
    std::int64_t Now() {
        std::lock_guard lock(mu_);
        return now_;
    }
    std::size_t StackSize() {
        std::lock_guard lock(mu_);
        return stackSize_;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool gated_;
    int tickets_ = 0;
    std::set<int> released_;
    std::int64_t now_ = 0;
    std::size_t stackSize_ = 0;
};

// One message seen by the send hook; at is the virtual time in milliseconds.
struct Sent {
    std::uint32_t netId;
    std::vector<std::uint8_t> bytes;
    std::int64_t at;
};

class HeartbeatTest : public ::testing::Test {
protected:
    // The order matters: the threads must be gone before the hook is cleared, since it writes into
    // this fixture, and before the shared lifetime is set back for the next test.
    void TearDown() override {
        HeartbeatThread::GetInstance()->Stop();
        EXPECT_TRUE(test::RunUntil([] {}, [] { return HeartbeatThread::LiveThreads() == 0; }));
        HeartbeatThread::heartbeat_lifetime = 1800;
        NetManager::hooks.send = nullptr;
    }
    void Record(TestClock& clock) {
        // Takes the fixture's lock and then, through Now, the clock's. Sleep takes only the
        // clock's, so the two cannot deadlock.
        NetManager::hooks.send = [this, &clock](std::uint32_t id, const std::uint8_t* data, std::int32_t len) {
            std::lock_guard lock(mu_);
            sent_.push_back({id, std::vector<std::uint8_t>(data, data + len), clock.Now()});
            return true;
        };
    }
    std::vector<Sent> sent() {
        std::lock_guard lock(mu_);
        return sent_;
    }
    static bool Idle() { return HeartbeatThread::LiveThreads() == 0; }

    std::mutex mu_;
    std::vector<Sent> sent_;
};

TEST_F(HeartbeatTest, DefaultRunSends225MessagesThenStopsItself) {
    // 0 is not passed on; it selects the call with two arguments. Both rounds must behave alike,
    // so leaving the third argument out equals passing 60.
    for (std::int32_t third : {0, 60}) {
        SCOPED_TRACE(third);
        // Needs no lock, because the previous round ended only when no heartbeat thread was left.
        sent_.clear();
        TestClock clock(false);
        Record(clock);
        test::ConsoleLines console;
        auto* hb = HeartbeatThread::GetInstance();
        if (third == 0) hb->Run(0x01020304, 9);
        else hb->Run(0x01020304, 9, third);
        ASSERT_TRUE(test::RunUntil([] {}, Idle));
        EXPECT_FALSE(hb->GetHBThreadState());
        const auto all = sent();
        // 1800 s at one message every 8 s makes 225. The last goes out at 224 * 8000 = 1792000 ms,
        // and the sleep after it brings the clock to 1800000.
        ASSERT_EQ(all.size(), 225u);
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i].netId, 9u);
            // The message type travels lowest byte first, so 0x01020304 becomes 04 03 02 01. The
            // log line shows the same number in decimal, 16909060.
            EXPECT_EQ(all[i].bytes, (std::vector<std::uint8_t>{0x04, 0x03, 0x02, 0x01}));
            EXPECT_EQ(all[i].at, static_cast<std::int64_t>(i) * 8000);
        }
        EXPECT_EQ(clock.Now(), 1800000);
        EXPECT_EQ(clock.StackSize(), 131072u);
        const std::string log = console.Take();
        EXPECT_NE(log.find("[keypath] HeartbeatThread run msg_type: 16909060 ,net_id : 9, lifetime: 1800"),
                  std::string::npos);
        EXPECT_NE(log.find("[keypath] HeartbeatThread stop sucess"), std::string::npos);
    }
}

TEST_F(HeartbeatTest, SecondRunWhileRunningChangesNothing) {
    TestClock clock(true);
    Record(clock);
    auto* hb = HeartbeatThread::GetInstance();
    hb->Run(5, 1);
    EXPECT_TRUE(hb->GetHBThreadState());
    // The thread sends before it sleeps, so once a sleep has begun the first message is recorded.
    ASSERT_TRUE(clock.WaitForSleeps(1));
    test::ConsoleLines console;
    hb->Run(6, 2);
    EXPECT_NE(console.Take().find("[keypath] Warning : Another heatbeat thread is runing, can't open new thread"),
              std::string::npos);
    EXPECT_EQ(hb->msg_type.load(), 5u);
    EXPECT_EQ(hb->net_id.load(), 1u);
    hb->Stop();
    EXPECT_FALSE(hb->GetHBThreadState());
    // The run is already marked as stopped, but its thread is still held by the gate and has to be
    // let go before it can end.
    clock.Release(0);
    ASSERT_TRUE(test::RunUntil([] {}, Idle));
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(HeartbeatTest, StopWhileIdleLogsNothing) {
    test::ConsoleLines console;
    HeartbeatThread::GetInstance()->Stop();
    EXPECT_EQ(console.Take().find("HeartbeatThread stop"), std::string::npos);
}

TEST_F(HeartbeatTest, OldThreadNeitherSendsNorStopsTheNewRun) {
    // Each run lasts one interval: the thread sends once, sleeps, and would
    // then stop the heartbeat it belongs to.
    HeartbeatThread::heartbeat_lifetime = 8;
    TestClock clock(true);
    Record(clock);
    auto* hb = HeartbeatThread::GetInstance();
    hb->Run(1, 5);
    // Waiting here pins ticket 0 to the first run; the second run's thread then gets ticket 1.
    ASSERT_TRUE(clock.WaitForSleeps(1));
    hb->Stop();
    hb->Run(2, 6);
    ASSERT_TRUE(clock.WaitForSleeps(2));
    EXPECT_EQ(HeartbeatThread::LiveThreads(), 2);

    clock.Release(0);  // the stopped thread wakes first
    ASSERT_TRUE(test::RunUntil([] {}, [] { return HeartbeatThread::LiveThreads() == 1; }));
    // The old thread has ended, yet the state and message type still belong to the second run. A
    // thread that stopped whatever was running would fail here.
    EXPECT_TRUE(hb->GetHBThreadState());
    EXPECT_EQ(hb->msg_type.load(), 2u);

    // The new thread wakes with its 8 s used up, so it ends its own run without a call to Stop.
    clock.Release(1);
    ASSERT_TRUE(test::RunUntil([] {}, Idle));
    EXPECT_FALSE(hb->GetHBThreadState());
    const auto all = sent();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].netId, 5u);
    EXPECT_EQ(all[0].bytes[0], 1);
    EXPECT_EQ(all[1].netId, 6u);
    EXPECT_EQ(all[1].bytes[0], 2);
}

TEST_F(HeartbeatTest, LifetimeOfZeroCountsAsTheDefault) {
    HeartbeatThread::heartbeat_lifetime = 0;
    TestClock clock(false);
    Record(clock);
    HeartbeatThread::GetInstance()->Run(1, 1);
    ASSERT_TRUE(test::RunUntil([] {}, Idle));
    EXPECT_EQ(sent().size(), 225u);
    // The default is written back to the setting, not just used for this one run.
    EXPECT_EQ(HeartbeatThread::heartbeat_lifetime.load(), 1800);
}

}  // namespace
}  // namespace wc
