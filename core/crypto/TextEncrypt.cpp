#include "core/crypto/TextEncrypt.h"

#include <atomic>

#include "core/crypto/DataEncrypt.h"

namespace wc {
namespace {
// The derived key, or kNoKey until one is set. Readers on worker threads
// (container reads) may race the start-up derivation, hence the atomic.
constexpr std::uint64_t kNoKey = ~std::uint64_t{0};
std::atomic<std::uint64_t> g_key{kNoKey};
}  // namespace

bool TextEncrypt::Enabled = false;

std::uint32_t TextEncrypt::Key() {
    const std::uint64_t key = g_key.load(std::memory_order_acquire);
    if (key != kNoKey) return static_cast<std::uint32_t>(key);
    return DataEncrypt::SeedValue(kTextKeyPlaceholder);
}

void TextEncrypt::SetKey(std::uint32_t key) { g_key.store(key, std::memory_order_release); }

void TextEncrypt::ResetKey() { g_key.store(kNoKey, std::memory_order_release); }

std::int32_t TextEncrypt::offset() { return static_cast<std::int32_t>(DataEncrypt::SeedValue(kTextKeyOffset)); }

std::uint32_t TextEncrypt::DeriveKey(const std::string& packageText) {
    std::uint32_t sum = 0;
    for (unsigned char c : packageText) {
        if (c < 0x80) {
            sum += c;
        } else if ((c & 0xC0) != 0x80) {
            // The first byte of a UTF-8 sequence: one character outside ASCII.
            sum += static_cast<std::uint32_t>('?');
        }
    }
    return sum + static_cast<std::uint32_t>(offset());
}

}  // namespace wc
