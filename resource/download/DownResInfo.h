#pragma once
// One download request and its result, and the download lists of the hot
// update.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace wc {

enum class DownloadResult : std::int32_t {
    UNHANDLE = 0,
    SUCCESS = 1,
    FAILED = 2,
    TIME_OUT = 3,  // never delivered: a time-out arrives as FAILED
    MD5_NOT_MATCH = 4,
};
const char* DownloadResultName(DownloadResult r);

enum class FileType : std::int32_t {
    NormalFile = 0,  // stored at the writable path of Path and recorded in the update database
    ZipFile = 1,     // written to OutputPath as it came
};

// One file of a download list. Sizes are 64-bit: a pack may pass 2 GiB.
struct DataInfo {
    int priority = 0;
    std::string md5;
    int version = 0;
    std::int64_t size = 0;
};

struct DownResInfo;
// A completion callback. Callbacks are compared by identity: registering the
// same callback object twice for one path calls it once.
using DownloadFileCompleteCallback = std::shared_ptr<const std::function<void(const DownResInfo&)>>;
inline DownloadFileCompleteCallback MakeDownloadCallback(std::function<void(const DownResInfo&)> fn) {
    return std::make_shared<const std::function<void(const DownResInfo&)>>(std::move(fn));
}
// Completion of a whole batch download: overall result and the files.
using DownloadAllComplete = std::function<void(DownloadResult isSuccess, const std::vector<std::string>& file_list)>;

struct DownResInfo : DataInfo {
    DownResInfo() = default;
    DownResInfo(const DownResInfo&) = default;
    DownResInfo(DownResInfo&&) = default;
    DownResInfo& operator=(const DownResInfo&) = default;
    DownResInfo& operator=(DownResInfo&&) = default;
    // Callbacks are handed the worker's DownResInfoEx through this type.
    virtual ~DownResInfo() = default;

    std::string Path;
    int RetryTime = 0;
    // Failed for good: the queue hands the failure to the callbacks without
    // another try (a refused path, a transfer ended by stopping the workers).
    bool FailedForGood = false;
    DownloadFileCompleteCallback Callback;
    DownloadResult Result = DownloadResult::UNHANDLE;
    std::vector<std::uint8_t> Buffer;
    std::string OutputPath;
    wc::FileType FileType = wc::FileType::NormalFile;
    // Fetched into Buffer only: nothing is checked, stored or recorded (the
    // signed list and its document, checked by their caller).
    bool KeepInMemory = false;
};

// The copy of a request handed to a worker; the callbacks receive it.
struct DownResInfoEx : DownResInfo {
    int Id = 0;
    std::string Url;
    int ThreadId = 0;
    std::string Error;
};

struct DiffFileList {
    std::map<std::string, DataInfo> list;
    std::int64_t size = 0;
    FileType file_type = FileType::NormalFile;

    // Adds one entry's listed size to the running total. Sizes come from the
    // server: the total stops at the 64-bit maximum instead of wrapping to a
    // negative figure that would pass the free-space check, and a negative
    // size counts as nothing.
    void AddSize(std::int64_t entry) {
        if (entry <= 0) return;
        if (__builtin_add_overflow(size, entry, &size)) size = std::numeric_limits<std::int64_t>::max();
    }
};

// JSON forms (keys are the field names). Reading is lenient about missing
// members and refuses values of the wrong kind.
void to_json(nlohmann::json& j, const DataInfo& d);
void from_json(const nlohmann::json& j, DataInfo& d);
void to_json(nlohmann::json& j, const DiffFileList& d);
void from_json(const nlohmann::json& j, DiffFileList& d);

}  // namespace wc
