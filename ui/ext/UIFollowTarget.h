#pragma once
// Keeps a UI object over a moving object of the game scene (a name plate,
// a bubble): the target's world position goes through the game camera and
// back through the UI camera every frame; the UI object goes some time
// after its target has gone. Widgets follow with their own mechanism
// (UIWidget::SetFollowTarget); this component serves plain objects.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Math.h"

namespace wc {

class UIFollowTarget : public engine::Cloneable<UIFollowTarget, engine::Behaviour> {
public:
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::CameraComponent> gameCamera;
    engine::Ref<engine::CameraComponent> uiCamera;
    bool disableIfInvisible = true;
    std::string hudResname;
    engine::Ref<engine::Transform> mTrans;
    float delayTime = 0;
    float deleteTime = -1;
    bool mIsVisible = false;
    engine::Vector3 pos, lastPos;

    static void Create(engine::Transform* src, engine::Transform* tar);
    static void Create(engine::Transform* src, engine::Transform* tar, bool threeDMode);
    void SetGameCamera(engine::CameraComponent* camera) { gameCamera = camera; }

    // The game-world to UI-world mapping of a camera pair in the current
    // frame: made once per pair and frame, shared by its followers.
    static engine::Matrix4x4 GameToUI(engine::CameraComponent* game, engine::CameraComponent* ui);

    void Start() override;
    void Update() override;
};

// Registers the follower's template fields.
void RegisterFollowTarget();

}  // namespace wc
