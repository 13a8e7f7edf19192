#pragma once
// The scene's lightmaps: baked light textures that renderers index into
// (MeshRenderer::lightmapIndex, with a scale and offset into the texture).
// Placed template objects append their own when they wake.
#include <memory>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

struct LightmapData {
    std::shared_ptr<Texture2D> lightmapColor;
};

struct LightmapSettings {
    static inline std::vector<LightmapData> lightmaps;
};

}  // namespace engine
