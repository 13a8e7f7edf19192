#pragma once
// Value bars: a foreground widget filled to the value (a filled sprite by
// its fill amount, any other widget by its draw region), an optional thumb
// moved to the value, an optional step count, host callbacks and a script
// function on change. UISlider adds press and drag on the background and
// thumb; UIScrollBar shows a bar of `barSize` at the value.
#include <functional>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "script/LuaFunction.h"
#include "ui/toolkit/EventDelegate.h"
#include "ui/toolkit/UIWidgetContainer.h"

#include "engine/core/Transform.h"

namespace engine {
class CameraComponent;
}  // namespace engine

namespace wc {

class UIWidget;

// The point where the ray through a screen position of `cam` meets the
// plane through `point` with `normal`; false without a camera or when the
// ray runs along the plane.
bool CastOntoPlane(const engine::CameraComponent* cam, engine::Vector2 screen, engine::Vector3 point,
                   engine::Vector3 normal, engine::Vector3& hit);

class UIProgressBar : public engine::Cloneable<UIProgressBar, UIWidgetContainer> {
public:
    enum class FillDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    using OnDragFinished = std::function<void()>;

    engine::Ref<engine::Transform> thumb;
    int numberOfSteps = 0;
    EventDelegate::List onChange;
    OnDragFinished onDragFinished;

    // The bar whose change list runs.
    static inline UIProgressBar* current = nullptr;
    // Step counts a script may set (beyond this a bar is as good as
    // continuous).
    static constexpr int kMaxSteps = 100000;

    UIProgressBar() = default;
    UIProgressBar(const UIProgressBar& o);

    // The stepped value (with 2 or more steps, the nearest step).
    float value() const;
    // Clamped to 0..1 (NaN is ignored); callbacks follow (see the cpp).
    void set_value(float v);
    float rawValue() const { return mValue; }
    UIWidget* foregroundWidget() const;
    void set_foregroundWidget(UIWidget* w);
    UIWidget* backgroundWidget() const;
    void set_backgroundWidget(UIWidget* w);
    FillDirection fillDirection() const { return mFill; }
    void set_fillDirection(FillDirection f);
    float alpha() const;
    void set_alpha(float a);
    bool isHorizontal() const { return mFill == FillDirection::LeftToRight || mFill == FillDirection::RightToLeft; }
    bool isInverted() const { return mFill == FillDirection::RightToLeft || mFill == FillDirection::TopToBottom; }

    // The script function called with the raw value on every change; the
    // replaced one is released when the bar was its only owner.
    void OnValueChange(LuaFunctionPtr fn);
    const LuaFunctionPtr& ValueChangeEvent() const { return mValueChangeCallBack; }

    virtual void ForceUpdate();
    // The value at a screen point (cast into the bar's plane by the current
    // event camera), and at a point in the foreground's space.
    float ScreenToValue(engine::Vector2 screenPos);
    virtual float LocalToValue(engine::Vector2 localPos);

    void Start() override;
    void Update() override;
    void OnDestroy() override;

protected:
    virtual void OnStart() {}
    // The widget whose plane and corners map points to values.
    UIWidget* trackWidget() const;
    void UpdateThumb(float position);
    void RunChangeList();

    engine::Ref<engine::Component> mBG, mFG;  // UIWidget
    float mValue = 1;
    FillDirection mFill = FillDirection::LeftToRight;
    bool mIsDirty = false;
    float mOffset = 0;
    LuaFunctionPtr mValueChangeCallBack;

    friend void RegisterControlComponents();
};

class UISlider : public engine::Cloneable<UISlider, UIProgressBar> {
public:
    // Controller panning moves the value along the fill direction.
    void OnPan(engine::Vector2 delta);
    static void RegisterMessages();

protected:
    void OnStart() override;
    void OnPressBackground(engine::GameObject* go, bool pressed);
    void OnDragBackground(engine::GameObject* go, engine::Vector2 delta);
    void OnPressForeground(engine::GameObject* go, bool pressed);
    void OnDragForeground(engine::GameObject* go, engine::Vector2 delta);
    // Listens on an object; false when it has no collider.
    bool Listen(engine::GameObject* go, bool thumbGrip);
};

class UIScrollBar : public engine::Cloneable<UIScrollBar, UISlider> {
public:
    float barSize() const { return mSize; }
    // Clamped to 0..1; a change marks the bar dirty and runs its change
    // list.
    void set_barSize(float v);
    void ForceUpdate() override;
    float LocalToValue(engine::Vector2 localPos) override;

protected:
    void OnStart() override;
    float mSize = 1;
    friend void RegisterControlComponents();
};

}  // namespace wc
