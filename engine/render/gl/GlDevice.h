#pragma once
// The OpenGL 3.3 core drawing device. It draws the screen into a framebuffer
// of its own (offscreen, or shown in a window at the end of each frame), so
// screenshots read the same pixels in both cases. Meshes, textures, render
// targets and programs are made on first use and cached; a mesh marked
// dynamic is re-uploaded once per frame into its existing buffers.
#include <memory>
#include <string>

#include "engine/render/RenderDevice.h"
#include "engine/render/gl/GlContext.h"

namespace engine::gl {

struct GlDeviceOptions {
    bool window = false;   // an SDL2 window; otherwise offscreen through EGL
    int width = 1440;      // screen size (offscreen) or initial window size
    int height = 720;
    bool vsync = true;
    std::string title = "wclient";
    // Largest texture side drawn; 0 takes the device's own limit (a smaller
    // one stands in for small devices).
    int maxTextureSide = 0;
    // Every program's fragment stage writes one constant colour instead (the
    // same blending and geometry): what a frame costs without its pixel work.
    bool constantFragment = false;
};

// The device, or null with `error` saying why there is none (no EGL, no
// display, no OpenGL 3.3 context).
std::unique_ptr<RenderDevice> CreateGlDevice(const GlDeviceOptions& options, std::string& error);

// The device asked for, else the recording device with one warning on the
// engine log saying why. `isGl` tells which one came.
std::unique_ptr<RenderDevice> CreateDeviceOrFallback(const GlDeviceOptions& options, bool& isGl);

}  // namespace engine::gl
