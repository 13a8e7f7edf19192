// The component placement stream reader on downloaded bytes: whatever it
// accepts writes back to a stream that reads to the same list.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "scene/ComponentPlacements.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto list = wc::ComponentPlacements::Read(std::span(data, size), error);
    if (!list) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (list->size() > wc::ComponentPlacements::kMaxPlacements) __builtin_trap();
    for (const auto& p : *list)
        if (p.name.size() > wc::ComponentPlacements::kMaxStringBytes || !std::isfinite(p.px)) __builtin_trap();
    auto again = wc::ComponentPlacements::Read(wc::ComponentPlacements::Write(*list), error);
    if (!again || *again != *list) __builtin_trap();
    return 0;
}
