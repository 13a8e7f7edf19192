#pragma once
// The screen the frame is drawn for, as the toolkit reads it: the size is
// the one Graphics renders at (a window's own size, or the headless size
// the program's options set); the density is 0 when the platform does not
// say.
#include "engine/render/Graphics.h"

namespace engine {

struct Screen {
    static int width() { return Graphics::screenWidth(); }
    static int height() { return Graphics::screenHeight(); }
    static inline float dpi = 0;
};

}  // namespace engine
