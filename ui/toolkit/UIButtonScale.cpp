/*
 * Turns hover, press and selection messages into scale tweens on a target transform. The target's
 * scale is captured once as the base, and each goal is that base multiplied by hover or pressed,
 * so repeated events do not add up.
 */
#include "ui/toolkit/UIButtonScale.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UICamera.h"

namespace wc {

using engine::Vector3;

void UIButtonScale::RegisterMessages() {
    static bool done = false;
    if (done) return;
    done = true;
    using S = UIButtonScale;
    engine::Messages::Register<S>("OnHover", &S::OnHover);
    engine::Messages::Register<S>("OnPress", &S::OnPress);
    engine::Messages::Register<S>("OnSelect", &S::OnSelect);
}

// Runs once, from Start or the first event; a later change of the target's scale is not picked up.
void UIButtonScale::Init() {
    if (mStarted) return;
    mStarted = true;
    if (!tweenTarget) tweenTarget = transform();
    if (engine::Transform* t = tweenTarget.get()) mScale = t->localScale();
}

void UIButtonScale::Start() { Init(); }

void UIButtonScale::ScaleTo(Vector3 scale) {
    engine::Transform* t = tweenTarget.get();
    if (!t) return;
    // Tested for finiteness first because std::clamp would let NaN through.
    const float d = std::isfinite(duration) ? std::clamp(duration, 0.0f, UITweener::kMaxSeconds) : 0.2f;
    if (TweenScale* ts = TweenScale::Begin(t->gameObject(), d, scale)) ts->method = TweenType::Sine_EaseInOut;
}

void UIButtonScale::OnEnable() {
    // Before Init there is no captured scale to tween from, so the first enable does nothing.
    if (mStarted) OnHover(UICamera::IsHighlighted(gameObject()));
}

void UIButtonScale::OnDisable() {
    if (!mStarted) return;
    engine::Transform* t = tweenTarget.get();
    if (!t) return;
    if (auto* ts = t->GetComponent<TweenScale>()) {
        // Jumps to the base scale, as the tween is switched off next and could not finish.
        ts->set_value(mScale);
        ts->set_enabled(false);
    }
}

void UIButtonScale::OnHover(bool isOver) {
    if (!enabled()) return;
    Init();
    ScaleTo(isOver ? Vector3::Scale(mScale, hover) : mScale);
}

void UIButtonScale::OnPress(bool isPressed) {
    if (!enabled()) return;
    Init();
    if (isPressed) ScaleTo(Vector3::Scale(mScale, pressed));
    else ScaleTo(UICamera::IsHighlighted(gameObject()) ? Vector3::Scale(mScale, hover) : mScale);
}

void UIButtonScale::OnSelect(bool isSelected) {
    if (!enabled()) return;
    if (!isSelected) OnHover(false);
    else if (UICamera::currentScheme() == UICamera::ControlScheme::Controller) OnHover(true);
}

}  // namespace wc
