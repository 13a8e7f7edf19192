/*
 * Inverts face culling for the span of one camera's render, by hanging a pair of callbacks on its
 * render camera when the component is enabled and clearing them when it is disabled.
 */
#include "ui/manager/AvatarReflectionCamHelper.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Graphics.h"

namespace wc {

void AvatarReflectionCamHelper::OnPreRender() {
    // The earlier value is saved instead of being taken as false, so a render that starts with
    // culling already inverted gets that state back in OnPostRender.
    oldCulling = engine::Graphics::invertCulling();
    engine::Graphics::SetInvertCulling(true);
}

void AvatarReflectionCamHelper::OnPostRender() { engine::Graphics::SetInvertCulling(oldCulling); }

void AvatarReflectionCamHelper::OnEnable() {
    engine::CameraComponent* cam = GetComponent<engine::CameraComponent>();
    if (!cam) return;
    const auto& rc = cam->renderCamera();
    rc->onPreRender = [this] { OnPreRender(); };
    rc->onPostRender = [this] { OnPostRender(); };
}

void AvatarReflectionCamHelper::OnDisable() {
    engine::CameraComponent* cam = GetComponent<engine::CameraComponent>();
    if (!cam) return;
    const auto& rc = cam->renderCamera();
    rc->onPreRender = nullptr;
    rc->onPostRender = nullptr;
}

void RegisterAvatarReflectionCamHelper() {
    engine::Describe<AvatarReflectionCamHelper> d("AvatarReflectionCamHelper");
    engine::ComponentRegistry::Register(d);
}

}  // namespace wc
