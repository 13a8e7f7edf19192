/*
 * Groups what getifaddrs returns into one entry per interface, and answers questions about such a
 * list and about address strings. LastIPv4Address and HasOutsideLink work on a list read earlier,
 * so their answers hold for the moment of that read. IsLoopbackAddress works on text alone:
 * HostOfAddress cuts the string down to its host, and no name is resolved.
 */
#include "native/activity/NetInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>

namespace native {

std::vector<NetInterface> ReadNetInterfaces() {
    std::vector<NetInterface> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_name == nullptr) continue;
        // getifaddrs gives one node per address, so an interface with an IPv4 and an IPv6 address
        // turns up more than once. The name joins those nodes into one entry.
        auto it = std::find_if(out.begin(), out.end(), [&](const NetInterface& i) { return i.name == a->ifa_name; });
        if (it == out.end()) {
            out.push_back({});
            it = out.end() - 1;
            it->name = a->ifa_name;
        }
        it->up = it->up || (a->ifa_flags & IFF_UP) != 0;
        it->loopback = it->loopback || (a->ifa_flags & IFF_LOOPBACK) != 0;
        // A node without an address still counts for the name and flags set above.
        if (a->ifa_addr == nullptr) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (a->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) continue;
            it->supportsIPv4 = true;
            it->unicast.push_back({NetAddress::Family::IPv4, text});
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            if (inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) == nullptr) continue;
            it->unicast.push_back({NetAddress::Family::IPv6, text});
        }
    }
    freeifaddrs(list);
    return out;
}

std::string LastIPv4Address(const std::vector<NetInterface>& interfaces) {
    std::string last;
    for (const auto& i : interfaces) {
        if (!i.supportsIPv4) continue;
        for (const auto& a : i.unicast)
            if (a.family == NetAddress::Family::IPv4) last = a.text;
    }
    return last;
}

bool HasOutsideLink(const std::vector<NetInterface>& interfaces) {
    return std::any_of(interfaces.begin(), interfaces.end(),
                       [](const NetInterface& i) { return i.up && !i.loopback && !i.unicast.empty(); });
}

std::string HostOfAddress(const std::string& address) {
    std::string host = address;
    if (auto scheme = host.find("://"); scheme != std::string::npos) host = host.substr(scheme + 3);
    if (auto end = host.find_first_of("/?#"); end != std::string::npos) host.resize(end);
    if (auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    if (!host.empty() && host.front() == '[') {
        auto close = host.find(']');
        if (close == std::string::npos) return {};
        host = host.substr(1, close - 1);
    } else if (auto colon = host.find(':'); colon != std::string::npos && host.find(':', colon + 1) == std::string::npos) {
        // Only a lone colon starts a port. A bare "::1" has several and is kept whole.
        host.resize(colon);
    }
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    return host;
}

bool IsLoopbackAddress(const std::string& address) {
    const std::string host = HostOfAddress(address);
    if (host.empty()) return false;
    if (host == "localhost" || host == "::1") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

}  // namespace native
