#pragma once
// The machine's network interfaces as the platform layer sees them: one
// entry per interface, in the order the system lists them, with its flags
// and its unicast addresses in text form.
#include <string>
#include <vector>

namespace native {

struct NetAddress {
    enum class Family { IPv4, IPv6 };
    Family family = Family::IPv4;
    std::string text;
};

struct NetInterface {
    std::string name;
    bool up = false;
    bool loopback = false;
    // The interface carries IPv4 at all (it has an IPv4 address).
    bool supportsIPv4 = false;
    std::vector<NetAddress> unicast;
};

// Read through getifaddrs; empty when the system cannot list them.
std::vector<NetInterface> ReadNetInterfaces();

// The text form of the last IPv4 address found walking the interfaces in
// order (those without IPv4 skipped); the empty text when there is none.
std::string LastIPv4Address(const std::vector<NetInterface>& interfaces);

// True when an interface other than loopback is up and has an address.
bool HasOutsideLink(const std::vector<NetInterface>& interfaces);

// The host part of an address, lower-cased, without port, user or the
// brackets of an IPv6 literal; empty when it has none.
std::string HostOfAddress(const std::string& address);

// True when the host part of an address ("http://127.0.0.1:8080/x",
// "[::1]:80", "localhost") names the loopback interface.
bool IsLoopbackAddress(const std::string& address);

}  // namespace native
