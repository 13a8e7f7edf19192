/*
 * Starts a group of tweens on a target object when a touch, selection or toggle event matches the
 * trigger. Play collects the tweens, counts those of its group in mActive and hooks OnFinished to
 * each of them; the last one to finish sends the report. Separately, Update watches the collected
 * tweens and may switch the target off once they have stopped. Awake must come before OnEnable and
 * Play, since it builds the callbacks they hand out.
 */
#include "ui/toolkit/UIPlayTween.h"

#include "engine/core/Messages.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIPlayCommon.h"
#include "ui/toolkit/UIToggle.h"
#include "ui/toolkit/UITweener.h"

namespace wc {

using AnimationOrTween::Matches;

void UIPlayTween::RegisterMessages() {
    using engine::Messages;
    using P = UIPlayTween;
    Messages::Register<P>("OnHover", &P::OnHover);
    Messages::Register<P>("OnDragOver", &P::OnDragOver);
    Messages::Register<P>("OnDragOut", &P::OnDragOut);
    Messages::Register<P>("OnPress", &P::OnPress);
    Messages::Register<P>("OnClick", &P::OnClick);
    Messages::Register<P>("OnDoubleClick", &P::OnDoubleClick);
    Messages::Register<P>("OnSelect", &P::OnSelect);
}

void UIPlayTween::Awake() {
    play::DropOlderReceiver(onFinished, eventReceiver, callWhenFinished);
    mToggleHandler = play::SelfCallback(this, &UIPlayTween::OnToggle);
    mFinishHandler = play::SelfCallback(this, &UIPlayTween::OnFinished);
}

void UIPlayTween::Start() {
    mStarted = true;
    // The object itself is the default target; Play falls back to it in the same way if called
    // before Start.
    if (!tweenTarget) tweenTarget = gameObject();
}

void UIPlayTween::OnEnable() {
    engine::GameObject* go = gameObject();
    if (mStarted) OnHover(UICamera::IsHighlighted(go));
    play::ActivationFromTouch(trigger, go, mActivated);
    if (auto* toggle = GetComponent<UIToggle>()) EventDelegate::Add(&toggle->onChange, mToggleHandler);
}

void UIPlayTween::OnDisable() {
    if (auto* toggle = GetComponent<UIToggle>()) EventDelegate::Remove(&toggle->onChange, mToggleHandler);
}

void UIPlayTween::OnHover(bool isOver) {
    if (!enabled() || !Matches(trigger, Trigger::OnHover, Trigger::OnHoverTrue, Trigger::OnHoverFalse, isOver)) return;
    // Set only for the two-way trigger, so that OnDragOut later knows there is a forward play to
    // take back.
    mActivated = isOver && trigger == Trigger::OnHover;
    Play(isOver);
}

void UIPlayTween::OnDragOver(engine::GameObject*) {
    // The enabled check is left to OnHover.
    if (trigger == Trigger::OnHover) OnHover(true);
}

void UIPlayTween::OnDragOut(engine::GameObject*) {
    if (enabled() && mActivated) {
        // Clearing the flag first means a second drag-out does not play the reverse again.
        mActivated = false;
        Play(false);
    }
}

void UIPlayTween::OnPress(bool isPressed) {
    if (!enabled() || !Matches(trigger, Trigger::OnPress, Trigger::OnPressTrue, Trigger::OnPressFalse, isPressed)) return;
    mActivated = isPressed && trigger == Trigger::OnPress;
    Play(isPressed);
}

void UIPlayTween::OnClick() {
    if (enabled() && trigger == Trigger::OnClick) Play(true);
}

void UIPlayTween::OnDoubleClick() {
    if (enabled() && trigger == Trigger::OnDoubleClick) Play(true);
}

void UIPlayTween::OnSelect(bool isSelected) {
    if (!enabled() || !Matches(trigger, Trigger::OnSelect, Trigger::OnSelectTrue, Trigger::OnSelectFalse, isSelected))
        return;
    mActivated = isSelected && trigger == Trigger::OnSelect;
    Play(isSelected);
}

void UIPlayTween::OnToggle() {
    if (!enabled() || !UIToggle::current) return;
    const bool v = UIToggle::current->value();
    if (Matches(trigger, Trigger::OnActivate, Trigger::OnActivateTrue, Trigger::OnActivateFalse, v)) Play(v);
}

void UIPlayTween::Update() {
    // An empty list means nothing has been played since the last completed check.
    if (disableWhenFinished == AnimationOrTween::DisableCondition::DoNotDisable || mTweens.empty()) return;
    bool isFinished = true, properDirection = true;
    for (auto& ref : mTweens) {
        UITweener* tw = ref.get();
        // Destroyed tweens and those of other groups neither delay the end nor affect the
        // direction test.
        if (!tw || tw->tweenGroup != tweenGroup) continue;
        if (tw->enabled()) {
            isFinished = false;
            break;
        }
        // Compares the two enums by number, so their values must stay in step. One tween that
        // ended the other way is enough to keep the target active.
        if (static_cast<int>(tw->direction()) != static_cast<int>(disableWhenFinished)) properDirection = false;
    }
    if (!isFinished) return;
    if (properDirection) BrimTools::SetActive(tweenTarget.get(), false);
    // Emptying the list makes Update idle until the next Play, so the target is not switched off
    // again every frame.
    mTweens.clear();
}

void UIPlayTween::Play(bool forward) {
    // The count starts afresh with each Play, even when the call then returns early.
    mActive = 0;
    engine::GameObject* go = tweenTarget ? tweenTarget.get() : gameObject();
    if (!go) return;
    if (!go->activeInHierarchy()) {
        // An inactive target is left alone unless the condition is EnableThenPlay, which switches
        // it on before its tweens are gathered.
        if (ifDisabledOnPlay != AnimationOrTween::EnableCondition::EnableThenPlay) return;
        BrimTools::SetActive(go, true);
    }
    mTweens.clear();
    const std::vector<UITweener*> found =
        includeChildren ? go->GetComponentsInChildren<UITweener>(true) : go->GetComponents<UITweener>();
    for (UITweener* tw : found) mTweens.emplace_back(tw);
    if (mTweens.empty()) {
        // With no tweens there is no end to wait for, so a target that is to be disabled goes off
        // at once.
        if (disableWhenFinished != AnimationOrTween::DisableCondition::DoNotDisable)
            BrimTools::SetActive(tweenTarget.get(), false);
        return;
    }
    bool activated = false;
    // With playDirection Reverse, Play(true) runs the tweens backward and Play(false) forward.
    // Toggle ignores the argument, as each tween turns its own direction round.
    if (playDirection == Direction::Reverse) forward = !forward;
    for (UITweener* tw : found) {
        // mTweens keeps tweens of every group, which is why Update tests the group again.
        if (tw->tweenGroup != tweenGroup) continue;
        if (!activated && !go->activeInHierarchy()) {
            activated = true;
            BrimTools::SetActive(go, true);
        }
        ++mActive;
        if (playDirection == Direction::Toggle) {
            EventDelegate::Add(&tw->onFinished, mFinishHandler, true);
            tw->Toggle();
        } else {
            // resetOnPlay restarts every tween of the group; resetIfDisabled restarts only those
            // not running and lets the others go on from where they are. The direction is set
            // before the reset.
            if (resetOnPlay || (resetIfDisabled && !tw->enabled())) {
                tw->Play(forward);
                tw->ResetToBeginning();
            }
            // Hooked before the tween is started, so that its end cannot be missed.
            EventDelegate::Add(&tw->onFinished, mFinishHandler, true);
            tw->Play(forward);
        }
    }
}

void UIPlayTween::OnFinished() {
    // With three tweens started, the first two calls bring mActive to 2 and 1, and the third
    // reaches 0 and reports. A further call goes to -1 and stays silent.
    if (--mActive == 0) play::ReportFinished(current, this, onFinished, eventReceiver, callWhenFinished);
}

}  // namespace wc
