#pragma once
// The scene camera (component kind "Camera"): projection, depth, culling
// mask and clearing as template fields; its object's transform places it.
// Enabled cameras of active objects are listed in enabling order and draw
// through Graphics: each holds its render camera, refreshed from the
// fields and the transform in its late update.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Physics.h"
#include "engine/render/Camera.h"

namespace engine {

class CameraComponent : public Cloneable<CameraComponent, Behaviour> {
public:
    bool orthographic = false;
    float orthographicSize = 5.0f;
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    int cullingMask = -1;  // all 32 layers
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
    Rect rect{0, 0, 1, 1};
    // Where the camera draws; null: the screen.
    std::shared_ptr<RenderTexture> targetTexture;
    // Switches the scripts set and read; this renderer draws without
    // high-range colour, multisampling or occlusion culling either way.
    bool allowHDR = false;
    bool allowMSAA = false;
    bool useOcclusionCulling = true;
    // Width over height the scripts fixed; 0: the viewport's.
    float aspect = 0;

    // The aspect the projection uses on a screen of the given size.
    float Aspect(int screenWidth, int screenHeight) const {
        if (aspect > 0) return aspect;
        const float w = static_cast<float>(screenWidth) * rect.width, h = static_cast<float>(screenHeight) * rect.height;
        return w > 0 && h > 0 ? w / h : 1.0f;
    }

    // The render object for this frame (view matrix from the transform).
    Camera ToCamera() const;
    bool SeesLayer(int layer) const {
        return layer >= 0 && layer < 32 && ((static_cast<std::uint32_t>(cullingMask) >> layer) & 1u);
    }
    // Screen pixels (origin bottom left, z = distance in front) of a world
    // point, and back, for a screen of the given size.
    Vector3 WorldToScreenPoint(Vector3 world, int screenWidth, int screenHeight) const;
    Vector3 ScreenToWorldPoint(Vector3 screen, int screenWidth, int screenHeight) const;
    // The ray from the near plane through a screen pixel, away from the
    // camera (a zero direction when the screen or camera is degenerate).
    Ray ScreenPointToRay(Vector3 screen, int screenWidth, int screenHeight) const;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override { Sync(); }
    // Refreshes the render camera now (after changing fields mid-frame).
    void Sync();
    // Renders the scene once through this camera now, into its target
    // texture, also while the camera is switched off.
    void Render();
    const std::shared_ptr<Camera>& renderCamera() const { return camera_; }
    std::shared_ptr<Component> Clone() const override;

    // Enabled cameras of active objects, in enabling order.
    static const std::vector<CameraComponent*>& allCameras();
    // The first enabled camera tagged "MainCamera", or null.
    static CameraComponent* main();

private:
    std::shared_ptr<Camera> camera_ = std::make_shared<Camera>();
};

}  // namespace engine
