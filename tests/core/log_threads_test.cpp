// Many threads logging at once: no line lost, torn or doubled, and each
// rotation happens once.
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/log_test_support.h"

namespace {

using logtest::LogFixture;

// Reads "[ZLog][2026-03-04 05:06:07] Engine (<level>): t<T> n<I> " followed by
// exactly `padding` 'p' characters; false for any other text.
bool ParseLine(const std::string& line, size_t padding, std::string& level, int& t, int& i) {
    const std::string head = "[ZLog][2026-03-04 05:06:07] Engine (";
    if (line.compare(0, head.size(), head) != 0) return false;
    size_t pos = head.size();
    size_t close = line.find("): t", pos);
    if (close == std::string::npos) return false;
    level = line.substr(pos, close - pos);
    pos = close + 4;
    auto number = [&](int& out) {
        size_t start = pos;
        while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') ++pos;
        if (pos == start || pos - start > 6) return false;
        out = std::stoi(line.substr(start, pos - start));
        return true;
    };
    if (!number(t) || line.compare(pos, 2, " n") != 0) return false;
    pos += 2;
    if (!number(i) || pos >= line.size() || line[pos] != ' ') return false;
    ++pos;
    return line.size() - pos == padding && line.find_first_not_of('p', pos) == std::string::npos;
}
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
    std::vector<int> next(kThreads, 0);  // each thread's lines appear in its own order
    for (int f = 0; f < files; ++f) {
        auto name = f == 0 ? std::string("log_2026_03_04.log") : "log_2026_03_04_" + std::to_string(f) + ".log";
        auto lines = logtest::ReadLines(dir_ / name);
        ASSERT_EQ(lines.size(), static_cast<size_t>(f + 1 < files ? kLimit : total - kLimit * (files - 1))) << name;
        for (const auto& line : lines) {
            std::string level;
            int t = 0, i = 0;
            ASSERT_TRUE(ParseLine(line, padding.size(), level, t, i)) << "torn line in " << name << ": " << line;
            ASSERT_LT(t, kThreads);
            EXPECT_EQ(i, next[static_cast<size_t>(t)]) << "thread " << t;
            next[static_cast<size_t>(t)] = i + 1;
            EXPECT_EQ(level, i % 3 == 0 ? "Warn" : "Info");
        }
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[static_cast<size_t>(t)], kLinesEach) << "thread " << t;
    EXPECT_FALSE(logtest::fs::exists(dir_ / ("log_2026_03_04_" + std::to_string(files) + ".log")));
    EXPECT_EQ(ConsoleTexts().size(), static_cast<size_t>(total));
}

}  // namespace
