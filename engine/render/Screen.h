#pragma once
// The screen the frame is drawn for: size in pixels and density. Headless
// and script runs take the size from the program's options.
namespace engine {

struct Screen {
    static inline int width = 1440;
    static inline int height = 720;
    // Dots per inch; 0 when the platform does not say.
    static inline float dpi = 0;
};

}  // namespace engine
