#pragma once
// The shared settings of the components that play tweens and animations.
namespace wc::AnimationOrTween {

enum class Trigger {
    OnClick = 0, OnHover, OnPress, OnHoverTrue, OnHoverFalse, OnPressTrue, OnPressFalse,
    OnActivate, OnActivateTrue, OnActivateFalse, OnDoubleClick, OnSelect, OnSelectTrue, OnSelectFalse,
};
enum class Direction { Reverse = -1, Toggle = 0, Forward = 1 };
enum class EnableCondition { DoNothing = 0, EnableThenPlay = 1, IgnoreDisabledState = 2 };
enum class DisableCondition { DisableAfterReverse = -1, DoNotDisable = 0, DisableAfterForward = 1 };

// Whether a true/false event (hover, press, select, toggle) with `state`
// fires a trigger: the plain kind always (playing the state's way), the
// True kind on true, the False kind on false.
inline bool Matches(Trigger t, Trigger plain, Trigger onTrue, Trigger onFalse, bool state) {
    return t == plain || (t == onTrue && state) || (t == onFalse && !state);
}

}  // namespace wc::AnimationOrTween
