#pragma once
// The hot update's batch download: it feeds the difference list one file
// per frame into the resource service's download queue, counts each file's
// completion once, keeps the resume list of an interrupted run, measures
// the speed and reports the batch's result exactly once.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "resource/download/DownResInfo.h"

namespace wc {

class ResService;

// The resume list of an interrupted run, in the writable folder.
inline constexpr const char* kTmpDownloadFile = "pack/rawpack/tmp_download.json";

class DownloadManager {
public:
    // Engine time in seconds (the driver's global clock in the client).
    using Clock = std::function<double()>;

    explicit DownloadManager(ResService& service, Clock clock = nullptr);

    void Reset();
    void AddBatchDownload(const DiffFileList& downloadList, DownloadAllComplete allCallback, FileType fileType);
    void Update();
    void EachFileDownloadComplete(const DownResInfo& dataInfo);
    static std::int32_t Hash(std::string_view str);

    float TotalDownSize() const { return _totalDownSize; }
    float ShowDownSize() const;
    float ShowDownSpeed() const { return _currentDownSpeed; }
    // Share of the batch done, in 0..1 (1 for a batch of no bytes), never
    // a NaN.
    float Progress() const;
    bool IsDownloading() const { return _isDownloading; }
    // The remote version written with the resume list.
    int remoteResVersion = 0;

private:
    void WriteResumeList();
    void Finish(DownloadResult result, const std::vector<std::string>& files);

    ResService& service_;
    Clock clock_;
    DownloadAllComplete _downloadAllCallback;
    bool _isDownloading = false;
    float _totalDownSize = 0;
    float _currentDownSpeed = 0;
    double _lastCalcTime = 0;
    std::int64_t _lastCalcDownSize = 0;
    std::int64_t _downloadSizeZeroPoint = 0;
    std::int64_t _sizeNoNeedDownload = 0;
    std::int64_t _totalBytes = 0;
    int _needDownloadCount = 0;
    int _actualDownloadCount = 0;
    std::array<float, 5> _historySpeedPerSec{};
    std::vector<std::string> _zipList;
    DiffFileList _downloadList;
    DiffFileList _unfinishList;
    // Paths already counted, by hash; equal hashes compare the paths.
    std::vector<std::pair<std::int32_t, std::string>> _checkCallbackList;
    int _downloadStoreCount = 0;
    // Bumped by every Reset: completions of an ended batch are dropped.
    std::uint64_t batch_ = 0;
    // Queue callbacks that outlive the manager find this expired.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace wc
