#pragma once
// Lets the user drag a target object with a finger or the mouse: the
// target glides on with momentum after the release, may be held inside a
// panel's clip region and can be pushed by the mouse wheel.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Math.h"

namespace wc {

class UIPanel;
class UIRect;

class UIDragObject : public engine::Cloneable<UIDragObject, engine::Behaviour> {
public:
    enum class DragEffect { None = 0, Momentum = 1, MomentumAndSpring = 2 };

    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Component> panelRegion;  // a UIPanel
    engine::Vector3 scrollMomentum{};
    bool restrictWithinPanel = false;
    engine::Ref<engine::Component> contentRect;  // a UIRect
    DragEffect dragEffect = DragEffect::MomentumAndSpring;
    float momentumAmount = 35;
    engine::Vector3 scale{1, 1, 0};
    float scrollWheelFactor = 0;

    engine::Vector3 dragMovement() const { return scale; }
    void set_dragMovement(engine::Vector3 v) { scale = v; }
    void CancelMovement();
    void CancelSpring();

    void OnPress(bool pressed);
    void OnDrag(engine::Vector2 delta);
    // The event as the touch system sends it (the movement is the touch's).
    void OnDragEvent();
    void OnScroll(float delta);
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    static void RegisterMessages();

    // For tests: the drag state.
    engine::Vector3 momentum() const { return mMomentum; }
    bool pressed() const { return mPressed; }
    UIPanel* panel() const;

private:
    void FindPanel();
    void UpdateBounds();
    void Move(engine::Vector3 worldDelta);
    bool Usable() const;

    engine::Vector3 mPlaneNormal{0, 0, -1}, mPlanePoint{};
    engine::Vector3 mTargetPos{}, mLastPos{}, mMomentum{}, mScroll{};
    engine::Bounds mBounds{};
    int mTouchID = 0;
    bool mStarted = false, mPressed = false;
};

}  // namespace wc
