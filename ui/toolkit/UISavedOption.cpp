/*
 * Restores a saved option into the widget on the same object and writes later changes back to the
 * store. Awake looks up the three possible widgets, OnEnable picks one and records the choice in
 * mKind, and OnDisable uses mKind to undo just that choice. Changes reach the store through mSave,
 * which calls the matching Save method; a radio group has no such callback.
 */
#include "ui/toolkit/UISavedOption.h"

#include "platform/MiniGameHelper.h"
#include "ui/toolkit/UIPlayCommon.h"
#include "ui/toolkit/UIPopupList.h"
#include "ui/toolkit/UIProgressBar.h"
#include "ui/toolkit/UIToggle.h"

namespace wc {

std::string UISavedOption::key() const {
    if (!keyName.empty()) return keyName;
    engine::GameObject* go = gameObject();
    return "Brim State: " + (go ? go->name() : std::string());
}

void UISavedOption::Awake() {
    mCheck = GetComponent<UIToggle>();
    mSlider = GetComponent<UIProgressBar>();
    mList = GetComponent<UIPopupList>();
}

// The first match wins, in the order popup list, toggle, progress bar; an object with none of them
// is treated as a radio group.
void UISavedOption::OnEnable() {
    MiniGameHelper& store = MiniGameHelperInst::Inst();
    if (auto* list = static_cast<UIPopupList*>(mList.get())) {
        mKind = Kind::PopupList;
        mSave = play::SelfCallback(this, &UISavedOption::SaveSelection);
        EventDelegate::Add(&list->onChange, mSave);
        const std::string s = store.GetString(key(), std::string());
        // An empty result leaves the list on the value it already has.
        if (!s.empty()) list->set_value(s);
        return;
    }
    auto* check = static_cast<UIToggle*>(mCheck.get());
    if (check) {
        mKind = Kind::Toggle;
        mSave = play::SelfCallback(this, &UISavedOption::SaveState);
        EventDelegate::Add(&check->onChange, mSave);
        const int stored = store.GetInt(key(), check->startsActive ? 1 : 0);
        check->set_value(stored != 0);
        return;
    }
    if (auto* slider = static_cast<UIProgressBar*>(mSlider.get())) {
        mKind = Kind::ProgressBar;
        mSave = play::SelfCallback(this, &UISavedOption::SaveProgress);
        EventDelegate::Add(&slider->onChange, mSave);
        slider->set_value(store.GetFloat(key(), slider->value()));
        return;
    }
    mKind = Kind::RadioGroup;
    const std::string s = store.GetString(key(), std::string());
    engine::GameObject* go = gameObject();
    // Each toggle is on only if its name equals the stored string, so names must differ within a
    // group.
    for (UIToggle* t : go->GetComponentsInChildren<UIToggle>(true)) t->set_value(t->gameObject()->name() == s);
}

void UISavedOption::OnDisable() {
    if (mKind == Kind::PopupList) {
        if (auto* list = static_cast<UIPopupList*>(mList.get())) EventDelegate::Remove(&list->onChange, mSave);
    } else if (mKind == Kind::Toggle) {
        if (auto* check = static_cast<UIToggle*>(mCheck.get())) EventDelegate::Remove(&check->onChange, mSave);
    } else if (mKind == Kind::ProgressBar) {
        if (auto* slider = static_cast<UIProgressBar*>(mSlider.get())) EventDelegate::Remove(&slider->onChange, mSave);
    } else if (mKind == Kind::RadioGroup) {
        engine::GameObject* go = gameObject();
        for (UIToggle* t : go->GetComponentsInChildren<UIToggle>(true)) {
            // The first toggle that is on supplies the name; if none is on, the stored name stays
            // as it was.
            if (t->value()) {
                MiniGameHelperInst::Inst().SetString(key(), t->gameObject()->name());
                break;
            }
        }
    }
    // With the kind cleared, a second disable without an enable in between does nothing.
    mKind = Kind::None;
}

void UISavedOption::SaveState() {
    if (UIToggle::current) MiniGameHelperInst::Inst().SetInt(key(), UIToggle::current->value() ? 1 : 0);
}

void UISavedOption::SaveSelection() {
    if (UIPopupList::current) MiniGameHelperInst::Inst().SetString(key(), UIPopupList::current->value());
}
void UISavedOption::SaveProgress() {
    if (UIProgressBar::current) MiniGameHelperInst::Inst().SetFloat(key(), UIProgressBar::current->value());
}

}  // namespace wc
