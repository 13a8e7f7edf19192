#pragma once
// Our JSON description of a skeleton (docs/formats/skeleton.md), read by the
// bundle tool into SkeletonData before it is encoded.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/FrameInfo.h"
#include "engine/skeletal/SkeletonData.h"

namespace engine::skeletal {

// Fills `out` from `description`; `atlas` resolves frames given by name (a
// frame animation's first frame) and bounds frame indexes. False with the
// field at fault ("bones[2].parent") and why; `out` is then unspecified.
bool ReadSkeletonDescription(const nlohmann::json& description, const FrameInfo& atlas, SkeletonData& out,
                             std::string& field, std::string& why);

}  // namespace engine::skeletal
