#pragma once
// A fresh client for each test: temporary packaged and writable folders, a
// new script state, every static of the configuration back to its start
// value, a hand-driven engine clock and captured log lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/loop/FrameLoop.h"
#include "engine/time/Time.h"
#include "tests/support/LogCapture.h"

namespace cctest {

class ClientTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file below the packaged or the writable folder.
    void Packaged(const std::string& relative, const std::string& text);
    void Writable(const std::string& relative, const std::string& text);
    // Runs script text in the client's state.
    void Run(const std::string& chunk);
    // A global of the state as text ("nil" when absent).
    std::string Global(const std::string& dottedName);
    // Advances the clock by dt and runs one frame.
    void Frame(double dt);

    std::string root_, packaged_, writable_;
    engine::TestClock clock_;
    std::unique_ptr<engine::FrameLoop> loop_;
    std::unique_ptr<wctest::LogCapture> log_;
};

}  // namespace cctest
