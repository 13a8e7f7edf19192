/*
 * Unpacks downloaded packs on one worker thread and replaces a resource only once its new bytes
 * are whole and checked. UnzipFile queues a request and wakes HandleZipRequest, which runs it
 * through Unzip and UnzipPack without holding a lock, then puts it in the finished queue.
 * DrainFinished calls the callbacks on the thread of its caller. A request starts as Success and
 * failures overwrite that, so one bad entry marks the whole request even when later entries
 * succeed. Stop ends the work between entries, while the destructor joins the thread.
 */
#include "client/update/download/ZipLoader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <zip.h>

#include "core/crypto/Md5.h"
#include "core/helpers/StringUtil.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "resource/ResService.h"

namespace wc {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyBufferSize = 1048576;

// Discards instead of closing, since the archive is only read and has no changes to write back.
struct ZipCloser {
    void operator()(zip_t* z) const {
        if (z != nullptr) zip_discard(z);
    }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const {
        if (f != nullptr) zip_fclose(f);
    }
};
struct MdCloser {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// A file written through its descriptor, so that a failure keeps its cause
// (a full disk is told apart from any other write error). The first error
// sticks; later writes do nothing.
class EntryFile {
public:
    // O_TRUNC empties a temporary file left by an interrupted run, so its old bytes cannot trail
    // the new ones.
    explicit EntryFile(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)), error_(fd_ < 0 ? errno : 0) {}
    ~EntryFile() { Close(); }
    EntryFile(const EntryFile&) = delete;
    EntryFile& operator=(const EntryFile&) = delete;
    void Write(const std::uint8_t* data, std::size_t n) {
        while (error_ == 0 && n > 0) {
            // write may take fewer bytes than asked: if 4096 of 10000 go out, the loop continues
            // with the remaining 5904. A call interrupted by a signal is repeated and is not an
            // error.
            const ssize_t w = ::write(fd_, data, n);
            if (w < 0) {
                if (errno != EINTR) error_ = errno;
                continue;
            }
            data += w;
            n -= static_cast<std::size_t>(w);
        }
    }
    // Closes the file; the error of the whole write, 0 when it all went.
    int Close() {
        // Some file systems report a failed write only at close, so its error counts too, unless
        // an earlier one is already kept. A second call finds fd_ at -1 and just returns the same
        // error, which lets the destructor follow an explicit Close.
        if (fd_ >= 0 && ::close(fd_) != 0 && error_ == 0) error_ = errno;
        fd_ = -1;
        return error_;
    }

private:
    // Must stay declared before error_: members are initialised in this order, and error_ reads
    // the errno that open left.
    int fd_;
    int error_;
};

// A used-up disk quota counts as a full disk, since both are cured by freeing space.
bool NoSpace(int error) { return error == ENOSPC || error == EDQUOT; }

// Two lowercase digits per byte, high half first: 0xAF becomes "af", and a 16-byte MD5 gives 32
// characters.
std::string Hex(const unsigned char* d, unsigned n) {
    static const char* k = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < n; ++i) {
        s += k[d[i] >> 4];
        s += k[d[i] & 15];
    }
    return s;
}

}  // namespace

ZipLoader::ZipLoader(ResService& service) : service_(service) {}

// The flag changes under the lock and the event is set with it, so a worker about to wait cannot
// miss the wake-up. The join then waits for a request under way; unless Stop was called before,
// that request runs to its end.
ZipLoader::~ZipLoader() {
    {
        std::lock_guard<std::mutex> g(_unzipLocker);
        _threadStartFlag = false;
        unzipEventSet_ = true;
    }
    unzipEvent_.notify_all();
    if (_zipThread.joinable()) _zipThread.join();
}

// stopping_ is set before the lock is taken, so a worker in the middle of a pack sees it at its
// next entry. With no worker ever started there is nothing to wait for and the answer is true at
// once. The wait releases the lock, which the worker needs to report its end.
bool ZipLoader::Stop(std::chrono::milliseconds limit) {
    stopping_.store(true);
    std::unique_lock<std::mutex> g(_unzipLocker);
    if (!_threadStartFlag) return true;
    unzipEventSet_ = true;
    unzipEvent_.notify_all();
    if (!workerEnded_.wait_for(g, limit, [this] { return workerDone_; })) {
        ZLog::LogError("[keypath] ZipLoader did not stop within {0} ms", limit.count());
        return false;
    }
    ZLog::Log("[keypath] ZipLoader stopped");
    return true;
}

int ZipLoader::UnzipFile(std::vector<std::string> fileList, UnzipCallback callback) {
    const int id = _taskId++;
    {
        std::lock_guard<std::mutex> g(_unzipLocker);
        _unzipList.push_back(UnzipRequest{id, std::move(fileList), std::move(callback), UnzipResult::Waiting});
        unzipEventSet_ = true;
        // The thread starts under the lock and its first step takes the same lock, so it finds
        // this request already queued.
        if (!_threadStartFlag) {
            _threadStartFlag = true;
            _zipThread = std::thread([this] { HandleZipRequest(); });
        }
    }
    unzipEvent_.notify_one();
    return id;
}

