#pragma once
// The one frame clock. The frame loop reads its clock source once at the
// start of every frame; everything else reads the stored values, so every
// subsystem sees the same time during a frame. Tests give it a TestClock and
// move time by hand.
#include <cstdint>

namespace engine {

// Seconds since some fixed origin; only differences matter.
class IClock {
public:
    virtual ~IClock() = default;
    virtual double Now() = 0;
};

// Monotonic wall clock.
class SystemClock final : public IClock {
public:
    double Now() override;
};

// A clock moved by hand.
class TestClock final : public IClock {
public:
    explicit TestClock(double start = 0) : now_(start) {}
    double Now() override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }

private:
    double now_;
};

class Time {
public:
    // Scaled seconds since the clock was reset, at the start of this frame
    // (inside a fixed step: the time of that step).
    static float time();
    // Scaled seconds of this frame (inside a fixed step: the fixed step).
    static float deltaTime();
    static float unscaledDeltaTime();
    // Real seconds since reset at the start of this frame.
    static float unscaledTime();
    static double unscaledTimeAsDouble();
    // Real seconds since reset, read from the clock now.
    static float realtimeSinceStartup();
    static float timeScale();
    static void setTimeScale(float scale);
    // Frames begun since reset; 1 during the first frame.
    static std::int64_t frameCount();
    static float fixedDeltaTime();
    static void setFixedDeltaTime(float step);
    static float fixedTime();
    // Upper bound of one frame's scaled advance, so that a long stall does
    // not turn into hundreds of fixed steps.
    static float maximumDeltaTime();
    static void setMaximumDeltaTime(float seconds);
    static bool inFixedTimeStep();

    // The clock source; nullptr selects the system clock. The caller keeps
    // the clock alive while it is set.
    static void SetClock(IClock* clock);
    // Back to frame 0 with the current clock reading as the origin; the time
    // scale returns to 1 and the fixed step to 0.02 s.
    static void Reset();

    // Frame loop only.
    static void BeginFrame();
    // True (and the fixed time advanced) while another fixed step is due.
    static bool BeginFixedStep();
    static void EndFixedSteps();
};

}  // namespace engine
