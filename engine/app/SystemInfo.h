#pragma once
// What the engine knows of the machine and its graphics device (processor,
// operating system, memory, the device's name, version and abilities, the
// engine's own version). Each fact is a replaceable function with a
// default read from the machine (or the recording device); a graphics
// device that knows better, or a test, replaces it.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

struct SystemInfo {
    std::function<std::string()> processorType;
    std::function<std::string()> operatingSystem;
    std::function<std::string()> graphicsDeviceName;
    std::function<std::string()> graphicsDeviceVersion;
    // Megabytes.
    std::function<int()> systemMemorySize;
    std::function<int()> graphicsMemorySize;
    std::function<bool(std::string_view format)> SupportsRenderTextureFormat;
    std::function<bool(std::string_view format)> SupportsTextureFormat;
    std::function<bool()> supportsInstancing;
    std::function<int()> graphicsShaderLevel;
    // The engine's version text.
    std::function<std::string()> engineVersion;
    // The engine's current background loading priority.
    std::function<int()> backgroundLoadingPriority;

    static SystemInfo& Get();
    // Every fact back to its default.
    static void Reset();
};

}  // namespace engine
