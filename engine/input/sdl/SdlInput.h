#pragma once
// Input events from SDL2: touches from touch devices (not the mouse events
// SDL makes from them), the mouse as the mouse, keys, text and composition
// (IME), window size changes in drawable pixels; a quit request (window
// closed) takes the frame loop's quit path.
namespace engine {

class SdlInput {
public:
    // Drains SDL's queue into Input::Post; does nothing while SDL's video is
    // not running (no window).
    static void Pump();
    // Asks SDL for text input events (and the IME) or stops them.
    static void SetTextInput(bool on);
};

}  // namespace engine
