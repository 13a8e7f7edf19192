/*
 * Turns readings of a replaceable clock into the stored frame times. In each frame BeginFrame
 * comes first, then BeginFixedStep until it returns false, so that fixed time catches up with
 * scaled time in whole steps.
 */
#include "engine/time/Time.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace engine {

namespace {

struct Source {
    IClock* clock = nullptr;
    double origin = 0;
    double lastFrameReal = 0;
};

Source& Src() {
    static Source s;
    return s;
}

detail::FrameTimes& F() { return detail::frameTimes; }

IClock& Clock() {
    static SystemClock system;
    return Src().clock ? *Src().clock : system;
}

}  // namespace

double SystemClock::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int IClock::LocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

int Time::localDate() { return Clock().LocalDate(); }
float Time::realtimeSinceStartup() { return static_cast<float>(Clock().Now() - Src().origin); }
void Time::setTimeScale(float scale) { F().scale = std::max(0.0f, scale); }
void Time::setFixedDeltaTime(float step) {
    if (step > 0) F().fixedDelta = step;
}
void Time::setMaximumDeltaTime(float seconds) {
    if (seconds > 0) F().maximumDelta = seconds;
}

// Resets as well, because readings of two clocks share no common zero.
void Time::SetClock(IClock* clock) {
    Src().clock = clock;
    Reset();
}

void Time::Reset() {
    F() = detail::FrameTimes{};
    Src().lastFrameReal = 0;
    Src().origin = Clock().Now();
}

void Time::BeginFrame() {
    detail::FrameTimes& f = F();
    double now = Clock().Now() - Src().origin;
    // The first frame has no predecessor and gets 0; a clock that runs backwards also gives 0.
    double unscaled = f.frames == 0 ? 0.0 : std::max(0.0, now - Src().lastFrameReal);
    Src().lastFrameReal = now;
    f.unscaledDelta = unscaled;
    f.unscaledTime = now;
    // The limit applies before the scale: a 1 s stall at scale 2 advances 1/3 * 2, about 0.67 s.
    f.delta = std::min(unscaled, f.maximumDelta) * f.scale;
    f.time += f.delta;
    ++f.frames;
}

bool Time::BeginFixedStep() {
    detail::FrameTimes& f = F();
    // A small tolerance keeps a frame of exactly one step from missing it to
    // rounding.
    if (f.fixedTime + f.fixedDelta > f.time + 1e-9) {
        f.inFixed = false;
        return false;
    }
    f.fixedTime += f.fixedDelta;
    f.inFixed = true;
    return true;
}

void Time::EndFixedSteps() { F().inFixed = false; }

}  // namespace engine
