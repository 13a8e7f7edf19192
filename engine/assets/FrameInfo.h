#pragma once
// Description of a frame atlas delivered next to its textures: each
// frame's rectangle in the texture (normalised x, y, width, height), its
// padding (size factors and renderer values), and named animations as
// frame ranges.
#include <string>
#include <vector>

#include "engine/render/Asset.h"
#include "engine/render/Math.h"

namespace engine {

class FrameInfo : public Asset {
public:
    struct Animation {
        int start = 0;  // first frame index
        int end = 0;    // last frame index; start == end is a still image
        Vector2 size;
    };

    explicit FrameInfo(std::string name = {}) : Asset(AssetType::FrameInfo, std::move(name)) {}
    std::vector<Vector4> frames;
    std::vector<Vector4> padding;  // may be shorter than frames
    std::vector<std::string> names;
    std::vector<Animation> animationList;  // one per name, same order
};

}  // namespace engine
