#include "core/crypto/TextEncrypt.h"

#include <optional>

#include "core/crypto/DataEncrypt.h"

namespace wc {
namespace {
std::optional<std::uint32_t> g_key;
}  // namespace

bool TextEncrypt::Enabled = false;

std::uint32_t TextEncrypt::Key() {
    if (g_key) return *g_key;
    return DataEncrypt::SeedValue(kTextKeyPlaceholder);
}

void TextEncrypt::SetKey(std::uint32_t key) { g_key = key; }

void TextEncrypt::ResetKey() { g_key.reset(); }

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
