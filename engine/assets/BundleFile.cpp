/*
 * Packs named, typed payloads into one contiguous bundle image and parses such an image back into
 * views. The image is a fixed header, then a directory of the bundle name, dependency names and
 * asset records, then the payloads end to end. Writer and reader share this layout and the rules
 * for names, counts and the main asset, so a change to one has to be made in the other. Each stops
 * at the first problem, leaving a message in error and an empty result.
 */
#include "engine/assets/BundleFile.h"

#include <zlib.h>

#include <cstring>
#include <set>
#include <utility>

#include "engine/assets/ByteIO.h"

namespace engine {
namespace {

// The field comes after the magic (4 bytes), version (2), header size (2) and total size (4),
// hence 12. Inserting or resizing a header field before it moves this offset.
constexpr std::size_t kChecksumOffset = 12;

bool ValidName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxNameLength && name.find('\0') == std::string::npos;
}

}  // namespace

// CRC-32 of the whole image with the four checksum bytes counted as zeros, so the result is the
// same before the field is patched and after. Input under 16 bytes cannot hold the whole field and
// is hashed as it stands.
std::uint32_t BundleChecksum(std::span<const std::uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    if (bytes.size() < kChecksumOffset + 4) return static_cast<std::uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
    const std::uint8_t zeros[4] = {0, 0, 0, 0};
    crc = crc32(crc, bytes.data(), static_cast<uInt>(kChecksumOffset));
    crc = crc32(crc, zeros, 4);
    std::size_t rest = bytes.size() - kChecksumOffset - 4;
    const std::uint8_t* p = bytes.data() + kChecksumOffset + 4;
    // crc32 takes a 32-bit length; feed very large inputs in pieces.
    while (rest > 0) {
        uInt n = static_cast<uInt>(std::min<std::size_t>(rest, 1u << 30));
        crc = crc32(crc, p, n);
        p += n;
        rest -= n;
    }
    return static_cast<std::uint32_t>(crc);
}

bool WriteBundle(const BundleContents& contents, std::vector<std::uint8_t>& out, std::string& error) {
    out.clear();
    // ValidName is not used here because a bundle's own name may be empty, unlike the names of
    // assets and dependencies.
    if (contents.name.size() > kMaxNameLength || contents.name.find('\0') != std::string::npos) {
        error = "bundle name too long or not text";
        return false;
    }
    if (contents.entries.size() > kMaxBundleAssets) {
        error = "too many assets";
        return false;
    }
    if (contents.dependencies.size() > kMaxBundleDependencies) {
        error = "too many dependencies";
        return false;
    }
    if (contents.mainAsset != kNoMainAsset && contents.mainAsset >= contents.entries.size()) {
        error = "main asset index out of range";
        return false;
    }
    std::set<std::pair<std::string, AssetType>> seen;
    for (const auto& e : contents.entries) {
        if (!ValidName(e.name)) {
            error = "asset name empty, too long or not text: '" + e.name.substr(0, 64) + "'";
            return false;
        }
        // The key is name plus type: a texture and a material may share a name, two textures may
        // not.
        if (!seen.insert({e.name, e.type}).second) {
            error = "asset '" + e.name + "' of type " + std::string(AssetTypeName(e.type)) + " appears twice";
            return false;
        }
    }
    for (const auto& d : contents.dependencies)
        if (!ValidName(d)) {
            error = "dependency name empty, too long or not text";
            return false;
        }

    ByteWriter dir;
    dir.Str16(contents.name);
    for (const auto& d : contents.dependencies) dir.Str16(d);
    // Running offset into the data section: payloads of 10 and 5 bytes get offsets 0 and 10, and
    // the sum ends at 15. It is kept in 64 bits so the size check below sees the true total before
    // anything narrowed to 32 bits can reach the output.
    std::uint64_t dataSize = 0;
    for (const auto& e : contents.entries) {
        dir.Str16(e.name);
        dir.U16(static_cast<std::uint16_t>(e.type));
        dir.U32(static_cast<std::uint32_t>(dataSize));
        dir.U32(static_cast<std::uint32_t>(e.payload.size()));
        dataSize += e.payload.size();
    }
    std::uint64_t total = kBundleHeaderSize + dir.size() + dataSize;
    if (total > kMaxBundleSize) {
        error = "bundle larger than 1 GiB";
        return false;
    }

    // Order and widths must mirror the reads in ReadBundle. The fields add up to 48 bytes, which
    // kBundleHeaderSize has to equal, since the directory is appended right behind them.
    ByteWriter w;
    for (char c : kBundleMagic) w.U8(static_cast<std::uint8_t>(c));
    w.U16(kBundleVersion);
    w.U16(static_cast<std::uint16_t>(kBundleHeaderSize));
    w.U32(static_cast<std::uint32_t>(total));
    w.U32(0);  // checksum, patched below
    w.U32(static_cast<std::uint32_t>(contents.entries.size()));
    w.U32(contents.mainAsset);
    w.U32(static_cast<std::uint32_t>(contents.dependencies.size()));
    w.U32(kBundleHeaderSize);
    w.U32(static_cast<std::uint32_t>(dir.size()));
    w.U32(static_cast<std::uint32_t>(kBundleHeaderSize + dir.size()));
    w.U32(static_cast<std::uint32_t>(dataSize));
    w.U32(0);  // reserved
    w.Bytes(dir.bytes());
    for (const auto& e : contents.entries) w.Bytes(e.payload);
    // Done last, because the checksum covers the directory and the payloads too.
    w.PatchU32(kChecksumOffset, BundleChecksum(w.bytes()));
    out = std::move(w.bytes());
    return true;
}

