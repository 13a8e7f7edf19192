#pragma once
// What the animation and tween players share: their callbacks bound to
// themselves, the older finish receiver, the state taken from the current
// touch at enable, the toggle hook-up and the finish report.
#include <string>

#include "engine/core/GameObject.h"
#include "ui/toolkit/AnimationOrTween.h"
#include "ui/toolkit/EventDelegate.h"
#include "ui/toolkit/UICamera.h"

namespace wc::play {

// A callback that calls fn on self while self lives. It holds self weakly:
// the callback often sits in a list that self (or its object) owns.
template <class T>
EventDelegate::Callback SelfCallback(T* self, void (T::*fn)()) {
    return EventDelegate::MakeCallback([weak = self->weak_from_this(), self, fn] {
        auto alive = weak.lock();
        if (alive && !alive->IsDestroyed()) (self->*fn)();
    });
}

// The older receiver pair goes when the list already holds a valid entry.
inline void DropOlderReceiver(const EventDelegate::List& onFinished, engine::Ref<engine::GameObject>& receiver,
                              std::string& callWhenFinished) {
    if (receiver && EventDelegate::IsValid(&onFinished)) {
        receiver = nullptr;
        callWhenFinished.clear();
    }
}

// At enable: a press trigger is active while the current touch presses the
// object, a hover trigger while the touch is over it.
inline void ActivationFromTouch(AnimationOrTween::Trigger trigger, engine::GameObject* go, bool& activated) {
    using T = AnimationOrTween::Trigger;
    UICamera::MouseOrTouch* t = UICamera::currentTouch;
    if (!t) return;
    if (trigger == T::OnPress || trigger == T::OnPressTrue) activated = t->pressed.get() == go;
    if (trigger == T::OnHover || trigger == T::OnHoverTrue) activated = t->current.get() == go;
}

// Runs the finish report once, unless one of the class's reports is
// already running (`current` set): the list, then the older receiver's
// message (which is then dropped).
template <class T>
void ReportFinished(T*& current, T* self, EventDelegate::List& onFinished, engine::Ref<engine::GameObject>& receiver,
                    const std::string& callWhenFinished) {
    if (current) return;
    current = self;
    EventDelegate::Execute(onFinished);
    if (receiver && !callWhenFinished.empty()) receiver->SendMessage(callWhenFinished);
    receiver = nullptr;
    current = nullptr;
}

}  // namespace wc::play
