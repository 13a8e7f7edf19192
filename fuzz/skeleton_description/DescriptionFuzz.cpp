// Feeds arbitrary text to the bundle tool's skeleton description reader:
// anything it accepts must encode into an asset the reader takes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/skeletal/SkeletonCodec.h"
#include "engine/skeletal/SkeletonDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    engine::FrameInfo atlas("atlas");
    atlas.frames = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}};
    atlas.names = {"body"};
    atlas.animationList = {{1, 1, {}}};
    engine::skeletal::SkeletonData out;
    std::string field, why;
    if (!engine::skeletal::ReadSkeletonDescription(j, atlas, out, field, why)) return 0;
    std::string error;
    if (!engine::skeletal::DecodeSkeletonData(engine::skeletal::EncodeSkeletonData(out), error)) std::abort();
    return 0;
}
