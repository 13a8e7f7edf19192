#pragma once
// The ".pak" script package layout shared by the reader and the writer.
// docs/formats/pak.md describes it byte by byte; keep the two in step.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace native::pak {

inline constexpr std::array<std::uint8_t, 4> kMagic{'W', 'P', 'A', 'K'};
inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr std::size_t kHeaderSize = 48;
inline constexpr std::size_t kSaltSize = 16;
inline constexpr std::size_t kTagSize = 16;

// Bounds on every count and length a package may declare. A package past
// any of them is refused before anything is allocated for it.
inline constexpr std::uint32_t kMaxEntries = 262144;
inline constexpr std::size_t kMaxPathLength = 1024;
inline constexpr std::uint32_t kMaxEntrySize = 256u * 1024u * 1024u;
inline constexpr std::uint64_t kMaxPackageSize = 1024ull * 1024ull * 1024ull;
// Fixed bytes of one index record besides its path.
inline constexpr std::size_t kIndexRecordFixed = 2 + 1 + 1 + 4 + 4 + 4 + 8;
inline constexpr std::uint64_t kMaxIndexSize =
    static_cast<std::uint64_t>(kMaxEntries) * (kIndexRecordFixed + kMaxPathLength);

enum class Method : std::uint8_t { Stored = 0, Deflate = 1 };

struct Header {
    std::uint32_t version = kFormatVersion;
    std::uint32_t entryCount = 0;
    std::uint32_t indexSize = 0;   // bytes of the enciphered index, its tag not counted
    std::uint64_t dataSize = 0;    // bytes of the entry area, tags included
    std::array<std::uint8_t, kSaltSize> salt{};
};

// One index record. `offset` is relative to the start of the entry area;
// the entry's tag follows its `storedSize` bytes.
struct IndexEntry {
    std::string path;
    Method method = Method::Stored;
    std::uint32_t storedSize = 0;
    std::uint32_t originalSize = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t offset = 0;
};

std::array<std::uint8_t, kHeaderSize> EncodeHeader(const Header& header);
// Checks magic, version, bounds and the reserved bytes; `error` says why not.
bool DecodeHeader(std::span<const std::uint8_t> bytes, Header& header, std::string& error);
// Total file size a header declares.
std::uint64_t DeclaredFileSize(const Header& header);

std::vector<std::uint8_t> EncodeIndex(std::span<const IndexEntry> entries);
// Parses a deciphered index of `count` records and checks it against an
// entry area of `dataSize` bytes: every path safe and unique, every entry
// inside the area, the entries one after another without gap or overlap,
// sizes within bounds. Nothing is trusted that was not checked.
bool DecodeIndex(std::span<const std::uint8_t> plain, std::uint32_t count, std::uint64_t dataSize,
                 std::vector<IndexEntry>& entries, std::string& error);

// A relative path of "/"-separated segments: not empty, no leading "/",
// no "\", no zero or control byte, no empty, "." or ".." segment, at most
// kMaxPathLength bytes. Only such paths are written, read or extracted.
bool IsSafeEntryPath(std::string_view path);

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace native::pak
