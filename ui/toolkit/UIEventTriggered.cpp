/*
 * Turns the event system's named messages into effects: RegisterMessages ties event names to
 * handlers, and a handler checks its component's state, then acts through a helper its class
 * shares between events. Some components pass the event on, others change how a target looks.
 * UICamera's view of which object is highlighted decides the look after a release or a later
 * enable. The nudging buttons must record their target's rest pose before a tween moves it, since
 * their tweens are measured from that pose.
 */
#include "ui/toolkit/UIEventTriggered.h"

#include "engine/core/Messages.h"
#include "engine/core/Physics.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UISprite.h"

namespace wc {

using engine::Messages;

namespace {

// Only a BoxCollider counts: an object without one is treated as disabled, so its trigger lists
// stay silent and its image button shows the disabled sprite.
bool ColliderEnabled(const engine::Component& c) {
    auto* box = c.GetComponent<engine::BoxCollider>();
    return box && box->enabled();
}

// Losing the selection passes under every control scheme, so a hover look can be taken back;
// gaining it passes only with a controller, where selection stands in for a pointer.
bool SelectionCountsAsHover(bool selected) {
    return !selected || UICamera::currentScheme() == UICamera::ControlScheme::Controller;
}

}  // namespace

// ---- UIButtonMessage ------------------------------------------------------------

void UIButtonMessage::RegisterMessages() {
    using B = UIButtonMessage;
    Messages::Register<B>("OnHover", &B::OnHover);
    Messages::Register<B>("OnPress", &B::OnPress);
    Messages::Register<B>("OnSelect", &B::OnSelect);
    Messages::Register<B>("OnClick", &B::OnClick);
    Messages::Register<B>("OnDoubleClick", &B::OnDoubleClick);
}

// An enable before Start sends nothing. A later one replays the hover state: if the object isn't
// highlighted that is OnHover(false), which sends the message when the trigger is OnMouseOut.
void UIButtonMessage::OnEnable() {
    if (mStarted) OnHover(UICamera::IsHighlighted(gameObject()));
}

void UIButtonMessage::OnHover(bool isOver) {
    if (enabled() && ((isOver && trigger == Trigger::OnMouseOver) || (!isOver && trigger == Trigger::OnMouseOut))) Send();
}

void UIButtonMessage::OnPress(bool isPressed) {
    if (enabled() && ((isPressed && trigger == Trigger::OnPress) || (!isPressed && trigger == Trigger::OnRelease))) Send();
}

// Goes through OnHover, so a selection change can fire only the OnMouseOver and OnMouseOut
// triggers.
void UIButtonMessage::OnSelect(bool isSelected) {
    if (enabled() && SelectionCountsAsHover(isSelected)) OnHover(isSelected);
}

void UIButtonMessage::OnClick() {
    if (enabled() && trigger == Trigger::OnClick) Send();
}

void UIButtonMessage::OnDoubleClick() {
    if (enabled() && trigger == Trigger::OnDoubleClick) Send();
}

void UIButtonMessage::Send() {
    if (functionName.empty()) return;
    // The fallback is stored in the public field, so later sends find the button's own object
    // there.
    if (!target) target = gameObject();
    engine::GameObject* t = target.get();
    if (!t) return;
    const engine::MessageArg self{engine::Ref<engine::Object>(gameObject())};
    if (includeChildren) {
        for (engine::Transform* tr : t->GetComponentsInChildren<engine::Transform>(true))
            if (tr->gameObject()) tr->gameObject()->SendMessage(functionName, self);
    } else {
        t->SendMessage(functionName, self);
    }
}

// ---- UIEventTrigger -------------------------------------------------------------

void UIEventTrigger::RegisterMessages() {
    using T = UIEventTrigger;
    Messages::Register<T>("OnHover", &T::OnHover);
    Messages::Register<T>("OnPress", &T::OnPress);
    Messages::Register<T>("OnSelect", &T::OnSelect);
    Messages::Register<T>("OnClick", &T::OnClick);
    Messages::Register<T>("OnDoubleClick", &T::OnDoubleClick);
    Messages::Register<T>("OnDragStart", &T::OnDragStart);
    Messages::Register<T>("OnDragEnd", &T::OnDragEnd);
    Messages::Register<T>("OnDragOver", &T::OnDragOver);
    Messages::Register<T>("OnDragOut", &T::OnDragOut);
    Messages::Register<T>("OnDrag", &T::OnDrag);
}

// Callbacks can read current to learn which trigger fired. The field is static, so an event raised
// inside a callback is dropped, not queued, and it must be cleared afterwards or no trigger would
// run again.
void UIEventTrigger::Run(EventDelegate::List& list) {
    if (current || !ColliderEnabled(*this)) return;
    current = this;
    EventDelegate::Execute(list);
    current = nullptr;
}

void UIEventTrigger::OnHover(bool isOver) { Run(isOver ? onHoverOver : onHoverOut); }
void UIEventTrigger::OnPress(bool pressed) { Run(pressed ? onPress : onRelease); }
void UIEventTrigger::OnSelect(bool selected) { Run(selected ? onSelect : onDeselect); }
void UIEventTrigger::OnClick() { Run(onClick); }
void UIEventTrigger::OnDoubleClick() { Run(onDoubleClick); }
void UIEventTrigger::OnDragStart() { Run(onDragStart); }
void UIEventTrigger::OnDragEnd() { Run(onDragEnd); }
void UIEventTrigger::OnDragOver(engine::GameObject*) { Run(onDragOver); }
void UIEventTrigger::OnDragOut(engine::GameObject*) { Run(onDragOut); }
void UIEventTrigger::OnDrag() { Run(onDrag); }

// ---- UIForwardEvents ------------------------------------------------------------

void UIForwardEvents::RegisterMessages() {
    using F = UIForwardEvents;
    Messages::Register<F>("OnHover", &F::OnHover);
    Messages::Register<F>("OnPress", &F::OnPress);
    Messages::Register<F>("OnClick", &F::OnClick);
    Messages::Register<F>("OnDoubleClick", &F::OnDoubleClick);
    Messages::Register<F>("OnSelect", &F::OnSelect);
    Messages::Register<F>("OnDrag", &F::OnDrag);
    Messages::Register<F>("OnDrop", &F::OnDrop);
    Messages::Register<F>("OnSubmit", &F::OnSubmit);
    Messages::Register<F>("OnScroll", &F::OnScroll);
}

// A clear flag or an empty target drops the event silently.
void UIForwardEvents::Forward(bool flag, const char* name, const engine::MessageArg& arg) {
    if (flag && target) target->SendMessage(name, arg);
}

void UIForwardEvents::OnHover(bool isOver) { Forward(onHover, "OnHover", isOver); }
void UIForwardEvents::OnPress(bool pressed) { Forward(onPress, "OnPress", pressed); }
void UIForwardEvents::OnClick() { Forward(onClick, "OnClick"); }
void UIForwardEvents::OnDoubleClick() { Forward(onDoubleClick, "OnDoubleClick"); }
void UIForwardEvents::OnSelect(bool selected) { Forward(onSelect, "OnSelect", selected); }
void UIForwardEvents::OnDrag() { Forward(onDrag, "OnDrag"); }
void UIForwardEvents::OnDrop(engine::GameObject* go) { Forward(onDrop, "OnDrop", engine::Ref<engine::Object>(go)); }
void UIForwardEvents::OnSubmit() { Forward(onSubmit, "OnSubmit"); }
void UIForwardEvents::OnScroll(float delta) { Forward(onScroll, "OnScroll", static_cast<double>(delta)); }

// ---- UIImageButton --------------------------------------------------------------

void UIImageButton::RegisterMessages() {
    Messages::Register<UIImageButton>("OnHover", &UIImageButton::OnHover);
    Messages::Register<UIImageButton>("OnPress", &UIImageButton::OnPress);
}

bool UIImageButton::isEnabled() const { return ColliderEnabled(*this); }

// Without a box collider the button can't be enabled: setting false returns at the first test,
// setting true at the second. The image is refreshed after the collider changes, because
// UpdateImage reads the state back from it.
void UIImageButton::set_isEnabled(bool v) {
    if (isEnabled() == v) return;
    auto* box = GetComponent<engine::BoxCollider>();
    if (!box) return;
    box->set_enabled(v);
    UpdateImage();
}

void UIImageButton::OnEnable() {
    if (!target) target = GetComponentInChildren<UISprite>();
    UpdateImage();
}

// Derives the sprite from the present state, not from the last event: a release gives hoverSprite
// if the object is still highlighted and normalSprite if not.
void UIImageButton::UpdateImage() {
    if (!target) return;
    if (isEnabled()) SetSprite(UICamera::IsHighlighted(gameObject()) ? hoverSprite : normalSprite);
    else SetSprite(disabledSprite);
}

void UIImageButton::OnHover(bool isOver) {
    if (isEnabled() && target) SetSprite(isOver ? hoverSprite : normalSprite);
}

void UIImageButton::OnPress(bool pressed) {
    if (pressed) SetSprite(pressedSprite);
    else UpdateImage();
}

// An empty name, or one the atlas lacks, leaves the current sprite showing. The cast is unchecked,
// so target must hold a UISprite or nothing.
void UIImageButton::SetSprite(const std::string& name) {
    auto* sprite = static_cast<UISprite*>(target.get());
    if (!sprite || name.empty()) return;
    UIAtlas* atlas = sprite->atlas();
    if (!atlas || !atlas->GetSprite(name)) return;
    sprite->set_spriteName(name);
    if (pixelSnap) sprite->MakePixelPerfect();
}

}  // namespace wc

