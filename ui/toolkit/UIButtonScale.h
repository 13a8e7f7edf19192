#pragma once
// Scales its target up while hovered and a little less while pressed,
// through a short scale tween.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace wc {

class UIButtonScale : public engine::Cloneable<UIButtonScale, engine::Behaviour> {
public:
    engine::Ref<engine::Transform> tweenTarget;
    engine::Vector3 hover{1.1f, 1.1f, 1.1f};
    engine::Vector3 pressed{1.05f, 1.05f, 1.05f};
    float duration = 0.2f;

    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnSelect(bool isSelected);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    static void RegisterMessages();

private:
    void Init();
    void ScaleTo(engine::Vector3 scale);
    engine::Vector3 mScale{1, 1, 1};
    bool mStarted = false;
};

}  // namespace wc
