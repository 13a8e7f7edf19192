/*
 * Runs a pool of worker threads that download files, check and store them, and hand the outcomes
 * back to a polling thread. StartRequestGetEx puts a Job on RequestQueue and sets DownloadEvent; a
 * worker in HandleHttpRequest takes it and fetches it into memory, or straight to disk with resume
 * when its size passes sizeAllowResumeDownload. The finished info goes on ResponseQueue, from
 * which OnUpdate passes it to the completion callback. Each queue has its own lock, not held
 * during a transfer or a callback. Start must run before jobs are served, and OnDestroy stops and
 * joins the workers.
 */
#include "resource/download/WWWDownloader2.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/crypto/Md5.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "resource/FileHelperEx.h"
#include "resource/ResService.h"
#include "resource/download/HttpFetch.h"
#include "resource/download/StreamMd5.h"

namespace wc {

namespace fs = std::filesystem;

// ---- the event -----------------------------------------------------------------

void AutoResetEvent::Set() {
    {
        std::lock_guard<std::mutex> g(m_);
        signalled_ = true;
    }
    cv_.notify_one();
}

// Counts up instead of setting the flag, because the first waiter to wake would clear the flag and
// leave the others asleep.
void AutoResetEvent::SetAll() {
    {
        std::lock_guard<std::mutex> g(m_);
        ++broadcast_;
    }
    cv_.notify_all();
}

// Takes the signal if there is one, so one Set releases one waiter. A broadcast counts only if it
// comes after the wait began, since the counter is compared with its value on entry; one sent
// earlier is not seen. Returns false on a timeout.
bool AutoResetEvent::WaitOne(int timeoutMs) {
    std::unique_lock<std::mutex> g(m_);
    const int seen = broadcast_;
    bool woke = cv_.wait_for(g, std::chrono::milliseconds(timeoutMs),
                             [&] { return signalled_ || broadcast_ != seen; });
    if (signalled_) {
        signalled_ = false;
        return true;
    }
    return woke;
}

// ---- the pool --------------------------------------------------------------------

WWWDownloader2::WWWDownloader2(ResService& service, CompleteFn onComplete)
    : service_(service), onComplete_(std::move(onComplete)) {
    urlFn_ = [](const std::string& path, int version, bool bak) {
        return Util::GetHTTPDownloadPath(path, version, bak);
    };
}

WWWDownloader2::~WWWDownloader2() { OnDestroy(); }

void* WWWDownloader2::ThreadEntry(void* arg) {
    auto* w = static_cast<Worker*>(arg);
    w->owner->HandleHttpRequest(w->index);
    // Last touch of the worker record: Start takes a false here as leave to join the thread and
    // make a new one in its place.
    w->alive.store(false);
    return nullptr;
}

bool WWWDownloader2::CreateThread(Worker& w) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, threadStackSize);
    // Set before the thread exists. Set afterwards, it could overwrite the false of a thread that
    // had already ended, and Start would never replace that worker.
    w.alive.store(true);
    int rc = pthread_create(&w.thread, &attr, &ThreadEntry, &w);
    pthread_attr_destroy(&attr);
    w.created = rc == 0;
    if (rc != 0) {
        w.alive.store(false);
        ZLog::LogError("HttpRequest Thread {0} could not be created", w.index);
    }
    return w.created;
}

// Brings the pool up to threadNum live workers and never shrinks it. With four workers present,
// Start(6) replaces any of indices 0 to 3 that has ended and adds 4 and 5. The two flags must be
// set first, or a new worker would find the stop still in force and leave its loop at once.
void WWWDownloader2::Start(int threadNum) {
    _threadStartFlag.store(true);
    abort_.store(false);
    for (int i = 0; i < threadNum; ++i) {
        if (_threads.size() < static_cast<std::size_t>(threadNum) && static_cast<std::size_t>(i) >= _threads.size()) {
            // Held by pointer, so the address given to the thread stays valid when the vector
            // grows.
            auto w = std::make_unique<Worker>();
            w->owner = this;
            w->index = i;
            CreateThread(*w);
            _threads.push_back(std::move(w));
        } else if (static_cast<std::size_t>(i) < _threads.size() && !_threads[i]->alive.load()) {
            Worker& w = *_threads[i];
            // An ended thread still has to be joined to release its resources before its handle is
            // overwritten.
            if (w.created) pthread_join(w.thread, nullptr);
            w.created = false;
            CreateThread(w);
        }
    }
    ZLog::Log("key-path>>>>HttpRequest Start With {0} Thread", threadNum);
}

