#include "core/http/AddressPolicy.h"

#include <cctype>

#include "native/activity/NetInterfaces.h"

namespace wc {

std::string AddressScheme(std::string_view address) {
    const auto end = address.find("://");
    if (end == std::string_view::npos) return {};
    std::string scheme(address.substr(0, end));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

bool SecureOrAllowedAddress(std::string_view address, const Setting& allowPlain) {
    const std::string scheme = AddressScheme(address);
    if (scheme == "https") return true;
    if (scheme != "http") return false;
    // The setting is consulted only for hosts that are not loopback, and must be exactly "true";
    // "True" does not count.
    return native::IsLoopbackAddress(std::string(address)) || allowPlain.Value() == "true";
}

}  // namespace wc
