#pragma once
// The host's view of the networking library's entry points, and its two text
// helpers.
#include <cstdint>
#include <string>

namespace wc {

class NetManaInterface {
public:
    // The library's last error text for the handle at that address.
    static std::string GetErrorString(std::int32_t* handle);
    // `length` bytes at `address` as text; empty for a null address or a
    // length of 0 or less.
    static std::string IntPtrToString(const char* address, std::int32_t length);
};

}  // namespace wc