std::size_t WWWDownloader2::AliveCount() const {
    return static_cast<std::size_t>(
        std::count_if(_threads.begin(), _threads.end(), [](const auto& w) { return w->alive.load(); }));
}

std::size_t WWWDownloader2::PendingCount() {
    std::lock_guard<std::mutex> g(_httpThreadRequestLocker);
    return RequestQueue.size();
}

// Fixes everything the transfer depends on (URL, timeout, check switch, expected SHA-256, size
// limit, minimum rate) at the time of the call, so a setting changed later does not reach a job
// already queued. A RetryTime above 0 asks for the backup URL. Returns the id given to the
// request.
int WWWDownloader2::StartRequestGetEx(const DownResInfo& request) {
    Job job;
    job.info = std::make_shared<DownResInfoEx>();
    static_cast<DownResInfo&>(*job.info) = request;
    job.info->Id = _requestId++;
    job.info->Url = urlFn_(request.Path, request.version, request.RetryTime > 0);
    job.timeoutMs = static_cast<long>(service_.ResDownloadTimeoutSecond) * 1000L;
    job.checkMd5 = service_.BCheckMd5;
    if (!request.KeepInMemory) job.sha = service_.ExpectedSha256(request.Path);
    // A listed size of 0 or less says nothing about the file: the cap bounds
    // the body then.
    job.sizeListed = request.size > 0;
    job.sizeLimit = job.sizeListed ? request.size : UnsizedLimit();
    job.minRate = HttpFetch::MinRate::FromSettings();
    // Read now, because the job is moved into the queue below.
    const int id = job.info->Id;
    ZLog::Log("[key-path]WWWDownloader2 Request Enqueue {0}", job.info->Url);
    {
        std::lock_guard<std::mutex> g(_httpThreadRequestLocker);
        RequestQueue.push_back(std::move(job));
    }
    // Several Sets before a worker wakes merge into one signal. No job is lost by that: a worker
    // goes on taking jobs until the queue is empty, and idle ones look again after their wait
    // times out.
    DownloadEvent.Set();
    return id;
}

// Delivers at most one result per call, in the order the workers finished. The callback runs after
// the lock is released, so it may queue new requests and does not hold up workers that are
// delivering.
void WWWDownloader2::OnUpdate() {
    std::shared_ptr<DownResInfoEx> info;
    {
        std::lock_guard<std::mutex> g(_httpThreadResponseLocker);
        if (ResponseQueue.empty()) return;
        info = std::move(ResponseQueue.front());
        ResponseQueue.pop_front();
    }
    if (onComplete_) onComplete_(std::move(info));
}

void WWWDownloader2::OnDestroy() {
    if (_threads.empty()) return;
    ZLog::Log("WWWDownloader2 OnDestroy");
    // The flags go first, so that a worker woken by the broadcast sees them and leaves. A running
    // transfer sees abort_ through its stop callback, and the joins wait for it. Results already
    // delivered stay in ResponseQueue.
    _threadStartFlag.store(false);
    abort_.store(true);
    DownloadEvent.SetAll();
    for (auto& w : _threads) {
        if (w->created) pthread_join(w->thread, nullptr);
        w->created = false;
    }
    _threads.clear();
}

void WWWDownloader2::AddToFinishQueue(std::shared_ptr<DownResInfoEx> info) {
    // Logged before the move below empties the pointer.
    ZLog::Log("WWWDownloader2 Response Enqueue url: {0} ", info->Path);
    {
        std::lock_guard<std::mutex> g(_httpThreadResponseLocker);
        ResponseQueue.push_back(std::move(info));
    }
    responseReady_.notify_all();
}

// Only waits and leaves the result in the queue for OnUpdate. Returns at once when one is already
// there.
bool WWWDownloader2::WaitForResponse(int timeoutMs) {
    std::unique_lock<std::mutex> g(_httpThreadResponseLocker);
    return responseReady_.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return !ResponseQueue.empty(); });
}

// ---- worker side -------------------------------------------------------------------

