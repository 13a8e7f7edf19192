// The texture list that comes with a model material ("_info"), on outside
// text: either a map of shader property to texture path or nothing, never a
// throw; every accepted path gives a texture asset name.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/log/ZLog.h"
#include "model/ObjectSpawn.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    wc::ZLog::consoleSink = [](wc::ZLog::ConsoleChannel, std::string_view) {};
    std::string error;
    auto info = wc::ObjectSpawn::ReadTextureInfo(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!info) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    for (const auto& [property, path] : *info) {
        const std::string name = wc::ObjectSpawn::TextureName(path);
        if (name.size() > path.size()) __builtin_trap();
        (void)wc::ObjectSpawn::MaterialAssetName(property);
    }
    return 0;
}
