#pragma once
// Switch and key of the resource ciphers (the container readers, the JSON
// helper, the letter scrambler). The switch is off in this client, so every
// reader takes its plain path unless a test turns it on.
#include <cstdint>
#include <string>

#include "core/settings/Settings.h"

namespace wc {

// Key used until the start-up derivation replaces it.
inline constexpr Setting kTextKeyPlaceholder{"crypto.text_key", "20230911"};
// Added to the derived key.
inline constexpr Setting kTextKeyOffset{"crypto.text_key_offset", "7919"};

class TextEncrypt {
public:
    static bool Enabled;

    // The current key: the derived one once SetKey ran, else the placeholder.
    static std::uint32_t Key();
    static void SetKey(std::uint32_t key);
    // Back to the placeholder (tests).
    static void ResetKey();
    static std::int32_t offset();

    // The key derived from a package text: the sum of its character codes
    // (a byte outside ASCII counts as '?'), plus offset, modulo 2^32.
    static std::uint32_t DeriveKey(const std::string& packageText);
};

}  // namespace wc