void WWWDownloader2::HandleHttpRequest(int index) {
    ZLog::Log("HttpRequest Thread {0} Start", index);
    // One fetcher per worker, reused for all its jobs and shared with no other thread.
    HttpFetch fetch;
    std::string md5Builder;
    while (_threadStartFlag.load() && !abort_.load()) {
        std::optional<Job> job;
        {
            std::lock_guard<std::mutex> g(_httpThreadRequestLocker);
            if (!RequestQueue.empty()) {
                job = std::move(RequestQueue.front());
                RequestQueue.pop_front();
            }
        }
        if (!job) {
            // The timeout bounds the delay when a broadcast falls between the loop's flag test and
            // this wait: the flags are read again within half a second.
            DownloadEvent.WaitOne(500);
            continue;
        }
        job->info->ThreadId = index;
        StartRequestInThread(*job, fetch, md5Builder);
    }
    ZLog::Log("[KeyPath] Download thread {0} stop", index);
}

// With the switch off, script code is still checked if the list gives a digest for it; other files
// are then accepted with whatever digest they turn out to have.
bool WWWDownloader2::MustCheckMd5(const DownResInfo& info, bool checkSwitch) {
    if (checkSwitch) return true;
    return !info.md5.empty() && ResService::IsScriptCode(info.Path);
}

// A required digest that is not known refuses the file instead of letting it through. A failed
// hash, which arrives here as an empty string, cannot match either, as the expected value is not
// empty by then.
bool WWWDownloader2::Sha256Passes(const Job& job, const std::string& received) {
    if (!job.sha.required) return true;
    const DownResInfoEx& info = *job.info;
    if (job.sha.sha256.empty()) {
        ZLog::LogError("[KeyPath]sha256 error    path[{0}]   not named by a verified update list", info.Path);
        return false;
    }
    if (received == job.sha.sha256) return true;
    ZLog::LogError("[KeyPath]sha256 error    path[{0}]   signed_sha256[{1}] really_download_sha256[{2}]", info.Path,
                   job.sha.sha256, received);
    return false;
}

namespace {
std::string Lower(std::string s) {
    // Taken as unsigned char because tolower is undefined for negative values, which a plain char
    // can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Feeds the first `length` bytes of `file` (the part a resumed transfer
// goes on after) into the digest.
bool HashPrefix(const std::string& file, std::int64_t length, StreamMd5& md5, StreamMd5* sha, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file;
        return false;
    }
    std::vector<char> chunk(StreamMd5::kBlockSize);
    while (length > 0) {
        // Reads whole blocks and then the rest: 2.5 MiB is read as 1, 1 and 0.5 MiB. A short read
        // is an error, since a digest over fewer bytes would not fit the offset the transfer
        // resumes from.
        const auto want = static_cast<std::streamsize>(std::min<std::int64_t>(length, static_cast<std::int64_t>(chunk.size())));
        in.read(chunk.data(), want);
        if (in.gcount() != want) {
            error = "cannot read " + file;
            return false;
        }
        md5.Update(reinterpret_cast<const std::uint8_t*>(chunk.data()), static_cast<std::size_t>(want));
        if (sha) sha->Update(reinterpret_cast<const std::uint8_t*>(chunk.data()), static_cast<std::size_t>(want));
        length -= want;
    }
    return true;
}
std::string PassesListedSize(std::int64_t size) {
    return "the body passes its listed size of " + std::to_string(size) + " bytes";
}
std::string PassesLimit(std::int64_t limit, bool listed) {
    return listed ? PassesListedSize(limit)
                  : "the body passes " + std::to_string(limit) + " bytes, the limit for a file of unknown size";
}
}  // namespace

// A setting of 0 or less falls back to 32 MiB, so the limit is always positive and cannot be
// switched off.
std::int64_t WWWDownloader2::UnsizedLimit() {
    const std::int64_t n = DownloadSettingNumber(kDownloadUnsizedLimitBytes, 33554432);
    return n > 0 ? n : 33554432;
}

