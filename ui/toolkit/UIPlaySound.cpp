/*
 * Starts one sound when the event named by the trigger arrives. Hover and press share mIsOver,
 * which drops repeated states; this works because a component has one trigger at a time. Selection
 * is fed through the hover path, and no handler here answers the Custom trigger, which leaves Play
 * to outside callers.
 */
#include "ui/toolkit/UIPlaySound.h"

#include "engine/core/Messages.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/UIButton.h"
#include "ui/toolkit/UICamera.h"

namespace wc {

void UIPlaySound::RegisterMessages() {
    using engine::Messages;
    Messages::Register<UIPlaySound>("OnHover", &UIPlaySound::OnHover);
    Messages::Register<UIPlaySound>("OnPress", &UIPlaySound::OnPress);
    Messages::Register<UIPlaySound>("OnClick", &UIPlaySound::OnClick);
    Messages::Register<UIPlaySound>("OnSelect", &UIPlaySound::OnSelect);
}

bool UIPlaySound::canPlay() const {
    if (!enabled()) return false;
    auto* button = GetComponent<UIButton>();
    return !button || button->isEnabled();
}

void UIPlaySound::Play() {
    if (playObserver) playObserver(*this);
    BrimTools::PlaySound(audioClip, volume, pitch);
}

void UIPlaySound::OnEnable() {
    // Does not ask canPlay, so a disabled button does not silence this sound.
    if (trigger == Trigger::OnEnable) Play();
}

void UIPlaySound::OnDisable() {
    if (trigger == Trigger::OnDisable) Play();
}

void UIPlaySound::OnHover(bool isOver) {
    if (trigger == Trigger::OnMouseOver || trigger == Trigger::OnMouseOut) {
        // The state is stored before canPlay is asked, so changes are tracked even while the
        // button is disabled. With OnMouseOut, a first OnHover(false) is silent because mIsOver
        // starts false; true and then false plays once.
        if (mIsOver == isOver) return;
        mIsOver = isOver;
    }
    if (canPlay() && ((isOver && trigger == Trigger::OnMouseOver) || (!isOver && trigger == Trigger::OnMouseOut))) Play();
}

void UIPlaySound::OnPress(bool isPressed) {
    if (trigger == Trigger::OnPress || trigger == Trigger::OnRelease) {
        if (mIsOver == isPressed) return;
        mIsOver = isPressed;
    }
    if (canPlay() && ((isPressed && trigger == Trigger::OnPress) || (!isPressed && trigger == Trigger::OnRelease)))
        Play();
}

void UIPlaySound::OnClick() {
    if (canPlay() && trigger == Trigger::OnClick) Play();
}

void UIPlaySound::OnSelect(bool isSelected) {
    // Gaining selection counts as hover only under the Controller scheme, while losing it counts
    // under any scheme.
    if (canPlay() && (!isSelected || UICamera::currentScheme() == UICamera::ControlScheme::Controller))
        OnHover(isSelected);
}

}  // namespace wc