// The worker's loop. The event stays set while requests remain and is cleared only when the queue
// is found empty, so three requests queued behind a single wake-up are all served.
void ZipLoader::HandleZipRequest() {
    // Reports the end on every way out of the loop. It is declared outside the loop's scopes, so
    // the locks taken there are released before its destructor locks _unzipLocker, which would
    // otherwise deadlock.
    struct Ended {
        ZipLoader& z;
        ~Ended() {
            {
                std::lock_guard<std::mutex> g(z._unzipLocker);
                z.workerDone_ = true;
            }
            z.workerEnded_.notify_all();
        }
    } ended{*this};
    for (;;) {
        UnzipRequest request;
        {
            std::unique_lock<std::mutex> g(_unzipLocker);
            unzipEvent_.wait(g, [this] { return unzipEventSet_; });
            if (!_threadStartFlag || stopping_.load()) return;
            if (_unzipList.empty()) {
                unzipEventSet_ = false;
                continue;
            }
            request = std::move(_unzipList.front());
            _unzipList.pop_front();
        }
        // Runs without a lock, so UnzipFile and DrainFinished do not wait for a long unpacking.
        Unzip(request);
        // A request cut short by the quit reports nothing.
        if (stopping_.load()) return;
        std::lock_guard<std::mutex> g(_unzipfinishLocker);
        _unzipFinishList.push_back(std::move(request));
    }
}

void ZipLoader::DrainFinished() {
    std::deque<UnzipRequest> done;
    {
        std::lock_guard<std::mutex> g(_unzipfinishLocker);
        // Swapping the queue out lets the callbacks run with no lock held: the worker can go on
        // adding results, and a callback may itself queue a request or drain again.
        done.swap(_unzipFinishList);
    }
    for (auto& r : done)
        if (r.UnzipCallbackList) r.UnzipCallbackList(r.Result);
}

// The copy buffer is allocated once and shared by all packs of the request. A false from UnzipPack
// leaves the remaining packs untouched.
void ZipLoader::Unzip(UnzipRequest& request) {
    ZLog::Log("[keypath] ZipLoader unzip_begin");
    request.Result = UnzipResult::Success;
    std::vector<std::uint8_t> buffer(kCopyBufferSize);
    for (const auto& pack : request.FileList)
        if (!UnzipPack(pack, request, buffer)) break;
    ZLog::Log("[keypath] ZipLoader unzip_finish\tresult[{0}]", static_cast<int>(request.Result));
}

