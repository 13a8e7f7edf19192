#pragma once
// Where the OpenGL device's context comes from: an EGL context without any
// surface (offscreen; Mesa's software rasterizer where there is no GPU) or an
// SDL2 window. The device always draws the screen into a framebuffer of its
// own; a window context then shows it.
#include <memory>
#include <string>

namespace engine::gl {

class GlContext {
public:
    virtual ~GlContext() = default;
    virtual std::string describe() const = 0;
    // Makes this the calling thread's current context (devices of their own
    // contexts can then take turns on one thread).
    virtual void MakeCurrent() {}
    // Shows the framebuffer `fbo` (the screen, width x height): copies it to
    // the window and swaps. Offscreen contexts do nothing.
    virtual void Present(unsigned fbo, int width, int height) { (void)fbo, (void)width, (void)height; }
    // The drawable size in pixels of a window (false offscreen).
    virtual bool DrawableSize(int& width, int& height) const { (void)width, (void)height; return false; }
    // Drawable pixels per window unit (high-DPI screens give more than 1).
    virtual float PixelScale() const { return 1.0f; }
};

// An OpenGL 3.3 core context without a surface, through EGL (Mesa's
// surfaceless platform, else its device platform). Null with `error` set when
// there is none.
std::unique_ptr<GlContext> CreateOffscreenContext(std::string& error);

struct WindowOptions {
    std::string title = "wclient";
    int width = 1440;   // window units
    int height = 720;
    bool vsync = true;
};
// A resizable, high-DPI aware SDL2 window with an OpenGL 3.3 core context.
std::unique_ptr<GlContext> CreateWindowContext(const WindowOptions& options, std::string& error);

}  // namespace engine::gl
