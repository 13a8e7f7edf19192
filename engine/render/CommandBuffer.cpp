/*
 * Records mesh draws as DrawItems that Graphics::Render later copies into the frame's queue,
 * filling in the camera and the queue number at that point. Both draw methods take the material
 * through Snapshot, so a run of draws with an unchanged material shares one copy. Recorded draws
 * stay until Clear is called, so a buffer left as it is draws again in the next frame.
 */
#include "engine/render/CommandBuffer.h"

#include <algorithm>

namespace engine {

int CommandBuffer::QueueOf(CameraEvent event) {
    switch (event) {
        case CameraEvent::BeforeForwardOpaque:
            return 1999;
        case CameraEvent::BeforeForwardAlpha:
            return 2500;
        case CameraEvent::AfterImageEffects:
            return 6000;
    }
    return 2000;
}

// Shares the last copy only for the same material address with the same keywords in the same
// order; a null material records a draw without one.
std::shared_ptr<const Material> CommandBuffer::Snapshot(const std::shared_ptr<Material>& material) {
    if (!material) return nullptr;
    // Keywords are what a group switches between its draws; textures and
    // values stay put during a frame's recording.
    if (snapshot_ && snapshotOf_ == material.get() && snapshotKeywords_ == material->shaderKeywords()) return snapshot_;
    // The copy constructor shares the shader and textures, so a snapshot costs only the maps and
    // the keyword list.
    auto copy = std::make_shared<Material>(*material);
    snapshot_ = copy;
    snapshotOf_ = material.get();
    snapshotKeywords_ = material->shaderKeywords();
    return snapshot_;
}

void CommandBuffer::DrawMeshInstanced(const std::shared_ptr<const Mesh>& mesh, int subMesh,
                                      const std::shared_ptr<Material>& material, int pass, const Matrix4x4* matrices,
                                      int count, const MaterialPropertyBlock* block) {
    (void)pass;
    // A count of 200 becomes 128; -3 becomes 0 and records nothing.
    count = std::clamp(count, 0, kMaxInstances);
    if (count == 0 || !matrices) return;
    DrawItem item;
    item.mesh = mesh;
    item.subMesh = subMesh;
    item.material = Snapshot(material);
    item.name = objectName;
    item.instances = std::make_shared<const std::vector<Matrix4x4>>(matrices, matrices + count);
    if (block && !block->vectorArrays().empty()) {
        auto arrays = std::make_shared<InstanceVectors>();
        for (const auto& [id, values] : block->vectorArrays()) {
            // Each array ends up exactly count long: with count 5 and 3 values, the 3 are copied
            // and resize appends 2 default vectors.
            std::vector<Vector4> cut(values.begin(), values.begin() + std::min<std::size_t>(values.size(), count));
            cut.resize(static_cast<std::size_t>(count));
            arrays->emplace_back(id, std::move(cut));
        }
        item.instanceVectors = std::move(arrays);
    }
    draws_.push_back(std::move(item));
}

void CommandBuffer::DrawMesh(const std::shared_ptr<const Mesh>& mesh, const Matrix4x4& matrix,
                             const std::shared_ptr<Material>& material, int subMesh, int pass,
                             const MaterialPropertyBlock* block) {
    (void)pass;
    DrawItem item;
    item.mesh = mesh;
    item.subMesh = subMesh;
    item.material = Snapshot(material);
    item.name = objectName;
    item.localToWorld = matrix;
    if (block && !block->vectors().empty()) {
        auto arrays = std::make_shared<InstanceVectors>();
        // A single vector is stored as an array of one, so both kinds of draw carry their vectors
        // in the same field.
        for (const auto& [id, v] : block->vectors()) arrays->emplace_back(id, std::vector<Vector4>{v});
        item.instanceVectors = std::move(arrays);
    }
    draws_.push_back(std::move(item));
}

}  // namespace engine
