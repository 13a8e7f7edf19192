#pragma once
// The frame's list of things to draw. Renderers submit draw items; at the
// end of the frame every enabled camera, lowest depth first, draws the items
// its culling mask sees, ordered by render queue, then sorting order, then
// submission order (RenderFrame in RenderDevice.h).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/ClipRect.h"
#include "engine/render/Material.h"
#include "engine/render/Math.h"
#include "engine/render/Mesh.h"

namespace engine {

class GameObject;
class MaterialPropertyBlock;

// A skinned draw's bone matrices (bone to world times bind pose, taken into
// the draw's own space) and how many of each vertex's bones count; the
// device bends the mesh's positions by them before localToWorld.
struct SkinPalette {
    std::vector<Matrix4x4> matrices;
    int bonesPerVertex = 4;
};

// Per-instance vector arrays of an instanced draw by shader property id
// (one value each for a plain draw).
using InstanceVectors = std::vector<std::pair<int, std::vector<Vector4>>>;

struct DrawItem {
    std::shared_ptr<const Mesh> mesh;
    int subMesh = 0;
    std::shared_ptr<const Material> material;
    Matrix4x4 localToWorld;
    int layer = 0;
    int renderQueue = -1;  // -1: the material's queue
    int sortingOrder = 0;
    std::vector<ClipRect> clips;  // innermost first
    std::string name;             // the drawing object's name
    // The drawing scene object, for tools that describe the frame's draws
    // (the draw list); valid while the frame renders. Null for direct draws.
    const GameObject* object = nullptr;
    // Pixel rectangle of the target (origin bottom left) outside which
    // nothing is drawn, for panels that cut hard; used when hasScissor.
    Rect scissor;
    bool hasScissor = false;
    // Instanced draws (sprite groups, floating text): the mesh is drawn once
    // per matrix, each placed by localToWorld * instance matrix. Empty: once.
    std::shared_ptr<const std::vector<Matrix4x4>> instances;
    std::shared_ptr<const InstanceVectors> instanceVectors;
    // A draw of a camera's command buffer: only that camera draws it,
    // whatever its culling mask.
    const Camera* camera = nullptr;
    // Skinned draws: the pose's palette (null: the mesh as it stands).
    std::shared_ptr<const SkinPalette> skin;
    // Values laid over the material's for this draw only (the renderer's
    // property block); valid while the frame renders.
    const MaterialPropertyBlock* properties = nullptr;
    bool castShadows = true;
    bool receiveShadows = true;

    int ResolvedQueue() const;
};

class RenderQueue {
public:
    void Submit(DrawItem item);
    void Clear() { items_.clear(); }
    std::size_t size() const { return items_.size(); }
    const std::vector<DrawItem>& items() const { return items_; }
    // The items a camera draws, in drawing order.
    std::vector<const DrawItem*> SortedFor(const Camera& camera) const;

private:
    std::vector<DrawItem> items_;
};

}  // namespace engine
