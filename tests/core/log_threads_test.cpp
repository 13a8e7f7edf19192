// Many threads logging at once: no line lost, torn or doubled, and each
// rotation happens once.
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/log_test_support.h"

namespace {

using logtest::LogFixture;
using wc::ZLog;

TEST_F(LogFixture, EightThreadsLoseAndTearNoLine) {
    constexpr int kThreads = 8;
    constexpr int kLinesEach = 3000;
    constexpr int kLimit = 1700;  // not a divisor of the total: the last file is partly filled
    ZLog::OpenLog();
    ZLog::m_log_max_line_count = kLimit;
    ZLog::m_out_to_console = true;  // the console sink is exercised from every thread too
    const std::string padding(180, 'p');  // long lines make a torn write visible

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &padding] {
            for (int i = 0; i < kLinesEach; ++i) {
                if (i % 3 == 0) ZLog::LogWarning("t{0} n{1} {2}", t, i, padding);
                else ZLog::Log("t{0} n{1} {2}", t, i, padding);
            }
        });
    }
    for (auto& th : threads) th.join();

    const int total = kThreads * kLinesEach;
    const int files = (total + kLimit - 1) / kLimit;
    const std::regex shape("\\[ZLog\\]\\[2026-03-04 05:06:07\\] Engine \\((Info|Warn)\\): t([0-9]+) n([0-9]+) p{180}");
    std::vector<int> next(kThreads, 0);  // each thread's lines appear in its own order
    for (int f = 0; f < files; ++f) {
        auto name = f == 0 ? std::string("log_2026_03_04.log") : "log_2026_03_04_" + std::to_string(f) + ".log";
        auto lines = logtest::ReadLines(dir_ / name);
        ASSERT_EQ(lines.size(), static_cast<size_t>(f + 1 < files ? kLimit : total - kLimit * (files - 1))) << name;
        for (const auto& line : lines) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, shape)) << "torn line in " << name << ": " << line;
            int t = std::stoi(m[2]);
            int i = std::stoi(m[3]);
            ASSERT_LT(t, kThreads);
            EXPECT_EQ(i, next[static_cast<size_t>(t)]) << "thread " << t;
            next[static_cast<size_t>(t)] = i + 1;
            EXPECT_EQ(m[1], i % 3 == 0 ? "Warn" : "Info");
        }
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[static_cast<size_t>(t)], kLinesEach) << "thread " << t;
    EXPECT_FALSE(logtest::fs::exists(dir_ / ("log_2026_03_04_" + std::to_string(files) + ".log")));
    EXPECT_EQ(ConsoleTexts().size(), static_cast<size_t>(total));
}

}  // namespace
