#pragma once
// Text or raw bytes delivered in a bundle (JSON texts, texel data, scripts).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Asset.h"

namespace engine {

class TextAsset : public Asset {
public:
    TextAsset(AssetType type, std::string name, std::vector<std::uint8_t> bytes)
        : Asset(type, std::move(name)), bytes_(std::move(bytes)) {}
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::string_view text() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace engine
