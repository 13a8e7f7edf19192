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
    // The device's local calendar date as yyyymmdd (default: the system's).
    virtual int LocalDate();
};

// Monotonic wall clock.
class SystemClock final : public IClock {
public:
    double Now() override;
};

// A clock moved by hand. Its date is set by hand too and does not follow
// Advance: a test that reads dates fixes the one it needs.
class TestClock final : public IClock {
public:
    explicit TestClock(double start = 0) : now_(start) {}
    double Now() override { return now_; }
    int LocalDate() override { return date_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }
    void SetLocalDate(int yyyymmdd) { date_ = yyyymmdd; }

private:
    double now_;
    int date_ = 20000101;
};

namespace detail {
// The stored frame values; read through Time, written by Time.cpp only.
struct FrameTimes {
    double time = 0;
    double delta = 0;
    double unscaledDelta = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    double fixedDelta = 0.02;
    double maximumDelta = 1.0 / 3.0;
    double scale = 1;
    std::int64_t frames = 0;
    bool inFixed = false;
};
inline FrameTimes frameTimes;
}  // namespace detail

// The getters are inline reads: components read them every frame.
class Time {
public:
    // Scaled seconds since the clock was reset, at the start of this frame
    // (inside a fixed step: the time of that step).
    static float time() { return static_cast<float>(timeAsDouble()); }
    static double timeAsDouble() { return T().inFixed ? T().fixedTime : T().time; }
    // Scaled seconds of this frame (inside a fixed step: the fixed step).
    static float deltaTime() { return static_cast<float>(T().inFixed ? T().fixedDelta : T().delta); }
    static float unscaledDeltaTime() { return static_cast<float>(T().unscaledDelta); }
    // Real seconds since reset at the start of this frame.
    static float unscaledTime() { return static_cast<float>(T().unscaledTime); }
    static double unscaledTimeAsDouble() { return T().unscaledTime; }
    // Real seconds since reset, read from the clock now.
    static float realtimeSinceStartup();
    // The local calendar date as yyyymmdd, read from the clock now.
    static int localDate();
    static float timeScale() { return static_cast<float>(T().scale); }
    static void setTimeScale(float scale);
    // Frames begun since reset; 1 during the first frame.
    static std::int64_t frameCount() { return T().frames; }
    static float fixedDeltaTime() { return static_cast<float>(T().fixedDelta); }
    static void setFixedDeltaTime(float step);
    static float fixedTime() { return static_cast<float>(T().fixedTime); }
    // Upper bound of one frame's scaled advance, so that a long stall does
    // not turn into hundreds of fixed steps.
    static float maximumDeltaTime() { return static_cast<float>(T().maximumDelta); }
    static void setMaximumDeltaTime(float seconds);
    static bool inFixedTimeStep() { return T().inFixed; }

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

private:
    static detail::FrameTimes& T() { return detail::frameTimes; }
};

}  // namespace engine
