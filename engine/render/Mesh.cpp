/*
 * Keeps a mesh's vertex streams and its per-sub-mesh index lists in step, and joins several meshes
 * into one. Indices are checked against the vertices when they are set, but the streams are
 * public, so later edits can break the match and IsConsistent is there to test it again. Combining
 * first gathers the distinct sources, then lays out their vertices and bones, then shifts each
 * piece's indices to where its source landed, and only then replaces this mesh. At static
 * initialisation the code also registers the function through which mesh colliders get their
 * triangles.
 */
#include "engine/render/Mesh.h"

#include "engine/core/Physics.h"

#include <algorithm>

namespace engine {

// A negative count is taken as 0. Shrinking drops the last index lists, and growing adds empty
// ones.
void Mesh::set_subMeshCount(int count) { subMeshes_.resize(static_cast<std::size_t>(std::max(0, count))); }

bool Mesh::SetTriangles(std::vector<std::int32_t> indices, int subMesh) {
    if (subMesh < 0) return false;
    // The vertices must be in place before their indices. All indices are checked before anything
    // is resized, so a refusal leaves the mesh as it was.
    for (auto i : indices)
        if (i < 0 || i >= vertexCount()) return false;
    // Setting sub-mesh 3 on a mesh that has one grows the count to 4 and leaves 1 and 2 empty.
    if (subMesh >= subMeshCount()) set_subMeshCount(subMesh + 1);
    subMeshes_[static_cast<std::size_t>(subMesh)] = std::move(indices);
    return true;
}

const std::vector<std::int32_t>& Mesh::GetTriangles(int subMesh) const {
    // The shared empty list lets an out-of-range request return a valid reference. Other results
    // refer into the mesh itself, so changing its sub-meshes can invalidate them.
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
    boneWeights.clear();
    bindposes.clear();
    subMeshes_.clear();
    // The dynamic and readable flags are not reset, so a mesh marked unreadable stays so after
    // clearing.
    bounds_ = {};
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a real vertex rather than zero keeps the origin out of the box. Vertices at x
    // = 1 and x = 3 give centre 2 and extent 1.
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const auto& v : vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    bounds_.center = (lo + hi) * 0.5f;
    bounds_.extents = (hi - lo) * 0.5f;
}

bool Mesh::IsConsistent() const {
    // Bind poses are left out of the size test because they are counted per bone, not per vertex.
    auto n = vertices.size();
    auto ok = [n](std::size_t s) { return s == 0 || s == n; };
    if (!ok(uv.size()) || !ok(uv2.size()) || !ok(tangents.size()) || !ok(colors32.size()) || !ok(normals.size()) ||
        !ok(boneWeights.size()))
        return false;
    for (const auto& s : subMeshes_)
        for (auto i : s)
            if (i < 0 || static_cast<std::size_t>(i) >= n) return false;
    return true;
}

namespace {

// Appends `from` to `to`, first padding `to` with `fill` up to `before`
// entries when earlier sources lacked the stream, and padding the new part
// when `from` lacks it while others have it.
template <class T>
void AppendStream(std::vector<T>& to, const std::vector<T>& from, std::size_t before, std::size_t count,
                  bool anyHas, const T& fill) {
    if (!anyHas) return;
    to.resize(before, fill);
    // A stream whose length differs from its vertex count is treated like a missing one and
    // replaced by `fill`. Either way `to` ends at before + count entries, which is the next
    // source's `before`.
    if (from.size() == count)
        to.insert(to.end(), from.begin(), from.end());
    else
        to.resize(before + count, fill);
}

}  // namespace

bool Mesh::CombineMeshes(std::span<const CombineInstance> pieces, bool mergeSubMeshes) {
    std::vector<const Mesh*> sources;
    for (const CombineInstance& p : pieces) {
        if (!p.mesh || !p.mesh->isReadable()) return false;
        // Sources are told apart by address, so pieces that share a mesh also share one copy of
        // its vertices.
        if (std::find(sources.begin(), sources.end(), p.mesh.get()) == sources.end()) sources.push_back(p.mesh.get());
    }
    bool hasUv = false, hasUv2 = false, hasTan = false, hasCol = false, hasNrm = false, hasBw = false;
    std::size_t total = 0, bones = 0;
    for (const Mesh* m : sources) {
        hasUv |= !m->uv.empty();
        hasUv2 |= !m->uv2.empty();
        hasTan |= !m->tangents.empty();
        hasCol |= !m->colors32.empty();
        hasNrm |= !m->normals.empty();
        hasBw |= !m->boneWeights.empty();
        total += m->vertices.size();
        bones += m->bindposes.size();
    }
    // Built aside first: a piece may be this very mesh.
    Mesh out;
    out.vertices.reserve(total);
    out.bindposes.reserve(bones);
    std::vector<std::pair<const Mesh*, std::int32_t>> base;  // source, first vertex
    for (const Mesh* m : sources) {
        const std::size_t before = out.vertices.size(), n = m->vertices.size();
        // Must be read before this source's bind poses are appended below. If 4 bones are already
        // there, bone 1 of this source becomes bone 5.
        const auto boneBase = static_cast<std::int32_t>(out.bindposes.size());
        base.emplace_back(m, static_cast<std::int32_t>(before));
        out.vertices.insert(out.vertices.end(), m->vertices.begin(), m->vertices.end());
        AppendStream(out.uv, m->uv, before, n, hasUv, Vector2{});
        AppendStream(out.uv2, m->uv2, before, n, hasUv2, Vector2{});
        AppendStream(out.tangents, m->tangents, before, n, hasTan, Vector4{});
        AppendStream(out.colors32, m->colors32, before, n, hasCol, Color32{255, 255, 255, 255});
        AppendStream(out.normals, m->normals, before, n, hasNrm, Vector3{});
        if (hasBw) {
            // A rigid source follows its first bone.
            BoneWeight rigid;
            rigid.boneIndex = {boneBase, boneBase, boneBase, boneBase};
            rigid.weight = {1, 0, 0, 0};
            out.boneWeights.resize(before, BoneWeight{});
            if (m->boneWeights.size() == n) {
                for (BoneWeight w : m->boneWeights) {
                    for (auto& i : w.boneIndex) i += boneBase;
                    out.boneWeights.push_back(w);
                }
            } else {
                out.boneWeights.resize(before + n, rigid);
            }
        }
        out.bindposes.insert(out.bindposes.end(), m->bindposes.begin(), m->bindposes.end());
    }
    // Merging yields one sub-mesh even when there are no pieces.
    std::vector<std::vector<std::int32_t>> subs(mergeSubMeshes ? 1 : pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const Mesh* m = pieces[k].mesh.get();
        std::int32_t first = 0;
        for (const auto& [src, b] : base)
            if (src == m) first = b;
        auto& into = subs[mergeSubMeshes ? 0 : k];
        // With 100 vertices laid out before its source, index 7 becomes 107. A sub-mesh number the
        // source lacks adds no indices.
        for (std::int32_t i : m->GetTriangles(pieces[k].subMeshIndex)) into.push_back(i + first);
    }
    // From here on this mesh is overwritten, so every read of the sources has to come earlier.
    vertices = std::move(out.vertices);
    uv = std::move(out.uv);
    uv2 = std::move(out.uv2);
    tangents = std::move(out.tangents);
    colors32 = std::move(out.colors32);
    normals = std::move(out.normals);
    boneWeights = std::move(out.boneWeights);
    bindposes = std::move(out.bindposes);
    subMeshes_ = std::move(subs);
    RecalculateBounds();
    return true;
}

}  // namespace engine

namespace engine {
namespace {

// Mesh colliders read their mesh's triangles through this source.
void MeshTriangles(const Mesh& mesh, std::vector<Vector3>& corners) {
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const std::vector<std::int32_t>& indices = mesh.GetTriangles(s);
        // Leftover indices that do not fill a triangle are ignored: 7 indices give two triangles.
        // Writing the test as i + 2 also avoids unsigned wraparound on an empty list.
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
            for (std::size_t k = 0; k < 3; ++k) corners.push_back(mesh.vertices[static_cast<std::size_t>(indices[i + k])]);
    }
}
// The constant exists only for its initialiser, where the comma operator makes the registration
// call and then yields true.
const bool kTrianglesInstalled = (MeshCollider::SetTriangleSource(&MeshTriangles), true);

}  // namespace
}  // namespace engine
