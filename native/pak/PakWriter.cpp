/*
 * Turns a list of named byte blocks into one sealed package image in memory, and writes finished
 * bytes to disk. BuildPackage checks and compresses the entries, encodes the index, hashes index
 * and stored bytes into the salt and hands the lot to SealPackage. That derives the key from seed
 * and salt and seals each part in place under its own part number. The salt can therefore be
 * computed only once the last plain byte is settled, and before anything is sealed.
 * WriteFileAtomically knows nothing of the format.
 */
#include "native/pak/PakWriter.h"

#include <cstdio>
#include <filesystem>
#include <unordered_set>

#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include "native/pak/PakCipher.h"

namespace native::pak {
namespace {

// Raw deflate (no zlib wrapper: the entry's CRC-32 is its checksum), always
// with zlib, so a package's bytes do not depend on how the reader was built.
bool Deflate(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // deflateBound gives the worst case for these settings, so one deflate call with Z_FINISH has
    // room to complete. Any result other than Z_STREAM_END is a failure, and BuildPackage then
    // stores the entry uncompressed.
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

// Feeds the number low byte first whatever the host's byte order, so the digest does not depend on
// the machine: 0x01020304 goes in as 04 03 02 01.
void HashU32(EVP_MD_CTX* md, std::uint32_t v) {
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    EVP_DigestUpdate(md, b, 4);
}

}  // namespace

std::vector<std::uint8_t> SealPackage(std::uint32_t entryCount, std::span<const std::uint8_t, kSaltSize> salt,
                                      std::span<const std::uint8_t> plainIndex,
                                      std::span<const std::vector<std::uint8_t>> stored, std::string_view seed) {
    Header header;
    header.entryCount = entryCount;
    header.indexSize = static_cast<std::uint32_t>(plainIndex.size());
    // dataSize counts each part with its tag, while indexSize above is the index without its tag:
    // parts of 10 and 20 bytes give 30 + 2 * kTagSize.
    for (const auto& part : stored) header.dataSize += part.size() + kTagSize;
    std::copy(salt.begin(), salt.end(), header.salt.begin());
    const Key key = DeriveKey(seed, salt);

    std::vector<std::uint8_t> out;
    out.reserve(DeclaredFileSize(header));
    auto head = EncodeHeader(header);
    out.insert(out.end(), head.begin(), head.end());

    out.insert(out.end(), plainIndex.begin(), plainIndex.end());
    out.resize(out.size() + kTagSize);
    {
        // The spans are taken only after out has grown to hold both body and tag. Growing out
        // between here and Seal could move the buffer and leave them dangling.
        std::span<std::uint8_t> body(out.data() + kHeaderSize, plainIndex.size());
        std::span<std::uint8_t, kTagSize> tag(out.data() + kHeaderSize + plainIndex.size(), kTagSize);
        Seal(key, kIndexPart, std::span<const std::uint8_t>(head.data(), head.size()), body, tag);
    }
    for (std::size_t i = 0; i < stored.size(); ++i) {
        std::size_t at = out.size();
        out.insert(out.end(), stored[i].begin(), stored[i].end());
        out.resize(out.size() + kTagSize);
        std::span<std::uint8_t> body(out.data() + at, stored[i].size());
        std::span<std::uint8_t, kTagSize> tag(out.data() + at + stored[i].size(), kTagSize);
        // Part numbers follow the entry order from 1, so the entry at position 0 is sealed as part
        // 1. Reordering `stored` changes the number an entry is sealed under.
        Seal(key, static_cast<std::uint32_t>(i + 1), {}, body, tag);
    }
    return out;
}

// `out` is assigned only in the last step, so after a failure it still holds what it held before
// the call.
bool BuildPackage(std::span<const PakInput> entries, std::string_view seed, std::vector<std::uint8_t>& out,
                  std::string& error) {
    if (entries.size() > kMaxEntries) {
        error = "too many files for one package";
        return false;
    }
    // Holds views of the paths inside `entries`, not copies; they stay valid because the entries
    // are not changed during the loop.
    std::unordered_set<std::string_view> seen;
    std::vector<IndexEntry> index(entries.size());
    std::vector<std::vector<std::uint8_t>> stored(entries.size());
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PakInput& in = entries[i];
        if (!IsSafeEntryPath(in.path)) {
            error = "unsafe entry path: " + in.path;
            return false;
        }
        if (!seen.insert(in.path).second) {
            error = "repeated entry path: " + in.path;
            return false;
        }
        // Must come before the 32-bit size casts below and in Deflate, which rely on this bound.
        if (in.bytes.size() > kMaxEntrySize) {
            error = "file too large for a package: " + in.path;
            return false;
        }
        IndexEntry& e = index[i];
        e.path = in.path;
        e.originalSize = static_cast<std::uint32_t>(in.bytes.size());
        e.crc32 = Crc32(in.bytes);
        std::vector<std::uint8_t> packed;
        // Compression is kept only when it shrinks the entry: 100 bytes that deflate to 99 become
        // Deflate, 100 that deflate to 100 stay Stored. Empty input and a zlib failure also end in
        // Stored.
        if (!in.bytes.empty() && Deflate(in.bytes, packed) && packed.size() < in.bytes.size()) {
            e.method = Method::Deflate;
            stored[i] = std::move(packed);
        } else {
            e.method = Method::Stored;
            stored[i] = in.bytes;
        }
        e.storedSize = static_cast<std::uint32_t>(stored[i].size());
        // Offsets count from the first entry's stored bytes and include the tags, so entries of 10
        // and 20 stored bytes lie at 0 and 10 + kTagSize. This has to match the order in which
        // SealPackage appends them.
        e.offset = offset;
        offset += e.storedSize + kTagSize;
        if (offset > kMaxPackageSize) {
            error = "files too large for one package";
            return false;
        }
    }
    std::vector<std::uint8_t> plainIndex = EncodeIndex(index);
    if (plainIndex.size() > kMaxIndexSize) {
        error = "index too large for one package";
        return false;
    }