// False ends the whole request, true lets the next pack follow, even if entries of this one
// failed. A checksum mismatch skips just that entry: if the third of ten does not match, the other
// seven are still tried and the request ends as ResMd5Error unless a later failure replaces it.
bool ZipLoader::UnzipPack(const std::string& pack, UnzipRequest& request, std::vector<std::uint8_t>& buffer) {
    const std::string full = Util::GetWritablePath(pack);
    auto fail = [&](const std::string& error) {
        ZLog::LogError("[keypath]\tZipLoader unzip_error\tzip_file[{0}]\terror[{1}]", full, error);
        request.Result = UnzipResult::UnzipError;
        return false;
    };
    if (full.empty()) return fail("the pack path leaves the writable folder");
    int err = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(full.c_str(), ZIP_RDONLY, &err));
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::string msg = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return fail(msg);
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // A pack naming any place outside the writable folder is refused whole,
    // before anything of it is written.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (raw == nullptr) return fail(zip_strerror(archive.get()));
        const std::string entry = raw;
        // A name ending in a slash is a folder; folders are made on demand from the paths of the
        // files in them.
        if (!entry.empty() && entry.back() == '/') continue;
        if (!Util::IsSafeRelativePath(entry) || Util::GetWritablePath(Util::NormalizePath(entry)).empty())
            return fail("entry leaves the writable folder: " + entry);
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        if (stopping_.load()) {
            // At quit: the entries done so far are written and recorded.
            request.Result = UnzipResult::UserCancel;
            return false;
        }
        const auto index = static_cast<zip_uint64_t>(i);
        const std::string entry = zip_get_name(archive.get(), index, 0);
        if (entry.empty() || entry.back() == '/') continue;
        const std::string name = Util::NormalizePath(entry);
        if (!service_.CheckIsNeedUpdate(name)) {
            ZLog::Log("[keypath] ZipLoader res_not_need_update\t[{0}]", name);
            continue;
        }
        const std::string dst = Util::GetWritablePath(name);
        // Lives for one turn of the loop, so each entry is closed before the archive it reads
        // from.
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive.get(), index, 0));
        if (!file) return fail(zip_strerror(archive.get()));
        // An entry may not grow past its listed size (the remote list's, else
        // the pack's own): it is refused as soon as it passes it.
        std::uint64_t limit = UINT64_MAX;
        // A listed size of 0 or less counts as unknown and the size stored in the pack is used. If
        // that is missing too, the limit stays at the largest value and does not bind.
        if (const auto listed = service_.GetRemoteResSize(name); listed > 0) {
            limit = static_cast<std::uint64_t>(listed);
        } else {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(archive.get(), index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) limit = st.size;
        }
        std::uint64_t written = 0;
        std::unique_ptr<EVP_MD_CTX, MdCloser> md(EVP_MD_CTX_new());
        if (!md || EVP_DigestInit_ex(md.get(), EVP_md5(), nullptr) != 1) return fail("no MD5 digest");
        // A signed update names the bytes of every entry it may write.
        const ExpectedHash expected = service_.ExpectedSha256(name);
        std::optional<Sha256> sha;
        if (expected.required) sha.emplace();
        // The entry goes to a file of its own beside its place and is renamed
        // there only when whole and matching: a failure leaves the old file.
        std::error_code ec;
        fs::create_directories(fs::path(dst).parent_path(), ec);
        // Kept apart because later file calls reuse ec and would overwrite the cause.
        const int folderError = ec ? ec.value() : 0;
        // In the same folder as the target, hence normally on the same file system, where a rename
        // replaces the old file in one step.
        const std::string tmp = dst + ".unzip_tmp";
        int writeError = 0;
        {
            EntryFile out(tmp);
            for (;;) {
                const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
                if (n < 0) {
                    out.Close();
                    fs::remove(tmp, ec);
                    return fail(zip_file_strerror(file.get()));
                }
                if (n == 0) break;
                written += static_cast<std::uint64_t>(n);
                // Tested before the chunk is written: with a limit of 100, a total of 100 passes
                // and 101 is refused.
                if (written > limit) {
                    out.Close();
                    fs::remove(tmp, ec);
                    return fail("entry " + name + " passes its listed size of " + std::to_string(limit) + " bytes");
                }
                EVP_DigestUpdate(md.get(), buffer.data(), static_cast<std::size_t>(n));
                if (sha) sha->Update(buffer.data(), static_cast<std::size_t>(n));
                out.Write(buffer.data(), static_cast<std::size_t>(n));
            }
            // Only kept here and acted on after the digest checks, so an entry that fails both
            // ways counts as a mismatch. The descriptor is closed before the rename.
            writeError = out.Close();
        }
        // The folder could not be made when the file could not be opened in it.
        if (writeError == ENOENT && folderError != 0) writeError = folderError;
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned len = 0;
        EVP_DigestFinal_ex(md.get(), digest, &len);
        const std::string md5 = Hex(digest, len);
        if (sha) {
            const std::string got = sha->Final();
            // Where a hash is required, an empty one is refused like a wrong one, so an entry
            // without a signed hash is not put in place.
            if (expected.sha256.empty() || got != expected.sha256) {
                ZLog::LogError("[keypath] ZipLoader res_sha256_error\tres[{0}]\tres_sha256[{1}]\tsigned_sha256[{2}]",
                               name, got, expected.sha256);
                request.Result = UnzipResult::ResMd5Error;
                fs::remove(tmp, ec);
                continue;
            }
        }
        if (service_.BCheckMd5) {
            const std::string remote = service_.GetRemoteResMd5(name);
            // Both sides are lowered, as the remote list may write its digits in capitals.
            if (StringUtil::ToLowerAscii(md5) != StringUtil::ToLowerAscii(remote)) {
                ZLog::LogError("[keypath] ZipLoader res_md5_error\tres[{0}]\tres_md5[{1}]\tremote_md5[{2}]", name, md5,
                               remote);
                request.Result = UnzipResult::ResMd5Error;
                fs::remove(tmp, ec);
                continue;
            }
        }
        if (writeError == 0) {
            fs::rename(tmp, dst, ec);
            if (ec) writeError = ec.value();
        }
        if (writeError != 0) {
            // The cause is already in writeError, so remove may overwrite ec.
            fs::remove(tmp, ec);
            ZLog::LogError("[keypath]\tZipLoader res_write_error\tres[{0}]", name);
            ZLog::LogError("[keypath]\tZipLoader write error: {0}", std::strerror(writeError));
            if (NoSpace(writeError)) {
                // Every later entry would fail the same way: the request
                // ends here, and the update reports the storage error.
                request.Result = UnzipResult::ResNoSpace;
                return false;
            }
            request.Result = UnzipResult::ResWriteError;
            return true;  // the rest of this pack is skipped, the next pack goes on
        }
        // Recorded only after the rename succeeded, so a skipped or failed entry does not get the
        // new version. The MD5 is the one computed from the written bytes, even when the
        // comparison is turned off.
        service_.UpdateRes(name, service_.GetRemoteResVersion(name), md5);
    }
    return true;
}

}  // namespace wc
