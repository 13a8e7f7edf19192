#pragma once
// Small components that turn touch events into effects without code: a
// message by name, callback lists, forwarded events, a sprite swap.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "ui/toolkit/EventDelegate.h"

namespace wc {

class UISprite;

// Sends the message `functionName` (with its own object as argument) to a
// target on a chosen event; a receiver without that message is no error.
class UIButtonMessage : public engine::Cloneable<UIButtonMessage, engine::Behaviour> {
public:
    enum class Trigger { OnClick = 0, OnMouseOver, OnMouseOut, OnPress, OnRelease, OnDoubleClick };
    engine::Ref<engine::GameObject> target;
    std::string functionName;
    Trigger trigger = Trigger::OnClick;
    bool includeChildren = false;

    void Start() override { mStarted = true; }
    void OnEnable() override;
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnSelect(bool isSelected);
    void OnClick();
    void OnDoubleClick();
    static void RegisterMessages();

private:
    void Send();
    bool mStarted = false;
};

// Runs a callback list per event, never while another trigger's lists run
// and never without an enabled collider.
class UIEventTrigger : public engine::Cloneable<UIEventTrigger, engine::Behaviour> {
public:
    static inline UIEventTrigger* current = nullptr;
    EventDelegate::List onHoverOver, onHoverOut, onPress, onRelease, onSelect, onDeselect, onClick, onDoubleClick,
        onDragStart, onDragEnd, onDragOver, onDragOut, onDrag;

    void OnHover(bool isOver);
    void OnPress(bool pressed);
    void OnSelect(bool selected);
    void OnClick();
    void OnDoubleClick();
    void OnDragStart();
    void OnDragEnd();
    void OnDragOver(engine::GameObject*);
    void OnDragOut(engine::GameObject*);
    void OnDrag();
    static void RegisterMessages();

private:
    void Run(EventDelegate::List& list);
};

// Sends the events whose flags are set on to a target, same name and
// argument.
class UIForwardEvents : public engine::Cloneable<UIForwardEvents, engine::Behaviour> {
public:
    engine::Ref<engine::GameObject> target;
    bool onHover = false, onPress = false, onClick = false, onDoubleClick = false, onSelect = false, onDrag = false,
         onDrop = false, onSubmit = false, onScroll = false;

    void OnHover(bool isOver);
    void OnPress(bool pressed);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool selected);
    void OnDrag();
    void OnDrop(engine::GameObject* go);
    void OnSubmit();
    void OnScroll(float delta);
    static void RegisterMessages();

private:
    void Forward(bool flag, const char* name, const engine::MessageArg& arg = {});
};

// Shows a normal, hover, pressed or disabled sprite by state; the
// object's collider is its enabled switch.
class UIImageButton : public engine::Cloneable<UIImageButton, engine::Behaviour> {
public:
    engine::Ref<engine::Component> target;  // a UISprite
    std::string normalSprite, hoverSprite, pressedSprite, disabledSprite;
    bool pixelSnap = true;

    bool isEnabled() const;
    void set_isEnabled(bool v);
    void SetSprite(const std::string& name);

    void OnEnable() override;
    void OnHover(bool isOver);
    void OnPress(bool pressed);
    static void RegisterMessages();

private:
    void UpdateImage();
};

}  // namespace wc

namespace wc {

// Nudges a target by a position (or rotation) tween on hover and press.
class UIButtonOffset : public engine::Cloneable<UIButtonOffset, engine::Behaviour> {
public:
    engine::Ref<engine::Transform> tweenTarget;
    engine::Vector3 hover{};
    engine::Vector3 pressed{2, -2, 0};
    float duration = 0.2f;

    void Start() override { EnsureStarted(); }
    void OnEnable() override;
    void OnDisable() override;
    void OnPress(bool isPressed);
    void OnHover(bool isOver);
    void OnDragOver(engine::GameObject*);
    void OnDragOut(engine::GameObject*);
    void OnSelect(bool isSelected);
    static void RegisterMessages();

private:
    void EnsureStarted();
    void TweenTo(engine::Vector3 pos);
    engine::Vector3 mPos{};
    bool mStarted = false, mPressed = false;
};

class UIButtonRotation : public engine::Cloneable<UIButtonRotation, engine::Behaviour> {
public:
    engine::Ref<engine::Transform> tweenTarget;
    engine::Vector3 hover{};
    engine::Vector3 pressed{};
    float duration = 0.2f;

    void Start() override { EnsureStarted(); }
    void OnEnable() override;
    void OnDisable() override;
    void OnPress(bool isPressed);
    void OnHover(bool isOver);
    void OnSelect(bool isSelected);
    static void RegisterMessages();

private:
    void EnsureStarted();
    void TweenTo(engine::Quaternion rot);
    engine::Quaternion mRot{};
    bool mStarted = false;
};

}  // namespace wc
