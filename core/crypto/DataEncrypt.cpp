/*
 * Enciphers byte ranges in place and unpacks the container format that wraps enciphered files.
 * Encrypt, Decrypt and their vector forms all end in Walk, which takes its mixing words from one
 * table, built on first use and shared from then on. The two buffer readers check the header and
 * the stored length, decipher a separate copy of the payload with the text key, and only then
 * replace the caller's buffer. The bundle loaders try the container reader first and fall back to
 * the plain file when it returns false.
 */
#include "core/crypto/DataEncrypt.h"

#include <atomic>
#include <bit>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "core/crypto/TextEncrypt.h"
#include "core/log/ZLog.h"
#include "engine/assets/AssetBundle.h"

namespace wc {
namespace {

std::atomic<bool> g_isInit{false};

// Two draws make one entry, the low 16 bits of the first becoming its upper half. Because k runs
// inside i, successive entries land 256 apart; swapping the loops would give a different table and
// leave existing files unreadable. The first two draws are 0x2555C6 and 0x1036E2, so table[0] is
// 0x55C636E2.
std::array<std::uint32_t, 1280> BuildTable() {
    std::array<std::uint32_t, 1280> table{};
    std::uint32_t s = 0x00100001u;
    for (std::uint32_t i = 0; i < 256; ++i) {
        for (std::uint32_t k = 0; k < 5; ++k) {
            s = (s * 125u + 3u) % 0x2AAAABu;
            const std::uint32_t hi = s & 0xFFFFu;
            s = (s * 125u + 3u) % 0x2AAAABu;
            const std::uint32_t lo = s & 0xFFFFu;
            table[i + 256u * k] = (hi << 16) | lo;
        }
    }
    return table;
}

// The function-local static makes concurrent first callers wait for a single build. The flag is
// set inside the initialiser, once BuildTable has returned, so IsInit can report the state without
// starting a build itself.
const std::array<std::uint32_t, 1280>& Table() {
    static const std::array<std::uint32_t, 1280> table = [] {
        auto t = BuildTable();
        g_isInit.store(true, std::memory_order_release);
        return t;
    }();
    return table;
}

inline std::uint32_t LoadLE(const std::uint8_t* p) {
    std::uint32_t v;
    // Copying through memcpy allows p to have any alignment, which a cast to a 32-bit pointer
    // would not.
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

inline void StoreLE(std::uint8_t* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// The key schedule shared by both directions; each call keeps its own state.
template <bool kEncrypt>
void Walk(std::span<std::uint8_t> data, std::uint32_t k) {
    // Only the last of the five 256-entry blocks is used here: the masked key byte selects entries
    // 1024 to 1279, so the lookup stays inside the table.
    const std::uint32_t* mix = Table().data() + 0x400;
    std::uint32_t s2 = 0xEEEEEEEEu;
    std::uint8_t* p = data.data();
    const std::size_t words = data.size() / 4;
    for (std::size_t i = 0; i < words; ++i, p += 4) {
        const std::uint32_t in = LoadLE(p);
        s2 += mix[k & 0xFFu];
        const std::uint32_t out = in ^ (k + s2);
        StoreLE(p, out);
        // Both directions must feed the plain word into s2, or their key streams would part after
        // the first word. When enciphering that is the word read, when deciphering the word just
        // produced. It also means words have to be handled in order from the start.
        const std::uint32_t plain = kEncrypt ? in : out;
        // k depends on the seed alone, not on the data. From seed 0 it becomes 0xFFE00000 +
        // 0x11111111, which wraps to 0x10F11111, so the second word looks up entry 0x11 of the
        // block.
        k = ((~k << 21) + 0x11111111u) | (k >> 11);
        s2 = plain + s2 + (s2 << 5) + 3u;
    }
}

void WriteHeader(std::uint8_t* out, std::uint32_t payloadLength) {
    StoreLE(out, static_cast<std::uint32_t>(DataEncrypt::kContainerMagic));
    StoreLE(out + 4, 0);
    StoreLE(out + 8, payloadLength);
}

// A stored length the bytes present cannot hold marks a damaged container.
bool PayloadLengthSound(std::uint64_t stored, std::uint64_t present, std::string_view where) {
    // A stored length below the bytes present passes; the readers then ignore the surplus. Both
    // values are 64-bit, so a large file size is compared without truncation.
    if (stored > DataEncrypt::kMaxContainerPayload || stored > present) {
        ZLog::LogError("{0}: damaged encrypted file, stored length {1} but {2} bytes follow the header", where,
                       stored, present);
        return false;
    }
    return true;
}

}  // namespace

DataEncrypt DataEncrypt::dataEncrypt;

void DataEncrypt::InitCryptTable() { (void)Table(); }

bool DataEncrypt::IsInit() { return g_isInit.load(std::memory_order_acquire); }

const std::array<std::uint32_t, 1280>& DataEncrypt::CryptTable() { return Table(); }

void DataEncrypt::Encrypt(std::span<std::uint8_t> data, std::uint32_t seed) { Walk<true>(data, seed); }

void DataEncrypt::Decrypt(std::span<std::uint8_t> data, std::uint32_t seed) { Walk<false>(data, seed); }

void DataEncrypt::EncryptHashTableData(std::vector<std::uint8_t>& data, std::uint32_t seed) const {
    Encrypt(data, seed);
}

void DataEncrypt::DecryptHashTableData(std::vector<std::uint8_t>& data, std::uint32_t seed) const {
    Decrypt(data, seed);
}

void DataEncrypt::EncryptDataAsWow(std::vector<std::uint8_t>& data, std::uint32_t, std::uint32_t seed) {
    Encrypt(data, seed);
}

void DataEncrypt::DecryptDataAsWow(std::vector<std::uint8_t>& data, std::uint32_t, std::uint32_t seed) {
    Decrypt(data, seed);
}

std::uint32_t DataEncrypt::ToUInt32(const std::vector<std::uint8_t>* value, int startIndex) {
    if (value == nullptr) {
        ZLog::Log("ToUInt32 value is null");
        return 0;
    }
    // This test has to precede the subtraction below, which is unsigned and would wrap for an
    // index past the end. With 6 bytes, index 2 reads bytes 2 to 5, while index 3 leaves only
    // three and gives 0.
    if (startIndex < 0 || static_cast<std::size_t>(startIndex) >= value->size()) {
        ZLog::Log("ToUInt32 startIndex is bigger than value length");
        return 0;
    }
    if (value->size() - static_cast<std::size_t>(startIndex) < 4) {
        ZLog::Log("ToUInt32 tartIndex is bigger than 4");
        return 0;
    }
    return LoadLE(value->data() + startIndex);
}

std::array<std::uint8_t, 4> DataEncrypt::GetBytes(std::uint32_t value) {
    std::array<std::uint8_t, 4> out{};
    // The low byte comes first on every platform: 8888 (0x22B8) becomes B8 22 00 00.
    StoreLE(out.data(), value);
    return out;
}

bool DataEncrypt::IsBufferEncrypt(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kContainerHeaderSize &&
           static_cast<std::int32_t>(LoadLE(bytes.data())) == kContainerMagic;
}

bool DataEncrypt::LoadEncryptBufferFromMemory(std::vector<std::uint8_t>& fileBuffer) {
    if (!TextEncrypt::Enabled || !IsBufferEncrypt(fileBuffer)) return false;
    const std::uint32_t n = LoadLE(fileBuffer.data() + 8);
    ZLog::Log("size {0}  fileBuffer.length={1}", n, fileBuffer.size());
    // IsBufferEncrypt has already ensured at least 12 bytes, so taking off the header size cannot
    // wrap.
    if (!PayloadLengthSound(n, fileBuffer.size() - kContainerHeaderSize, "LoadEncryptBufferFromMemory")) return false;
    std::vector<std::uint8_t> payload(fileBuffer.begin() + kContainerHeaderSize,
                                      fileBuffer.begin() + kContainerHeaderSize + n);
    Decrypt(payload, TextEncrypt::Key());
    fileBuffer = std::move(payload);
    return true;
}

bool DataEncrypt::LoadEncryptBufferByPath(const std::string& path, std::vector<std::uint8_t>& fileBuffer) {
    if (!TextEncrypt::Enabled) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::error_code ec;
    const std::uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec) return false;
    if (length > 2147483647u) {
        ZLog::LogError("LoadFromFile: Assetbundle File is too large  {0}ll!!", path);
        return false;
    }
    if (length < kContainerHeaderSize) return false;
    std::array<std::uint8_t, kContainerHeaderSize> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return false;
    if (!IsBufferEncrypt(header)) return false;
    const std::uint32_t n = LoadLE(header.data() + 8);
    if (!PayloadLengthSound(n, length - kContainerHeaderSize, "LoadEncryptBufferByPath")) return false;
    std::vector<std::uint8_t> payload(n);
    // A stored length of zero is valid: nothing is read, and the caller gets an empty buffer and
    // true. A short read leaves the caller's buffer as it was.
    if (n > 0 && !in.read(reinterpret_cast<char*>(payload.data()), static_cast<std::streamsize>(n))) {
        ZLog::LogError("LoadEncryptBufferByPath: read of {0} failed", path);
        return false;
    }
    Decrypt(payload, TextEncrypt::Key());
    fileBuffer = std::move(payload);
    return true;
}

std::vector<std::uint8_t> DataEncrypt::BuildContainer(std::span<const std::uint8_t> payload, std::uint32_t key) {
    std::vector<std::uint8_t> out(kContainerHeaderSize + payload.size());
    WriteHeader(out.data(), static_cast<std::uint32_t>(payload.size()));
    if (!payload.empty()) std::memcpy(out.data() + kContainerHeaderSize, payload.data(), payload.size());
    // The header stays in clear so that readers can recognise it. They decipher with
    // TextEncrypt::Key(), so a container meant for them must be built with that key.
    Encrypt(std::span<std::uint8_t>(out).subspan(kContainerHeaderSize), key);
    return out;
}

std::uint32_t DataEncrypt::SeedValue(const Setting& setting) {
    auto parse = [](std::string_view text, std::uint32_t& out) {
        int base = 10;
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            text.remove_prefix(2);
            base = 16;
        }
        const char* end = text.data() + text.size();
        // from_chars does not accept a 0x prefix, hence its removal above. It may also stop early,
        // so ptr must reach the end: "0x1F" gives 31, while "12abc" and a bare "0x" are refused.
        auto [ptr, ec] = std::from_chars(text.data(), end, out, base);
        return ec == std::errc() && ptr == end && !text.empty();
    };
    std::uint32_t v = 0;
    const std::string text = setting.Value();
    if (parse(text, v)) return v;
    ZLog::LogError("Setting {0} is not a 32-bit number; the built-in value is used", setting.Key());
    parse(setting.Default(), v);
    return v;
}

std::shared_ptr<engine::AssetBundle> DataEncrypt::LoadBundleFromEncryptFile(const std::string& path) {
    std::vector<std::uint8_t> payload;
    if (LoadEncryptBufferByPath(path, payload)) return engine::AssetBundle::LoadFromMemory(payload, path);
    return engine::AssetBundle::LoadFromFile(path);
}

std::shared_ptr<engine::AssetBundleCreateRequest> DataEncrypt::LoadBundleFromEncryptFileAsync(const std::string& path) {
    std::vector<std::uint8_t> payload;
    // Reading and deciphering finish on the calling thread before the request exists; only the
    // bundle load itself is asynchronous.
    if (LoadEncryptBufferByPath(path, payload)) return engine::AssetBundle::LoadFromMemoryAsync(std::move(payload), path);
    return engine::AssetBundle::LoadFromFileAsync(path);
}

}  // namespace wc
