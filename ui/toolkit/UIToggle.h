#pragma once
// A check box, or with a group number one option of a radio group. Clicks
// flip it; a validator may refuse a change; changes go to a script
// function first, then to the host callback list (or an older message by
// name). The mark fades, the animation plays forwards when checked and
// backwards when unchecked.
#include <functional>
#include <string>

#include "engine/anim/Animation.h"
#include "script/LuaValue.h"
#include "ui/toolkit/BetterList.h"
#include "ui/toolkit/EventDelegate.h"
#include "ui/toolkit/UIWidgetContainer.h"

namespace wc {

class UIWidget;

class UIToggle : public engine::Cloneable<UIToggle, UIWidgetContainer> {
public:
    using Validate = std::function<bool(bool choice)>;

    static BetterList<UIToggle*>& list();
    static inline UIToggle* current = nullptr;

    int group = 0;
    engine::Ref<engine::Component> activeSprite;  // a UIWidget
    engine::Ref<engine::Animation> activeAnimation;
    engine::Ref<engine::Animator> animator;
    bool startsActive = false;
    bool startsChecked = false;  // older form of startsActive
    bool instantTween = false;
    bool optionCanBeNone = false;
    EventDelegate::List onChange;
    Validate validator;
    engine::Ref<engine::GameObject> eventReceiver;
    std::string functionName = "OnActivate";

    bool mIsActive = true;
    bool mStarted = false;

    bool value() const { return mStarted ? mIsActive : startsActive; }
    void set_value(bool v);
    bool isChecked() const { return value(); }
    void set_isChecked(bool v) { set_value(v); }
    void Set(bool state);
    static UIToggle* GetActiveToggle(int group);

    const LuaFunctionPtr& onValueChange() const { return mOnValueChange; }
    void set_onValueChange(LuaFunctionPtr fn);

    void OnClick();
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void RegisterMessages();

private:
    LuaFunctionPtr mOnValueChange;
};

// Switches objects with the toggle on its object: `activate` follow its
// value, `deactivate` the opposite.
class UIToggledObjects : public engine::Cloneable<UIToggledObjects, engine::Behaviour> {
public:
    std::vector<engine::Ref<engine::GameObject>> activate, deactivate;
    engine::Ref<engine::GameObject> target;  // older single entry
    bool inverse = false;
    void Awake() override;
    void Toggle();
};

// The same for components (their enabled state).
class UIToggledComponents : public engine::Cloneable<UIToggledComponents, engine::Behaviour> {
public:
    std::vector<engine::Ref<engine::Behaviour>> activate, deactivate;
    engine::Ref<engine::Behaviour> target;
    bool inverse = false;
    void Awake() override;
    void Toggle();
};

}  // namespace wc
