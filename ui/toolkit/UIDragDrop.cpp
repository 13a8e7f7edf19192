/*
 * Stores the pressing touch's id while the item is interactable; a release leaves it unchanged.
 */
#include "ui/toolkit/UIDragDrop.h"

#include "engine/core/Messages.h"
#include "ui/toolkit/UICamera.h"

namespace wc {

void UIDragDropItem::OnPress(bool pressed) {
    if (pressed && interactable) mTouchID = UICamera::currentTouchID;
}

void UIDragDropItem::RegisterMessages() {
    engine::Messages::Register<UIDragDropItem>("OnPress", &UIDragDropItem::OnPress);
}

}  // namespace wc
