/*
 * Keeps the checked state of check boxes and radio groups and reports changes to it. Clicks and
 * set_value lead to Set, which clears the rest of the group, updates the mark, notifies listeners
 * and starts the animation. Before Start a value is only stored; Start then applies it through
 * Set. Enabled toggles share one static list, which Set and GetActiveToggle walk. The companions
 * at the end hook into onChange and read UIToggle::current, which is set only during a
 * notification.
 */
#include "ui/toolkit/UIToggle.h"

#include "engine/core/Messages.h"
#include "engine/core/Physics.h"
#include "script/LuaFunction.h"
#include "ui/toolkit/ActiveAnimation.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ScriptFunctionSlot.h"
#include "ui/toolkit/UIPlayCommon.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

using AnimationOrTween::Direction;

BetterList<UIToggle*>& UIToggle::list() {
    static BetterList<UIToggle*> l;
    return l;
}

void UIToggle::RegisterMessages() { engine::Messages::Register<UIToggle>("OnClick", &UIToggle::OnClick); }

// Disabled toggles are not in the list, so a checked but disabled option is not found.
UIToggle* UIToggle::GetActiveToggle(int g) {
    BetterList<UIToggle*>& l = list();
    for (int i = 0; i < l.size; ++i) {
        UIToggle* t = l[i];
        if (t && t->group == g && t->mIsActive) return t;
    }
    return nullptr;
}

void UIToggle::set_onValueChange(LuaFunctionPtr fn) { ReplaceScriptFunction(mOnValueChange, std::move(fn)); }

void UIToggle::set_value(bool v) {
    // Once started, a grouped option ignores false unless optionCanBeNone is set, so clicking the
    // checked one leaves it checked. Set skips this test, which lets it clear siblings.
    if (!mStarted) startsActive = v;
    else if (group == 0 || v || optionCanBeNone) Set(v);
}

void UIToggle::OnClick() {
    auto* box = GetComponent<engine::BoxCollider>();
    if (enabled() && box && box->enabled() && UICamera::currentTouchID != -2) set_value(!value());
}

void UIToggle::Set(bool state) {
    if (validator && !validator(state)) return;
    auto* mark = static_cast<UIWidget*>(activeSprite.get());
    if (!mStarted) {
        mIsActive = state;
        startsActive = state;
        if (mark) mark->set_alpha(state ? 1.0f : 0.0f);
        return;
    }
    if (mIsActive == state) return;
    if (group != 0 && state) {
        // Siblings go off first, so their listeners still see this toggle unchecked. A listener
        // may enable or disable toggles and so resize the list; the walk then begins again at 0,
        // where siblings already off return early from Set.
        BetterList<UIToggle*>& l = list();
        for (int i = 0, imax = l.size; i < imax;) {
            UIToggle* cb = l[i];
            if (cb != this && cb->group == group) cb->Set(false);
            if (l.size != imax) {
                imax = l.size;
                i = 0;
            } else {
                ++i;
            }
        }
    }
    mIsActive = state;
    engine::GameObject* go = gameObject();
    const bool instant = instantTween || !go || !go->activeInHierarchy();
    if (mark) {
        if (instant) mark->set_alpha(state ? 1.0f : 0.0f);
        else TweenAlpha::Begin(mark->gameObject(), 0.15f, state ? 1.0f : 0.0f);
    }
    // A change made inside another toggle's notification updates state and mark but calls no
    // listeners, so current is not overwritten.
    if (!current) {
        current = this;
        if (mOnValueChange && mOnValueChange->IsAlive()) mOnValueChange->Call(state);
        if (EventDelegate::IsValid(&onChange)) EventDelegate::Execute(onChange);
        else if (eventReceiver && !functionName.empty()) eventReceiver->SendMessage(functionName, state);
        current = nullptr;
    }
    const Direction dir = state ? Direction::Forward : Direction::Reverse;
    ActiveAnimation* aa = nullptr;
    if (animator) {
        aa = ActiveAnimation::Play(animator.get(), std::string(), dir, AnimationOrTween::EnableCondition::IgnoreDisabledState,
                                   AnimationOrTween::DisableCondition::DoNotDisable);
    } else if (activeAnimation) {
        aa = ActiveAnimation::Play(activeAnimation.get(), std::string(), dir,
                                   AnimationOrTween::EnableCondition::IgnoreDisabledState,
                                   AnimationOrTween::DisableCondition::DoNotDisable);
    }
    if (aa && instant) aa->Finish();
}

void UIToggle::Start() {
    if (startsChecked) {
        startsChecked = false;
        startsActive = true;
    }
    // Set returns early when nothing changes, so the state is first turned to the opposite: with
    // startsActive true, mIsActive becomes false and Set(true) gets past that test.
    mIsActive = !startsActive;
    mStarted = true;
    const bool was = instantTween;
    instantTween = true;
    Set(startsActive);
    instantTween = was;
}

void UIToggle::OnEnable() { list().Add(this); }
void UIToggle::OnDisable() { list().Remove(this); }
void UIToggle::OnDestroy() { set_onValueChange(nullptr); }

// ---- companions -----------------------------------------------------------------

namespace {

template <class C, class Entry>
void WakeCompanion(C& self, std::vector<Entry>& activate, std::vector<Entry>& deactivate, Entry& target, bool inverse) {
    // The single target joins a list only when both are empty, deactivate if inverse is set;
    // otherwise it is dropped.
    if (target) {
        if (activate.empty() && deactivate.empty()) (inverse ? deactivate : activate).push_back(target);
        else target = nullptr;
    }
    // This must happen before the toggle's Start, or the first state is missed.
    if (auto* toggle = self.template GetComponent<UIToggle>())
        EventDelegate::Add(&toggle->onChange, play::SelfCallback(&self, &C::Toggle));
}

}  // namespace

void UIToggledObjects::Awake() { WakeCompanion(*this, activate, deactivate, target, inverse); }

void UIToggledObjects::Toggle() {
    if (!enabled() || !UIToggle::current) return;
    const bool val = UIToggle::current->value();
    for (auto& go : activate)
        if (go) BrimTools::SetActive(go.get(), val);
    for (auto& go : deactivate)
        if (go) BrimTools::SetActive(go.get(), !val);
}

void UIToggledComponents::Awake() { WakeCompanion(*this, activate, deactivate, target, inverse); }

void UIToggledComponents::Toggle() {
    if (!enabled() || !UIToggle::current) return;
    const bool val = UIToggle::current->value();
    for (auto& c : activate)
        if (c) c->set_enabled(val);
    for (auto& c : deactivate)
        if (c) c->set_enabled(!val);
}

}  // namespace wc
