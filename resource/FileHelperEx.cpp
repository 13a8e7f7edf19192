/*
 * Reads resource files with the writable copy first and the packaged copy as fallback, and writes
 * files so that a reader sees either the old or the new content. Packaged reads go through a
 * replaceable reader kept behind a mutex, or through the host activity when none is set. The
 * writers share one helper that fills a temporary file and renames it over the target. Relative
 * paths are resolved below the writable folder, whereas the WriteFile overloads take a full path
 * as given.
 */
#include "resource/FileHelperEx.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "core/crypto/DataEncrypt.h"
#include "core/crypto/TextEncrypt.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/app/KeyValueText.h"
#include "native/activity/HostActivity.h"

namespace wc {

namespace fs = std::filesystem;

namespace {

// The lock and the reader slot are function statics, built at first use, so start-up code in
// another source file can install a reader whatever the order of static initialisation.
std::mutex& ReaderLock() {
    static std::mutex m;
    return m;
}

FileHelperEx::PackagedReader& ReaderSlot() {
    static FileHelperEx::PackagedReader r;
    return r;
}

std::optional<Bytes> ReadWholeFile(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    Bytes out;
    char chunk[16384];
    while (in) {
        in.read(chunk, sizeof chunk);
        // The last read sets the end and fail flags but gcount still counts what arrived, so the
        // bytes are added before the loop tests the stream. A 20000-byte file comes in as 16384
        // and then 3616.
        out.insert(out.end(), chunk, chunk + in.gcount());
    }
    // Reaching the end is the one good way out of the loop; a stop for another reason must not
    // pass off a partial file as complete.
    if (in.bad() || !in.eof()) {
        error = "read failed";
        return std::nullopt;
    }
    return out;
}

// A name beside dst that no other writer uses at the same time.
std::string TempNameFor(const std::string& dst) {
    static std::atomic<unsigned long long> counter{0};
    return dst + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
}

// Writes through a temporary file and renames it over dst; `fill` writes the
// content. On failure the temporary file is removed and error is set.
template <class Fill>
bool WriteReplacing(const std::string& dst, Fill&& fill, std::string& error) {
    // The temporary file lies beside dst, which keeps the rename inside one folder. The block
    // below closes the stream before the rename.
    std::string tmp = TempNameFor(dst);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = std::strerror(errno);
            return false;
        }
        if (!fill(out, error)) {
            out.close();
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
        // Buffered data may fail to reach the disk as late as flush or close, so the stream is
        // tested after both. This is also what catches a failed write in a fill function that
        // returns true without checking.
        out.flush();
        out.close();
        if (!out) {
            error = "write failed";
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    // Up to here dst has not been touched, so the earlier failures leave the old content in place.
    fs::rename(tmp, dst, ec);
    if (ec) {
        error = ec.message();
        std::error_code ec2;
        fs::remove(tmp, ec2);
        return false;
    }
    return true;
}

}  // namespace

FileHelperEx& FileHelperEx::Instance() {
    static FileHelperEx _instance;
    return _instance;
}

void FileHelperEx::SetPackagedReader(PackagedReader reader) {
    std::lock_guard<std::mutex> g(ReaderLock());
    ReaderSlot() = std::move(reader);
}

std::optional<Bytes> FileHelperEx::ReadFileByPath(std::string_view path) {
    std::string file = Util::GetWritablePath(path);
    std::error_code ec;
    // A refused path and a missing file both go to the packaged reader, which checks the path
    // again itself.
    if (file.empty() || !fs::exists(file, ec)) return ReadAllBytesInStreamingAsset(path);
    std::string error;
    auto bytes = ReadWholeFile(file, error);
    if (!bytes) {
        ZLog::LogError("ReadFileByPath {0} error, trying to read origin file: {1}", std::string(path), error);
        // A writable copy that exists but cannot be read does not fail the call; the packaged copy
        // answers instead.
        return ReadAllBytesInStreamingAsset(path);
    }
    DataEncrypt::LoadEncryptBufferFromMemory(*bytes);
    return bytes;
}

std::string FileHelperEx::ReadAllText(std::string_view path) {
    auto bytes = ReadFileByPath(path);
    if (!bytes) return {};
    return std::string(bytes->begin(), bytes->end());
}

std::optional<Bytes> FileHelperEx::ReadAllBytesInStreamingAsset(std::string_view path) {
    if (Util::JoinRootPath("", path).empty()) return std::nullopt;  // it would leave the packaged root
    std::string asset = Util::StripFirstSplash(path);
    PackagedReader reader;
    {
        std::lock_guard<std::mutex> g(ReaderLock());
        // The reader is copied under the lock and called after its release, so a slow read does
        // not block SetPackagedReader and a reader may itself replace the slot.
        reader = ReaderSlot();
    }
    if (reader) return reader(asset);
    auto bytes = native::HostActivity::ReadPackaged(asset);
    if (!bytes) return std::nullopt;
    return Bytes(bytes->begin(), bytes->end());
}

std::string FileHelperEx::ReadAllTextInStreamingAsset(std::string_view path) {
    auto bytes = ReadAllBytesInStreamingAsset(path);
    if (!bytes) return {};
    return std::string(bytes->begin(), bytes->end());
}

void FileHelperEx::WriteAllText(std::string_view path, std::string_view content) {
    std::string file = Util::GetWritablePath(path);
    std::string error = "path leaves the writable folder";
    bool ok = !file.empty();
    if (ok) {
        std::error_code ec;
        fs::path parent = fs::path(file).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ec);
        if (ec) {
            error = ec.message();
            ok = false;
        }
    }
    if (ok) {
        ok = WriteReplacing(
            file,
            [&](std::ofstream& out, std::string&) {
                out.write(content.data(), static_cast<std::streamsize>(content.size()));
                return true;
            },
            error);
    }
    if (!ok) ZLog::LogError("WriteAllText {0} error: {1}", std::string(path), error);
}

bool FileHelperEx::CreateParentDirectory(std::string_view file) {
    fs::path parent = fs::path(std::string(file)).parent_path();
    if (parent.empty()) return true;
    std::error_code ec;
    if (fs::is_directory(parent, ec)) return true;
    fs::create_directories(parent, ec);
    if (ec) {
        ZLog::LogError("CreateParentDirectory error   file[{0}]    error[{1}]", std::string(file), ec.message());
        return false;
    }
    return true;
}

// Building the container in a separate buffer keeps the caller's bytes intact. The encrypt request
// counts only while the global cipher switch is on.
bool FileHelperEx::WriteFile(std::span<const std::uint8_t> buffer, std::string_view dstIn, bool needEncrypt) {
    std::string dst(engine::TrimSpace(dstIn));
    if (!CreateParentDirectory(dst)) return false;
    std::string error;
    bool ok = WriteReplacing(
        dst,
        [&](std::ofstream& out, std::string&) {
            if (TextEncrypt::Enabled && needEncrypt) {
                Bytes container = DataEncrypt::BuildContainer(buffer, TextEncrypt::Key());
                out.write(reinterpret_cast<const char*>(container.data()),
                          static_cast<std::streamsize>(container.size()));
            } else {
                out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
            }
            return true;
        },
        error);
    if (!ok) ZLog::LogError("WriteFile error   file[{0}]   error[{1}]", dst, error);
    return ok;
}

bool FileHelperEx::WriteFile(std::istream& stream, std::string_view dstIn, Bytes* buffer) {
    std::string dst(dstIn);
    if (!CreateParentDirectory(dst)) return false;
    Bytes local;
    // An empty buffer is replaced as well: a read of zero bytes would end the copy loop at once
    // and leave an empty file.
    if (buffer == nullptr || buffer->empty()) {
        local.resize(4096);
        buffer = &local;
    }
    std::string error;
    bool ok = WriteReplacing(
        dst,
        [&](std::ofstream& out, std::string& err) {
            for (;;) {
                stream.read(reinterpret_cast<char*>(buffer->data()), static_cast<std::streamsize>(buffer->size()));
                // The last block may be short, so gcount and not the buffer size sets the length
                // written. With 4096 bytes, a 5000-byte stream gives 4096, then 904, then 0, which
                // ends the loop.
                std::streamsize got = stream.gcount();
                if (got <= 0) break;
                out.write(reinterpret_cast<const char*>(buffer->data()), got);
                if (!out) {
                    err = "write failed";
                    return false;
                }
            }
            if (stream.bad()) {
                err = "read failed";
                return false;
            }
            return true;
        },
        error);
    if (!ok) ZLog::LogError("WriteFile error   file[{0}]   error[{1}]", dst, error);
    return ok;
}

bool FileHelperEx::ExportFile(std::string_view source_path, std::string_view destination_path, bool needEncrypt) {
    auto bytes = ReadAllBytesInStreamingAsset(source_path);
    if (!bytes) {
        ZLog::LogError("WriteFile error   file[{0}]   error[{1}]", std::string(engine::TrimSpace(destination_path)),
                       "buffer is null");
        return false;
    }
    return WriteFile(*bytes, destination_path, needEncrypt);
}

}  // namespace wc
