#pragma once
// A mesh: vertex streams (positions, up to three texture-coordinate sets,
// colours, normals, tangents) and one index list per sub-mesh.
#include <cstdint>
#include <vector>

#include "engine/render/Asset.h"
#include "engine/render/Math.h"

namespace engine {

class Mesh : public Asset {
public:
    Mesh() : Asset(AssetType::Mesh) {}
    Mesh(const Mesh&) = default;

    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;
    std::vector<Vector2> uv2;
    std::vector<Vector4> tangents;  // also the third texture-coordinate stream
    std::vector<Color32> colors32;
    std::vector<Vector3> normals;

    int vertexCount() const { return static_cast<int>(vertices.size()); }
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    void set_subMeshCount(int count);
    // Replaces the indices of one sub-mesh (growing the count as needed).
    // Refuses (false, unchanged) an index outside the vertex streams.
    bool SetTriangles(std::vector<std::int32_t> indices, int subMesh = 0);
    const std::vector<std::int32_t>& GetTriangles(int subMesh = 0) const;
    // Indices over all sub-meshes.
    std::size_t indexCount() const;

    // Drops every stream and sub-mesh.
    void Clear();
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }
    void set_bounds(const Bounds& b) { bounds_ = b; }
    void MarkDynamic() { dynamic_ = true; }
    bool isDynamic() const { return dynamic_; }

    // True when every filled stream has one entry per vertex and every index
    // lies inside them.
    bool IsConsistent() const;

private:
    std::vector<std::vector<std::int32_t>> subMeshes_;
    Bounds bounds_;
    bool dynamic_ = false;
};

}  // namespace engine
