/*
 * Turns hover, press, click, select, drag and toggle events into calls of Play, which starts the
 * chosen clip forward or in reverse through ActiveAnimation. Awake must come before OnEnable,
 * because it builds the callback that OnEnable adds to the toggle and OnDisable removes.
 * mActivated remembers the last filtered state, so that a repeated event does not start the clip
 * again. When the clip ends, the driver calls OnFinished, which passes the report on to this
 * component's own listeners.
 */
#include "ui/toolkit/UIPlayAnimation.h"

#include "engine/core/Messages.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIPlayCommon.h"
#include "ui/toolkit/UIToggle.h"

namespace wc {

using AnimationOrTween::Matches;

// OnToggle is absent here because it arrives through UIToggle's onChange list, not as a message.
void UIPlayAnimation::RegisterMessages() {
    using engine::Messages;
    using P = UIPlayAnimation;
    Messages::Register<P>("OnHover", &P::OnHover);
    Messages::Register<P>("OnPress", &P::OnPress);
    Messages::Register<P>("OnClick", &P::OnClick);
    Messages::Register<P>("OnDoubleClick", &P::OnDoubleClick);
    Messages::Register<P>("OnSelect", &P::OnSelect);
    Messages::Register<P>("OnDragOver", &P::OnDragOver);
    Messages::Register<P>("OnDragOut", &P::OnDragOut);
    Messages::Register<P>("OnDrop", &P::OnDrop);
}

void UIPlayAnimation::Awake() {
    play::DropOlderReceiver(onFinished, eventReceiver, callWhenFinished);
    mToggleHandler = play::SelfCallback(this, &UIPlayAnimation::OnToggle);
    mFinishHandler = play::SelfCallback(this, &UIPlayAnimation::OnFinished);
}

void UIPlayAnimation::Start() {
    mStarted = true;
    // An animator, assigned or found, ends the search: an Animation is looked up only when there
    // is none. Whichever is found is switched off, so it does not run until Play starts it.
    if (!target && !animator) animator = GetComponentInChildren<engine::Animator>();
    if (animator) {
        animator->set_enabled(false);
        return;
    }
    if (!target) target = GetComponentInChildren<engine::Animation>();
    if (target) target->set_enabled(false);
}

void UIPlayAnimation::OnEnable() {
    engine::GameObject* go = gameObject();
    // An enable that comes before Start skips the hover replay. The touch state is read after the
    // replay, so for hover and press triggers it has the last word on mActivated.
    if (mStarted) OnHover(UICamera::IsHighlighted(go));
    play::ActivationFromTouch(trigger, go, mActivated);
    if (auto* toggle = GetComponent<UIToggle>()) EventDelegate::Add(&toggle->onChange, mToggleHandler);
}

void UIPlayAnimation::OnDisable() {
    if (auto* toggle = GetComponent<UIToggle>()) EventDelegate::Remove(&toggle->onChange, mToggleHandler);
}

bool UIPlayAnimation::IgnoredPointer() const {
    // With a scheme other than Controller, touch IDs of -2 and below are ignored, while -1 and
    // everything above it pass.
    return UICamera::currentTouchID < -1 && UICamera::currentScheme() != UICamera::ControlScheme::Controller;
}

void UIPlayAnimation::OnHover(bool isOver) {
    // dualState() is true for the two-way OnHover trigger, so repeats are filtered there. With
    // OnHoverTrue or OnHoverFalse it is false, and mActivated is neither checked nor changed.
    if (enabled() && Matches(trigger, Trigger::OnHover, Trigger::OnHoverTrue, Trigger::OnHoverFalse, isOver))
        Play(isOver, dualState());
}

void UIPlayAnimation::OnPress(bool isPressed) {
    if (!enabled() || IgnoredPointer()) return;
    if (Matches(trigger, Trigger::OnPress, Trigger::OnPressTrue, Trigger::OnPressFalse, isPressed))
        Play(isPressed, dualState());
}

void UIPlayAnimation::OnClick() {
    // Passing false for onlyIfDifferent lets each click replay the clip and leaves mActivated
    // alone.
    if (!IgnoredPointer() && enabled() && trigger == Trigger::OnClick) Play(true, false);
}

void UIPlayAnimation::OnDoubleClick() {
    if (!IgnoredPointer() && enabled() && trigger == Trigger::OnDoubleClick) Play(true, false);
}

void UIPlayAnimation::OnSelect(bool isSelected) {
    // The filter is forced on because dualState() does not cover the selection triggers.
    if (enabled() && Matches(trigger, Trigger::OnSelect, Trigger::OnSelectTrue, Trigger::OnSelectFalse, isSelected))
        Play(isSelected, true);
}

void UIPlayAnimation::OnToggle() {
    // The new value is read from the toggle that is reporting, so a call outside a toggle's report
    // does nothing.
    if (!enabled() || !UIToggle::current) return;
    const bool v = UIToggle::current->value();
    if (Matches(trigger, Trigger::OnActivate, Trigger::OnActivateTrue, Trigger::OnActivateFalse, v)) Play(v, dualState());
}

void UIPlayAnimation::OnDragOver(engine::GameObject*) {
    UICamera::MouseOrTouch* t = UICamera::currentTouch;
    // Reacts only while the current touch drags this very object, as when a pressed button is left
    // and entered again.
    if (enabled() && dualState() && t && t->dragged.get() == gameObject()) Play(true, true);
}

void UIPlayAnimation::OnDragOut(engine::GameObject*) {
    // Leaving is ignored while this object is still the hovered one.
    if (enabled() && dualState() && UICamera::hoveredObject() != gameObject()) Play(false, true);
}

void UIPlayAnimation::OnDrop(engine::GameObject*) {
    UICamera::MouseOrTouch* t = UICamera::currentTouch;
    // Something else dropped here plays the reverse. The object's own drag does not, but a drop
    // without a current touch counts as foreign.
    if (enabled() && trigger == Trigger::OnPress && (!t || t->dragged.get() != gameObject())) Play(false, true);
}

void UIPlayAnimation::Play(bool forward, bool onlyIfDifferent) {
    if (!target && !animator) return;
    if (onlyIfDifferent) {
        // With mActivated false, Play(true, true) starts the clip and stores true; a second such
        // call returns here, and Play(false, true) then runs it back.
        if (mActivated == forward) return;
        mActivated = forward;
    }
    engine::GameObject* go = gameObject();
    if (clearSelection && go && UICamera::selectedObject() == go) UICamera::set_selectedObject(nullptr);
    // Reversing negates the enum's number, so opposite directions must keep opposite values.
    const Direction dir = forward ? playDirection : static_cast<Direction>(-static_cast<int>(playDirection));
    ActiveAnimation* aa = target ? ActiveAnimation::Play(target.get(), clipName, dir, ifDisabledOnPlay, disableWhenFinished)
                                 : ActiveAnimation::Play(animator.get(), clipName, dir, ifDisabledOnPlay, disableWhenFinished);
    if (!aa) return;
    if (resetOnPlay) aa->Reset();
    if (!onFinished.empty()) {
        bool present = false;
        // The same driver may still hold the handler from an earlier Play; adding it again would
        // put it in the list twice.
        for (auto& e : aa->onFinished) present = present || (e && e->Equals(mFinishHandler));
        if (!present) EventDelegate::Add(&aa->onFinished, mFinishHandler, true);
    }
}

void UIPlayAnimation::OnFinished() { play::ReportFinished(current, this, onFinished, eventReceiver, callWhenFinished); }

}  // namespace wc
