#pragma once
// Sits on the camera of a mirrored view: the mirror turns the faces round,
// so face culling is inverted while this camera draws and put back after.
#include "engine/core/Component.h"

namespace wc {

class AvatarReflectionCamHelper : public engine::Cloneable<AvatarReflectionCamHelper, engine::Behaviour> {
public:
    bool oldCulling = false;

    void OnPreRender();
    void OnPostRender();
    void OnEnable() override;
    void OnDisable() override;
};

// Template kind of the component (templates carry it; no host code adds it).
void RegisterAvatarReflectionCamHelper();

}  // namespace wc