    // The salt is a digest of everything that gets enciphered, so one key
    // never enciphers two different texts under the same part number, and
    // the same input always makes the same package.
    std::array<std::uint8_t, kSaltSize> salt{};
    {
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        std::uint8_t digest[EVP_MAX_MD_SIZE];
        unsigned int digestLen = 0;
        static constexpr char kLabel[] = "script package salt v1";
        bool ok = md && EVP_DigestInit_ex(md, EVP_sha256(), nullptr) == 1;
        if (ok) {
            EVP_DigestUpdate(md, kLabel, sizeof(kLabel) - 1);
            // Each block is hashed behind its length, so bytes cannot move from one block to the
            // next unnoticed: parts "ab", "c" and parts "a", "bc" give different salts.
            HashU32(md, static_cast<std::uint32_t>(plainIndex.size()));
            EVP_DigestUpdate(md, plainIndex.data(), plainIndex.size());
            for (const auto& part : stored) {
                HashU32(md, static_cast<std::uint32_t>(part.size()));
                EVP_DigestUpdate(md, part.data(), part.size());
            }
            ok = EVP_DigestFinal_ex(md, digest, &digestLen) == 1;
        }
        EVP_MD_CTX_free(md);
        if (!ok) {
            error = "cannot compute the package salt";
            return false;
        }
        // Only the first kSaltSize bytes of the 32-byte SHA-256 digest are used, so kSaltSize must
        // not exceed 32.
        std::copy(digest, digest + kSaltSize, salt.begin());
    }
    out = SealPackage(static_cast<std::uint32_t>(entries.size()), salt, plainIndex, stored, seed);
    return true;
}

bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // The result is not looked at here: if the folder could not be made, the fopen below fails and
    // reports it.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    fs::path temp = target;
    // The process id keeps two processes that write the same target out of each other's temporary
    // file.
    temp += ".tmp" + std::to_string(static_cast<long>(::getpid()));
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = "cannot create " + temp.string();
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fflush(f) == 0) && ok;
    // The data must be on disk before the rename, or a crash could leave the final name on
    // incomplete content. The close still runs after a failed step, because `&& ok` stands last.
    ok = (::fsync(::fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        fs::remove(temp, ec);
        error = "cannot write " + temp.string();
        return false;
    }
    // Being in the same folder, the temporary file is on the same file system, so the rename
    // replaces an existing target in one step.
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        error = "cannot rename to " + path;
        return false;
    }
    return true;
}

}  // namespace native::pak
