#pragma once
// Keeps the state of a toggle, a radio group of toggles under the object,
// a popup list or a progress bar in the host's stored settings: restored
// when the component is enabled, written on every change (a radio group
// when the component is disabled).
#include <string>

#include "engine/core/Component.h"
#include "ui/toolkit/EventDelegate.h"

namespace wc {

class UIToggle;

class UISavedOption : public engine::Cloneable<UISavedOption, engine::Behaviour> {
public:
    std::string keyName;

    // keyName, or "Brim State: " and the object's name when empty.
    std::string key() const;
    void SaveSelection();
    void SaveState();
    void SaveProgress();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    enum class Kind { None, PopupList, Toggle, ProgressBar, RadioGroup };
    Kind mKind = Kind::None;
    engine::Ref<engine::Component> mCheck;   // the own toggle
    engine::Ref<engine::Component> mSlider;  // the own progress bar
    engine::Ref<engine::Component> mList;    // the own popup list
    EventDelegate::Callback mSave;
};

}  // namespace wc
