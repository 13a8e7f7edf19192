#pragma once
// A mesh: vertex streams (positions, up to three texture-coordinate sets,
// colours, normals, tangents, bone weights) and one index list per sub-mesh;
// a skinned mesh also carries one bind pose per bone (the inverse of the
// bone's placement relative to the mesh when it was bound).
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Asset.h"
#include "engine/render/Math.h"

namespace engine {

// Up to four bones moving one vertex; unused slots weigh 0.
struct BoneWeight {
    std::array<std::int32_t, 4> boneIndex{0, 0, 0, 0};
    std::array<float, 4> weight{0, 0, 0, 0};
    friend bool operator==(const BoneWeight&, const BoneWeight&) = default;
};

class Mesh;

// One piece of a combine: a mesh and which of its sub-meshes.
struct CombineInstance {
    std::shared_ptr<const Mesh> mesh;
    int subMeshIndex = 0;
};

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
    std::vector<BoneWeight> boneWeights;  // one per vertex when skinned
    std::vector<Matrix4x4> bindposes;     // one per bone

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

    // Replaces this mesh by the pieces one after another: each distinct
    // source mesh adds its vertices (and bind poses, its bone indices moved
    // past the bones of the meshes before it) once, each piece adds its
    // sub-mesh's indices. mergeSubMeshes puts every piece into sub-mesh 0;
    // otherwise piece k becomes sub-mesh k. No transforms are applied.
    // A stream one source has and another lacks is filled with defaults.
    // False (unchanged) when a source is missing or no longer readable.
    bool CombineMeshes(std::span<const CombineInstance> pieces, bool mergeSubMeshes);

    // Whether scripts and combines may still read the streams. A mesh marked
    // no longer readable keeps what the devices draw from, but refuses to
    // hand its streams out again (its upload is what counts).
    bool isReadable() const { return readable_; }
    void UploadMeshData(bool markNoLongerReadable) {
        if (markNoLongerReadable) readable_ = false;
    }
    // Frees the streams of a mesh no longer needed by anyone drawing it.
    void UnloadData() { Clear(); }

private:
    std::vector<std::vector<std::int32_t>> subMeshes_;
    Bounds bounds_;
    bool dynamic_ = false;
    bool readable_ = true;
};

}  // namespace engine
