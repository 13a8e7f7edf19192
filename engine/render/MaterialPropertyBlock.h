#pragma once
// Per-renderer property values laid over the renderer's material without
// copying the material (fades and tints of one object among many sharing a
// material). A renderer keeps its own copy of the block last applied.
#include <map>
#include <string_view>

#include "engine/render/Shader.h"

namespace engine {

class MaterialPropertyBlock {
public:
    void SetFloat(int id, float v) { floats_[id] = v; }
    void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
    // The value set for the id, or `fallback` when none is.
    float GetFloat(int id, float fallback = 0) const {
        auto it = floats_.find(id);
        return it == floats_.end() ? fallback : it->second;
    }
    float GetFloat(std::string_view name, float fallback = 0) const {
        return GetFloat(Shader::PropertyToID(name), fallback);
    }
    const std::map<int, float>& floats() const { return floats_; }

private:
    std::map<int, float> floats_;
};

}  // namespace engine
