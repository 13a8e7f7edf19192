#include "engine/render/Mesh.h"

#include "engine/core/Physics.h"

#include <algorithm>

namespace engine {

void Mesh::set_subMeshCount(int count) { subMeshes_.resize(static_cast<std::size_t>(std::max(0, count))); }

bool Mesh::SetTriangles(std::vector<std::int32_t> indices, int subMesh) {
    if (subMesh < 0) return false;
    for (auto i : indices)
        if (i < 0 || i >= vertexCount()) return false;
    if (subMesh >= subMeshCount()) set_subMeshCount(subMesh + 1);
    subMeshes_[static_cast<std::size_t>(subMesh)] = std::move(indices);
    return true;
}

const std::vector<std::int32_t>& Mesh::GetTriangles(int subMesh) const {
    static const std::vector<std::int32_t> empty;
    if (subMesh < 0 || subMesh >= subMeshCount()) return empty;
    return subMeshes_[static_cast<std::size_t>(subMesh)];
}

std::size_t Mesh::indexCount() const {
    std::size_t n = 0;
    for (const auto& s : subMeshes_) n += s.size();
    return n;
}

void Mesh::Clear() {
    vertices.clear();
    uv.clear();
    uv2.clear();
    tangents.clear();
    colors32.clear();
    normals.clear();
    subMeshes_.clear();
    bounds_ = {};
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = {};
        return;
    }
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const auto& v : vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    bounds_.center = (lo + hi) * 0.5f;
    bounds_.extents = (hi - lo) * 0.5f;
}

bool Mesh::IsConsistent() const {
    auto n = vertices.size();
    auto ok = [n](std::size_t s) { return s == 0 || s == n; };
    if (!ok(uv.size()) || !ok(uv2.size()) || !ok(tangents.size()) || !ok(colors32.size()) || !ok(normals.size()))
        return false;
    for (const auto& s : subMeshes_)
        for (auto i : s)
            if (i < 0 || static_cast<std::size_t>(i) >= n) return false;
    return true;
}

}  // namespace engine

namespace engine {
namespace {

// Mesh colliders read their mesh's triangles through this source.
void MeshTriangles(const Mesh& mesh, std::vector<Vector3>& corners) {
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const std::vector<std::int32_t>& indices = mesh.GetTriangles(s);
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
            for (std::size_t k = 0; k < 3; ++k) corners.push_back(mesh.vertices[static_cast<std::size_t>(indices[i + k])]);
    }
}
const bool kTrianglesInstalled = (MeshCollider::SetTriangleSource(&MeshTriangles), true);

}  // namespace
}  // namespace engine
