#pragma once
// The frame's input. Platform sources (SDL2) and the injector post events;
// BeginFrame, run by the frame loop's input step right after the clock is
// read, applies what was posted since the last frame, so every behaviour of
// a frame sees the same state, timed by the frame clock.
//
// Touches come from touch devices or injection; the mouse stays the mouse:
// buttons 0 left, 1 right, 2 middle (the touch event system names them
// -1, -2, -3), its position and its wheel. Positions are in screen pixels
// with the origin at the bottom left.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase : std::uint8_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 rawPosition;    // where it began
    Vector2 deltaPosition;  // since the last frame
    float deltaTime = 0;    // since its last change
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

// Key codes: printable keys are their lower-case ASCII; the rest below.
namespace KeyCode {
inline constexpr int Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32, Delete = 127;
inline constexpr int UpArrow = 273, DownArrow = 274, RightArrow = 275, LeftArrow = 276;
inline constexpr int Home = 278, End = 279, PageUp = 280, PageDown = 281;
inline constexpr int LeftShift = 304, RightShift = 303, LeftControl = 306, RightControl = 305;
inline constexpr int LeftAlt = 308, RightAlt = 307, F1 = 282;
}  // namespace KeyCode

enum class InputEventKind : std::uint8_t {
    TouchDown, TouchMove, TouchUp, TouchCancel,
    MouseDown, MouseUp, MouseMove, MouseWheel,
    KeyDown, KeyUp,
    Text,         // committed text (UTF-8)
    Composition,  // the text being composed (IME); empty ends it
    ScreenSize,   // new screen size in pixels
};

struct InputEvent {
    InputEventKind kind = InputEventKind::MouseMove;
    int id = 0;          // finger id, mouse button or key code
    Vector2 position;    // touches and the mouse
    Vector2 delta;       // wheel
    std::string text;    // text and composition
    int width = 0, height = 0;
    int taps = 0;        // touch down: its tap count as given (0: counted here)
};

class Input {
public:
    static void Post(InputEvent event);
    // Applies the events posted since the last call (once per frame).
    static void BeginFrame();

    static int touchCount() { return static_cast<int>(Touches().size()); }
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches() { return Touches(); }

    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();

    static bool GetKey(int key);
    static bool GetKeyDown(int key);
    static bool GetKeyUp(int key);
    static bool anyKey();
    // A key or mouse button went down this frame.
    static bool anyKeyDown();
    // Text committed this frame, and the composition in progress.
    static const std::string& inputString();
    static const std::string& compositionString();

    // Screen size changes, after the frame's events are applied.
    static std::uint64_t AddScreenSizeListener(std::function<void(int, int)> listener);
    static void RemoveScreenSizeListener(std::uint64_t id);

    // A second touch down within this time and distance of a tap's end
    // counts on (double tap, ...).
    static constexpr float kMultiTapSeconds = 0.3f;
    static constexpr float kMultiTapPixels = 20.0f;

    // Forgets all state and queued events (tests).
    static void Reset();

private:
    static std::vector<Touch>& Touches();
};

}  // namespace engine
