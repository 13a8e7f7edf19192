// Log files: rotation, the index file "log.in", the previous run's files moved
// to "last_log_N.log", and a log folder that cannot be written.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/core/log_test_support.h"

namespace {

using logtest::fs::path;
using logtest::LogFixture;
using logtest::ReadFile;
using logtest::ReadLines;
using logtest::WriteFile;
using wc::ZLog;

// File name -> line count, for every file of the folder but "log.in".
std::map<std::string, size_t> LogFiles(const path& dir) {
    std::map<std::string, size_t> out;
    for (const auto& e : logtest::fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        // The index is checked by its content elsewhere. The map sorts by name, so the order in
        // which the directory is walked does not matter.
        if (name != "log.in") out[name] = ReadLines(e.path()).size();
    }
    return out;
}

TEST_F(LogFixture, RotationOpensContinuationFilesAtTheLineLimit) {
    struct Case {
        int limit;
        int lines;
        std::map<std::string, size_t> files;
    };
    const std::vector<Case> cases = {
        {3, 1, {{"log_2026_03_04.log", 1}}},
        {3, 3, {{"log_2026_03_04.log", 3}}},
        {3, 4, {{"log_2026_03_04.log", 3}, {"log_2026_03_04_1.log", 1}}},
        {3, 7, {{"log_2026_03_04.log", 3}, {"log_2026_03_04_1.log", 3}, {"log_2026_03_04_2.log", 1}}},
        {1, 3, {{"log_2026_03_04.log", 1}, {"log_2026_03_04_1.log", 1}, {"log_2026_03_04_2.log", 1}}},
        // The limit of a real run: line 20000 still goes to the first file,
        // 20001 opens continuation 1 and 40001 continuation 2.
        {20000, 40001, {{"log_2026_03_04.log", 20000}, {"log_2026_03_04_1.log", 20000}, {"log_2026_03_04_2.log", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + ", lines " + std::to_string(c.lines));
        // The logger's state is static, so it is reset before the folder is emptied; otherwise the
        // line count and file number of the previous case would carry over.
        ZLog::ResetState();
        std::error_code ec;
        logtest::fs::remove_all(dir_, ec);
        logtest::fs::create_directories(dir_);
        ZLog::OpenLog();
        ZLog::m_log_max_line_count = c.limit;
        // The text carries the line's own number, so a line lost or doubled at a file change shows
        // up in the check below.
        for (int i = 1; i <= c.lines; ++i) ZLog::Log("line {0}", i);
        EXPECT_EQ(LogFiles(dir_), c.files);
        // Read base, _1, _2 in turn, the lines run 1, 2, 3, ... without a gap.
        int expected = 1;
        // The map's order is also the reading order: '.' sorts before '_', so the base file comes
        // before _1 and _2. This holds while continuation numbers have one digit.
        for (const auto& [name, n] : c.files) {
            (void)n;
            for (const auto& line : ReadLines(dir_ / name))
                EXPECT_EQ(line, Prefix("Engine", "Info") + "line " + std::to_string(expected++));
        }
        // The counter ends one past the last line: 7 lines with a limit of 3 are read as 1-3, 4-6
        // and 7, leaving 8.
        EXPECT_EQ(expected, c.lines + 1);
        EXPECT_EQ(ReadLines(FirstFile()).front(), Prefix("Engine", "Info") + "line 1");
    }
    // The limit is static and outlives this test, so it goes back to the value of a real run.
    ZLog::m_log_max_line_count = 20000;
}

TEST_F(LogFixture, FirstStartCreatesTheIndexAndRenamesNothing) {
    // With no index there is no previous run to move, so a log of another name must stay where it
    // is.
    WriteFile(dir_ / "other.log", "keep\n");
    ZLog::OpenLog();
    EXPECT_EQ(ReadFile(dir_ / "log.in"), "log_2026_03_04.log") << "one line, no line end";
    ZLog::Log("first");
    EXPECT_EQ(LogFiles(dir_), (std::map<std::string, size_t>{{"log_2026_03_04.log", 1}, {"other.log", 1}}));
}

TEST_F(LogFixture, RestartOnTheSameDayMovesThatDaysFilesAside) {
    // The index names only the first file of the run. Its continuation is found through the stem,
    // log_2026_03_04, followed by anything and ".log".
    WriteFile(dir_ / "log.in", "log_2026_03_04.log");
    WriteFile(dir_ / "log_2026_03_04.log", "run one a\n");
    WriteFile(dir_ / "log_2026_03_04_1.log", "run one b\n");
    WriteFile(dir_ / "last_log_0.log", "older run\n");
    // Number 7 has no successor in this run, which moves just two files. That it is gone
    // afterwards shows that old files are deleted by pattern, not merely overwritten.
    WriteFile(dir_ / "last_log_7.log", "older run\n");
    WriteFile(dir_ / "my_last_log.txt", "also taken by the pattern\n");
    WriteFile(dir_ / "unrelated.log", "stays\n");

    ZLog::OpenLog();
    ZLog::Log("run two");

    EXPECT_EQ(ReadFile(dir_ / "last_log_0.log"), "run one a\n");
    EXPECT_EQ(ReadFile(dir_ / "last_log_1.log"), "run one b\n");
    EXPECT_FALSE(logtest::fs::exists(dir_ / "last_log_7.log"));
    EXPECT_FALSE(logtest::fs::exists(dir_ / "my_last_log.txt"));
    // Moving yesterday's or today's earlier file aside frees its name; without the move, "run two"
    // would follow "run one a" in the same file.
    EXPECT_EQ(ReadLines(FirstFile()), std::vector<std::string>{Prefix("Engine", "Info") + "run two"})
        << "the new run starts with an empty first file of the same name";
    EXPECT_EQ(ReadFile(dir_ / "unrelated.log"), "stays\n");
    EXPECT_EQ(ReadFile(dir_ / "log.in"), "log_2026_03_04.log");
}

TEST_F(LogFixture, IndexWithByteOrderMarkAndEarlierNames) {
    // Names after the first empty line are not read.
    WriteFile(dir_ / "log.in",
              "\xEF\xBB\xBF"
              "log_2026_03_03.log\r\nlog_2026_03_01.log\n\nlog_2026_02_01.log\n");
    // The byte order mark and the carriage return must both be stripped from the first index line,
    // or the name would not match this file.
    WriteFile(dir_ / "log_2026_03_03.log", "day three\n");
    WriteFile(dir_ / "log_2026_03_03_1.log", "day three cont\n");
    WriteFile(dir_ / "log_2026_03_01.log", "day one\n");
    WriteFile(dir_ / "log_2026_02_01.log", "february\n");

    ZLog::OpenLog();

    // The list holds the earlier names only: the first line is not in it, and the February name
    // lies behind the empty line.
    EXPECT_EQ(ZLog::m_log_list, std::vector<std::string>{"log_2026_03_01.log"});
    // Sorted by name: 03_01, 03_03, 03_03_1.
    EXPECT_EQ(ReadFile(dir_ / "last_log_0.log"), "day one\n");
    // One counter runs over the files of both names. The index lists day three first, yet day one
    // gets number 0, so the sort decides and not the index.
    EXPECT_EQ(ReadFile(dir_ / "last_log_1.log"), "day three\n");
    EXPECT_EQ(ReadFile(dir_ / "last_log_2.log"), "day three cont\n");
    EXPECT_EQ(ReadFile(dir_ / "log_2026_02_01.log"), "february\n");
    // The index is rewritten with the current name alone; the earlier names do not pile up.
    EXPECT_EQ(ReadFile(dir_ / "log.in"), "log_2026_03_04.log");
}

TEST_F(LogFixture, IndexNamingAMissingFileStillDeletesOldLastLogs) {
    WriteFile(dir_ / "log.in", "log_2026_01_01.log");
    WriteFile(dir_ / "last_log_0.log", "old\n");
    WriteFile(dir_ / "log_2026_01_01_1.log", "continuation without its first file\n");

    ZLog::OpenLog();

    // The continuation keeps its name because the file named by the index is missing, while
    // last_log_0.log is deleted all the same. Today's file is not listed either: no line has been
    // logged, and OpenLog by itself creates only the index.
    EXPECT_EQ(LogFiles(dir_), (std::map<std::string, size_t>{{"log_2026_01_01_1.log", 1}}));
    EXPECT_EQ(ReadFile(dir_ / "log.in"), "log_2026_03_04.log");
}

TEST_F(LogFixture, IndexNamesCannotReachOutsideTheFolderOrTakeEveryLog) {
    // The folder is a sibling of dir_, so "../" plus its name really leads to the victim file. It
    // lies outside dir_ and is therefore removed by hand at the end.
    path outside = dir_.parent_path() / (dir_.filename().string() + "_outside");
    logtest::fs::create_directories(outside);
    WriteFile(outside / "victim.log", "outside\n");
    WriteFile(dir_ / "someone_elses.log", "not ours\n");

    // A file named ".log" exists, so only the empty stem stops "*" + "" + "*.log".
    WriteFile(dir_ / ".log", "");
    const std::string cases[] = {"../" + outside.filename().string() + "/victim.log", ".log"};
    for (const auto& index : cases) {
        SCOPED_TRACE(index);
        ZLog::ResetState();
        WriteFile(dir_ / "log.in", index);
        ZLog::OpenLog();
        EXPECT_EQ(ReadFile(outside / "victim.log"), "outside\n");
        EXPECT_EQ(ReadFile(dir_ / "someone_elses.log"), "not ours\n");
        // No numbered file means nothing was moved at all, not even ".log" itself.
        EXPECT_FALSE(logtest::fs::exists(dir_ / "last_log_0.log"));
    }
    std::error_code ec;
    logtest::fs::remove_all(outside, ec);
}

TEST_F(LogFixture, RenameFailureIsLoggedAndTheIndexStillRewritten) {
    WriteFile(dir_ / "log.in", "log_2026_03_01.log");
    WriteFile(dir_ / "log_2026_03_01.log", "previous\n");
    // A folder in the way of the first target: it is not a file, so it is not
    // deleted, and a file cannot be moved over it.
    logtest::fs::create_directories(dir_ / "last_log_0.log" / "inner");
    std::vector<std::pair<std::string, std::string>> alerts;
    // The hook is bound before OpenLog because the rename, and so the alert, happens inside that
    // call.
    ZLog::alertWindow = [&](const std::string& t, const std::string& c, bool) { alerts.emplace_back(t, c); };

    ZLog::OpenLog();

    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, "host");
    EXPECT_EQ(alerts[0].second.rfind("Rename log file to lastLog failed, platform = Android error = ", 0), 0u)
        << alerts[0].second;
    // The line carries the level name Error, while lines logged before OpenLog show Info, so the
    // level names and the new file are ready by the time the rename fails.
    auto lines = ReadLines(FirstFile());
    ASSERT_EQ(lines.size(), 1u) << "the error line reaches the new log file";
    EXPECT_EQ(lines[0].rfind(Prefix("Engine", "Error") + "Rename log file to lastLog failed", 0), 0u);
    EXPECT_EQ(ReadFile(dir_ / "log_2026_03_01.log"), "previous\n") << "the move stopped at the failing file";
    // The index moves on in spite of the failure, so the next start looks for today's file and not
    // for the one left behind.
    EXPECT_EQ(ReadFile(dir_ / "log.in"), "log_2026_03_04.log");
}

TEST_F(LogFixture, UnwritableFolderIsReportedOnceAndLinesGoOnToTheConsole) {
    // A data folder below a plain file cannot be created, whoever runs the test.
    WriteFile(dir_ / "plain_file", "x");
    engine::Application::persistentDataPath = (dir_ / "plain_file" / "data").string();
    for (bool consoleOn : {false, true}) {
        SCOPED_TRACE(consoleOn ? "console on" : "console off");
        ZLog::ResetState();
        console_.clear();
        ZLog::OpenLog();
        // The switch is set after OpenLog, which may itself turn the console on.
        ZLog::m_out_to_console = consoleOn;
        ZLog::Log("one");
        ZLog::LuaLog(3, "two");
        ZLog::WriteLog(4, "three");
        auto texts = ConsoleTexts();
        std::vector<std::string> lines, reports;
        for (auto& t : texts) (t.find("cannot be written") != std::string::npos ? reports : lines).push_back(t);
        // The index and all three lines fail to reach a file, but only one report may appear; a
        // report per line would flood the console.
        EXPECT_EQ(reports.size(), 1u);
        for (auto& r : reports) EXPECT_EQ(r.rfind("[ZLog]", 0), 0u) << r;
        // With the console on, a line could be printed once by the normal path and again as a
        // replacement for the file; each must appear once in both settings. WriteLog's bare text
        // gains the "[ZLog] " mark here, since it has no prefix of its own.
        EXPECT_EQ(lines, (std::vector<std::string>{Prefix("Engine", "Info") + "one", Prefix("Lua", "Warn") + "two",
                                                   "[ZLog] three"}))
            << "every line reaches the console exactly once";
    }
}

TEST_F(LogFixture, ConsoleListenerThatLogsAgainNeitherBlocksNorLoops) {
    // Like the driver's engine-log receiver: console lines that are not the
    // logger's own come back as error lines.
    std::vector<std::string> seen;
    // The sink calls back into the logger while a line is being delivered. A plain lock held
    // around the sink would block here for good.
    ZLog::consoleSink = [&](ZLog::ConsoleChannel, std::string_view line) {
        seen.emplace_back(line);
        // The mark check ends the recursion: "engine text" has none and comes back as an error
        // line, whose prefix starts with "[ZLog]". The line is passed as an argument so that
        // braces in it are not read as placeholders.
        if (!line.starts_with("[ZLog]")) ZLog::LogError("{0}", std::string(line));
    };
    WriteFile(dir_ / "plain_file", "x");
    engine::Application::persistentDataPath = (dir_ / "plain_file" / "data").string();
    ZLog::OpenLog();
    ZLog::WriteLog(4, "raw file line");
    ZLog::DummyLog("engine text");
    // The report comes first because OpenLog already fails on the index. The error line appears
    // once, although it is both shown as an error and refused by the file.
    std::vector<std::string> expected = {
        "[ZLog] " + (dir_ / "plain_file" / "data" / "log.in").string() +
            " cannot be written (Not a directory); log lines go on to the console",
        "[ZLog] raw file line",
        "engine text",
        Prefix("Engine", "Error") + "engine text",
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(LogFixture, FolderThatBecomesWritableIsUsedAgain) {
    path blocked = dir_ / "data";
    WriteFile(blocked, "a file where the folder should be");
    engine::Application::persistentDataPath = blocked.string();
    ZLog::OpenLog();
    ZLog::Log("lost to the file");
    logtest::fs::remove(blocked);
    logtest::fs::create_directories(blocked);
    // No second OpenLog is needed: the failed state is not final, and a later line tries the file
    // again. The earlier line is not written afterwards.
    ZLog::Log("back in the file");
    EXPECT_EQ(ReadLines(blocked / "log_2026_03_04.log"),
              std::vector<std::string>{Prefix("Engine", "Info") + "back in the file"});
}

}  // namespace
