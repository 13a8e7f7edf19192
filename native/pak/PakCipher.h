#pragma once
// Keys and sealing of package parts. Every part (the index, each entry) is
// enciphered and authenticated with ChaCha20-Poly1305 under a key derived
// from the seed text and the package's salt, so a package made with another
// seed, or changed after it was made, fails to open instead of decoding to
// garbage.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "native/pak/PakFormat.h"

namespace native::pak {

using Key = std::array<std::uint8_t, 32>;

// HKDF-SHA256 of the seed text with the package salt.
Key DeriveKey(std::string_view seed, std::span<const std::uint8_t, kSaltSize> salt);

// Nonce numbers: the index is part 0, entry i (0-based) is part i + 1.
inline constexpr std::uint32_t kIndexPart = 0;

// Enciphers `bytes` in place and writes the tag. `aad` is authenticated too.
bool Seal(const Key& key, std::uint32_t part, std::span<const std::uint8_t> aad, std::span<std::uint8_t> bytes,
          std::span<std::uint8_t, kTagSize> tag);
// Deciphers `bytes` in place; false (and the bytes must not be used) when
// the tag does not match.
bool Open(const Key& key, std::uint32_t part, std::span<const std::uint8_t> aad, std::span<std::uint8_t> bytes,
          std::span<const std::uint8_t, kTagSize> tag);

}  // namespace native::pak
