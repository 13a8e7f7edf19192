#pragma once
// Drag-and-drop parts that stored templates may carry. Starting a drag is
// empty in this system, so an item only records the touch that presses it
// and never moves, re-parents or drops anything; containers and roots only
// mark objects.
#include "engine/core/Component.h"

namespace wc {

class UIDragDropItem : public engine::Cloneable<UIDragDropItem, engine::Behaviour> {
public:
    enum class Restriction { None = 0, Horizontal, Vertical, PressAndHold };
    Restriction restriction = Restriction::None;
    bool cloneOnDrag = false;
    float pressAndHoldDelay = 1;
    bool interactable = true;

    int mTouchID = -1000;  // the touch that pressed last; none yet
    void OnPress(bool pressed);
    void StartDragging() {}
    static void RegisterMessages();
};

class UIDragDropContainer : public engine::Cloneable<UIDragDropContainer, engine::Behaviour> {};
class UIDragDropRoot : public engine::Cloneable<UIDragDropRoot, engine::Behaviour> {};

}  // namespace wc
