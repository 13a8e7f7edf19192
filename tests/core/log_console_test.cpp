// What reaches the console: the threshold, error lines whatever the game's
// console switch says, and an error text repeated frame after frame shown
// once a second with its count while the file keeps every line.
#include "tests/core/log_test_support.h"

#include "engine/time/Time.h"

namespace {

using logtest::LogFixture;
using wc::ZLog;

class ConsoleFixture : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        engine::Time::SetClock(&clock_);
        engine::Time::Reset();
    }
    void TearDown() override {
        engine::Time::SetClock(nullptr);
        engine::Time::Reset();
        LogFixture::TearDown();
    }
    // One line of every level, then the levels that reached the console.
    std::vector<std::string> LevelsShown() {
        console_.clear();
        ZLog::EngineLog(0, "critical");
        ZLog::LogError("error");
        ZLog::LogWarning("warning");
        ZLog::Log("info");
        ZLog::EngineLog(5, "debug");
        std::vector<std::string> shown;
        for (const auto& t : ConsoleTexts()) shown.push_back(t.substr(t.rfind(' ') + 1));
        return shown;
    }
    engine::TestClock clock_;
};

TEST_F(ConsoleFixture, TheThresholdAndTheConsoleSwitchChooseTheLevelsShown) {
    struct Case {
        int threshold;
        bool consoleOn;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {4, true, {"critical", "error", "warning", "info"}},
        {5, true, {"critical", "error", "warning", "info", "debug"}},
        {3, true, {"critical", "error", "warning"}},
        {1, true, {"critical", "error"}},
        {0, true, {"critical"}},
        // The game's console off: errors still reach standard error.
        {4, false, {"critical", "error"}},
        {5, false, {"critical", "error"}},
        {0, false, {"critical"}},
    };
    ZLog::OpenLog();
    for (const Case& c : cases) {
        SCOPED_TRACE("threshold " + std::to_string(c.threshold) + (c.consoleOn ? ", console on" : ", console off"));
        ZLog::m_console_level = c.threshold;
        ZLog::m_out_to_console = c.consoleOn;
        EXPECT_EQ(LevelsShown(), c.shown);
    }
    // The file keeps every level whatever the console shows.
    EXPECT_EQ(logtest::ReadLines(FirstFile()).size(), cases.size() * 5);
}

TEST_F(ConsoleFixture, AnErrorRepeatedEveryFrameShowsOnceASecondWithItsCount) {
    ZLog::OpenLog();
    ZLog::m_hold_repeats = true;
    // 130 frames of 1/64 s, each with the same script error and, on every
    // tenth frame, another one.
    for (int frame = 0; frame < 130; ++frame) {
        ZLog::LuaLog(1, "main.lua:3: attempt to call a nil value");
        if (frame % 10 == 0) ZLog::LogError("bundle refused");
        clock_.Advance(1.0 / 64.0);
    }
    const auto texts = ConsoleTexts();
    std::vector<std::string> script, host;
    for (const auto& t : texts) (t.find("main.lua") != std::string::npos ? script : host).push_back(t);
    ASSERT_EQ(script.size(), 3u) << testing::PrintToString(texts);
    EXPECT_EQ(script[0], Prefix("Lua", "Error") + "main.lua:3: attempt to call a nil value");
    EXPECT_EQ(script[1], Prefix("Lua", "Error") + "main.lua:3: attempt to call a nil value (repeated 63 times)");
    EXPECT_EQ(script[2], Prefix("Lua", "Error") + "main.lua:3: attempt to call a nil value (repeated 63 times)");
    // Frames 0 and 70 show it; 10 to 60 are held back, and so are 80 to 120
    // (their count shows with the next line of that text).
    ASSERT_EQ(host.size(), 2u) << testing::PrintToString(texts);
    EXPECT_EQ(host[0], Prefix("Engine", "Error") + "bundle refused");
    EXPECT_EQ(host[1], Prefix("Engine", "Error") + "bundle refused (repeated 6 times)");
    EXPECT_EQ(logtest::ReadLines(FirstFile()).size(), 130u + 13u) << "the file keeps every line";
    EXPECT_EQ(ZLog::m_script_errors.load(), 130);
}

TEST_F(ConsoleFixture, WithoutHoldingEveryRepeatIsShown) {
    ZLog::OpenLog();
    for (int i = 0; i < 3; ++i) ZLog::LogError("same");
    EXPECT_EQ(ConsoleTexts().size(), 3u);
}

}  // namespace
