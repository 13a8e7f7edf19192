/*
 * Queues file requests by priority, hands them to the download pools and returns the end result to
 * the callers who asked for the file. A request waits in the front or the back queue, while
 * m_res_request_map keeps the callbacks under its path. Update sends waiting requests to a pool,
 * takes finished ones from a queue guarded by a mutex, and either calls the callbacks or queues
 * another try. Start must run first, or Update does nothing. The silent download is a task that
 * feeds the back queue over many frames.
 */
#include "resource/download/ResDownloadManager.h"

#include <set>

#include "core/helpers/StringUtil.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "resource/ResService.h"

namespace wc {

ResDownloadManager::ResDownloadManager(ResService& service)
    : service_(service),
      m_downloader2(service, [this](std::shared_ptr<DownResInfoEx> info) { HttpDownloadComplete(std::move(info)); }) {
    markFullPackage = [this] { service_.SetLocalLevel(40); };
}

ResDownloadManager::~ResDownloadManager() { OnDestroy(); }

void ResDownloadManager::Start() {
    ZLog::Log("Use {0} thread to download file", m_download_thread_num);
    m_downloader2.Start(m_download_thread_num);
    _bDownloadFile = true;
}

// Builds a queue key with the priority in the top byte and a running number below it, so equal
// priorities keep their order of arrival and no two keys are the same, which the erase by key in
// CreateNewLoadQuest relies on. Subtracting 10 turns priorities 0 to 9 into top bytes 0xF6 to
// 0xFF: 5 gives 0xFB and 8 gives 0xFE, so the more urgent one has the smaller key.
std::uint64_t ResDownloadManager::CombineLoadPriority(int priority) {
    ++m_res_request_handle_count;
    const std::uint64_t top = static_cast<std::uint64_t>(static_cast<std::int64_t>(priority) - 10) << 56;
    return m_res_request_handle_count | top;
}

void ResDownloadManager::CreateNewLoadQuest(const std::string& path, int priority,
                                            DownloadFileCompleteCallback callback) {
    DownResInfo data;
    // Normalised before the lookups, so md5, version and the map key belong to the same spelling
    // of the path.
    data.Path = Util::NormalizePath(path);
    data.priority = priority;
    data.md5 = service_.GetRemoteResMd5(data.Path);
    data.version = service_.GetRemoteResVersion(data.Path);
    data.Result = DownloadResult::UNHANDLE;
    data.OutputPath = Util::GetWritablePath(data.Path);
    data.size = 0;
    data.FileType = FileType::NormalFile;
    data.Callback = std::move(callback);
    CreateNewLoadQuest(std::move(data));
}

void ResDownloadManager::CreateNewLoadQuest(DownResInfo data) {
    data.Path = Util::NormalizePath(data.Path);
    if (!Util::IsSafeRelativePath(data.Path)) {
        // A listed path that would be stored outside the writable folder is
        // never fetched; its callers hear of it as a final failure.
        ZLog::LogError("[key-path] download refused, the path leaves the writable folder: {0}", data.Path);
        // Update finds callbacks through the map, so they are entered before the failure is
        // queued; FailedForGood then keeps Update from trying again.
        AddToRequestMap(data);
        auto info = std::make_shared<DownResInfoEx>();
        static_cast<DownResInfo&>(*info) = data;
        info->Callback = nullptr;
        info->Result = DownloadResult::FAILED;
        info->FailedForGood = true;
        info->Error = "path refused";
        AddToFinishQueue(std::move(info));
        return;
    }
    if (data.Path.ends_with("zwdb")) {
        if (!m_zwdb_res_name.empty() && m_zwdb_res_name != data.Path) {
            ZLog::LuaLog(1, FormatText("there are more than one zwdb to download. last[{0}]\tcurrent[{1}]",
                                       m_zwdb_res_name, data.Path));
        }
        m_zwdb_res_name = data.Path;
        data.OutputPath = Util::GetWritablePath(service_.GetDataDBPath());
        ZLog::Log("res end with 'zwdb', download to other path. res[{0}]\toutputPath[{1}]", data.Path,
                  data.OutputPath);
    }
    // A path in flight only gains a callback. One waiting in the back queue moves to the front
    // queue when a request with priority 6 or lower asks for it: queued at 8 and asked for at 5,
    // it gets a new key with top byte 0xFB. Otherwise a path already requested stays where it is.
    if (m_downloading_list2.find(data.Path) == m_downloading_list2.end()) {
        const bool requested = m_res_request_map.find(data.Path) != m_res_request_map.end();
        if (!requested) {
            std::uint64_t key = CombineLoadPriority(data.priority);
            if (data.priority > 6) {
                m_unhandle_res_key_of_backlist[data.Path] = key;
                m_unhandle_back_res_request_list.emplace(key, data);
            } else {
                m_unhandle_res_request_list.emplace(key, data);
            }
        } else if (data.priority <= 6) {
            auto back = m_unhandle_res_key_of_backlist.find(data.Path);
            if (back != m_unhandle_res_key_of_backlist.end()) {
                m_unhandle_back_res_request_list.erase(back->second);
                m_unhandle_res_key_of_backlist.erase(back);
                m_unhandle_res_request_list.emplace(CombineLoadPriority(data.priority), data);
            }
        }
    }
    AddToRequestMap(data);
}

// The entry is made even without a callback, because its presence marks the path as requested and
// Update needs it to accept the result.
void ResDownloadManager::AddToRequestMap(const DownResInfo& data) {
    auto& callbacks = m_res_request_map[data.Path];
    if (!data.Callback) return;
    for (const auto& cb : callbacks)
        if (cb == data.Callback) return;
    callbacks.push_back(data.Callback);
}

// Starts at most one request from each queue per call. The front queue is not held back by the
// number in flight, but the back queue is: with a thread number of 3 and 2 in flight, a front
// request makes it 3 and the back queue waits.
void ResDownloadManager::UnHanlderResDownLoad() {
    if (!m_unhandle_res_request_list.empty()) {
        auto it = m_unhandle_res_request_list.begin();
        DownResInfo request = std::move(it->second);
        m_unhandle_res_request_list.erase(it);
        int id = m_downloader2.StartRequestGetEx(request);
        m_downloading_list2.emplace(request.Path, id);
    }
    if (m_downloading_list2.size() < static_cast<std::size_t>(m_download_thread_num) &&
        !m_unhandle_back_res_request_list.empty()) {
        auto it = m_unhandle_back_res_request_list.begin();
        DownResInfo request = std::move(it->second);
        m_unhandle_back_res_request_list.erase(it);
        m_unhandle_res_key_of_backlist.erase(request.Path);
        // Until the silent download has made the background pool, the front
        // pool serves the back queue too.
        WWWDownloader2& pool = m_back_downloader2 ? *m_back_downloader2 : m_downloader2;
        int id = pool.StartRequestGetEx(request);
        m_downloading_list2.emplace(request.Path, id);
    }
}

bool ResDownloadManager::WaitForWork(int timeoutMs) {
    if (!m_unhandle_res_request_list.empty() || !m_unhandle_back_res_request_list.empty()) return true;
    {
        std::lock_guard<std::mutex> g(m_finish_queue_locker);
        if (!m_finish_queue.empty()) return true;
    }
    if (!m_back_downloader2) return m_downloader2.WaitForResponse(timeoutMs);
    // Two pools: short waits on each in turn.
    for (int waited = 0;; waited += 2) {
        // Each round may wait 1 ms per pool, hence the step of 2: a timeoutMs of 5 gives rounds at
        // 0, 2, 4 and 6, and false after the last.
        if (m_downloader2.WaitForResponse(1) || m_back_downloader2->WaitForResponse(1)) return true;
        if (waited >= timeoutMs) return false;
    }
}

void ResDownloadManager::HttpDownloadComplete(std::shared_ptr<DownResInfoEx> info) {
    ZLog::Log("HttpDownloadComplete: {0}", info->Path);
    AddToFinishQueue(std::move(info));
}

void ResDownloadManager::AddToFinishQueue(std::shared_ptr<DownResInfoEx> info) {
    std::lock_guard<std::mutex> g(m_finish_queue_locker);
    m_finish_queue.push_back(std::move(info));
}

void ResDownloadManager::Update(float) {
    if (_bDownloadFile) {
        if (allResDownloadCallback && m_unhandle_res_request_list.empty() &&
            m_unhandle_back_res_request_list.empty() && m_downloading_list2.empty()) {
            auto cb = std::move(allResDownloadCallback);
            allResDownloadCallback = nullptr;
            cb();
        }
        UnHanlderResDownLoad();
        m_downloader2.OnUpdate();
        if (m_back_downloader2) m_back_downloader2->OnUpdate();
        for (;;) {
            std::shared_ptr<DownResInfoEx> info;
            {
                // Held only for the take: a callback below may request a refused path, which locks
                // this mutex again in AddToFinishQueue.
                std::lock_guard<std::mutex> g(m_finish_queue_locker);
                if (m_finish_queue.empty()) break;
                info = std::move(m_finish_queue.front());
                m_finish_queue.pop_front();
            }
            // Must come before the callbacks, or a callback asking for this path again would find
            // it still in flight and queue nothing.
            m_downloading_list2.erase(info->Path);
            // A request that starts with RetryTime 0 gets four tries under a maximum of 3.
            if (info->Result == DownloadResult::SUCCESS || info->FailedForGood ||
                info->RetryTime >= m_download_max_retry_time) {
                const std::string path = Util::NormalizePath(info->Path);
                auto it = m_res_request_map.find(path);
                if (it == m_res_request_map.end()) {
                    // A result that arrives after StopDownloadOrWriteFile emptied the map has no
                    // callers left and is dropped.
                    ZLog::Log("[key-path] ResService callback error, not in callback queue  {0}", path);
                    continue;
                }
                // Taken out first: a callback may ask for the path again.
                std::vector<DownloadFileCompleteCallback> callbacks = std::move(it->second);
                m_res_request_map.erase(it);
                for (const auto& cb : callbacks)
                    if (cb && *cb) (*cb)(*info);
            } else {
                DownResInfo retry = *info;
                retry.RetryTime += 1;
                // A retry joins the front queue even if it came from the back one, but with its
                // old priority in the new key. The map entry stays, so the callbacks wait for the
                // final result.
                m_unhandle_res_request_list.emplace(CombineLoadPriority(retry.priority), retry);
                ZLog::Log("[key-path] Retry_Download_Resource: {0}", retry.Path);
            }
        }
    }
}

void ResDownloadManager::StopDownloadOrWriteFile() {
    ZLog::Log("[KeyPath]StopDownloadOrWriteFile");
    allResDownloadCallback = nullptr;
    StopDownLoadResSilence();
    m_res_request_map.clear();
    m_unhandle_res_request_list.clear();
    m_unhandle_back_res_request_list.clear();
    m_unhandle_res_key_of_backlist.clear();
    {
        std::lock_guard<std::mutex> g(m_finish_queue_locker);
        m_finish_queue.clear();
    }
    StopDownloadThread();
}

void ResDownloadManager::StopDownloadThread() {
    ZLog::Log("[KeyPath] stop download thread");
    m_downloader2.SetThreadStartFlag(false);
    if (m_back_downloader2) m_back_downloader2->SetThreadStartFlag(false);
}

void ResDownloadManager::OnDestroy() {
    StopDownLoadResSilence();
    allResDownloadCallback = nullptr;
    m_downloader2.OnDestroy();
    if (m_back_downloader2) m_back_downloader2->OnDestroy();
}

void ResDownloadManager::StartDownLoadResSilence(int threadNum) {
    ZLog::Log("[KeyPath] ResService.StartDownLoadResSilence  threadNum[{0}]", threadNum);
    // The pool is made once; a later call with another threadNum keeps it and only restarts the
    // task.
    if (!m_back_downloader2) {
        m_back_downloader2 = std::make_unique<WWWDownloader2>(
            service_, [this](std::shared_ptr<DownResInfoEx> info) { HttpDownloadComplete(std::move(info)); });
        m_back_downloader2->Start(threadNum);
    }
    // Two tasks would walk and clear the same silencedownloadList, so the running one is stopped.
    StopDownLoadResSilence();
    silentTask_ = engine::Tasks::Start(SilentDownload());
}

void ResDownloadManager::StopDownLoadResSilence() { engine::Tasks::Stop(silentTask_); }

void ResDownloadManager::AddPriorResInfo(const std::string& path) {
    for (const auto& p : silencedownloadList)
        if (p == path) return;
    silencedownloadList.push_back(path);
}

// Update calls this only with a final result. A failure can come before or after SilentDownload
// sets its completion callback: the flag keeps it from being set later, and the clearing removes
// one already set.
void ResDownloadManager::EachResDownload(const DownResInfo& info) {
    if (info.Result == DownloadResult::SUCCESS) return;
    ZLog::Log("[KeyPath] res download error  path[{0}]   error[{1}]", info.Path, DownloadResultName(info.Result));
    allResDownloadCallback = nullptr;
    doNotUpToFullPkg = true;
}

void ResDownloadManager::AllResDownLoad() {
    ZLog::Log("ResService AllResDownLoad");
    if (markFullPackage) markFullPackage();
    StopDownloadThread();
}

engine::Task ResDownloadManager::SilentDownload() {
    allResDownloadCallback = nullptr;
    // Two frames on, the remain and priority lists are read.
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    service_.ReloadRemainFileJson();
    // Covers paths added through AddPriorResInfo as well, so a path named in several lists is
    // queued once.
    std::set<std::string> present(silencedownloadList.begin(), silencedownloadList.end());
    std::size_t prior = 0;
    if (auto priority = service_.ReadResPriorityList()) {
        for (const auto& p : *priority) {
            if (present.insert(p).second) {
                silencedownloadList.push_back(p);
                ++prior;
            }
        }
    }
    std::vector<std::string> remain;
    std::set<std::string> seen;
    if (service_.remainFileList) {
        for (const auto& p : *service_.remainFileList) {
            if (!seen.insert(p).second) {
                ZLog::LogError("CheckRes ex:{0}", "an item with the same key has already been added: " + p);
                continue;
            }
            if (present.count(p) == 0) remain.push_back(p);
        }
    }
    for (auto& p : remain) silencedownloadList.push_back(std::move(p));
    ZLog::Log("[keypath]silencedownload list count: {0}", silencedownloadList.size());

    // One request every BackGDownloadCntPerF frames; files already up to
    // date are passed over, ten at most per frame.
    auto callback = MakeDownloadCallback([this](const DownResInfo& info) { EachResDownload(info); });
    int skipped = 0;
    // Walked by index with a copied path, because AddPriorResInfo may grow the vector while the
    // task is suspended.
    for (std::size_t i = 0; i < silencedownloadList.size(); ++i) {
        const std::string path = silencedownloadList[i];
        if (path.empty() || !service_.CheckIsNeedUpdate(path)) {
            if (++skipped >= 10) {
                skipped = 0;
                co_await engine::NextFrame{};
            }
            continue;
        }
        skipped = 0;
        const int priority = (path.find("/gui/") != std::string::npos || i < prior) ? 7 : 8;
        CreateNewLoadQuest(std::string(StringUtil::Trim(path)), priority, callback);
        for (int wait = 0; wait < BackGDownloadCntPerF; ++wait) co_await engine::NextFrame{};
    }
    // Set only after the last request is queued: between two requests the queues can run empty,
    // and Update would report completion too early.
    if (!doNotUpToFullPkg) allResDownloadCallback = [this] { AllResDownLoad(); };
    silencedownloadList.clear();
    ZLog::Log("[keypath] Add all res in download list");
}

}  // namespace wc