// The entries' payloads are spans into `bytes`, not copies, so the caller must keep that buffer
// alive and in place while `out` is used.
bool ReadBundle(std::span<const std::uint8_t> bytes, BundleView& out, std::string& error) {
    out = BundleView{};
    auto fail = [&](std::string why) {
        out = BundleView{};
        error = std::move(why);
        return false;
    };
    if (bytes.size() < kBundleHeaderSize) return fail("truncated: shorter than the bundle header");
    if (std::memcmp(bytes.data(), kBundleMagic, 4) != 0) return fail("bad header: not a bundle");
    ByteReader h(bytes.subspan(4, kBundleHeaderSize - 4));
    std::uint16_t version = h.U16();
    std::uint16_t headerSize = h.U16();
    std::uint32_t total = h.U32();
    std::uint32_t checksum = h.U32();
    std::uint32_t assetCount = h.U32();
    std::uint32_t mainAsset = h.U32();
    std::uint32_t depCount = h.U32();
    std::uint32_t dirOffset = h.U32();
    std::uint32_t dirSize = h.U32();
    std::uint32_t dataOffset = h.U32();
    std::uint32_t dataSize = h.U32();
    std::uint32_t reserved = h.U32();
    if (version != kBundleVersion) return fail("unsupported bundle version " + std::to_string(version));
    if (headerSize != kBundleHeaderSize) return fail("bad header: header size " + std::to_string(headerSize));
    // The size must match exactly. Testing it before the checksum lets a cut-off file be reported
    // as truncated rather than damaged.
    if (total > bytes.size()) return fail("truncated: header gives " + std::to_string(total) + " bytes, file has " + std::to_string(bytes.size()));
    if (total < bytes.size()) return fail("bad header: trailing bytes after the bundle");
    if (BundleChecksum(bytes) != checksum) return fail("checksum mismatch: the bundle is damaged");
    if (reserved != 0) return fail("bad header: reserved field set");
    if (assetCount > kMaxBundleAssets) return fail("bad header: asset count " + std::to_string(assetCount) + " over the limit");
    if (depCount > kMaxBundleDependencies) return fail("bad header: dependency count over the limit");
    if (mainAsset != kNoMainAsset && mainAsset >= assetCount) return fail("bad header: main asset index out of range");
    // Added in 64 bits, since in 32 bits 0xFFFFFFF0 + 0x20 would wrap to 0x10 and look like a
    // small offset.
    std::uint64_t dirEnd = std::uint64_t(dirOffset) + dirSize;
    std::uint64_t dataEnd = std::uint64_t(dataOffset) + dataSize;
    // The sections must touch: after a 48-byte header, a 100-byte directory puts the data at 148,
    // running to the total. As the total equals the buffer size, the subspans below stay inside
    // it.
    if (dirOffset != kBundleHeaderSize || dirEnd != dataOffset || dataEnd != total)
        return fail("bad header: section offsets past the end or out of order");

    BundleView view;
    view.mainAsset = mainAsset;
    ByteReader d(bytes.subspan(dirOffset, dirSize));
    view.name = d.Str16(kMaxNameLength);
    if (!d.CanHold(depCount, 2)) return fail("bad directory: dependency list past the end");
    for (std::uint32_t i = 0; i < depCount && d.ok(); ++i) {
        std::string dep = d.Str16(kMaxNameLength);
        if (d.ok() && !ValidName(dep)) return fail("bad directory: empty dependency name");
        view.dependencies.push_back(std::move(dep));
    }
    // 12 is the smallest record: name length 2, type 2, offset 4, size 4. Checking first keeps the
    // reserve below in proportion to the bytes really present.
    if (!d.CanHold(assetCount, 12)) return fail("bad directory: asset list past the end");
    auto data = bytes.subspan(dataOffset, dataSize);
    std::set<std::pair<std::string, AssetType>> seen;
    view.entries.reserve(assetCount);
    for (std::uint32_t i = 0; i < assetCount; ++i) {
        BundleEntryView e;
        e.name = d.Str16(kMaxNameLength);
        std::uint16_t type = d.U16();
        std::uint32_t offset = d.U32();
        std::uint32_t size = d.U32();
        if (!d.ok()) return fail("bad directory: entry " + std::to_string(i) + " past the end");
        if (!ValidName(e.name)) return fail("bad directory: entry " + std::to_string(i) + " has no valid name");
        if (!IsKnownAssetType(type))
            return fail("unknown asset type " + std::to_string(type) + " of asset '" + e.name + "'");
        e.type = static_cast<AssetType>(type);
        // Ending exactly at the section's end is allowed: with 15 data bytes, offset 10 takes size
        // 5 but not 6.
        if (std::uint64_t(offset) + size > dataSize)
            return fail("bad directory: asset '" + e.name + "' lies past the end of the data");
        if (!seen.insert({e.name, e.type}).second) return fail("bad directory: asset '" + e.name + "' appears twice");
        e.payload = data.subspan(offset, size);
        view.entries.push_back(std::move(e));
    }
    if (!d.AtEnd()) return fail("bad directory: unexpected bytes after the entries");
    if (view.name.find('\0') != std::string::npos) return fail("bad directory: bundle name is not text");
    out = std::move(view);
    return true;
}

}  // namespace engine
