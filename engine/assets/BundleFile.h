#pragma once
// The bundle container: a header with version, size and checksum, a
// directory of named, typed entries, and their payloads. This layer knows
// nothing of what payloads mean; AssetBundle decodes them.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Asset.h"

namespace engine {

inline constexpr char kBundleMagic[4] = {'W', 'C', 'B', 'N'};
inline constexpr std::uint16_t kBundleVersion = 1;
inline constexpr std::uint32_t kBundleHeaderSize = 48;
inline constexpr std::uint32_t kNoMainAsset = 0xFFFFFFFFu;
inline constexpr std::uint32_t kMaxBundleAssets = 65536;
inline constexpr std::uint32_t kMaxBundleDependencies = 4096;
inline constexpr std::size_t kMaxNameLength = 1024;
inline constexpr std::uint64_t kMaxBundleSize = 1ull << 30;

struct BundleEntry {
    std::string name;
    AssetType type = AssetType::Bytes;
    std::vector<std::uint8_t> payload;
};

struct BundleContents {
    std::string name;                       // the bundle's own name
    std::vector<std::string> dependencies;  // names of bundles it needs
    std::vector<BundleEntry> entries;
    std::uint32_t mainAsset = kNoMainAsset; // index into entries
};

// A parsed directory entry: payload bytes point into the read span.
struct BundleEntryView {
    std::string name;
    AssetType type = AssetType::Bytes;
    std::span<const std::uint8_t> payload;
};

struct BundleView {
    std::string name;
    std::vector<std::string> dependencies;
    std::vector<BundleEntryView> entries;
    std::uint32_t mainAsset = kNoMainAsset;
};

// Serialises a bundle. False with `error` set when a name is empty or too
// long, a (name, type) pair repeats, a count exceeds its bound, or the main
// index is out of range.
bool WriteBundle(const BundleContents& contents, std::vector<std::uint8_t>& out, std::string& error);

// Checks the header, size, checksum and directory of `bytes` and lists the
// entries. False with a one-line `error` for anything damaged, truncated or
// forged; `out` is then left empty.
bool ReadBundle(std::span<const std::uint8_t> bytes, BundleView& out, std::string& error);

// CRC-32 of a whole bundle with its checksum field read as zero.
std::uint32_t BundleChecksum(std::span<const std::uint8_t> bytes);

}  // namespace engine
