#include "engine/app/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>

#include "engine/app/Application.h"
#include "engine/render/RenderDevice.h"

namespace engine {
namespace {

SystemInfo Defaults() {
    SystemInfo s;
    s.processorType = [] { return std::string(); };
    s.operatingSystem = [] {
        utsname u{};
        if (uname(&u) != 0) return std::string("unknown");
        return std::string(u.sysname) + " " + u.release;
    };
    // The device drawing now (set by the host before the client reads the
    // facts); the recording device's names before there is one.
    s.graphicsDeviceName = [] {
        const RenderDevice* d = RenderDevice::Current();
        return d ? d->adapterName() : std::string("recording");
    };
    s.graphicsDeviceVersion = [] {
        const RenderDevice* d = RenderDevice::Current();
        return d ? d->adapterVersion() : std::string("recording 1.0");
    };
    s.systemMemorySize = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long page = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || page <= 0) return 0;
        return static_cast<int>(static_cast<std::int64_t>(pages) * page / (1024 * 1024));
    };
    s.graphicsMemorySize = [] { return 0; };
    // Every device's render textures hold 8-bit colour channels with alpha;
    // none makes half-float or high-range targets.
    s.SupportsRenderTextureFormat = [](std::string_view format) { return format == "ARGB32"; };
    s.SupportsTextureFormat = [](std::string_view) { return false; };
    s.supportsInstancing = [] {
        const RenderDevice* d = RenderDevice::Current();
        return d && d->SupportsInstancing();
    };
    s.graphicsShaderLevel = [] { return 0; };
    s.engineVersion = [] { return std::string("1.0"); };
    s.backgroundLoadingPriority = [] { return Application::backgroundLoadingPriority; };
    return s;
}

}  // namespace

SystemInfo& SystemInfo::Get() {
    static SystemInfo info = Defaults();
    return info;
}

void SystemInfo::Reset() { Get() = Defaults(); }

}  // namespace engine
