#pragma once
// One clipping region handed with a draw: centre and half size in the
// drawing's space, soft-edge widths and rotation in degrees.
#include "engine/render/Math.h"

namespace engine {

struct ClipRect {
    Vector4 range;      // centre x, centre y, half width, half height
    Vector2 softness;
    float angle = 0;
    friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

}  // namespace engine
