/*
 * Turns a camera's settings into the projection and pixel rectangles drawing needs, and keeps its
 * list of command buffers. ScreenBounds ties the parts together: PixelRect gives the viewport, its
 * aspect feeds ProjectionMatrix, and the points go through the result into target pixels. No
 * matrix is cached, so changed fields count from the next call.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <limits>

#include "engine/render/CommandBuffer.h"

namespace engine {

void Camera::AddCommandBuffer(CameraEvent event, std::shared_ptr<CommandBuffer> buffer) {
    if (!buffer) return;
    for (const auto& [e, b] : commandBuffers_)
        if (e == event && b == buffer) return;
    commandBuffers_.emplace_back(event, std::move(buffer));
}

void Camera::RemoveCommandBuffer(CameraEvent event, const CommandBuffer* buffer) {
    std::erase_if(commandBuffers_, [&](const auto& p) { return p.first == event && p.second.get() == buffer; });
}

bool Camera::SeesLayer(int layer) const {
    // Shifting the 32-bit mask by a negative count or by 32 and more is undefined, so such layers
    // are refused first.
    if (layer < 0 || layer > 31) return false;
    return (cullingMask >> layer) & 1u;
}

Rect Camera::PixelRect(int targetWidth, int targetHeight) const {
    return {rect.x * static_cast<float>(targetWidth), rect.y * static_cast<float>(targetHeight),
            rect.width * static_cast<float>(targetWidth), rect.height * static_cast<float>(targetHeight)};
}

Matrix4x4 Camera::ProjectionMatrix(float aspect) const {
    if (orthographic) {
        float h = orthographicSize;
        float w = h * aspect;
        return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, aspect, nearClipPlane, farClipPlane);
}

bool Camera::ScreenBounds(std::span<const Vector3> points, const Matrix4x4& localToWorld, int targetWidth,
                          int targetHeight, Rect& out) const {
    if (points.empty()) return false;
    // As the devices draw: the viewport's aspect, at least one pixel each way.
    const Rect vp = PixelRect(targetWidth, targetHeight);
    const float vw = std::max(1.0f, vp.width), vh = std::max(1.0f, vp.height);
    const Matrix4x4 toClip = ProjectionMatrix(vw / vh) * worldToCameraMatrix * localToWorld;
    // The bounds start inside out, so the first point sets all four.
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const Vector3& p : points) {
        const Vector3 ndc = toClip.MultiplyPoint(p);
        // Maps -1..1 onto the viewport: with rect {0.5, 0, 0.5, 1} on an 800 by 600 target, ndc.x
        // 0 gives 400 + 0.5 * 400 = 600.
        const float x = vp.x + (ndc.x + 1) * 0.5f * vw, y = vp.y + (ndc.y + 1) * 0.5f * vh;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    out = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

}  // namespace engine
