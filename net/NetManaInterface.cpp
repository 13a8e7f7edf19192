/*
 * Fetches the networking library's error text as a pointer and a length and copies it into a
 * std::string, so the text needs no terminating zero.
 */
#include "net/NetManaInterface.h"

#include "native/net/NetworkLibrary.h"

namespace wc {

std::string NetManaInterface::GetErrorString(std::int32_t* handle) {
    std::int32_t length = 0;
    const char* text = native::NetworkManager_GetErrorString(handle, &length);
    return IntPtrToString(text, length);
}

std::string NetManaInterface::IntPtrToString(const char* address, std::int32_t length) {
    if (!address || length <= 0) return {};
    return std::string(address, static_cast<std::size_t>(length));
}

}  // namespace wc