// ---- nudging buttons ------------------------------------------------------------

namespace wc {

void UIButtonOffset::RegisterMessages() {
    using B = UIButtonOffset;
    Messages::Register<B>("OnPress", &B::OnPress);
    Messages::Register<B>("OnHover", &B::OnHover);
    Messages::Register<B>("OnDragOver", &B::OnDragOver);
    Messages::Register<B>("OnDragOut", &B::OnDragOut);
    Messages::Register<B>("OnSelect", &B::OnSelect);
}

// Runs from Start or an earlier press or hover, and captures the rest position just once. Reading
// it again after a tween had begun would make the nudged position the new rest, and the target
// would creep with each event.
void UIButtonOffset::EnsureStarted() {
    if (mStarted) return;
    mStarted = true;
    if (!tweenTarget) tweenTarget = transform();
    if (tweenTarget) mPos = tweenTarget->localPosition();
}

void UIButtonOffset::OnEnable() {
    if (mStarted) OnHover(UICamera::IsHighlighted(gameObject()));
}

// Puts the target back at rest at once, so that a tween stopped midway doesn't leave it displaced
// while the button is off.
void UIButtonOffset::OnDisable() {
    if (!mStarted || !tweenTarget) return;
    if (auto* tp = tweenTarget->GetComponent<TweenPosition>()) {
        tp->set_value(mPos);
        tp->set_enabled(false);
    }
}

void UIButtonOffset::TweenTo(engine::Vector3 pos) {
    if (!tweenTarget) return;
    if (auto* tp = TweenPosition::Begin(tweenTarget->gameObject(), duration, pos)) tp->method = TweenType::Sine_EaseInOut;
}

void UIButtonOffset::OnPress(bool isPressed) {
    // Recorded before the enabled test, so a release while disabled still clears it and later drag
    // events don't act on a stale press.
    mPressed = isPressed;
    if (!enabled()) return;
    EnsureStarted();
    // The goal is absolute: with a rest of (10, 20, 0) and the default pressed of (2, -2, 0), each
    // press goes to (12, 18, 0) however many came before.
    TweenTo(isPressed ? mPos + pressed : UICamera::IsHighlighted(gameObject()) ? mPos + hover : mPos);
}

void UIButtonOffset::OnHover(bool isOver) {
    if (!enabled()) return;
    EnsureStarted();
    TweenTo(isOver ? mPos + hover : mPos);
}

// Dragging back over a held button brings the hover offset, not the pressed one.
void UIButtonOffset::OnDragOver(engine::GameObject*) {
    if (mPressed) TweenTo(mPos + hover);
}

void UIButtonOffset::OnDragOut(engine::GameObject*) {
    if (mPressed) TweenTo(mPos);
}

void UIButtonOffset::OnSelect(bool isSelected) {
    if (enabled() && SelectionCountsAsHover(isSelected)) OnHover(isSelected);
}

// Drag events aren't registered here, so dragging on or off a held button doesn't by itself change
// the rotation.
void UIButtonRotation::RegisterMessages() {
    using B = UIButtonRotation;
    Messages::Register<B>("OnPress", &B::OnPress);
    Messages::Register<B>("OnHover", &B::OnHover);
    Messages::Register<B>("OnSelect", &B::OnSelect);
}

// Captures the rest rotation once, for the same reason as the offset button does its position.
void UIButtonRotation::EnsureStarted() {
    if (mStarted) return;
    mStarted = true;
    if (!tweenTarget) tweenTarget = transform();
    if (tweenTarget) mRot = tweenTarget->localRotation();
}

void UIButtonRotation::OnEnable() {
    if (mStarted) OnHover(UICamera::IsHighlighted(gameObject()));
}

void UIButtonRotation::OnDisable() {
    if (!mStarted || !tweenTarget) return;
    if (auto* tr = tweenTarget->GetComponent<TweenRotation>()) {
        // The tween works in Euler angles while the rest pose is a quaternion, hence the
        // conversion here and in TweenTo.
        tr->set_value(mRot.eulerAngles());
        tr->set_enabled(false);
    }
}

void UIButtonRotation::TweenTo(engine::Quaternion rot) {
    if (!tweenTarget) return;
    if (auto* tr = TweenRotation::Begin(tweenTarget->gameObject(), duration, rot.eulerAngles()))
        tr->method = TweenType::Sine_EaseInOut;
}

void UIButtonRotation::OnPress(bool isPressed) {
    if (!enabled()) return;
    EnsureStarted();
    // Multiplying on the right turns the target about its own axes, on top of the rest rotation.
    // With a rest of 30 degrees about z and pressed at (0, 0, 10), a press ends at 40.
    TweenTo(isPressed ? mRot * engine::Quaternion::Euler(pressed)
                      : UICamera::IsHighlighted(gameObject()) ? mRot * engine::Quaternion::Euler(hover) : mRot);
}

void UIButtonRotation::OnHover(bool isOver) {
    if (!enabled()) return;
    EnsureStarted();
    TweenTo(isOver ? mRot * engine::Quaternion::Euler(hover) : mRot);
}

void UIButtonRotation::OnSelect(bool isSelected) {
    if (enabled() && SelectionCountsAsHover(isSelected)) OnHover(isSelected);
}

}  // namespace wc
