/*
 * Shifts each ASCII letter by a pseudo-random amount drawn from the key, leaving other bytes
 * alone.
 */
#include "core/crypto/ROTEncrypt.h"

#include "core/crypto/TextEncrypt.h"

namespace wc {
namespace {

class Draws {
public:
    explicit Draws(std::int32_t key) : state_(static_cast<std::uint32_t>(key)) {}
    int Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return 1 + static_cast<int>((state_ >> 8) % 25u);
    }

private:
    std::uint32_t state_;
};

}  // namespace

std::string ROTEncrypt::Encode(const std::string& text) {
    if (!TextEncrypt::Enabled) return text;
    return Do(text, static_cast<std::int32_t>(TextEncrypt::Key()), 1);
}

std::string ROTEncrypt::Do(const std::string& text, std::int32_t key, std::int32_t v) {
    Draws draws(key);
    std::string out = text;
    for (char& ch : out) {
        const char base = (ch >= 'A' && ch <= 'Z') ? 'A' : (ch >= 'a' && ch <= 'z') ? 'a' : 0;
        if (base == 0) continue;
        // Letters stay letters, so undoing consumes the same draws in the same order. With key 0
        // the first r is 14: 'A' becomes 'O', and v = -1 computes (14 + 26 - 14) % 26 = 0, giving
        // 'A' again.
        const int r = draws.Next();
        // v is 1 or -1; any other value still lands inside the alphabet.
        long shift = (static_cast<long>(ch - base) + 26L + static_cast<long>(v) * r) % 26L;
        if (shift < 0) shift += 26;
        ch = static_cast<char>(base + shift);
    }
    return out;
}

}  // namespace wc
