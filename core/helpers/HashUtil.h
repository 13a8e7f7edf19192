#pragma once
// A running hash (start 5381, each byte folded as hash * 33 + byte with 32-bit
// wrap-around) for cache keys built from several parts.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace wc {

// The hash code of a value as folded by HashUtil: the value's own
// GetHashCode() when it has one, an integer's value, else std::hash. Stable
// within one process, which is all a cache key needs.
template <class T>
int HashCodeOf(const T& value) {
    if constexpr (requires { { value.GetHashCode() } -> std::convertible_to<int>; }) {
        return static_cast<int>(value.GetHashCode());
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return static_cast<int>(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return static_cast<int>(std::hash<std::string_view>{}(std::string_view(value)));
    } else {
        return static_cast<int>(std::hash<T>{}(value));
    }
}

class HashUtil {
public:
    static constexpr int cHash = 5381;

    static int InitHashValue() { return cHash; }

    static void HashCode(int& hash, std::uint8_t value) {
        hash = static_cast<int>(static_cast<std::uint32_t>(hash) * 33u + value);
    }

    // The four bytes of value, lowest first.
    static void HashCode(int& hash, int value) {
        const auto v = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) HashCode(hash, static_cast<std::uint8_t>(v >> shift));
    }

    // The object's hash code in the int form; a null object leaves hash as it is.
    template <class T>
    static void HashCode(int& hash, const T* obj) {
        if (obj != nullptr) HashCode(hash, HashCodeOf(*obj));
    }
};

}  // namespace wc
