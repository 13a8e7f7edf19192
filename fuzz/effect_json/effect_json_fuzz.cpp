// The effect dependency file "effect.json": mapped, then every key
// expanded as a load would expand it (cycles and shared names included).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/log/ZLog.h"
#include "fx/FxManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    wc::ZLog::consoleSink = [](wc::ZLog::ConsoleChannel, std::string_view) {};
    const std::string text(reinterpret_cast<const char*>(data), size);
    wc::FxManager::EffectDependInfo info;
    std::string error;
    if (!wc::FxManager::ParseEffectDependency(text, info, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    std::size_t entries = 0;
    for (const auto& [key, list] : info.m_ResourcesInfo) entries += list.size();
    for (const auto& [key, list] : info.m_ResourcesInfo) {
        // Each name is expanded once: the result is bounded by the file.
        if (wc::FxManager::ExpandDependencies(info, key).size() > entries) __builtin_trap();
    }
    return 0;
}
