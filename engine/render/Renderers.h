#pragma once
// The scene side of drawing meshes: a mesh filter names the mesh of its
// object, a mesh renderer draws it with its materials; a skinned mesh
// renderer draws a mesh bent by bones. Each frame the renderers of active
// scene objects submit their draws to a render queue.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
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

enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

// What every renderer has: materials shared with others or owned, the
// property block laid over them, the queue and sorting order, the shadow
// switches and clips.
class Renderer : public Component {
public:
    std::shared_ptr<Material> material;
    // One material per sub-mesh when set (a sub-mesh past the list draws
    // nothing); `material` serves every sub-mesh otherwise.
    std::vector<std::shared_ptr<Material>> materials;
    bool enabled = true;
    int sortingOrder = 0;
    int renderQueue = -1;  // -1: the material's
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    // The property block last applied (a copy); hasPropertyBlock tells
    // whether one is laid over the materials at all.
    MaterialPropertyBlock propertyBlock;
    bool hasPropertyBlock = false;
    // Clip regions handed with every draw (innermost first), in the mesh's
    // own space; devices that clip by region read them.
    std::vector<ClipRect> clips;

    // A copy of the block is kept and laid over every material; a null
    // block removes it (the renderer's copy keeps its values).
    void SetPropertyBlock(const MaterialPropertyBlock& block) {
        propertyBlock = block;
        hasPropertyBlock = true;
    }
    void SetPropertyBlock(const MaterialPropertyBlock* block) {
        if (block) SetPropertyBlock(*block);
        else hasPropertyBlock = false;
    }
    void GetPropertyBlock(MaterialPropertyBlock& into) const { into = propertyBlock; }

    // The materials as shared with other renderers (one per sub-mesh).
    std::vector<std::shared_ptr<Material>> sharedMaterials() const;
    void set_sharedMaterials(std::vector<std::shared_ptr<Material>> mats);
    std::shared_ptr<Material> sharedMaterial() const { return materials.empty() ? material : materials.front(); }
    void set_sharedMaterial(std::shared_ptr<Material> m);
    // The renderer's own materials: the first call replaces every shared
    // material by a copy of it ("<name> (Instance)") that only this
    // renderer uses; later calls give the same copies.
    const std::vector<std::shared_ptr<Material>>& GetMaterials();
    std::shared_ptr<Material> GetMaterial();
    // Assigns materials the renderer owns from now on (no copies are made).
    void set_materials(std::vector<std::shared_ptr<Material>> mats);
    bool ownsMaterials() const { return ownMaterials_; }

    // World-space box around what the renderer draws.
    virtual Bounds bounds() const = 0;

    // Every renderer of the active scene, in hierarchy order.
    static void SubmitScene(RenderQueue& queue);
    virtual void Submit(RenderQueue& queue) const = 0;

protected:
    Renderer() = default;
    Renderer(const Renderer&) = default;
    // The draw of sub-mesh s with its material; false when none serves it.
    bool FillDraw(DrawItem& item, int s) const;

private:
    bool ownMaterials_ = false;
};

class MeshRenderer : public Cloneable<MeshRenderer, Renderer> {
public:
    // The scene lightmap this renderer was baked into (-1: none) and the
    // part of it (scale x, scale y, offset x, offset y).
    int lightmapIndex = -1;
    Vector4 lightmapScaleOffset{1, 1, 0, 0};

    // One draw per sub-mesh of the object's mesh filter, when enabled, the
    // object is active in the hierarchy and a mesh and its material are set.
    void Submit(RenderQueue& queue) const override;
    Bounds bounds() const override;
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
// renderers.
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

// How many bones move one vertex: Auto takes all four.
enum class SkinQuality { Auto = 0, Bone1 = 1, Bone2 = 2, Bone4 = 4 };

class SkinnedMeshRenderer : public Cloneable<SkinnedMeshRenderer, Renderer> {
public:
    std::shared_ptr<Mesh> sharedMesh;
    // The transform of each bone, in the mesh's bone order.
    std::vector<Ref<Transform>> bones;
    // Where a mesh without bones (or without weights) is drawn rigidly;
    // the renderer's own object when unset.
    Ref<Transform> rootBone;
    SkinQuality quality = SkinQuality::Auto;
    // The box around the mesh in the root bone's space (the mesh bounds
    // when never set).
    Bounds localBounds() const;
    void set_localBounds(const Bounds& b) {
        localBounds_ = b;
        hasLocalBounds_ = true;
    }
    bool updateWhenOffscreen = false;

    void Submit(RenderQueue& queue) const override;
    Bounds bounds() const override;
    // The palette of the current pose; empty when the mesh is drawn rigidly
    // (no bones, no bind poses or no weights).
    void BuildPalette(SkinPalette& out) const;
    // Positions of the current pose in the renderer's space (what a device
    // draws), for hit tests and tests.
    std::vector<Vector3> SkinnedVertices() const;

    void RemapReferences(const CopyMap& map) override;

private:
    Transform* DrawSpace() const;
    Bounds localBounds_;
    bool hasLocalBounds_ = false;
};

// Bends positions by a palette (each vertex moved by its first
// bonesPerVertex weights, renormalised); the reference every device
// matches.
void SkinPositions(const Mesh& mesh, const SkinPalette& palette, std::vector<Vector3>& out);

// A transform's placement in the world.
Matrix4x4 LocalToWorld(const Transform& t);

// World box of a box given in a space placed by `m`.
Bounds TransformBounds(const Matrix4x4& m, const Bounds& b);

}  // namespace engine
