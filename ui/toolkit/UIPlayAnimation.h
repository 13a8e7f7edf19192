/*
 * Declares the settings, event handlers and play state of the animation player. The handlers and
 * the public shortcuts all lead to the two-argument Play, which decides whether a clip starts.
 */
#pragma once
// Plays the animation (or animator) of an object on a touch event or a
// toggle change, through the animation driver.
#include <string>

#include "ui/toolkit/ActiveAnimation.h"

namespace wc {

class UIPlayAnimation : public engine::Cloneable<UIPlayAnimation, engine::Behaviour> {
public:
    using Trigger = AnimationOrTween::Trigger;
    using Direction = AnimationOrTween::Direction;

    // Set only while a finish report runs, so listeners can see which player is reporting; it is
    // null otherwise.
    static inline UIPlayAnimation* current = nullptr;

    engine::Ref<engine::Animation> target;
    engine::Ref<engine::Animator> animator;
    std::string clipName;
    Trigger trigger = Trigger::OnClick;
    Direction playDirection = Direction::Forward;
    bool resetOnPlay = false;
    bool clearSelection = false;
    AnimationOrTween::EnableCondition ifDisabledOnPlay = AnimationOrTween::EnableCondition::DoNothing;
    AnimationOrTween::DisableCondition disableWhenFinished = AnimationOrTween::DisableCondition::DoNotDisable;
    EventDelegate::List onFinished;
    engine::Ref<engine::GameObject> eventReceiver;
    std::string callWhenFinished;

    // The two triggers that play both ways: forward when the state begins and back when it ends.
    bool dualState() const { return trigger == Trigger::OnHover || trigger == Trigger::OnPress; }

    // Filters repeats. On a new component mActivated is false, so PlayReverse does nothing until a
    // filtered forward play or a touch at enable has set it.
    void Play(bool forward) { Play(forward, true); }
    void Play(bool forward, bool onlyIfDifferent);
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }

    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool isSelected);
    void OnToggle();
    void OnDragOver(engine::GameObject*);
    void OnDragOut(engine::GameObject*);
    void OnDrop(engine::GameObject*);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    static void RegisterMessages();

private:
    void OnFinished();
    bool IgnoredPointer() const;
    // Kept as members so that adding, removing and comparing use the same callback.
    EventDelegate::Callback mToggleHandler, mFinishHandler;
    bool mStarted = false;
    bool mActivated = false;
};

}  // namespace wc
