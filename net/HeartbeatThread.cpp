/*
 * Keeps at most one current heartbeat loop on a detached thread, which callers on other threads
 * can start and stop. A generation number decides who is current: starting and stopping both raise
 * it, and a loop that finds its number outdated returns by itself, so nothing has to be joined.
 * One mutex covers starting, stopping and sending, a second one only the sleep between messages.
 * An outdated thread can outlive its run for a moment, so live threads are counted apart from the
 * running flag.
 */
#include "net/HeartbeatThread.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "core/log/ZLog.h"
#include "net/NetManager.h"

namespace wc {

std::array<std::uint8_t, 64> HeartbeatThread::write_msg{};
std::int32_t HeartbeatThread::cur_write_length = 0;
std::int32_t HeartbeatThread::threadStackSize = 0x20000;
std::atomic<std::int32_t> HeartbeatThread::heartbeat_lifetime{1800};
HeartbeatThread::Sleeper HeartbeatThread::sleeper;

namespace {
std::atomic<std::int32_t> g_liveThreads{0};
constexpr std::int32_t kDefaultLifetime = 1800;
}  // namespace

struct HeartbeatThread::Start {
    HeartbeatThread* self;
    std::uint64_t generation;
};

HeartbeatThread* HeartbeatThread::GetInstance() {
    // Never destroyed, so a detached thread cannot outlive the object it works on.
    static auto* instance = new HeartbeatThread();
    return instance;
}

std::int32_t HeartbeatThread::LiveThreads() { return g_liveThreads.load(); }

void HeartbeatThread::Run(std::uint32_t msgType, std::uint32_t netID, std::int32_t) { Run(msgType, netID); }

void HeartbeatThread::Run(std::uint32_t msgType, std::uint32_t netID) {
    std::unique_lock lock(sendMu_);
    if (thread_start_flag.load()) {
        ZLog::Log("[keypath] Warning : Another heatbeat thread is runing, can't open new thread");
        return;
    }
    ZLog::Log("[keypath] HeartbeatThread run msg_type: " + std::to_string(msgType) + " ,net_id : " +
              std::to_string(netID) + ", lifetime: " + std::to_string(heartbeat_lifetime.load()));
    msg_type.store(msgType);
    net_id.store(netID);
    std::memset(write_msg.data(), 0, static_cast<std::size_t>(std::clamp(cur_write_length, 0, 64)));

    const std::uint64_t generation = generation_.fetch_add(1) + 1;
    WakeSleepers();  // a stopped thread still asleep ends now
    // ThreadMain takes over and deletes this block; Run deletes it only when no thread could be
    // created.
    auto* start = new Start{this, generation};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, static_cast<std::size_t>(threadStackSize));
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Both are set before the thread exists, because its loop checks the flag, and are taken back
    // if creation fails. The new loop also needs sendMu_, so it sends nothing before Run has
    // returned.
    thread_start_flag.store(true);
    g_liveThreads.fetch_add(1);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, &HeartbeatThread::ThreadMain, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        g_liveThreads.fetch_sub(1);
        thread_start_flag.store(false);
        ZLog::LogError("[keypath] HeartbeatThread cannot start its thread: {0}", std::strerror(rc));
    }
}

void HeartbeatThread::Stop() {
    std::unique_lock lock(sendMu_);
    if (!thread_start_flag.load()) return;
    thread_start_flag.store(false);
    msg_type.store(0);
    net_id.store(0);
    generation_.fetch_add(1);
    WakeSleepers();
    ZLog::Log("[keypath] HeartbeatThread stop sucess");
}

// Called by the loop itself when its time is up, so there is no sleep of its own to end.
void HeartbeatThread::StopRun(std::uint64_t generation) {
    std::unique_lock lock(sendMu_);
    if (!thread_start_flag.load() || generation_.load() != generation) return;
    thread_start_flag.store(false);
    msg_type.store(0);
    net_id.store(0);
    generation_.fetch_add(1);
    ZLog::Log("[keypath] HeartbeatThread stop sucess");
}

void HeartbeatThread::WakeSleepers() {
    // Taking the sleep lock orders the change before a sleeper's next look at it.
    { std::lock_guard sleepLock(sleepMu_); }
    sleepCv_.notify_all();
}

bool HeartbeatThread::IsCurrent(std::uint64_t generation) const {
    return thread_start_flag.load() && generation_.load() == generation;
}

void* HeartbeatThread::ThreadMain(void* arg) {
    auto* start = static_cast<Start*>(arg);
    HeartbeatThread* self = start->self;
    const std::uint64_t generation = start->generation;
    delete start;
    self->Loop(generation);
    g_liveThreads.fetch_sub(1);
    return nullptr;
}

void HeartbeatThread::Loop(std::uint64_t generation) {
    // Read once per run, so a later change counts from the next run on. A value of zero or less is
    // also replaced in the shared setting.
    std::int32_t lifetime = heartbeat_lifetime.load();
    if (lifetime <= 0) {
        heartbeat_lifetime.store(kDefaultLifetime);
        lifetime = kDefaultLifetime;
    }
    // With the defaults this is 1,800,000 ms, used up in steps of 8000: 225 messages. 64 bits keep
    // the product from overflowing.
    std::int64_t remaining = static_cast<std::int64_t>(lifetime) * 1000;
    const auto cancelled = [this, generation] { return !IsCurrent(generation); };
    for (;;) {
        {
            std::unique_lock lock(sendMu_);
            if (!IsCurrent(generation)) return;
            const std::uint32_t type = msg_type.load();
            std::memcpy(write_msg.data(), &type, 4);
            cur_write_length = 4;
            NetManager::GetInstance()->Send(net_id.load(), write_msg.data(), 4);
            std::memset(write_msg.data(), 0, 4);
        }
        const std::int32_t rate = client_heartbeat_rate.load();
        if (sleeper) {
            sleeper(rate, cancelled);
        } else {
            std::unique_lock lock(sleepMu_);
            // The predicate is tested before the first wait, so a stop that came between the send
            // and this lock is not missed.
            sleepCv_.wait_for(lock, std::chrono::milliseconds(rate), cancelled);
        }
        // Charges the planned interval, not the time really slept; the rate is read anew each
        // round.
        remaining -= rate;
        if (remaining <= 0) {
            StopRun(generation);
            return;
        }
    }
}

}  // namespace wc
