#pragma once
// Scripted input for tests and packaged test games: gestures become the
// same events a platform source posts, spread over frames. Each Pump (from
// the frame loop's input step, before Input::BeginFrame) posts the events
// due in that frame, so their timing comes from the frame clock.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

class InputInjector {
public:
    // Events for `frames` frames from now (0: the next frame).
    void At(int frames, InputEvent event);
    // Finger down on the next frame, up `holdFrames` later.
    void Tap(Vector2 at, int finger = 0, int holdFrames = 1);
    // Two taps `gapFrames` apart.
    void DoubleTap(Vector2 at, int finger = 0, int gapFrames = 2);
    // Down at `from`, `steps` moves in a line to `to`, one per frame, then up.
    void Drag(Vector2 from, Vector2 to, int steps, int finger = 0);
    // A mouse click of `button` (0 left, 1 right, 2 middle).
    void Click(Vector2 at, int button = 0);
    // Each composition stage one frame apart, then the committed text.
    void Compose(const std::vector<std::string>& stages, const std::string& committed);
    void Type(const std::string& text);
    void Key(int key, int holdFrames = 1);

    // Posts what is due this frame; false once nothing is left.
    bool Pump();
    bool idle() const { return pending_.empty(); }

private:
    struct Pending {
        std::int64_t frame;
        InputEvent event;
    };
    int Last() const;  // frames until the last pending event
    std::deque<Pending> pending_;  // ordered by frame
    std::int64_t pumped_ = 0;
};

}  // namespace engine
