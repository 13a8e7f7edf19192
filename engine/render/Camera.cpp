#include "engine/render/Camera.h"

namespace engine {

bool Camera::SeesLayer(int layer) const {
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

}  // namespace engine
