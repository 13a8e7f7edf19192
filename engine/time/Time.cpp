#include "engine/time/Time.h"

#include <algorithm>
#include <chrono>

namespace engine {

namespace {

struct State {
    IClock* clock = nullptr;
    double origin = 0;
    double lastFrameReal = 0;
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

State& S() {
    static State s;
    return s;
}

IClock& Clock() {
    static SystemClock system;
    State& s = S();
    return s.clock ? *s.clock : system;
}

}  // namespace

double SystemClock::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

float Time::time() { return static_cast<float>(S().inFixed ? S().fixedTime : S().time); }
float Time::deltaTime() { return static_cast<float>(S().inFixed ? S().fixedDelta : S().delta); }
float Time::unscaledDeltaTime() { return static_cast<float>(S().unscaledDelta); }
float Time::unscaledTime() { return static_cast<float>(S().unscaledTime); }
double Time::unscaledTimeAsDouble() { return S().unscaledTime; }
float Time::realtimeSinceStartup() { return static_cast<float>(Clock().Now() - S().origin); }
float Time::timeScale() { return static_cast<float>(S().scale); }
void Time::setTimeScale(float scale) { S().scale = std::max(0.0f, scale); }
std::int64_t Time::frameCount() { return S().frames; }
float Time::fixedDeltaTime() { return static_cast<float>(S().fixedDelta); }
void Time::setFixedDeltaTime(float step) {
    if (step > 0) S().fixedDelta = step;
}
float Time::fixedTime() { return static_cast<float>(S().fixedTime); }
float Time::maximumDeltaTime() { return static_cast<float>(S().maximumDelta); }
void Time::setMaximumDeltaTime(float seconds) {
    if (seconds > 0) S().maximumDelta = seconds;
}
bool Time::inFixedTimeStep() { return S().inFixed; }

void Time::SetClock(IClock* clock) {
    S().clock = clock;
    Reset();
}

void Time::Reset() {
    IClock* clock = S().clock;
    S() = State{};
    S().clock = clock;
    S().origin = Clock().Now();
}

void Time::BeginFrame() {
    State& s = S();
    double now = Clock().Now() - s.origin;
    double unscaled = s.frames == 0 ? 0.0 : std::max(0.0, now - s.lastFrameReal);
    s.lastFrameReal = now;
    s.unscaledDelta = unscaled;
    s.unscaledTime = now;
    s.delta = std::min(unscaled, s.maximumDelta) * s.scale;
    s.time += s.delta;
    ++s.frames;
}

bool Time::BeginFixedStep() {
    State& s = S();
    // A small tolerance keeps a frame of exactly one step from missing it to
    // rounding.
    if (s.fixedTime + s.fixedDelta > s.time + 1e-9) {
        s.inFixed = false;
        return false;
    }
    s.fixedTime += s.fixedDelta;
    s.inFixed = true;
    return true;
}

void Time::EndFixedSteps() { S().inFixed = false; }

}  // namespace engine