// Sends large files to the resuming path and fetches the others whole into memory. A file of
// unknown size counts as small and is held to the job's size limit. Each path through here puts
// exactly one result on the queue.
void WWWDownloader2::StartRequestInThread(Job& job, HttpFetch& fetch, std::string& md5Builder) {
    DownResInfoEx& info = *job.info;
    if (info.size > sizeAllowResumeDownload) {
        StartRequestWithBreakPoint(job, fetch);
        return;
    }
    std::vector<std::uint8_t> bytes;
    if (info.size > 0) bytes.reserve(static_cast<std::size_t>(info.size));
    // Hashed as the bytes arrive, on this worker: the digest is ready with
    // the last byte.
    Md5 md5;
    std::optional<Sha256> sha;
    if (job.sha.required) sha.emplace();
    bool noBody = false;
    auto stop = [this] { return abort_.load(); };
    auto head = [&](long status, std::int64_t) {
        // Returning false ends the transfer, which then looks like any other stop; the flag keeps
        // the empty answer apart so that it gets its own error.
        if (status == 204) {
            noBody = true;
            return false;
        }
        // Only a whole-file answer is the file.
        return status == 200;
    };
    // A body longer than its listed size (or, with none, than the cap) is
    // refused as it passes it, before it can take more memory than the file
    // should.
    bool tooLong = false;
    auto body = [&](const std::uint8_t* d, std::size_t n) {
        // Tested before the copy. With a limit of 100 and 96 bytes held, a chunk of 4 fits exactly
        // and one of 5 is refused.
        if (static_cast<std::uint64_t>(bytes.size()) + n > static_cast<std::uint64_t>(job.sizeLimit)) {
            tooLong = true;
            return false;
        }
        bytes.insert(bytes.end(), d, d + n);
        md5.Update(d, n);
        if (sha) sha->Update(d, n);
        _downloadSizeForSpeed.fetch_add(static_cast<std::int64_t>(n));
        return true;
    };
    HttpFetch::Answer a = fetch.Get(info.Url, -1, job.timeoutMs, stop, head, body, job.minRate);
    if (noBody) {
        ZLog::LogWarning("receive stream is null!!");
        info.Result = DownloadResult::FAILED;
        info.Error = "receive stream is null!!";
        AddToFinishQueue(job.info);
        return;
    }
    // The refusal came from the body callback, so the fetcher's own error would not tell the
    // cause.
    if (tooLong) {
        a.ok = false;
        a.webError = false;
        a.error = PassesLimit(job.sizeLimit, job.sizeListed);
    }
    if (!a.ok) {
        if (a.webError) {
            ZLog::LogWarning("http request WebException {0} error {1}", info.Path, a.error);
        } else {
            // The head callback refused the status, which the fetcher reports only as a stop. A
            // 404 becomes "unexpected status 404" here, while a stop during a 200 answer keeps its
            // text.
            if (a.error == "download stopped" && a.status != 0 && a.status != 200)
                a.error = "unexpected status " + std::to_string(a.status);
            ZLog::LogWarning("http request Exception {0} error {1}", info.Path, a.error);
        }
        info.Error = a.error;
        info.Result = DownloadResult::FAILED;
        AddToFinishQueue(job.info);
        return;
    }
    md5Builder = md5.Final();
    if (md5Builder.empty()) ZLog::LogError("MD5BufferInThread() fail, error:{0}", md5.error());
    // Bytes kept in memory go back to the requester without a digest comparison and are not
    // stored.
    if (info.KeepInMemory) {
        info.Result = DownloadResult::SUCCESS;
        info.size = static_cast<std::int64_t>(bytes.size());
        info.Buffer = std::move(bytes);
    } else if (!Sha256Passes(job, sha ? sha->Final() : std::string())) {
        info.Result = DownloadResult::MD5_NOT_MATCH;
    } else if (MustCheckMd5(info, job.checkMd5)) {
        if (md5Builder == Lower(info.md5)) {
            info.Result = DownloadResult::SUCCESS;
            GetStreamComplete(info, std::move(bytes));
        } else {
            ZLog::LogWarning("[KeyPath]md5 error    path[{0}]   need_to_public_md5[{1}] really_download_md5[{2}]",
                             info.Path, info.md5, md5Builder);
            info.Result = DownloadResult::MD5_NOT_MATCH;
        }
    } else {
        // Nothing to compare with, so the computed digest is the one stored with the file.
        info.md5 = md5Builder;
        info.Result = DownloadResult::SUCCESS;
        GetStreamComplete(info, std::move(bytes));
    }
    AddToFinishQueue(job.info);
}

// Stores a body that passed its checks; Result must already be SUCCESS, or only the size and
// buffer are filled in. Normal files go to the service with version and digest, other types to
// OutputPath. A failed write turns the result into FAILED. Runs on a worker thread, so the service
// is called from several threads. Progress counts the bytes only once stored, while the speed
// counter took them on arrival.
void WWWDownloader2::GetStreamComplete(DownResInfoEx& info, std::vector<std::uint8_t> bytes) {
    info.size = static_cast<std::int64_t>(bytes.size());
    info.Buffer = std::move(bytes);
    if (info.Result != DownloadResult::SUCCESS) return;
    bool ok = false;
    if (info.FileType == FileType::NormalFile) {
        ok = service_.UpdateResData(info.Path, info.version, info.md5, info.Buffer);
    } else {
        ok = !info.OutputPath.empty() && FileHelperEx::WriteFile(info.Buffer, info.OutputPath, false);
    }
    if (ok) {
        _downloadSizeForProgress.fetch_add(static_cast<std::int64_t>(info.Buffer.size()));
    } else {
        info.Result = DownloadResult::FAILED;
        info.Error = "write to file failed";
    }
}

