#pragma once
// The scene side of drawing meshes: a mesh filter names the mesh of its
// object, a mesh renderer draws it with a material. Each frame the
// renderers of active scene objects submit their draws to a render queue.
#include <array>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/ClipRect.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderQueue.h"

namespace engine {

class MeshFilter : public Cloneable<MeshFilter, Component> {
public:
    std::shared_ptr<Mesh> mesh;
};

class MeshRenderer : public Cloneable<MeshRenderer, Component> {
public:
    std::shared_ptr<Material> material;
    // One material per sub-mesh when set (a sub-mesh past the list draws
    // nothing); `material` serves every sub-mesh otherwise.
    std::vector<std::shared_ptr<Material>> materials;
    bool enabled = true;
    int sortingOrder = 0;
    int renderQueue = -1;  // -1: the material's
    // The property block last applied (a copy).
    MaterialPropertyBlock propertyBlock;
    void SetPropertyBlock(const MaterialPropertyBlock& block) { propertyBlock = block; }
    // Clip regions handed with every draw (innermost first), in the mesh's
    // own space; devices that clip by region read them.
    std::vector<ClipRect> clips;
    // The scene lightmap this renderer was baked into (-1: none) and the
    // part of it (scale x, scale y, offset x, offset y).
    int lightmapIndex = -1;
    Vector4 lightmapScaleOffset{1, 1, 0, 0};

    // One draw per sub-mesh of the object's mesh filter, when enabled, the
    // object is active in the hierarchy and a mesh and its material are set.
    void Submit(RenderQueue& queue) const;
    // Every renderer of the active scene (mesh renderers and drawing
    // components), in hierarchy order.
    static void SubmitScene(RenderQueue& queue);
};

// Which way the scene's cameras look, for draws that face them. Asked once
// per layer and pass: the first enabled camera, lowest depth first, whose
// culling mask sees the layer gives its right and up axes in world space
// (world x and y when none does).
class SceneView {
public:
    struct Facing {
        Vector3 right{1, 0, 0};
        Vector3 up{0, 1, 0};
    };
    const Facing& FacingFor(int layer) const;

private:
    mutable std::array<Facing, 32> facing_{};
    mutable std::uint32_t known_ = 0;  // layers worked out so far
};

// A component that makes its own draws each frame (particle systems,
// trails); the scene pass asks it for them in hierarchy order, beside the
// mesh renderers.
class DrawingComponent : public Component {
public:
    DrawingComponent() { ++live_; }
    DrawingComponent(const DrawingComponent& o) : Component(o) { ++live_; }
    ~DrawingComponent() override { --live_; }
    virtual void Submit(RenderQueue& queue, const SceneView& view) const = 0;
    // How many exist: the scene pass skips looking for them when none does.
    static int live() { return live_; }

private:
    static inline int live_ = 0;
};

}  // namespace engine
