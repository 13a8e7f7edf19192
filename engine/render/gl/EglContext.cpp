/*
 * Makes OpenGL contexts that have no surface at all, for drawing without a window system. The
 * display is opened once and kept in a static; each later call reuses it and adds a context of its
 * own. OpenDisplay tries the surfaceless platform and then the devices in turn, while
 * CreateOffscreenContext checks what the display offers before it makes a context. A failure
 * returns null with `error` set and leaves no context behind.
 */
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

#include "engine/render/gl/GlContext.h"

namespace engine::gl {
namespace {

class EglContext final : public GlContext {
public:
    EglContext(EGLDisplay display, EGLContext context, std::string what)
        : display_(display), context_(context), what_(std::move(what)) {}
    // The display stays initialised for the process: it is shared by every
    // device made here, and terminating it would unload the driver, whose own
    // allocations the leak checker could then no longer name.
    ~EglContext() override {
        // EGL only marks a current context for deletion, so it is released first to be destroyed
        // at once.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    std::string describe() const override { return what_; }
    void MakeCurrent() override {
        // Skips the switch when this context is already current, since the device asks at the
        // start of every frame.
        if (eglGetCurrentContext() != context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    }

private:
    EGLDisplay display_;
    EGLContext context_;
    std::string what_;
};

// Both sides are padded with spaces so that only whole names match: EGL_a is not found in a list
// that holds just EGL_ab. A null list holds nothing.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    std::string all = std::string(" ") + list + " ";
    return all.find(std::string(" ") + name + " ") != std::string::npos;
}

// The first EGL display of the platforms that need no window system.
EGLDisplay OpenDisplay(std::string& platform) {
    // Asked without a display, EGL gives its client extensions, which name the platforms. The
    // answer may be null, which HasExtension allows for.
    const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay && HasExtension(ext, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) {
            platform = "surfaceless";
            return d;
        }
    }
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    if (getPlatformDisplay && queryDevices && HasExtension(ext, "EGL_EXT_platform_device")) {
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        // The array limits the search to eight devices, and the first that initialises is taken.
        if (queryDevices(8, devices, &count)) {
            for (EGLint i = 0; i < count; ++i) {
                EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                EGLint major = 0, minor = 0;
                if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) {
                    platform = "device";
                    return d;
                }
            }
        }
    }
    return EGL_NO_DISPLAY;
}

}  // namespace

std::unique_ptr<GlContext> CreateOffscreenContext(std::string& error) {
    static std::string platform;
    // `platform` has to be declared first because OpenDisplay writes to it during this
    // initialisation. A failed search is remembered as well and not repeated.
    static EGLDisplay display = OpenDisplay(platform);
    if (display == EGL_NO_DISPLAY) {
        error = "no EGL display without a window system (surfaceless or device platform)";
        return nullptr;
    }
    // The context is made current without a surface, which needs this extension. The API has to be
    // bound because EGL starts each thread on OpenGL ES.
    if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context") ||
        !eglBindAPI(EGL_OPENGL_API)) {
        error = "the EGL display cannot make a surfaceless OpenGL context";
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // No config is named, since there is no EGL surface for the context to match.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        char code[32];
        std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
        error = std::string("no OpenGL 3.3 core context through EGL (error ") + code + ")";
        return nullptr;
    }
    // The context is left current on success, because the device's constructor calls GL straight
    // away.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error = "the EGL context cannot be made current";
        eglDestroyContext(display, context);
        return nullptr;
    }
    return std::make_unique<EglContext>(display, context, "offscreen (EGL " + platform + ")");
}

}  // namespace engine::gl
