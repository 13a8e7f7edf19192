#pragma once
// Plays the tweens of a target object (of one tween group) on a touch
// event or a toggle change, reports once when all of them have finished,
// and may switch the target off after a play in a chosen direction.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "ui/toolkit/AnimationOrTween.h"
#include "ui/toolkit/EventDelegate.h"
#include "ui/toolkit/UITweener.h"

namespace wc {

class UIPlayTween : public engine::Cloneable<UIPlayTween, engine::Behaviour> {
public:
    using Trigger = AnimationOrTween::Trigger;
    using Direction = AnimationOrTween::Direction;

    static inline UIPlayTween* current = nullptr;

    engine::Ref<engine::GameObject> tweenTarget;
    int tweenGroup = 0;
    Trigger trigger = Trigger::OnClick;
    Direction playDirection = Direction::Forward;
    bool resetOnPlay = false;
    bool resetIfDisabled = false;
    AnimationOrTween::EnableCondition ifDisabledOnPlay = AnimationOrTween::EnableCondition::DoNothing;
    AnimationOrTween::DisableCondition disableWhenFinished = AnimationOrTween::DisableCondition::DoNotDisable;
    bool includeChildren = false;
    EventDelegate::List onFinished;
    engine::Ref<engine::GameObject> eventReceiver;
    std::string callWhenFinished;

    void Play(bool forward);

    void OnHover(bool isOver);
    void OnDragOver(engine::GameObject*);
    void OnDragOut(engine::GameObject*);
    void OnPress(bool isPressed);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool isSelected);
    void OnToggle();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void RegisterMessages();
    int activeTweens() const { return mActive; }

private:
    void OnFinished();
    std::vector<engine::Ref<UITweener>> mTweens;
    EventDelegate::Callback mToggleHandler, mFinishHandler;
    bool mStarted = false;
    int mActive = 0;
    bool mActivated = false;
};

}  // namespace wc
