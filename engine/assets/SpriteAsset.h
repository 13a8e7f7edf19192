#pragma once
// A sprite sheet for inline sprites of text: one texture of the same bundle
// and the named frames cut from it (rectangle in pixels, offset from the
// pen position, advance and scale).
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Asset.h"
#include "engine/render/Material.h"
#include "engine/render/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class SpriteAsset : public Asset {
public:
    struct Sprite {
        std::string name;
        Vector4 rect;  // x, y, width, height in texture pixels
        Vector2 offset;
        float advance = 0;
        float scale = 1;
    };

    explicit SpriteAsset(std::string name = {}) : Asset(AssetType::SpriteAsset, std::move(name)) {}

    std::string sheetName;  // the texture's asset name
    std::shared_ptr<Texture2D> spriteSheet;
    // The material its users draw with (set up by the loader that gives the
    // asset its shader); null until then.
    std::shared_ptr<Material> material;
    std::vector<Sprite> spriteInfoList;

    const Sprite* Find(const std::string& spriteName) const {
        for (const Sprite& s : spriteInfoList)
            if (s.name == spriteName) return &s;
        return nullptr;
    }
};

}  // namespace engine
