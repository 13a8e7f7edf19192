#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>

#include <atomic>
#include <string_view>

#include "engine/render/gl/GlContext.h"

namespace engine::gl {
namespace {

// A window destroyed by another program (a window manager's "destroy", a
// tool) leaves the next drawing request with an X error, and Xlib's default
// answer ends the process at once with exit 1: no quit path, no saved
// game, no screenshot. The window's errors end the session the way closing
// it does instead (a quit event, read by the input step); the device keeps
// drawing into its own framebuffer until then, so the last frame is still
// there. Errors about other resources go to the handler that was set before.
std::atomic<unsigned long> sWatchedWindow{0};
std::atomic<bool> sWindowLost{false};
XErrorHandler sPreviousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
    const unsigned long watched = sWatchedWindow.load();
    if (watched != 0 && error->resourceid == watched) {
        if (!sWindowLost.exchange(true)) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        return 0;
    }
    return sPreviousHandler ? sPreviousHandler(display, error) : 0;
}

// Watches the X11 window of `window`; its display, or null on other video
// drivers (nothing watched).
Display* WatchX11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    sWindowLost = false;
    sWatchedWindow = static_cast<unsigned long>(info.info.x11.window);
    XErrorHandler previous = XSetErrorHandler(OnXError);
    if (previous != OnXError) sPreviousHandler = previous;
    return info.info.x11.display;
}

class SdlWindowContext final : public GlContext {
public:
    SdlWindowContext(SDL_Window* window, SDL_GLContext context, Display* x11)
        : window_(window), context_(context), x11_(x11) {}
    ~SdlWindowContext() override {
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        // The answer to destroying a window already gone comes back now,
        // while the watch holds (closing the video restores the handler
        // from before it).
        if (x11_) XSync(x11_, False);
        sWatchedWindow = 0;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    std::string describe() const override { return "window (SDL2)"; }
    void MakeCurrent() override {
        if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
    }
    void Present(unsigned fbo, int width, int height) override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        SDL_GL_SwapWindow(window_);
    }
    bool DrawableSize(int& width, int& height) const override {
        SDL_GL_GetDrawableSize(window_, &width, &height);
        return width > 0 && height > 0;
    }
    float PixelScale() const override {
        int w = 0, h = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(window_, &w, &h);
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        return w > 0 ? static_cast<float>(dw) / static_cast<float>(w) : 1.0f;
    }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
    Display* x11_;
};

}  // namespace

std::unique_ptr<GlContext> CreateWindowContext(const WindowOptions& options, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display for a window: ") + SDL_GetError();
        return nullptr;
    }
    // Without a display SDL settles for drivers that show nothing; a window
    // nobody can see is no window.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy") {
        error = std::string("no display for a window (video driver ") + (driver ? driver : "none") + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          options.width, options.height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        error = std::string("the window cannot open: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("no OpenGL 3.3 core context for the window: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    Display* x11 = WatchX11Window(window);
    return std::make_unique<SdlWindowContext>(window, context, x11);
}

}  // namespace engine::gl
