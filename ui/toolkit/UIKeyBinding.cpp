/*
 * Polls a key once per update and turns its down and up edges into press and click notifications,
 * a selection or a hover on the binding's own object. Update does nothing while an input has focus
 * or the modifier test fails, and a release acts only if Update recorded the press before it.
 * Enabled bindings also join a shared list, which IsBound searches.
 */
#include "ui/toolkit/UIKeyBinding.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "ui/toolkit/UICamera.h"

namespace wc {

using engine::Input;
namespace K = engine::KeyCode;

std::vector<UIKeyBinding*>& UIKeyBinding::list() {
    static std::vector<UIKeyBinding*> l;
    return l;
}

bool UIKeyBinding::IsBound(int key) {
    for (UIKeyBinding* b : list())
        if (b && b->enabled() && b->keyCode == key) return true;
    return false;
}

void UIKeyBinding::OnEnable() {
    if (!mListed) {
        list().push_back(this);
        mListed = true;
    }
}

void UIKeyBinding::OnDisable() {
    auto& l = list();
    // Removing an entry that is already gone changes nothing, so the destructor can run this
    // again; it keeps a destroyed binding's pointer out of the list.
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    mListed = false;
}

UIKeyBinding::~UIKeyBinding() { OnDisable(); }

// The hook is tested first because calling an empty std::function throws.
void UIKeyBinding::Start() { mIsInput = isInputField && isInputField(gameObject()); }

void UIKeyBinding::OnSubmit() {
    if (UICamera::currentKey() == keyCode && IsModifierActive()) mIgnoreUp = true;
}

bool UIKeyBinding::IsModifierActive() const {
    const bool shift = Input::GetKey(K::LeftShift) || Input::GetKey(K::RightShift);
    const bool ctrl = Input::GetKey(K::LeftControl) || Input::GetKey(K::RightControl);
    const bool alt = Input::GetKey(K::LeftAlt) || Input::GetKey(K::RightAlt);
    switch (modifier) {
        case Modifier::Any: return true;
        case Modifier::Shift: return shift;
        case Modifier::Control: return ctrl;
        case Modifier::Alt: return alt;
        // Unlike Any, None refuses the key while shift, control or alt is held.
        case Modifier::None: return !shift && !ctrl && !alt;
    }
    return false;
}

void UIKeyBinding::Update() {
    if (UICamera::inputHasFocus || keyCode == 0 || !IsModifierActive()) return;
    const bool keyDown = Input::GetKeyDown(keyCode);
    const bool keyUp = Input::GetKeyUp(keyCode);
    if (keyDown) mPress = true;
    engine::GameObject* go = gameObject();
    if (action == Action::PressAndClick || action == Action::All) {
        if (keyDown) {
            UICamera::set_currentKey(keyCode);
            UICamera::Notify(go, "OnPress", true);
        }
        if (mPress && keyUp) {
            UICamera::set_currentKey(keyCode);
            UICamera::Notify(go, "OnPress", false);
            UICamera::Notify(go, "OnClick");
        }
    }
    if ((action == Action::Select || action == Action::All) && keyUp) {
        if (mIsInput) {
            // Focus is checked again because, under All, the notifications above may have run
            // handlers that changed it.
            if (!mIgnoreUp && !UICamera::inputHasFocus && mPress) UICamera::set_selectedObject(go);
            mIgnoreUp = false;
        } else if (mPress) {
            UICamera::set_hoveredObject(go);
        }
    }
    // Cleared last, since both release branches read it.
    if (keyUp) mPress = false;
}

}  // namespace wc
