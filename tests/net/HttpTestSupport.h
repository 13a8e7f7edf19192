#pragma once
// Frame driving for the HTTP layer's tests: the frame loop's task steps,
// with a wait for network activity between frames, until a condition holds
// or a few seconds have passed.
#include <chrono>
#include <functional>

#include "engine/task/Task.h"
#include "engine/time/Time.h"
#include "net/HttpAccessor.h"
#include "tests/support/HttpTestServer.h"

namespace wc::test {

inline bool DriveUntil(const std::function<bool()>& done, int limitMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        HttpAccessor::GetInstance().WaitForActivity(5);
        engine::Time::BeginFrame();
        engine::Tasks::ResumeFrame();
    }
    return true;
}

// A few more frames (answers that are delivered a frame later).
inline void DriveFrames(int n) {
    for (int i = 0; i < n; ++i) {
        engine::Time::BeginFrame();
        engine::Tasks::ResumeFrame();
    }
}

// Every test starts with no transfer in flight and the ids at 0.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { HttpAccessor::GetInstance().ResetForTests(); }
    void TearDown() override {
        HttpAccessor::GetInstance().ResetForTests();
        engine::Tasks::Clear();
    }
};

}  // namespace wc::test
