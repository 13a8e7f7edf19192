#pragma once
// Drag-scrolled content of a clipped panel: the component sits on the
// panel's object and moves that object (the clip offset moving the other
// way) by drags, with momentum after the release, half-speed movement
// beyond the edges, wheel scrolling, spring-back into the clip region
// through SpringPanel and attached scroll bars that fade in and out.
// Child widgets forward their touches through UIDragScrollView.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Math.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

class UICenterOnChild;
class UIPanel;
class UIProgressBar;

class UIScrollView : public engine::Cloneable<UIScrollView, engine::Behaviour> {
public:
    enum class Movement { Horizontal = 0, Vertical = 1, Unrestricted = 2, Custom = 3 };
    enum class DragEffect { None = 0, Momentum = 1, MomentumAndSpring = 2 };
    enum class ShowCondition { Always = 0, OnlyIfNeeded = 1, WhenDragging = 2 };
    using OnDragNotification = std::function<void()>;

    Movement movement = Movement::Horizontal;
    DragEffect dragEffect = DragEffect::MomentumAndSpring;
    bool restrictWithinPanel = true;
    bool disableDragIfFits = false;
    bool smoothDragStart = true;
    bool iOSDragEmulation = true;
    float scrollWheelFactor = 0.25f;
    float momentumAmount = 35;
    float dampenStrength = 9;
    engine::Ref<engine::Component> horizontalScrollBar, verticalScrollBar;  // UIProgressBar
    ShowCondition showScrollBars = ShowCondition::OnlyIfNeeded;
    engine::Vector2 customMovement{1, 0};
    UIWidget::Pivot contentPivot = UIWidget::Pivot::TopLeft;
    OnDragNotification onDragStarted, onDragFinished, onMomentumMove, onStoppedMoving;
    engine::Ref<engine::Component> centerOnChild;  // UICenterOnChild

    // Momentum and dampening settings a script may set.
    static constexpr float kMaxMomentum = 1000.0f;

    static std::vector<UIScrollView*>& list();

    UIScrollView() = default;
    UIScrollView(const UIScrollView& o);
    ~UIScrollView() override;

    UIPanel* panel();
    // The content's bounds in this object's space (recomputed on demand).
    const engine::Bounds& bounds();
    bool canMoveHorizontally() const;
    bool canMoveVertically() const;
    // The content exceeds the clip region on a permitted axis, or drags
    // are allowed anyway.
    bool shouldMove();
    bool isDragging() const { return mPressed && mDragStarted; }
    engine::Vector3 currentMomentum() const { return mMomentum; }
    void set_currentMomentum(engine::Vector3 m);

    void ResetPosition();
    bool RestrictWithinBounds(bool instant) { return RestrictWithinBounds(instant, true, true); }
    bool RestrictWithinBounds(bool instant, bool horizontal, bool vertical);
    void SetDragAmount(float x, float y, bool updateScrollbars);
    void UpdateScrollbars(bool recalculateBounds);
    void InvalidateBounds() { mCalculatedBounds = false; }
    void MoveRelative(engine::Vector3 relative);
    void MoveAbsolute(engine::Vector3 absolute);
    void Press(bool pressed);
    void Drag();
    void Scroll(float delta);
    void DisableSpring();
    void UpdatePosition();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    // One late step of `delta` real seconds.
    void Step(float delta);

private:
    void UpdateBar(UIProgressBar* bar, float contentMin, float contentSize, float viewSize, bool inverted);
    void FadeBars(float delta);

    engine::Ref<engine::Component> mPanel;
    engine::Transform* mTrans = nullptr;
    engine::Vector3 mPlaneNormal{0, 0, -1}, mPlanePoint{}, mLastPos{};
    bool mPressed = false;
    engine::Vector3 mMomentum{};
    float mScroll = 0;
    engine::Bounds mBounds{};
    bool mCalculatedBounds = false;
    bool mShouldMove = false;
    int mDragID = -10;
    engine::Vector2 mDragStartOffset{};
    bool mDragStarted = false;
    bool mStarted = false;
    bool mListed = false;
};

}  // namespace wc
