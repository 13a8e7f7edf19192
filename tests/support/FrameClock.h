#pragma once
// The engine's frame clock on a clock moved by hand, for as long as this
// lives: a test begins frames of the length it needs, and everything that
// reads the frame times (the script manager, the object table, the codec)
// sees them.
#include "engine/time/Time.h"

namespace wctest {

class FrameClock {
public:
    FrameClock() { engine::Time::SetClock(&clock_); }
    ~FrameClock() { engine::Time::SetClock(nullptr); }
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // Begins a frame `seconds` after the last one (the first frame of a clock
    // always has no delta, so it is begun first).
    void Frame(double seconds) {
        if (engine::Time::frameCount() == 0) engine::Time::BeginFrame();
        clock_.Advance(seconds);
        engine::Time::BeginFrame();
    }
    // Moves real time without beginning a frame.
    void Advance(double seconds) { clock_.Advance(seconds); }

private:
    engine::TestClock clock_;
};

}  // namespace wctest
