#pragma once
// Keeps one server connection alive apart from the frame rate: a background
// thread sends a message made of the type alone every client_heartbeat_rate
// milliseconds, for heartbeat_lifetime seconds or until stopped.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace wc {

class HeartbeatThread {
public:
    // Sleeps the heartbeat thread for `ms` milliseconds; may return early once
    // `cancelled` turns true. Tests put in a clock of their own.
    using Sleeper = std::function<void(std::int32_t ms, const std::function<bool()>& cancelled)>;

    static HeartbeatThread* GetInstance();

    void Run(std::uint32_t msgType, std::uint32_t netID);
    // The third argument is not used: a run lasts heartbeat_lifetime.
    void Run(std::uint32_t msgType, std::uint32_t netID, std::int32_t threadLifeTime);
    void Stop();
    bool GetHBThreadState() const { return thread_start_flag.load(); }

    std::atomic<bool> thread_start_flag{false};
    std::atomic<std::int32_t> client_heartbeat_rate{8000};
    std::atomic<std::uint32_t> msg_type{0};
    std::atomic<std::uint32_t> net_id{0};

    static std::array<std::uint8_t, 64> write_msg;
    static std::int32_t cur_write_length;
    static std::int32_t threadStackSize;
    static std::atomic<std::int32_t> heartbeat_lifetime;

    static Sleeper sleeper;
    // Heartbeat threads that have not ended yet, stopped ones included.
    static std::int32_t LiveThreads();

private:
    struct Start;
    static void* ThreadMain(void* arg);
    void Loop(std::uint64_t generation);
    // Stops the run of `generation` only; a newer run is left alone.
    void StopRun(std::uint64_t generation);
    bool IsCurrent(std::uint64_t generation) const;
    void WakeSleepers();

    // Every run has its own generation; a thread only ever acts for its own.
    std::atomic<std::uint64_t> generation_{0};
    // Held while a message is built and sent, and while a run starts or stops,
    // so no stopped run can send once Stop or Run has returned.
    std::mutex sendMu_;
    std::mutex sleepMu_;
    std::condition_variable sleepCv_;
};

}  // namespace wc
