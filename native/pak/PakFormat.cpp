/*
 * Converts the package header and index between structs and little-endian bytes, and holds the
 * checks that the rest of the reader builds on. DecodeHeader bounds the counts and sizes before
 * anything is allocated from them; DecodeIndex then parses the deciphered index and proves that
 * its entries tile the entry area exactly. The encoders write the same field order but check
 * nothing, so their callers must supply values the decoders accept. Path rules and the checksum
 * live here too.
 */
#include "native/pak/PakFormat.h"

#include <unordered_set>

#include <zlib.h>
#if WC_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace native::pak {
namespace {

// Low byte first, as in all the writers here: 0x1234 becomes 34 12. Shifting instead of copying
// memory keeps the layout the same on any host byte order.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t b[4];
    Put32(b, v);
    out.insert(out.end(), b, b + 4);
}
void Put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    std::uint8_t b[8];
    Put64(b, v);
    out.insert(out.end(), b, b + 8);
}
// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more shifted by 24
// would reach the sign bit.
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t Get64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}

// Bounds-checked reader over the deciphered index.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // pos_ stays at or below the size as long as callers check first, so the subtraction cannot
    // wrap, whereas pos_ + n could. The read methods below do no check of their own.
    bool Has(std::size_t n) const { return bytes_.size() - pos_ >= n; }
    std::uint8_t U8() { return bytes_[pos_++]; }
    std::uint16_t U16() {
        std::uint16_t v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::uint32_t U32() {
        std::uint32_t v = Get32(bytes_.data() + pos_);
        pos_ += 4;
        return v;
    }
    std::uint64_t U64() {
        std::uint64_t v = Get64(bytes_.data() + pos_);
        pos_ += 8;
        return v;
    }
    std::string_view Text(std::size_t n) {
        // The view points into the index buffer, so the caller copies it to keep it.
        std::string_view v(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
        pos_ += n;
        return v;
    }
    bool AtEnd() const { return pos_ == bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

// Magic at 0, version at 4, entry count at 8, index size at 12, data size at 16, salt at 24.
// DecodeHeader reads the same offsets, so change both together.
std::array<std::uint8_t, kHeaderSize> EncodeHeader(const Header& header) {
    std::array<std::uint8_t, kHeaderSize> out{};
    std::copy(kMagic.begin(), kMagic.end(), out.begin());
    Put32(out.data() + 4, header.version);
    Put32(out.data() + 8, header.entryCount);
    Put32(out.data() + 12, header.indexSize);
    Put64(out.data() + 16, header.dataSize);
    std::copy(header.salt.begin(), header.salt.end(), out.begin() + 24);
    return out;  // bytes 40..47 stay zero (reserved)
}

// Fields are filled in as they are read, so after a false return `header` may be partly written
// and must not be used.
bool DecodeHeader(std::span<const std::uint8_t> bytes, Header& header, std::string& error) {
    if (bytes.size() < kHeaderSize) {
        error = "truncated: shorter than the package header";
        return false;
    }
    if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
        error = "not a script package";
        return false;
    }
    header.version = Get32(bytes.data() + 4);
    if (header.version != kFormatVersion) {
        error = "unsupported package version " + std::to_string(header.version);
        return false;
    }
    header.entryCount = Get32(bytes.data() + 8);
    header.indexSize = Get32(bytes.data() + 12);
    header.dataSize = Get64(bytes.data() + 16);
    std::copy(bytes.begin() + 24, bytes.begin() + 40, header.salt.begin());
    for (std::size_t i = 40; i < kHeaderSize; ++i) {
        if (bytes[i] != 0) {
            error = "package header damaged: reserved bytes set";
            return false;
        }
    }
    // Widened to 64 bits so the products below cannot wrap where size_t has 32 bits.
    const std::uint64_t count = header.entryCount;
    if (count > kMaxEntries) {
        error = "package header damaged: too many entries";
        return false;
    }
    // A record takes 24 fixed bytes and a path of 1 to 1024, so two entries need an index of 50 to
    // 2096 bytes. With no entries the index must be empty.
    if (header.indexSize < count * (kIndexRecordFixed + 1) ||
        header.indexSize > count * (kIndexRecordFixed + kMaxPathLength)) {
        error = "package header damaged: index size does not fit the entry count";
        return false;
    }
    // Even an empty entry has its tag, so two entries need at least 32 bytes.
    if (header.dataSize < count * kTagSize || header.dataSize > kMaxPackageSize) {
        error = "package header damaged: entry area size out of bounds";
        return false;
    }
    return true;
}

// The sum cannot overflow once DecodeHeader has bounded the parts. A package without entries
// declares 48 + 0 + 16 + 0 = 64 bytes.
std::uint64_t DeclaredFileSize(const Header& header) {
    return kHeaderSize + static_cast<std::uint64_t>(header.indexSize) + kTagSize + header.dataSize;
}

std::vector<std::uint8_t> EncodeIndex(std::span<const IndexEntry> entries) {
    std::vector<std::uint8_t> out;
    for (const auto& e : entries) {
        // The length field has 16 bits and a longer path would be cut; DecodeIndex accepts at most
        // 1024 bytes.
        Put16(out, static_cast<std::uint16_t>(e.path.size()));
        out.insert(out.end(), e.path.begin(), e.path.end());
        out.push_back(static_cast<std::uint8_t>(e.method));
        out.push_back(0);
        Put32(out, e.storedSize);
        Put32(out, e.originalSize);
        Put32(out, e.crc32);
        Put64(out, e.offset);
    }
    return out;
}

bool DecodeIndex(std::span<const std::uint8_t> plain, std::uint32_t count, std::uint64_t dataSize,
                 std::vector<IndexEntry>& entries, std::string& error) {
    entries.clear();
    // More than an optimisation: `seen` holds views into the stored paths, and a reallocation
    // would move short strings kept inside their objects and leave those views dangling.
    entries.reserve(count);
    std::unordered_set<std::string_view> seen;
    seen.reserve(count);
    Cursor in(plain);
    std::uint64_t expectedOffset = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Clears the entries on each failure, so a caller never sees a half-parsed index.
        auto fail = [&](const std::string& why) {
            error = "package index invalid: record " + std::to_string(i) + ": " + why;
            entries.clear();
            return false;
        };
        if (!in.Has(2)) return fail("truncated");
        std::uint16_t pathLength = in.U16();
        // This one check covers all the reads left in the record: the path plus 22 fixed bytes,
        // the 2 length bytes being already consumed. A 13-byte path needs 35 more bytes.
        if (pathLength == 0 || pathLength > kMaxPathLength || !in.Has(pathLength + kIndexRecordFixed - 2))
            return fail("bad path length");
        IndexEntry e;
        e.path = std::string(in.Text(pathLength));
        std::uint8_t method = in.U8();
        std::uint8_t reserved = in.U8();
        e.storedSize = in.U32();
        e.originalSize = in.U32();
        e.crc32 = in.U32();
        e.offset = in.U64();
        if (!IsSafeEntryPath(e.path)) return fail("unsafe path");
        // Checked as a raw number before the cast, so no Method value outside the enum is
        // produced.
        if (method > static_cast<std::uint8_t>(Method::Deflate) || reserved != 0) return fail("unknown method");
        e.method = static_cast<Method>(method);
        if (e.originalSize > kMaxEntrySize) return fail("entry too large");
        if (e.method == Method::Stored && e.storedSize != e.originalSize) return fail("stored size differs");
        // An empty file has to be recorded as Stored with both sizes 0.
        if (e.method == Method::Deflate && (e.storedSize == 0 || e.originalSize == 0))
            return fail("empty deflate entry");
        // Requiring equality rules out gaps and overlaps at once, and keeps the sum below from
        // wrapping, as expectedOffset never exceeds dataSize.
        if (e.offset != expectedOffset) return fail("entry not where the previous one ends");
        std::uint64_t end = e.offset + e.storedSize + kTagSize;
        if (end > dataSize) return fail("entry past the end of the package");
        expectedOffset = end;
        entries.push_back(std::move(e));
        // Inserted after the push so the view refers to the stored path; e.path has been moved
        // from by then.
        if (!seen.insert(entries.back().path).second) return fail("duplicate path");
    }
    if (!in.AtEnd()) {
        error = "package index invalid: trailing bytes";
        entries.clear();
        return false;
    }
    // For entries of 10 and 20 stored bytes the last end is 62; a dataSize of 63 would leave a
    // byte that no tag covers.
    if (expectedOffset != dataSize) {
        error = "package index invalid: entry area has unlisted bytes";
        entries.clear();
        return false;
    }
    return true;
}

bool IsSafeEntryPath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPathLength) return false;
    std::size_t start = 0;
    // The <= matters for a trailing slash: for "a/" the second pass starts at 2, equal to the
    // size, finds an empty segment and refuses it. For "a" the start becomes 2, past the size of
    // 1, and the loop ends.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view segment = path.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        for (char c : segment) {
            // Compared as unsigned, since with a signed char the bytes of UTF-8 text from 0x80 up
            // would be negative and count as control characters.
            auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7F || c == '\\' || c == ':') return false;
        }
        start = slash + 1;
    }
    return true;
}

// Both libraries compute the same CRC-32, so a package's checksums hold whichever one the build
// uses.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
#if WC_HAVE_LIBDEFLATE
    return libdeflate_crc32(0, bytes.data(), bytes.size());
#else
    // zlib takes a 32-bit length; entries are bounded well below that.
    return static_cast<std::uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
#endif
}

}  // namespace native::pak
