#pragma once
// Turns a posed skeleton into one mesh: every slot with an attachment, in
// draw order, as world-space triangles textured from its atlas frame, with
// one sub-mesh per run of slots sharing a material. Separator slots split
// the mesh into parts: the slots drawn after one start a new sub-mesh even
// when they share its material, so each part is its own draw.
#include <memory>
#include <span>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/skeletal/Skeleton.h"

namespace engine::skeletal {

// A vertex being clipped: world position and texture coordinates.
struct ClipVertex {
    float x, y, u, v;
};

struct MeshSettings {
    float zSpacing = 0;
    bool pmaVertexColors = true;
    bool addNormals = false;
    bool calculateTangents = false;
    bool singleSubmesh = false;
    bool immutableTriangles = false;
    // Each vertex carries its slot's dark colour (the second texture stream).
    bool tintBlack = false;
    // Clipping attachments cut what follows them (off: they are ignored).
    bool useClipping = true;
};

class MeshGenerator {
public:
    // Fills `mesh` and `materials` (one per sub-mesh). Returns whether the
    // triangles (the sequence of drawn attachments) changed since the last
    // call; vertices and colours are rewritten every time. `separators`
    // are slot indexes (ignored with singleSubmesh, which asks for one).
    bool Generate(const Skeleton& skeleton, const MeshSettings& settings, Mesh& mesh,
                  std::vector<std::shared_ptr<Material>>& materials, std::span<const int> separators = {});
    // Room for this many vertices and indices without growing.
    void EnsureCapacity(std::size_t vertices, std::size_t indices);

private:
    std::vector<const Attachment*> lastDrawn_;
    std::vector<std::int32_t> indices_;
    std::vector<const Attachment*> drawn_;
    std::vector<std::shared_ptr<Material>> mats_;
    std::vector<std::vector<std::int32_t>> subs_;
    // Drawn attachments before each sub-mesh, this call's and the last.
    std::vector<std::size_t> starts_, lastStarts_;
    // Clipping scratch: the polygon, one slot's vertices and triangles, and
    // the clipped part of one triangle.
    std::vector<Vector2> clip_;
    std::vector<ClipVertex> src_, poly_, polyScratch_;
    std::vector<std::uint16_t> tris_;
};

}  // namespace engine::skeletal
