/*
 * Translates SDL's event queue into engine input. Pump drains the queue, converts key codes,
 * buttons and coordinates with the helpers above it, and posts the results to Input, where they
 * take effect at the next BeginFrame. A quit request goes to FrameLoop instead. Both methods do
 * nothing until SDL's video subsystem is initialised, so they can be called in a run without a
 * window.
 */
#include "engine/input/sdl/SdlInput.h"

#include <SDL2/SDL.h>

#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"

namespace engine {
namespace {

// Returns 0 for keys the engine has no code for, and Pump drops those. The cases are needed
// because SDL sets a high bit in the codes of keys without a character, which puts them far
// outside the ASCII range.
int KeyFor(SDL_Keycode k) {
    switch (k) {
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        default: break;
    }
    // SDL numbers F1 to F12 consecutively, so F5 becomes 282 + 4 = 286.
    if (k >= SDLK_F1 && k <= SDLK_F12) return KeyCode::F1 + (k - SDLK_F1);
    if (k >= 0 && k < 128) return k;  // ASCII, SDL's letters are lower case
    return 0;
}

// SDL counts left 1, middle 2, right 3, so right and middle change places. Further buttons just
// shift down: 4 becomes 3.
int ButtonFor(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return b - 1;
    }
}

// Window units to drawable pixels, origin at the bottom left.
Vector2 ToPixels(Uint32 windowId, int x, int y) {
    SDL_Window* w = SDL_GetWindowFromID(windowId);
    if (!w) return {static_cast<float>(x), static_cast<float>(y)};
    // On high-density displays the drawable has more pixels than the window has units. With a
    // window of 800 x 600 and a drawable of 1600 x 1200, (100, 50) becomes (200, 1100).
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    // A window side of 0 would divide by zero, so the scale is 1 then.
    float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
    float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(dh) - static_cast<float>(y) * sy};
}

Vector2 FingerToPixels(float nx, float ny) {
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    int dw = 1, dh = 1;
    if (w) SDL_GL_GetDrawableSize(w, &dw, &dh);
    // SDL gives finger positions as fractions from 0 to 1, measured from the top. In a drawable of
    // 1600 x 1200, (0.25, 0.25) becomes (400, 900). Without a current GL window the size is 1 x 1
    // and the result stays a fraction.
    return {nx * static_cast<float>(dw), (1.0f - ny) * static_cast<float>(dh)};
}

}  // namespace

void SdlInput::Pump() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        InputEvent out;
        // In this switch, break leads to Post below, while continue discards the event and fetches
        // the next one.
        switch (e.type) {
            case SDL_QUIT: FrameLoop::RequestQuit(); continue;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                out.kind = e.type == SDL_FINGERDOWN   ? InputEventKind::TouchDown
                           : e.type == SDL_FINGERUP   ? InputEventKind::TouchUp
                                                      : InputEventKind::TouchMove;
                out.id = static_cast<int>(e.tfinger.fingerId);
                out.position = FingerToPixels(e.tfinger.x, e.tfinger.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID) continue;  // touches arrive as touches
                out.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEventKind::MouseDown : InputEventKind::MouseUp;
                out.id = ButtonFor(e.button.button);
                out.position = ToPixels(e.button.windowID, e.button.x, e.button.y);
                break;
            case SDL_MOUSEMOTION:
                // SDL also produces mouse events from touches; letting them through would make a
                // finger move the mouse as well.
                if (e.motion.which == SDL_TOUCH_MOUSEID) continue;
                out.kind = InputEventKind::MouseMove;
                out.position = ToPixels(e.motion.windowID, e.motion.x, e.motion.y);
                break;
            case SDL_MOUSEWHEEL:
                if (e.wheel.which == SDL_TOUCH_MOUSEID) continue;
                out.kind = InputEventKind::MouseWheel;
                // The precise values keep the fractions of smooth scrolling.
                out.delta = {e.wheel.preciseX, e.wheel.preciseY};
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Only real presses count as key events. Repeated characters of a held key still
                // arrive as text input.
                if (e.key.repeat) continue;
                out.kind = e.type == SDL_KEYDOWN ? InputEventKind::KeyDown : InputEventKind::KeyUp;
                out.id = KeyFor(e.key.keysym.sym);
                if (out.id == 0) continue;
                break;
            case SDL_TEXTINPUT:
                out.kind = InputEventKind::Text;
                out.text = e.text.text;
                break;
            case SDL_TEXTEDITING:
                out.kind = InputEventKind::Composition;
                out.text = e.edit.text;
                break;
            case SDL_WINDOWEVENT:
                // This event covers size changes made by the program as well as those made by the
                // user.
                if (e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED) continue;
                if (SDL_Window* w = SDL_GetWindowFromID(e.window.windowID)) {
                    out.kind = InputEventKind::ScreenSize;
                    // Reported in drawable pixels, the same unit as the positions.
                    SDL_GL_GetDrawableSize(w, &out.width, &out.height);
                    break;
                }
                continue;
            default: continue;
        }
        Input::Post(std::move(out));
    }
}

// SDL delivers text and composition events only while text input is on; key events arrive either
// way.
void SdlInput::SetTextInput(bool on) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
}

}  // namespace engine
