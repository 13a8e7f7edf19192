#pragma once
// A camera helper of older UI hierarchies that sized an orthographic camera
// by hand. A UI root does that job itself: when it starts with one of these
// below it, it switches the helper off (UIRoot::Start).
#include "engine/core/Component.h"

namespace wc {

class UIOrthoCamera : public engine::Cloneable<UIOrthoCamera, engine::Behaviour> {};

}  // namespace wc
