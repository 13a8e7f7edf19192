#include "client/managers/Managers.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

#include "native/activity/HostActivity.h"

namespace wc {

namespace {

// Pages of the process from /proc/self/statm: field 0 is the virtual size,
// field 1 the resident set.
std::int64_t StatmPages(int field) {
    std::ifstream in("/proc/self/statm");
    std::int64_t v = 0;
    for (int i = 0; i <= field; ++i) {
        if (!(in >> v)) return 0;
    }
    return v;
}

}  // namespace

std::optional<std::string> IPlatformSDK::CallPlatformFunc(const std::string& key, const std::string& data,
                                                          const std::string& callback) {
    return native::HostActivity::CallPlatformFunc(key, data, callback);
}

std::int64_t IDevice::GetUsedMemory() {
    const long page = sysconf(_SC_PAGESIZE);
    return StatmPages(1) * (page > 0 ? page : 4096) / (1024 * 1024);
}

std::int64_t IDevice::getNativeVirtualSize() {
    const long page = sysconf(_SC_PAGESIZE);
    return StatmPages(0) * (page > 0 ? page : 4096);
}

std::string IDevice::operatingSystem() {
    utsname u{};
    if (uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.release;
}

int IDevice::systemMemorySize() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return 0;
    return static_cast<int>(static_cast<std::int64_t>(pages) * page / (1024 * 1024));
}

engine::Task IKovelLoader::Update() {
    ManagerTrace::Note("KovelLoader.Update");
    co_return;
}

}  // namespace wc
