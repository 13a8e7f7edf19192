// Any bytes as a PNG: decoded within the size bounds, or refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/render/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::DecodedImage image;
    std::string error;
    if (!engine::DecodePng({data, size}, image, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (static_cast<std::uint64_t>(image.width) * image.height > engine::kMaxDecodedTexels) std::abort();
    if (image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) std::abort();
    return 0;
}
