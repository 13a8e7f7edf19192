#pragma once
// Turns a key into a press and click of its object (or its selection):
// while the key and its modifier are held the object is pressed; releasing
// the key releases and clicks it.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace wc {

class UIKeyBinding : public engine::Cloneable<UIKeyBinding, engine::Behaviour> {
public:
    enum class Modifier { Any = 0, Shift = 1, Control = 2, Alt = 3, None = 4 };
    enum class Action { PressAndClick = 0, Select = 1, All = 2 };

    int keyCode = 0;
    Modifier modifier = Modifier::Any;
    Action action = Action::PressAndClick;

    // Whether an object carries an input field; installed by the input
    // field's component kind, null while there is none.
    static inline std::function<bool(engine::GameObject*)> isInputField;

    static std::vector<UIKeyBinding*>& list();
    // Some enabled binding uses the key.
    static bool IsBound(int key);

    // The input field of the object was submitted: the same key's release
    // does not select it again.
    void OnSubmit();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    ~UIKeyBinding() override;

private:
    bool IsModifierActive() const;
    bool mIgnoreUp = false;
    bool mIsInput = false;
    bool mPress = false;
    bool mListed = false;
};

}  // namespace wc
