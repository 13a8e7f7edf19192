#pragma once
// A data asset that names one shader (the independent shaders of the shader
// bundles are found by this name).
#include <string>

#include "engine/render/Asset.h"

namespace engine {

class ShaderHolder : public Asset {
public:
    ShaderHolder(std::string name, std::string shaderName)
        : Asset(AssetType::ShaderHolder, std::move(name)), ShaderName(std::move(shaderName)) {}
    std::string ShaderName;
};

}  // namespace engine
