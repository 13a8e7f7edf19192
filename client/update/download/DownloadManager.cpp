/*
 * Runs one batch of downloads at a time. AddBatchDownload copies the list, and each Update moves
 * one entry from it to the resource service's queue, or completes it at once when the file on disk
 * is current. Both ways end in EachFileDownloadComplete, which counts successes until the batch is
 * full or stops at the first failure. Finish then resets the state and calls the batch's callback.
 * The queue's byte counter runs on across batches, so sizes are measured from a zero point taken
 * in Reset.
 */
#include "client/update/download/DownloadManager.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "resource/FileHelperEx.h"
#include "resource/ResService.h"
#include "resource/download/ResDownloadManager.h"

namespace wc {

namespace {

// Shown sizes are MiB with two decimals. Counting whole 8 KiB units made
// every pack under 8 KiB read "0.00" of "0.00": a size is rounded to the
// nearest hundredth instead, and a size with bytes in it to at least 0.01,
// so a small batch never shows as empty and a finished one shows the same
// figure done as in all.
float MiB(std::int64_t bytes) {
    if (bytes <= 0) return 0.0f;
    constexpr std::int64_t kMiB = 1 << 20;
    // Whole MiB and remainder are scaled apart, so the byte count is never multiplied by 100 as a
    // whole. 1572864 bytes give 100 + 50 = 150, shown as 1.50; 3000 bytes round to 0 and are
    // lifted to 0.01.
    const std::int64_t hundredths =
        std::max<std::int64_t>(1, bytes / kMiB * 100 + ((bytes % kMiB) * 100 + kMiB / 2) / kMiB);
    return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

}  // namespace

DownloadManager::DownloadManager(ResService& service, Clock clock) : service_(service), clock_(std::move(clock)) {
    if (!clock_) {
        const auto start = std::chrono::steady_clock::now();
        clock_ = [start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
    }
}

void DownloadManager::Reset() {
    // Queue callbacks carry the batch number they were made under, so this alone makes those still
    // pending stale.
    ++batch_;
    _totalDownSize = 0;
    _currentDownSpeed = 0;
    _needDownloadCount = 0;
    _actualDownloadCount = 0;
    _totalBytes = 0;
    _isDownloading = false;
    _downloadList = DiffFileList{};
    _unfinishList = DiffFileList{};
    _checkCallbackList.clear();
    if (_downloadStoreCount == 0) _downloadStoreCount = 200;
    ZLog::Log("temp_remain_list_update_per_file\t{0}", _downloadStoreCount);
    // Progress counts from here: bytes the queue stored for earlier batches must not show up in
    // the next one.
    _downloadSizeZeroPoint = service_.DownloadQueue().GetDownloadSizeForProgress();
    _sizeNoNeedDownload = 0;
}

void DownloadManager::AddBatchDownload(const DiffFileList& downloadList, DownloadAllComplete allCallback,
                                       FileType fileType) {
    Reset();
    _downloadList = downloadList;
    _downloadList.file_type = fileType;
    // The list's total, else (a reply without one) its entries' sizes.
    _totalBytes = downloadList.size;
    if (_totalBytes <= 0) {
        DiffFileList sum;
        for (const auto& [path, info] : downloadList.list) sum.AddSize(info.size);
        _totalBytes = sum.size;
    }
    _totalDownSize = MiB(_totalBytes);
    ZLog::Log("need to download: {0} M", _totalDownSize);
    _downloadAllCallback = std::move(allCallback);
    _needDownloadCount = static_cast<int>(downloadList.list.size());
    _isDownloading = true;
    _zipList.clear();
    if (fileType == FileType::ZipFile)
        for (const auto& [path, info] : downloadList.list) _zipList.push_back(path);
    if (!downloadList.list.empty()) {
        // Copied after file_type was set, because the completion step reads the type from this
        // list.
        _unfinishList = _downloadList;
    } else {
        // An empty list succeeds at once: the callback runs before AddBatchDownload returns.
        _isDownloading = false;
        Finish(DownloadResult::SUCCESS, {});
    }
}

void DownloadManager::Finish(DownloadResult result, const std::vector<std::string>& files) {
    // The batch ends before its callback runs, so the callback may start the
    // next batch and later completions of this one are dropped.
    auto cb = _downloadAllCallback;
    Reset();
    if (cb) cb(result, files);
}

void DownloadManager::Update() {
    if (!_downloadList.list.empty()) {
        auto it = _downloadList.list.begin();
        const std::string path = it->first;
        const DataInfo entry = it->second;
        // Taken off the list before anything else, since a completion below can end the batch and
        // replace the list.
        _downloadList.list.erase(it);
        DownResInfo info;
        static_cast<DataInfo&>(info) = entry;
        info.Path = path;
        info.OutputPath = Util::GetWritablePath(path);
        info.FileType = _downloadList.file_type;
        const std::uint64_t batch = batch_;
        std::weak_ptr<int> alive = alive_;
        info.Callback = MakeDownloadCallback([this, batch, alive](const DownResInfo& done) {
            // The order matters: batch_ may be read only once the manager is known to exist.
            if (!alive.expired() && batch == batch_) EachFileDownloadComplete(done);
        });
        std::error_code ec;
        // A file already on disk in the wanted version skips the queue. Its size is added
        // separately, as the queue's counter never sees it, and the progress would otherwise fall
        // short.
        if (!info.OutputPath.empty() && std::filesystem::exists(info.OutputPath, ec) &&
            !service_.CheckIsNeedUpdate(path, entry.version)) {
            info.Result = DownloadResult::SUCCESS;
            if (info.size <= 0) info.size = service_.GetRemoteResSize(path);
            _sizeNoNeedDownload += info.size;
            EachFileDownloadComplete(info);
            return;
        }
        info.Result = DownloadResult::UNHANDLE;
        service_.DownloadQueue().CreateNewLoadQuest(std::move(info));
    }
    if (_isDownloading) {
        const double now = clock_() * 1000.0;
        // The clock is turned into milliseconds, and a sample is taken at most once a second.
        if (now >= _lastCalcTime + 1000.0) {
            const std::int64_t counter = service_.DownloadQueue().GetDownloadSizeForSpeed();
            std::int64_t delta = 0;
            if (counter > _lastCalcDownSize) {
                delta = counter - _lastCalcDownSize;
                _lastCalcDownSize = counter;
            }
            const double previous = _lastCalcTime;
            _lastCalcTime = now;
            const double interval = now - previous;
            if (interval != 0) {
                // The oldest of five samples drops out. A sample is the counter's growth per
                // millisecond: 512000 in 1000 ms gives 512, which after four zero samples shows as
                // 102.4.
                for (std::size_t i = 0; i + 1 < _historySpeedPerSec.size(); ++i)
                    _historySpeedPerSec[i] = _historySpeedPerSec[i + 1];
                _historySpeedPerSec.back() = static_cast<float>(static_cast<double>(delta) / interval);
                float sum = 0;
                for (float s : _historySpeedPerSec) sum += s;
                _currentDownSpeed = sum / 5.0f;
            }
        }
    }
}

void DownloadManager::WriteResumeList() {
    nlohmann::json j = _unfinishList;
    FileHelperEx::Instance().WriteAllText(kTmpDownloadFile, j.dump(4));
    service_.SetTempVersion(remoteResVersion);
}

void DownloadManager::EachFileDownloadComplete(const DownResInfo& dataInfo) {
    if (!_isDownloading) return;  // the batch has ended: a late completion changes nothing
    if (dataInfo.Result == DownloadResult::SUCCESS) {
        const std::int32_t h = Hash(dataInfo.Path);
        // A path reported twice counts once; otherwise the batch could reach its count with files
        // still missing.
        for (const auto& [hash, path] : _checkCallbackList)
            if (hash == h && path == dataInfo.Path) return;
        _checkCallbackList.emplace_back(h, dataInfo.Path);
        auto it = _unfinishList.list.find(dataInfo.Path);
        if (it != _unfinishList.list.end()) {
            _unfinishList.size -= it->second.size;
            _unfinishList.list.erase(it);
        }
        ++_actualDownloadCount;
        // With 450 files and a store count of 200, the resume list is written after 200 and 400
        // successes, holding 250 and 50 entries. The last file never writes an empty list.
        if (_downloadStoreCount > 0 && _actualDownloadCount % _downloadStoreCount == 0 &&
            !_unfinishList.list.empty())
            WriteResumeList();
        if (_actualDownloadCount == _needDownloadCount) {
            // Gathered before Finish, whose Reset clears the file type. The local copy also
            // survives a callback that starts a new batch and so clears _zipList.
            std::vector<std::string> files;
            if (_unfinishList.file_type == FileType::ZipFile) files = _zipList;
            _isDownloading = false;
            Finish(DownloadResult::SUCCESS, files);
        }
        return;
    }
    // One failed file ends the whole batch with its result and no file list; files still queued
    // are then ignored when they complete.
    _isDownloading = false;
    Finish(dataInfo.Result, {});
}

std::int32_t DownloadManager::Hash(std::string_view str) {
    // Over UTF-16 code units, in wrapping 32-bit arithmetic.
    std::uint32_t h = 0;
    std::size_t i = 0;
    // For example "ab" gives 97 * 131 + 98 = 12805.
    auto unit = [&](std::uint32_t c) { h = h * 131u + c; };
    while (i < str.size()) {
        const auto c = static_cast<unsigned char>(str[i]);
        std::uint32_t cp = c;
        std::size_t n = 1;
        // The length tests keep the reads inside str; a sequence cut off at the end falls through
        // to a shorter form, at last to its single byte.
        if (c >= 0xF0 && i + 3 < str.size() + 0) {
            cp = ((c & 0x07u) << 18) | ((str[i + 1] & 0x3Fu) << 12) | ((str[i + 2] & 0x3Fu) << 6) | (str[i + 3] & 0x3Fu);
            n = 4;
        } else if (c >= 0xE0 && i + 2 < str.size()) {
            cp = ((c & 0x0Fu) << 12) | ((str[i + 1] & 0x3Fu) << 6) | (str[i + 2] & 0x3Fu);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < str.size()) {
            cp = ((c & 0x1Fu) << 6) | (str[i + 1] & 0x3Fu);
            n = 2;
        }
        // Code points above 0xFFFF count as two units: U+1F600 becomes 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800u + (cp >> 10));
            unit(0xDC00u + (cp & 0x3FFu));
        } else {
            unit(cp);
        }
        i += n;
    }
    return static_cast<std::int32_t>(h);
}

float DownloadManager::ShowDownSize() const {
    const std::int64_t stored = service_.DownloadQueue().GetDownloadSizeForProgress();
    // With the counter at 5 MiB on Reset and 8 MiB now, and 1 MiB skipped, this shows 4.00.
    return MiB(stored + _sizeNoNeedDownload - _downloadSizeZeroPoint);
}

// By bytes: the shown sizes are rounded, so a small batch's bar would jump.
float DownloadManager::Progress() const {
    // Reset zeroes the total, so this also reads 1 once a batch has ended.
    if (_totalBytes <= 0) return 1.0f;
    const std::int64_t done =
        service_.DownloadQueue().GetDownloadSizeForProgress() + _sizeNoNeedDownload - _downloadSizeZeroPoint;
    const float p = static_cast<float>(static_cast<double>(done) / static_cast<double>(_totalBytes));
    // Written as a negation so that a NaN, which fails every comparison, also ends up as 0.
    if (!(p >= 0)) return 0.0f;
    return p > 1.0f ? 1.0f : p;
}

}  // namespace wc
