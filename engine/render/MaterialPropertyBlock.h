#pragma once
// Per-renderer property values laid over the renderer's material without
// copying the material (fades and tints of one object among many sharing a
// material). A renderer keeps its own copy of the block last applied.
#include <map>
#include <span>
#include <vector>
#include <string_view>

#include "engine/render/Math.h"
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

    void SetVector(int id, Vector4 v) { vectors_[id] = v; }
    const std::map<int, Vector4>& vectors() const { return vectors_; }
    // A per-instance array for instanced draws (the values are copied).
    void SetVectorArray(int id, std::span<const Vector4> values) { arrays_[id].assign(values.begin(), values.end()); }
    const std::map<int, std::vector<Vector4>>& vectorArrays() const { return arrays_; }

private:
    std::map<int, float> floats_;
    std::map<int, Vector4> vectors_;
    std::map<int, std::vector<Vector4>> arrays_;
};

}  // namespace engine
