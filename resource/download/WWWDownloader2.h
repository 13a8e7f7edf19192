#pragma once
// A pool of download worker threads. The main thread hands requests over
// (StartRequestGetEx) and takes one result per frame (OnUpdate); the workers
// run blocking HTTP GETs, check the MD5, store the file and resume large
// files by byte range.
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "resource/ResService.h"
#include "core/settings/Settings.h"
#include "resource/download/DownResInfo.h"
#include "resource/download/HttpFetch.h"

namespace wc {

class ResService;

// The most a body held in memory may bring when neither the request nor the
// remote version list gives a usable size (0 or less).
inline constexpr Setting kDownloadUnsizedLimitBytes{"download.unsized_limit_bytes", "33554432"};

// Wakes one waiter per Set; a Set with nobody waiting stays until taken.
class AutoResetEvent {
public:
    void Set();
    // Also wakes every waiter at once (used at shut-down).
    void SetAll();
    // True when signalled within the wait.
    bool WaitOne(int timeoutMs);

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool signalled_ = false;
    int broadcast_ = 0;
};

class WWWDownloader2 {
public:
    static constexpr std::size_t threadStackSize = 8192000;
    static constexpr std::int64_t sizeAllowResumeDownload = 10485760;
    static constexpr std::size_t downloadBufferSize = 32768;

    // Receives each result on the main thread (from OnUpdate).
    using CompleteFn = std::function<void(std::shared_ptr<DownResInfoEx>)>;
    // Builds the address of a request: (path, version, useBakUrl).
    using UrlFn = std::function<std::string(const std::string&, int, bool)>;

    WWWDownloader2(ResService& service, CompleteFn onComplete);
    ~WWWDownloader2();
    WWWDownloader2(const WWWDownloader2&) = delete;
    WWWDownloader2& operator=(const WWWDownloader2&) = delete;

    void Start(int threadNum);
    int StartRequestGetEx(const DownResInfo& request);
    int GetRequestId() { return _requestId++; }
    void OnUpdate();
    // Blocks until a result waits for OnUpdate or timeoutMs pass; true when
    // one waits. A main loop with nothing else to do sleeps here instead of
    // running empty frames on the cores the transfer needs.
    bool WaitForResponse(int timeoutMs);
    void SetThreadStartFlag(bool flag) { _threadStartFlag.store(flag); }
    // Whether the workers take requests: from Start until a stop or the quit.
    bool Started() const { return _threadStartFlag.load(); }
    void OnDestroy();
    std::int64_t GetDownloadSizeForSpeed() const { return _downloadSizeForSpeed.load(); }
    std::int64_t GetDownloadSizeForProgress() const { return _downloadSizeForProgress.load(); }

    // Threads created so far and how many of them still run.
    std::size_t ThreadCount() const { return _threads.size(); }
    std::size_t AliveCount() const;
    // Requests handed over and not yet taken by a worker.
    std::size_t PendingCount();
    // Replaces the address builder (tests; default Util::GetHTTPDownloadPath).
    void SetUrlBuilder(UrlFn fn) { urlFn_ = std::move(fn); }

private:
    struct Job {
        std::shared_ptr<DownResInfoEx> info;
        long timeoutMs = 120000;
        bool checkMd5 = false;
        // The SHA-256 a signed update requires of the file.
        ExpectedHash sha;
        // The most bytes the body may bring, and whether a list gave it.
        std::int64_t sizeLimit = 0;
        bool sizeListed = false;
        HttpFetch::MinRate minRate;
    };
    struct Worker {
        WWWDownloader2* owner = nullptr;
        int index = 0;
        pthread_t thread{};
        bool created = false;
        std::atomic<bool> alive{false};
    };
    static void* ThreadEntry(void* arg);
    bool CreateThread(Worker& w);
    void HandleHttpRequest(int index);
    void StartRequestInThread(Job& job, HttpFetch& fetch, std::string& md5Builder);
    void StartRequestWithBreakPoint(Job& job, HttpFetch& fetch);
    void GetStreamComplete(DownResInfoEx& info, std::vector<std::uint8_t> bytes);
    void AddToFinishQueue(std::shared_ptr<DownResInfoEx> info);
    // The MD5 must match: the service's switch, or script code with a known
    // checksum (a changed script is code run unchecked).
    static bool MustCheckMd5(const DownResInfo& info, bool checkSwitch);
    // False (and the reason logged) when a signed update requires another
    // SHA-256 than the one received.
    static bool Sha256Passes(const Job& job, const std::string& received);
    // The cap of a body whose size no list gives (kDownloadUnsizedLimitBytes).
    static std::int64_t UnsizedLimit();

    ResService& service_;
    CompleteFn onComplete_;
    UrlFn urlFn_;
    std::vector<std::unique_ptr<Worker>> _threads;
    AutoResetEvent DownloadEvent;
    std::atomic<bool> _threadStartFlag{false};
    // Set at quit: running transfers end at once, whatever their kind.
    std::atomic<bool> abort_{false};
    std::deque<Job> RequestQueue;
    std::deque<std::shared_ptr<DownResInfoEx>> ResponseQueue;
    std::mutex _httpThreadRequestLocker;
    std::mutex _httpThreadResponseLocker;
    std::condition_variable responseReady_;  // a result was queued (under the response lock)
    std::atomic<std::int64_t> _downloadSizeForSpeed{0};
    std::atomic<std::int64_t> _downloadSizeForProgress{0};
    int _requestId = 0;
};

}  // namespace wc
