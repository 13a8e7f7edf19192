/*
 * Copies the component's fields and transform into a render camera, keeps that camera registered
 * with Graphics while enabled, and converts between world and screen points. Enabling lists the
 * component, syncs the camera and then registers it; disabling undoes both. Render syncs again
 * before drawing, so later changes to the fields or transform are picked up. The point conversions
 * read the component directly and need no sync.
 */
#include "engine/render/CameraComponent.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Graphics.h"

namespace engine {

namespace {
// Plain pointers, not owned, in the order the components were enabled; OnDisable has to take each
// one out before it is destroyed.
std::vector<CameraComponent*>& List() {
    static std::vector<CameraComponent*> l;
    return l;
}

Matrix4x4 WorldToLocal(const Transform* t) {
    // Inverse of translate * rotate (scale ignored, as cameras see it).
    Quaternion inv = Quaternion::Inverse(t->rotation());
    Vector3 p = t->position();
    Matrix4x4 r = Matrix4x4::TRS(Vector3::zero(), inv, Vector3::one());
    // inv * (v - p) equals inv * v + inv * (-p), so the offset must be rotated before it goes into
    // the last column.
    Vector3 tp = inv * (-p);
    r.At(0, 3) = tp.x;
    r.At(1, 3) = tp.y;
    r.At(2, 3) = tp.z;
    return r;
}
}  // namespace

Camera CameraComponent::ToCamera() const {
    Camera c;
    c.name = gameObject() ? gameObject()->name() : std::string();
    c.enabled = isActiveAndEnabled();
    c.orthographic = orthographic;
    c.orthographicSize = orthographicSize;
    c.fieldOfView = fieldOfView;
    c.nearClipPlane = nearClipPlane;
    c.farClipPlane = farClipPlane;
    c.depth = depth;
    c.cullingMask = static_cast<std::uint32_t>(cullingMask);
    c.rect = rect;
    c.clearFlags = clearFlags;
    c.backgroundColor = backgroundColor;
    c.targetTexture = targetTexture;
    if (const Transform* t = transform()) {
        // View space looks down -z: flip z of the camera's local space.
        Matrix4x4 flip = Matrix4x4::Scale({1, 1, -1});
        c.worldToCameraMatrix = flip * WorldToLocal(t);
    }
    return c;
}

// The returned z is the unflipped depth along the camera's forward axis, as ScreenToWorldPoint
// expects it. With a 90 degree view filling a 100 by 100 target, local (1, 0, 2) gives nx 0.5 and
// x 75; the way back turns x 75 at depth 2 into local x 1.
Vector3 CameraComponent::WorldToScreenPoint(Vector3 world, int w, int h) const {
    const Transform* t = transform();
    if (!t || w <= 0 || h <= 0) return {};
    Vector3 local = Quaternion::Inverse(t->rotation()) * (world - t->position());
    float vw = static_cast<float>(w) * rect.width, vh = static_cast<float>(h) * rect.height;
    float aspect = vh > 0 ? vw / vh : 1.0f;
    float nx, ny;
    if (orthographic) {
        nx = orthographicSize > 0 ? local.x / (orthographicSize * aspect) : 0;
        ny = orthographicSize > 0 ? local.y / orthographicSize : 0;
    } else {
        float f = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
        // Avoids dividing by zero in the camera's own plane; the returned depth stays 0. A
        // negative depth mirrors the point, so callers must check the sign of z.
        float z = local.z == 0 ? 1e-6f : local.z;
        nx = local.x / (z * f * aspect);
        ny = local.y / (z * f);
    }
    return {rect.x * static_cast<float>(w) + (nx + 1) * 0.5f * vw, rect.y * static_cast<float>(h) + (ny + 1) * 0.5f * vh,
            local.z};
}

Vector3 CameraComponent::ScreenToWorldPoint(Vector3 s, int w, int h) const {
    const Transform* t = transform();
    if (!t || w <= 0 || h <= 0) return {};
    float vw = static_cast<float>(w) * rect.width, vh = static_cast<float>(h) * rect.height;
    float aspect = vh > 0 ? vw / vh : 1.0f;
    float nx = vw > 0 ? (s.x - rect.x * static_cast<float>(w)) / vw * 2 - 1 : 0;
    float ny = vh > 0 ? (s.y - rect.y * static_cast<float>(h)) / vh * 2 - 1 : 0;
    Vector3 local;
    if (orthographic) {
        local = {nx * orthographicSize * aspect, ny * orthographicSize, s.z};
    } else {
        float f = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
        local = {nx * s.z * f * aspect, ny * s.z * f, s.z};
    }
    return t->position() + t->rotation() * local;
}

// Two points one unit of depth apart give the direction, which fans out in perspective and stays
// parallel in an orthographic view. Without a transform or a positive target size, origin and
// direction are both zero.
Ray CameraComponent::ScreenPointToRay(Vector3 screen, int w, int h) const {
    const Vector3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane}, w, h);
    const Vector3 farPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane + 1}, w, h);
    Vector3 d = farPoint - nearPoint;
    const float len = d.magnitude();
    d = len > 0 && std::isfinite(len) ? d * (1.0f / len) : Vector3{};
    return {nearPoint, d};
}

void CameraComponent::Sync() {
    // The fields and the transform are refreshed; the command buffers
    // attached to the render camera and its render calls stay.
    Camera next = ToCamera();
    // ToCamera starts from a new Camera, so buffers and callbacks must be carried over before the
    // assignment. Writing into the existing object keeps the one Graphics was given current.
    next.KeepCommandBuffersOf(*camera_);
    next.onPreRender = std::move(camera_->onPreRender);
    next.onPostRender = std::move(camera_->onPostRender);
    *camera_ = std::move(next);
}

void CameraComponent::Render() {
    if (IsDestroyed()) return;
    Sync();
    Graphics::RenderCamera(*camera_);
}

std::shared_ptr<Component> CameraComponent::Clone() const {
    auto c = std::make_shared<CameraComponent>(*this);
    // The clone needs a render camera of its own, or its Sync would overwrite the original's.
    c->camera_ = std::make_shared<Camera>();
    return c;
}

void CameraComponent::OnEnable() {
    auto& l = List();
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
    Sync();
    Graphics::AddCamera(camera_);
}

void CameraComponent::OnDisable() {
    auto& l = List();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    Graphics::RemoveCamera(camera_.get());
}

const std::vector<CameraComponent*>& CameraComponent::allCameras() { return List(); }

// With several tagged cameras, the one enabled earliest wins.
CameraComponent* CameraComponent::main() {
    for (CameraComponent* c : List())
        if (c->CompareTag("MainCamera") && c->isActiveAndEnabled()) return c;
    return nullptr;
}

}  // namespace engine
