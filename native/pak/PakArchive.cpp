/*
 * Loads a whole package into memory, authenticates and deciphers each part in place, and later
 * decompresses single entries on request. OpenFile checks the file's size against its header,
 * reads it and hands the bytes to OpenMemory, which does the real opening: header, key, index,
 * then the entries in index order. ReadInto relies on the bounds proved there and works on the
 * deciphered bytes without changing them. Inflating goes through libdeflate or zlib, chosen at
 * build time, with the same exact-size rule in both.
 */
#include "native/pak/PakArchive.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#if WC_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "native/pak/PakCipher.h"

namespace native::pak {
namespace {

// Owns a descriptor so that each early return in OpenFile closes it. Copying is disabled because
// two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads exactly n bytes or fails. pread may return fewer bytes than asked, so the loop advances
// until n is used up; a return of 0 means the file ended early and counts as failure. The file
// position is not moved, so OpenFile can read the header and then everything from offset 0.
bool ReadAt(int fd, std::uint8_t* dst, std::size_t n, std::uint64_t at) {
    while (n > 0) {
        ssize_t got = ::pread(fd, dst, n, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        dst += got;
        n -= static_cast<std::size_t>(got);
        at += static_cast<std::uint64_t>(got);
    }
    return true;
}

#if WC_HAVE_LIBDEFLATE
// True when `in` is one complete raw deflate stream of exactly out.size() bytes.
bool InflateExact(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    struct Free {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    thread_local std::unique_ptr<libdeflate_decompressor, Free> d(libdeflate_alloc_decompressor());
    if (!d) return false;
    std::size_t used = 0;
    // A null actual-out pointer makes a stream shorter than `out` an error,
    // and a longer one fails for want of room.
    auto rc = libdeflate_deflate_decompress_ex(d.get(), in.data(), in.size(), out.data(), out.size(), &used, nullptr);
    // The `used` test refuses a valid stream followed by extra bytes inside the stored area.
    return rc == LIBDEFLATE_SUCCESS && used == in.size();
}
#else
// A reusable inflate stream per thread: one allocation for all entries.
class Inflater {
public:
    // Negative window bits select raw deflate, with no zlib header or trailer, to match the
    // libdeflate branch.
    Inflater() { ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (ok_) inflateEnd(&z_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool Run(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
        // The reset drops whatever state the previous entry left, including that of a failed one.
        if (!ok_ || inflateReset(&z_) != Z_OK) return false;
        // zlib declares next_in without const in its default build; inflate does not write through
        // it.
        z_.next_in = const_cast<Bytef*>(in.data());
        z_.avail_in = static_cast<uInt>(in.size());
        z_.next_out = out.data();
        z_.avail_out = static_cast<uInt>(out.size());
        // A stream longer than recorded stops with Z_BUF_ERROR; a shorter one
        // ends with room left.
        int rc = inflate(&z_, Z_FINISH);
        return rc == Z_STREAM_END && z_.avail_out == 0 && z_.avail_in == 0;
    }

private:
    z_stream z_{};
    bool ok_ = false;
};

bool InflateExact(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    thread_local Inflater inflater;
    return inflater.Run(in, out);
}
#endif

}  // namespace

std::unique_ptr<PakArchive> PakArchive::OpenMemory(std::vector<std::uint8_t> bytes, std::string_view seed,
                                                   std::string& error) {
    Header header;
    if (!DecodeHeader(bytes, header, error)) return nullptr;
    // The size must equal the declared one exactly. That equality keeps the index, its tag and the
    // entry area computed below inside the buffer.
    const std::uint64_t declared = DeclaredFileSize(header);
    if (bytes.size() < declared) {
        error = "truncated: package shorter than its header declares";
        return nullptr;
    }
    if (bytes.size() > declared) {
        error = "package longer than its header declares";
        return nullptr;
    }

    // Plain new, because the constructor is private and std::make_unique could not reach it.
    std::unique_ptr<PakArchive> pak(new PakArchive());
    pak->bytes_ = std::move(bytes);
    // Taken after the move. The spans and pointers below all derive from it, so bytes_ must not be
    // resized from here on.
    std::uint8_t* base = pak->bytes_.data();
    const Key key = DeriveKey(seed, std::span<const std::uint8_t, kSaltSize>(header.salt));

    // Layout is header, index, index tag, entry area. With indexSize 100 the index fills bytes 48
    // to 147, its tag 148 to 163, and dataStart_ becomes 164.
    std::span<std::uint8_t> index(base + kHeaderSize, header.indexSize);
    std::span<const std::uint8_t, kTagSize> indexTag(base + kHeaderSize + header.indexSize, kTagSize);
    // The header goes in as additional authenticated data, so a changed count, size or salt fails
    // here even if it passed DecodeHeader.
    if (!Open(key, kIndexPart, std::span<const std::uint8_t>(base, kHeaderSize), index, indexTag)) {
        error = "package index damaged, or made with another seed";
        return nullptr;
    }
    pak->dataStart_ = kHeaderSize + header.indexSize + kTagSize;
    // `index` now holds plaintext, as Open worked in place. This has to come before the loop,
    // which uses the offsets and sizes that DecodeIndex checks.
    if (!DecodeIndex(index, header.entryCount, header.dataSize, pak->entries_, error)) return nullptr;

    for (std::size_t i = 0; i < pak->entries_.size(); ++i) {
        const IndexEntry& e = pak->entries_[i];
        // Entries of 10 and 20 stored bytes have offsets 0 and 26: the first fills 0 to 9 with its
        // tag at 10 to 25, the second 26 to 45 with its tag at 46 to 61, giving a dataSize of 62.
        std::uint8_t* at = base + pak->dataStart_ + e.offset;
        std::span<const std::uint8_t, kTagSize> tag(at + e.storedSize, kTagSize);
        // Part i + 1 leaves 0 for the index and ties an entry to its position: two swapped entries
        // fail their tags. No extra data is needed, as path, sizes and offset are covered by the
        // index tag.
        if (!Open(key, static_cast<std::uint32_t>(i + 1), {}, std::span<std::uint8_t>(at, e.storedSize), tag)) {
            error = "package entry damaged: " + e.path;
            return nullptr;
        }
    }
    return pak;
}

std::unique_ptr<PakArchive> PakArchive::OpenFile(const std::string& path, std::string_view seed,
                                                 std::string& error) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = std::string("cannot open package: ") + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return nullptr;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::uint8_t head[kHeaderSize];
    Header header;
    if (size < kHeaderSize || !ReadAt(fd.get(), head, kHeaderSize, 0)) {
        error = "truncated: shorter than the package header";
        return nullptr;
    }
    if (!DecodeHeader(std::span<const std::uint8_t>(head, kHeaderSize), header, error)) return nullptr;
    // Compare before allocating, so a header cannot make us reserve more
    // than the file really holds.
    const std::uint64_t declared = DeclaredFileSize(header);
    if (size < declared) {
        error = "truncated: package shorter than its header declares";
        return nullptr;
    }
    if (size > declared) {
        error = "package longer than its header declares";
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!ReadAt(fd.get(), bytes.data(), bytes.size(), 0)) {
        error = "cannot read package";
        return nullptr;
    }
    // OpenMemory decodes the header again from this second read, so its checks apply to the very
    // bytes that get used.
    return OpenMemory(std::move(bytes), seed, error);
}

bool PakArchive::ReadInto(std::size_t i, std::span<std::uint8_t> out, std::string& error) const {
    if (i >= entries_.size() || out.size() != entries_[i].originalSize) {
        error = "no such entry";
        return false;
    }
    const IndexEntry& e = entries_[i];
    std::span<const std::uint8_t> stored(bytes_.data() + dataStart_ + e.offset, e.storedSize);
    if (e.method == Method::Stored) {
        // DecodeIndex made storedSize equal originalSize for this method, so the copy fits `out`.
        // The empty case is skipped because memcpy must not be given null pointers, even for zero
        // bytes.
        if (!stored.empty()) std::memcpy(out.data(), stored.data(), stored.size());
    } else {
        if (!InflateExact(stored, out)) {
            error = "entry does not inflate to its recorded size: " + e.path;
            return false;
        }
    }
    // Computed over the decoded bytes for both methods, so it also catches a stream that inflates
    // to the right length with the wrong content.
    if (Crc32(out) != e.crc32) {
        error = "entry checksum mismatch: " + e.path;
        return false;
    }
    return true;
}

bool PakArchive::Read(std::size_t i, std::vector<std::uint8_t>& out, std::string& error) const {
    if (i >= entries_.size()) {
        error = "no such entry";
        return false;
    }
    // ReadInto demands an exact size, hence the resize first. After a failed decode `out` keeps
    // this length, and its contents must not be used.
    out.resize(entries_[i].originalSize);
    return ReadInto(i, out, error);
}

}  // namespace native::pak
