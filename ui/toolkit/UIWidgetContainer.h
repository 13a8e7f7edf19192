#pragma once
// The empty common base of the grouping controls (buttons, grids, popup
// lists, progress bars, tables, toggles).
#include "engine/core/Component.h"

namespace wc {

class UIWidgetContainer : public engine::Cloneable<UIWidgetContainer, engine::Behaviour> {};

}  // namespace wc
