#pragma once
// The resource service's download queue: requests merged per path, a front
// queue served by the front worker pool and a back queue served by the
// background pool, results drained once per frame on the main thread,
// retries through the front queue (to the backup content root), and the
// silent download of the remain list. Every operation here runs on the main
// thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/task/Task.h"
#include "resource/download/DownResInfo.h"
#include "resource/download/WWWDownloader2.h"

namespace wc {

class ResService;

class ResDownloadManager {
public:
    // Made by the service that owns it (ResService::DownloadQueue).
    explicit ResDownloadManager(ResService& service);
    ~ResDownloadManager();
    ResDownloadManager(const ResDownloadManager&) = delete;
    ResDownloadManager& operator=(const ResDownloadManager&) = delete;

    // Starts the download workers.
    void Start();
    // Per-frame step on the main thread: dispatch, results, retries.
    void Update(float deltaTime);
    // For a main loop that has nothing but downloads to run: returns at once
    // (true) when the next frame has work here (a request to hand over, a
    // result to take), else blocks until a worker delivers one or timeoutMs
    // pass (false).
    bool WaitForWork(int timeoutMs);
    // Drops every waiting request and stops the workers.
    void StopDownloadOrWriteFile();
    // Quit: stops everything and ends the workers.
    void OnDestroy();

    void CreateNewLoadQuest(const std::string& path, int priority, DownloadFileCompleteCallback callback);
    void CreateNewLoadQuest(DownResInfo data);
    std::uint64_t CombineLoadPriority(int priority);
    void AddToRequestMap(const DownResInfo& data);
    void UnHanlderResDownLoad();
    void HttpDownloadComplete(std::shared_ptr<DownResInfoEx> info);
    void AddToFinishQueue(std::shared_ptr<DownResInfoEx> info);
    std::int64_t GetDownloadSizeForSpeed() const { return m_downloader2.GetDownloadSizeForSpeed(); }
    std::int64_t GetDownloadSizeForProgress() const { return m_downloader2.GetDownloadSizeForProgress(); }
    void StopDownloadThread();
    void StartDownLoadResSilence(int threadNum);
    void StopDownLoadResSilence();
    void AddPriorResInfo(const std::string& path);
    void EachResDownload(const DownResInfo& info);
    void AllResDownLoad();

    // Frames the silent download waits between two requests.
    int BackGDownloadCntPerF = 10;
    // Marks the package full (the client configuration's level 40). Default:
    // the service's local level.
    std::function<void()> markFullPackage;

    // State, readable by callers and tests.
    int m_download_thread_num = 6;
    int m_download_max_retry_time = 3;
    bool SilentRunning() const { return silentTask_.IsRunning(); }
    bool DownloadFileStarted() const { return _bDownloadFile; }
    bool DoNotUpToFullPkg() const { return doNotUpToFullPkg; }
    bool HasAllResDownloadCallback() const { return static_cast<bool>(allResDownloadCallback); }
    void SetAllResDownloadCallback(std::function<void()> cb) { allResDownloadCallback = std::move(cb); }
    const std::map<std::uint64_t, DownResInfo>& FrontQueue() const { return m_unhandle_res_request_list; }
    const std::map<std::uint64_t, DownResInfo>& BackQueue() const { return m_unhandle_back_res_request_list; }
    const std::unordered_map<std::string, int>& Downloading() const { return m_downloading_list2; }
    const std::vector<std::string>& SilenceDownloadList() const { return silencedownloadList; }
    const std::string& ZwdbResName() const { return m_zwdb_res_name; }
    WWWDownloader2& FrontPool() { return m_downloader2; }
    WWWDownloader2* BackPool() { return m_back_downloader2.get(); }

private:
    // The silent download: an engine task, resumed once per frame.
    engine::Task SilentDownload();

    ResService& service_;
    std::uint64_t m_res_request_handle_count = 0;
    std::unordered_map<std::string, std::vector<DownloadFileCompleteCallback>> m_res_request_map;
    std::unordered_map<std::string, int> m_downloading_list2;
    std::map<std::uint64_t, DownResInfo> m_unhandle_res_request_list;
    std::map<std::uint64_t, DownResInfo> m_unhandle_back_res_request_list;
    std::unordered_map<std::string, std::uint64_t> m_unhandle_res_key_of_backlist;
    std::deque<std::shared_ptr<DownResInfoEx>> m_finish_queue;
    std::mutex m_finish_queue_locker;
    WWWDownloader2 m_downloader2;
    std::unique_ptr<WWWDownloader2> m_back_downloader2;
    std::vector<std::string> silencedownloadList;
    bool _bDownloadFile = false;
    bool doNotUpToFullPkg = false;
    std::function<void()> allResDownloadCallback;
    std::string m_zwdb_res_name;
    engine::TaskHandle silentTask_;
};

}  // namespace wc
