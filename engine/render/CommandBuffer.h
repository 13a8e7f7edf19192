#pragma once
// Draws recorded ahead of the frame and run by a camera at a fixed point of
// its frame: before the opaque geometry, before the transparent geometry or
// after the image effects. A recorded draw keeps its own copy of the
// matrices, of the per-instance vector arrays and of the material's state
// taken when it is recorded, so the caller may reuse its staging arrays,
// its property block and change the material's keywords at once.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Math.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderQueue.h"

namespace engine {

enum class CameraEvent : int { BeforeForwardOpaque = 0, BeforeForwardAlpha = 1, AfterImageEffects = 2 };

class CommandBuffer {
public:
    // The most matrices one instanced draw takes.
    static constexpr int kMaxInstances = 128;

    std::string name;
    // The name every recorded draw carries (the draw list's `object`).
    std::string objectName;

    void Clear() { draws_.clear(); }
    // The mesh drawn once per matrix (count clamped to 0..kMaxInstances),
    // with the block's vector arrays cut to the same count.
    void DrawMeshInstanced(const std::shared_ptr<const Mesh>& mesh, int subMesh, const std::shared_ptr<Material>& material,
                           int pass, const Matrix4x4* matrices, int count, const MaterialPropertyBlock* block);
    // One plain draw with the block's single vectors.
    void DrawMesh(const std::shared_ptr<const Mesh>& mesh, const Matrix4x4& matrix, const std::shared_ptr<Material>& material,
                  int subMesh, int pass, const MaterialPropertyBlock* block);

    const std::vector<DrawItem>& draws() const { return draws_; }

    // The render queue a draw attached at `event` runs at: just before the
    // opaque queue (2000), at the end of it (2500), after everything.
    static int QueueOf(CameraEvent event);

private:
    std::shared_ptr<const Material> Snapshot(const std::shared_ptr<Material>& material);

    std::vector<DrawItem> draws_;
    // The last material state copied, shared by draws recorded while it is
    // unchanged.
    std::shared_ptr<const Material> snapshot_;
    const Material* snapshotOf_ = nullptr;
    std::vector<std::string> snapshotKeywords_;
};

}  // namespace engine
