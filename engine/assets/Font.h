#pragma once
// A font delivered in a bundle: the font file's bytes (for the glyph
// renderer) and the size it was authored for.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Asset.h"

namespace engine {

class Font : public Asset {
public:
    Font(std::string name, std::vector<std::uint8_t> data, int fontSize)
        : Asset(AssetType::Font, std::move(name)), data_(std::move(data)), fontSize_(fontSize) {}
    const std::vector<std::uint8_t>& data() const { return data_; }
    int fontSize() const { return fontSize_; }

private:
    std::vector<std::uint8_t> data_;
    int fontSize_;
};

}  // namespace engine
