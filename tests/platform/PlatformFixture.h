#pragma once
// A script host over the minimal bootstrap, temporary packaged and writable
// folders, an empty host-activity table and captured log lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "native/activity/HostActivity.h"
#include "tests/support/LogCapture.h"

namespace platformtest {

class PlatformTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs Lua source in the state; the error text, empty on success.
    std::string Run(const std::string& code);
    // tostring of a global.
    std::string Global(const char* name);
    static void Write(const std::string& path, const std::string& text);
    // The web loading paths back to a fresh process (web runtime off, no
    // tasks, default hooks, empty stores).
    static void ResetWeb();

    std::string root_, packaged_, writable_;
    std::unique_ptr<wctest::LogCapture> log_;
};

}  // namespace platformtest
