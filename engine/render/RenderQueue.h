#pragma once
// The frame's list of things to draw. Renderers submit draw items; at the
// end of the frame every enabled camera, lowest depth first, draws the items
// its culling mask sees, ordered by render queue, then sorting order, then
// submission order.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/ClipRect.h"
#include "engine/render/Material.h"
#include "engine/render/Math.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderDevice.h"

namespace engine {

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

// Renders one frame: every enabled camera in depth order (stable among equal
// depths) draws what it sees of the queue. Items without a mesh or material
// are skipped. Screen size applies to cameras without a target texture.
void RenderFrame(RenderDevice& device, std::int64_t frame, std::span<const Camera* const> cameras,
                 const RenderQueue& queue, int screenWidth, int screenHeight);

}  // namespace engine
