#pragma once
// A camera as the render objects see it: projection, depth (drawing order
// among cameras), culling mask, normalised viewport and target. The scene
// side places it (view matrix) and decides when it renders.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class CommandBuffer;
enum class CameraEvent : int;

enum class CameraClearFlags : std::uint8_t { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera {
public:
    std::string name;
    bool enabled = true;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height
    float fieldOfView = 60.0f;      // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;             // lower depth draws first
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    Rect rect{0, 0, 1, 1};          // viewport, normalised
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
    std::shared_ptr<RenderTexture> targetTexture;
    Matrix4x4 worldToCameraMatrix;
    // Called right before and right after this camera draws its part of a
    // frame (the scene components on the camera's object set them).
    std::function<void()> onPreRender;
    std::function<void()> onPostRender;

    // Command buffers run at fixed points of this camera's frame, in the
    // order attached; a buffer is attached at most once per point.
    void AddCommandBuffer(CameraEvent event, std::shared_ptr<CommandBuffer> buffer);
    void RemoveCommandBuffer(CameraEvent event, const CommandBuffer* buffer);
    const std::vector<std::pair<CameraEvent, std::shared_ptr<CommandBuffer>>>& commandBuffers() const {
        return commandBuffers_;
    }
    void KeepCommandBuffersOf(const Camera& other) { commandBuffers_ = other.commandBuffers_; }

    // True when objects on `layer` (0..31) pass the culling mask.
    bool SeesLayer(int layer) const;
    // Viewport in pixels of a target of the given size.
    Rect PixelRect(int targetWidth, int targetHeight) const;
    Matrix4x4 ProjectionMatrix(float aspect) const;
    // The pixel rectangle (origin bottom left) covered by `points` placed by
    // `localToWorld`, seen through this camera on a target of the given
    // size; false when there are no points.
    bool ScreenBounds(std::span<const Vector3> points, const Matrix4x4& localToWorld, int targetWidth,
                      int targetHeight, Rect& out) const;

private:
    std::vector<std::pair<CameraEvent, std::shared_ptr<CommandBuffer>>> commandBuffers_;
};

}  // namespace engine
