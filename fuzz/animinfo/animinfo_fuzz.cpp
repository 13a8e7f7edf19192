// The split clip map of an animation bundle on downloaded text: whatever it
// accepts maps clip names to paths that stay under the asset folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/util/Util.h"
#include "model/AnimInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unordered_map<std::string, std::string> map;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!wc::ReadAnimInfo(text, "fuzz", map, error)) {
        if (error.empty() || !map.empty()) __builtin_trap();
        return 0;
    }
    for (const auto& [clip, path] : map)
        if (!path.empty() && (!wc::Util::IsSafeRelativePath(path) || path.front() == '/' ||
                              path.find('\\') != std::string::npos))
            __builtin_trap();
    return 0;
}
