#pragma once
// The pack unzipper of the hot update: one worker thread that opens the
// downloaded zip packs in the writable folder, checks each entry's MD5
// against the remote list, writes each entry beside its place and renames
// it there, and records the new file versions. Requests and results pass
// through two queues, one lock each; the results are taken on the main
// thread by whoever drains DrainFinished.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wc {

class ResService;

class ZipLoader {
public:
    enum class UnzipResult : int {
        Waiting = 0,
        Success = 1,
        UnzipError = 2,
        ResMd5Error = 3,
        ResWriteError = 4,
        UserCancel = 5,
        // An entry could not be written for want of space (a full disk).
        ResNoSpace = 6,
    };
    using UnzipCallback = std::function<void(UnzipResult)>;

    struct UnzipRequest {
        int Id = 0;
        std::vector<std::string> FileList;
        UnzipCallback UnzipCallbackList;
        UnzipResult Result = UnzipResult::Waiting;
    };

    explicit ZipLoader(ResService& service);
    ~ZipLoader();
    ZipLoader(const ZipLoader&) = delete;
    ZipLoader& operator=(const ZipLoader&) = delete;

    // Queues the packs (paths relative to the writable folder); the worker
    // starts with the first request. Answers the request id.
    int UnzipFile(std::vector<std::string> fileList, UnzipCallback callback);
    int GetTaskId() { return _taskId++; }
    // Main thread: takes every finished request and calls its callback.
    void DrainFinished();
    // Runs one request on the calling thread (the worker's own step).
    void Unzip(UnzipRequest& request);
    // At quit: the worker ends after the entry it is writing (file and
    // record) and takes no further request; waits up to limit for it. False
    // (logged) when it did not end in time.
    bool Stop(std::chrono::milliseconds limit);

private:
    void HandleZipRequest();
    // One pack; false when the pack could not be opened or read (the
    // request stops).
    bool UnzipPack(const std::string& pack, UnzipRequest& request, std::vector<std::uint8_t>& buffer);

    ResService& service_;
    std::deque<UnzipRequest> _unzipList;
    std::mutex _unzipLocker;
    std::deque<UnzipRequest> _unzipFinishList;
    std::mutex _unzipfinishLocker;
    std::thread _zipThread;
    // The auto-reset wake-up of the worker.
    std::condition_variable unzipEvent_;
    bool unzipEventSet_ = false;
    bool _threadStartFlag = false;
    int _taskId = 0;
    // Set by Stop: the worker ends between entries.
    std::atomic<bool> stopping_{false};
    // The worker has returned (guarded by _unzipLocker, signalled on
    // workerEnded_).
    bool workerDone_ = false;
    std::condition_variable workerEnded_;
};

}  // namespace wc