// Downloads straight into the output file, which doubles as its own partial copy. A sidecar beside
// it holds the version being fetched and marks the file as unfinished, so a later try can tell
// whether the bytes on disk belong to the same version. After the transfer the length is checked
// first, then the digests, and only then is the version recorded with the service.
void WWWDownloader2::StartRequestWithBreakPoint(Job& job, HttpFetch& fetch) {
    DownResInfoEx& info = *job.info;
    // Retried by the queue as small files are (the retries on the backup
    // root); each try goes on from what is on disk.
    const std::string T = info.OutputPath;
    const std::string S = T + ".version";
    auto stop = [this] { return abort_.load() || !_threadStartFlag.load(); };
    // Puts the failed result on the queue, so each caller must return straight after it or the job
    // would be answered twice.
    auto fail = [&](const std::string& error, bool web) {
        // A transfer ended by stopping the workers is final: no worker would
        // take its retry.
        if (stop()) info.FailedForGood = true;
        if (web)
            ZLog::LogWarning("http request WebException {0} error {1}", info.Path, error);
        else
            ZLog::LogWarning("http request Exception path[{0}] error[{1}] stacktrace[{2}]", info.Path, error, "");
        info.Error = error;
        info.Result = DownloadResult::FAILED;
        AddToFinishQueue(job.info);
    };
    if (T.empty()) {
        fail("no output path", false);
        return;
    }
    std::error_code ec;
    const std::string versionText = std::to_string(info.version);
    auto readSidecar = [&]() -> std::string {
        std::ifstream in(S, std::ios::binary);
        // A missing sidecar gives a text that no decimal version can equal, so it never counts as
        // a match.
        if (!in) return std::string("\x01");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto writeSidecar = [&]() {
        std::ofstream out(S, std::ios::binary | std::ios::trunc);
        out << versionText;
        return static_cast<bool>(out);
    };
    const bool exists = fs::is_regular_file(T, ec);
    // For version 7, a file whose sidecar reads "7" is kept and continued. One with "6", or with
    // no sidecar, is removed and fetched from the start.
    if (!(exists && readSidecar() == versionText)) {
        if (exists) {
            fs::remove(T, ec);
        } else if (!FileHelperEx::CreateParentDirectory(T)) {
            fail("cannot create the folder of " + T, false);
            return;
        }
        // Written before the first byte of the file, so that a transfer cut off at any later point
        // can be recognised and resumed.
        if (!writeSidecar()) {
            fail("cannot write " + S, false);
            return;
        }
    }
    std::int64_t L = fs::is_regular_file(T, ec) ? static_cast<std::int64_t>(fs::file_size(T, ec)) : 0;
    if (L > info.size) {
        // Longer than the file can be: not a prefix of it.
        fs::remove(T, ec);
        L = 0;
    }
    // Hashed on a second thread while the bytes arrive; what is already on
    // disk is the one part read back, as the transfer goes on after it.
    StreamMd5 md5Stream;
    std::optional<StreamMd5> shaStream;
    if (job.sha.required) shaStream.emplace(true);
    std::string prefixError;
    // The digests depend on byte order, so the part on disk must go in before the first new byte
    // arrives.
    if (L > 0 && !HashPrefix(T, L, md5Stream, shaStream ? &*shaStream : nullptr, prefixError)) {
        fail(prefixError, false);
        return;
    }
    // With a size of 10,000,000 and 4,000,000 on disk, 6,000,000 remain and the request starts at
    // offset 4,000,000. A file already at full length skips the transfer and is only checked.
    const std::int64_t remaining = info.size - L;
    if (remaining >= 1) {
        // The file changes from here on: no record may name it meanwhile.
        service_.ForgetRes(info.Path);
        std::ofstream out(T, std::ios::binary | std::ios::app);
        if (!out) {
            fail("cannot open " + T, false);
            return;
        }
        _downloadSizeForProgress.fetch_add(L);
        std::string headError;
        std::int64_t have = L;  // bytes of the file so far
        auto head = [&](long status, std::int64_t rangeStart) {
            // The stream appends, so a partial answer is usable only if it starts exactly where
            // the file ends; any other start would leave a gap or a repeat.
            if (status == 206 && rangeStart == L) return true;
            if (status == 200) {
                // The whole file: what is on disk is not kept.
                have = 0;
                // The digests already hold the old prefix and must drop it along with the file, or
                // they would cover bytes that are no longer there.
                md5Stream.Reset();
                if (shaStream) shaStream->Reset();
                out.close();
                out.open(T, std::ios::binary | std::ios::trunc);
                if (!out) {
                    headError = "cannot open " + T;
                    return false;
                }
                return true;
            }
            headError = status == 206 ? "answer range starts at " + std::to_string(rangeStart) + ", not at " +
                                            std::to_string(L)
                                      : "unexpected status " + std::to_string(status);
            return false;
        };
        bool writeFailed = false;
        bool tooLong = false;
        auto body = [&](const std::uint8_t* d, std::size_t n) {
            // Tested before the write, so the file on disk never grows past its listed size
            // through this transfer.
            if (have + static_cast<std::int64_t>(n) > info.size) {
                tooLong = true;
                return false;
            }
            have += static_cast<std::int64_t>(n);
            out.write(reinterpret_cast<const char*>(d), static_cast<std::streamsize>(n));
            // Flushed per chunk so that a write error shows here and stops the transfer, and a
            // later try finds the bytes in the file. Hashing follows the write, so the digest
            // takes in only bytes that were written.
            out.flush();
            if (!out) {
                writeFailed = true;
                return false;
            }
            md5Stream.Update(d, n);
            if (shaStream) shaStream->Update(d, n);
            _downloadSizeForSpeed.fetch_add(static_cast<std::int64_t>(n));
            _downloadSizeForProgress.fetch_add(static_cast<std::int64_t>(n));
            return true;
        };
        HttpFetch::Answer a = fetch.Get(info.Url, L, job.timeoutMs, stop, head, body, job.minRate);
        out.close();
        if (!a.ok) {
            // A callback that returns false reaches this point as a general stop, so the cause it
            // noted replaces the error text. In the other failures the file and its sidecar stay,
            // and the next try resumes from them.
            if (tooLong) {
                // Not the listed file: start over next time.
                fs::remove(T, ec);
                fs::remove(S, ec);
                a.error = PassesListedSize(info.size);
                a.webError = false;
            } else if (writeFailed) a.error = "write to file failed " + T;
            else if (!headError.empty()) a.error = headError;
            fail(a.error, a.webError);
            return;
        }
        // The transfer is complete and the stream closed, so the file no longer counts as a
        // partial one.
        fs::remove(S, ec);
    }
    // A missing file gives -1, which no listed size on this path can equal.
    const std::int64_t got = fs::is_regular_file(T, ec) ? static_cast<std::int64_t>(fs::file_size(T, ec)) : -1;
    if (got != info.size) {
        // Never hand on a file whose parts do not add up; start over next time.
        fs::remove(T, ec);
        fs::remove(S, ec);
        fail("file length " + std::to_string(got) + " is not the expected " + std::to_string(info.size), false);
        return;
    }
    std::string md5 = md5Stream.Final();
    if (md5.empty()) ZLog::LogError("md5file() fail, error:{0}", md5Stream.error());
    if (!Sha256Passes(job, shaStream ? shaStream->Final() : std::string())) {
        info.Result = DownloadResult::MD5_NOT_MATCH;
        // Version 0 is recorded in place of the listed one and the file is removed, so the next
        // try finds no bytes to resume from.
        service_.UpdateRes(info.Path, 0, md5);
        fs::remove(T, ec);
    } else if (MustCheckMd5(info, job.checkMd5)) {
        // A failed hash leaves md5 empty and must not pass, even against an empty listed digest.
        if (!md5.empty() && md5 == Lower(info.md5)) {
            info.Result = DownloadResult::SUCCESS;
            service_.UpdateRes(info.Path, info.version, md5);
        } else {
            ZLog::LogError("[KeyPath]md5 error    path[{0}]   need_to_public_md5[{1}] really_download_md5[{2}]",
                           info.Path, info.md5, md5);
            info.Result = DownloadResult::MD5_NOT_MATCH;
            service_.UpdateRes(info.Path, 0, md5);
            fs::remove(T, ec);
        }
    } else {
        info.md5 = md5;
        info.Result = DownloadResult::SUCCESS;
        service_.UpdateRes(info.Path, info.version, md5);
    }
    AddToFinishQueue(job.info);
}

}  // namespace wc
