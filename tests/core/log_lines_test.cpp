// Line formats, level names, sinks and hooks of the logger.
#include <functional>
#include <string>
#include <vector>

#include "tests/core/log_test_support.h"

namespace {

using logtest::LogFixture;
using wc::ZLog;

// One logger call with what it leaves in each sink. The two lists are separate because many calls
// reach only one of them, and the call is stored as a function so that it runs after the reset,
// not while the table is built.
struct LineCase {
    const char* what;
    std::function<void()> call;
    std::vector<std::string> file;     // lines expected in the first file
    std::vector<std::string> console;  // lines expected on the console (console on)
};

TEST_F(LogFixture, LineFormatsAndLevelsAsTheFileAndConsoleShowThem) {
    const auto E = [](const char* level) { return Prefix("Engine", level); };
    const auto L = [](const char* level) { return Prefix("Lua", level); };
    std::vector<LineCase> cases = {
        {"info", [] { ZLog::Log("hello {0}", 1); }, {E("Info") + "hello 1"}, {E("Info") + "hello 1"}},
        {"warning", [] { ZLog::LogWarning("w"); }, {E("Warn") + "w"}, {E("Warn") + "w"}},
        {"warning or error", [] { ZLog::LogWarningOrError("we"); }, {E("Warn") + "we"}, {E("Warn") + "we"}},
        {"error", [] { ZLog::LogError("e {0:N2}", 1234.5); }, {E("Error") + "e 1,234.50"}, {E("Error") + "e 1,234.50"}},
        {"critical", [] { ZLog::EngineLog(0, "c"); }, {E("Critical") + "c"}, {E("Critical") + "c"}},
        {"maintenance", [] { ZLog::EngineLog(2, "m"); }, {E("Maintance") + "m"}, {E("Maintance") + "m"}},
        {"debug level", [] { ZLog::EngineLog(5, "d"); }, {E("Debug") + "d"}, {E("Debug") + "d"}},
        {"placeholder without arguments stays", [] { ZLog::Log("{0} and {{"); }, {E("Info") + "{0} and {{"},
         {E("Info") + "{0} and {{"}},
        {"malformed format keeps its text", [] { ZLog::Log("bad {1}", 1); }, {E("Info") + "bad {1}"},
         {E("Info") + "bad {1}"}},
        {"empty host content writes nothing", [] { ZLog::Log(""); }, {}, {}},
        {"host level 6 is console only", [] { ZLog::EngineLog(6, "six"); }, {}, {E("Count") + "six"}},
        {"script line", [] { ZLog::LuaLog(4, "from lua {0}"); }, {L("Info") + "from lua {0}"},
         {L("Info") + "from lua {0}"}},
        {"empty script content still a line", [] { ZLog::LuaLog(3, ""); }, {L("Warn")}, {L("Warn")}},
        {"script level 6 shows Count, console only", [] { ZLog::LuaLog(6, "x"); }, {}, {L("Count") + "x"}},
        {"script level 7 shows Info, console only", [] { ZLog::LuaLog(7, "y"); }, {}, {L("Info") + "y"}},
        {"negative level shows Info and is written", [] { ZLog::LuaLog(-1, "z"); }, {L("Info") + "z"},
         {L("Info") + "z"}},
        {"debug line with LuaLog joins arguments", [] {
             // A format containing "LuaLog" is not formatted: the arguments are appended with
             // spaces between them, so both "{0}" stay as text and true is written as True.
             std::vector<wc::FormatArg> a{1, "b {0}", true};
             ZLog::DebugLog(5, "LuaLog {0}", a);
         },
         {"LuaLog {0} 1 b {0} True"}, {}},
        {"debug line formats its arguments", [] {
             // Without that word the same function formats as usual, giving "v=2". Neither line
             // gets a prefix or reaches the console, although it is on.
             std::vector<wc::FormatArg> a{2};
             ZLog::DebugLog(4, "v={0}", a);
         },
         {"v=2"}, {}},
        {"debug line above the record level is dropped", [] { ZLog::DebugLog(6, "no"); }, {}, {}},
        {"dummy log is console only, no prefix", [] { ZLog::DummyLog("raw {0}"); }, {}, {"raw {0}"}},
        {"write log is the bare file sink", [] { ZLog::WriteLog(3, "bare"); }, {"bare"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // State goes first, then the folder, then OpenLog, so each case starts with an empty first
        // file and the default settings.
        ZLog::ResetState();
        std::error_code ec;
        logtest::fs::remove_all(dir_, ec);
        logtest::fs::create_directories(dir_);
        console_.clear();
        ZLog::OpenLog();
        // This has to follow the reset and OpenLog, or the console lists would be compared with
        // the switch off.
        ZLog::m_out_to_console = true;
        c.call();
        // Cases that write nothing expect an empty list, which is also what reading a file that
        // was not created gives.
        EXPECT_EQ(logtest::ReadLines(FirstFile()), c.file);
        EXPECT_EQ(ConsoleTexts(), c.console);
    }
}

TEST_F(LogFixture, ConsoleOffKeepsLinesOffTheConsoleButErrorsAndDummyLogStillPrint) {
    ZLog::OpenLog();
    ZLog::Log("quiet");
    ZLog::LuaLog(3, "quiet too");
    ZLog::LuaLog(1, "an error");
    ZLog::DummyLog("loud");
    EXPECT_EQ(ConsoleTexts(), (std::vector<std::string>{Prefix("Lua", "Error") + "an error", "loud"}));
    // The file holds both quiet lines and the error; DummyLog writes to the console alone.
    EXPECT_EQ(logtest::ReadLines(FirstFile()).size(), 3u);
}

// A line quoting a huge outside text is cut, its length noted, on the
// console and in the file alike; short lines are whole.
TEST_F(LogFixture, LongLinesAreCutWithTheirLengthNoted) {
    ZLog::m_out_to_console = true;
    ZLog::OpenLog();
    // The noted length is that of the formatted content without the prefix: "reply field " has 12
    // characters, and 12 + 5000000 gives the 5000012 expected below.
    const std::string huge(5'000'000, 'x');
    ZLog::LogError("reply field {0}", huge);
    ZLog::LuaLog(3, huge);
    ZLog::Log("short {0}", "line");
    const auto texts = ConsoleTexts();
    ASSERT_EQ(texts.size(), 3u);
    // Only the first two lines are long. The cut applies to host and script lines alike.
    for (int i = 0; i < 2; ++i) {
        EXPECT_LT(texts[i].size(), 20000u);
        EXPECT_NE(texts[i].find(" bytes in all]"), std::string::npos);
    }
    EXPECT_NE(texts[0].find("[cut, 5000012 bytes in all]"), std::string::npos);
    EXPECT_EQ(texts[2], Prefix("Engine", "Info") + "short line");
    // Two cut lines of less than 20000 bytes each and one short line stay below this bound; one
    // uncut line alone would pass it a hundredfold.
    EXPECT_LT(std::filesystem::file_size(FirstFile()), 50000u);
}

TEST_F(LogFixture, ConsoleChannelsByLevel) {
    struct Case {
        int level;
        ZLog::ConsoleChannel channel;
    };
    // Level 0 goes to the plain channel although it is the most severe; only 1 and 3 have channels
    // of their own.
    const Case cases[] = {{0, ZLog::ConsoleChannel::Plain},   {1, ZLog::ConsoleChannel::Error},
                          {2, ZLog::ConsoleChannel::Plain},   {3, ZLog::ConsoleChannel::Warning},
                          {4, ZLog::ConsoleChannel::Plain},   {5, ZLog::ConsoleChannel::Plain},
                          {6, ZLog::ConsoleChannel::Plain}};
    for (const auto& c : cases) {
        console_.clear();
        // WriteConsole is called directly, so the text gets no prefix and the console switch,
        // which is not set here, does not hold it back.
        ZLog::WriteConsole(c.level, "x");
        ASSERT_EQ(console_.size(), 1u);
        EXPECT_EQ(console_[0].channel, c.channel) << "level " << c.level;
    }
}

TEST_F(LogFixture, EveryLevelShowsInfoBeforeOpenLogAndNoFileIsWritten) {
    ZLog::m_out_to_console = true;
    ZLog::LogError("early {0}", 1);
    ZLog::LuaLog(3, "early lua");
    // Until OpenLog has run there are no level names, so an error and a script warning both fall
    // back to Info.
    EXPECT_EQ(ConsoleTexts(), (std::vector<std::string>{Prefix("Engine", "Info") + "early 1",
                                                        Prefix("Lua", "Info") + "early lua"}));
    EXPECT_TRUE(logtest::fs::is_empty(dir_)) << "file lines before OpenLog are dropped";
    ZLog::OpenLog();
    ZLog::Log("late");
    // The early lines are not kept for later: the file starts with the first line logged after
    // OpenLog.
    EXPECT_EQ(logtest::ReadLines(FirstFile()), std::vector<std::string>{Prefix("Engine", "Info") + "late"});
}

TEST_F(LogFixture, StartDateStaysInNameAndLinesPastMidnight) {
    ZLog::OpenLog();
    ZLog::Log("before");
    // The clock moves to one second past midnight of the next day without a new OpenLog.
    now_ = {2026, 3, 5, 0, 0, 1};
    ZLog::Log("after");
    auto lines = logtest::ReadLines(FirstFile());
    ASSERT_EQ(lines.size(), 2u);
    // The date is fixed when the log opens while the time is read for each line, so the result
    // joins March 4 with 00:00:01. Code that sorts lines by this stamp would place "after" before
    // "before".
    EXPECT_EQ(lines[1], "[ZLog][2026-03-04 00:00:01] Engine (Info): after");
    EXPECT_FALSE(logtest::fs::exists(dir_ / "log_2026_03_05.log"));
}

TEST_F(LogFixture, AlertHookGetsHostFormattedTextAndLuaRawText) {
    struct Alert {
        std::string type, content;
        bool upload;
    };
    std::vector<Alert> alerts;
    ZLog::OpenLog();
    // The hook receives the text without prefix or date, as the exact comparisons below show.
    ZLog::alertWindow = [&](const std::string& t, const std::string& c, bool u) { alerts.push_back({t, c, u}); };
    ZLog::LogError("failed {0}", 7);
    ZLog::LuaLog(1, "script {0} broke");
    ZLog::LogWarning("not an error");
    ZLog::LuaLog(3, "not an error either");
    // An error with empty content raises no alert, so of the five calls only the two real errors
    // count.
    ZLog::EngineLog(1, "");
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].type, "host");
    EXPECT_EQ(alerts[0].content, "failed 7");
    EXPECT_TRUE(alerts[0].upload);
    EXPECT_EQ(alerts[1].type, "lua");
    EXPECT_EQ(alerts[1].content, "script {0} broke");

    // An unbound hook is an ordinary state: the error must still be written, and calling an empty
    // std::function would throw.
    ZLog::alertWindow = nullptr;
    ZLog::LogError("unbound hook");
    EXPECT_EQ(logtest::ReadLines(FirstFile()).back(), Prefix("Engine", "Error") + "unbound hook");
}

TEST_F(LogFixture, LogDebugNeedsABoundSwitchThatAnswersTrue) {
    ZLog::OpenLog();
    ZLog::LogDebug("unbound {0}", 1);
    bool open = false;
    // The lambda refers to the local flag, so changing it between calls shows that the switch is
    // asked at each LogDebug and not once when bound.
    ZLog::getOpenLogDebug = [&] { return open; };
    ZLog::LogDebug("closed {0}", 2);
    open = true;
    ZLog::LogDebug("open {0}", 3);
    // Both an unbound switch and one that answers false drop the line. The one that passes is
    // written without a prefix.
    EXPECT_EQ(logtest::ReadLines(FirstFile()), std::vector<std::string>{"open 3"});
}

TEST_F(LogFixture, DebuggerSinksAreBoundByOpenLog) {
    // Debugger has no sinks yet, so these three calls leave nothing in the file, not even after
    // OpenLog.
    wc::Debugger::Log("dropped {0}", 0);
    wc::Debugger::LuaLog(4, "dropped");
    wc::Debugger::LogError("dropped");
    ZLog::OpenLog();
    wc::Debugger::tracebackText = [] { return std::string("stack {x}"); };
    wc::Debugger::Log("log {0}", 1);
    wc::Debugger::LogWarning("warn {0}", 2);
    wc::Debugger::LogError("error {0}", 3);
    wc::Debugger::LogError("no args {0}");
    wc::Debugger::LuaLog(1, "lua");
    std::string all = logtest::ReadFile(FirstFile());
    // The trace is joined to the format before the arguments are filled in. "{x}" makes the whole
    // format invalid, so "{0}" stays unfilled as well. The script error at the end gets no trace.
    EXPECT_EQ(all, Prefix("Engine", "Info") + "log 1\n" + Prefix("Engine", "Warn") + "warn 2\n" +
                       // A trace with braces cannot be formatted: the text is kept as it is.
                       Prefix("Engine", "Error") + "error {0} \nLua statck trace: stack {x}\n" +
                       Prefix("Engine", "Error") + "no args {0} \nLua statck trace: stack {x}\n" +
                       Prefix("Lua", "Error") + "lua\n");
    // A trace without braces leaves the format valid, so this time the argument is filled in and
    // the text reads "error 4 ".
    wc::Debugger::tracebackText = [] { return std::string("tb"); };
    wc::Debugger::LogError("error {0}", 4);
    // The trace follows a line break inside one log entry, so it reads back as a line of its own
    // without a prefix.
    EXPECT_EQ(logtest::ReadLines(FirstFile()).back(), "Lua statck trace: tb");
    // The string was read before the last error and still holds the unfilled text; the check after
    // it reads the file anew.
    EXPECT_NE(all.find("error {0}"), std::string::npos);
    EXPECT_NE(logtest::ReadFile(FirstFile()).find(Prefix("Engine", "Error") + "error 4 \n"), std::string::npos);
}

TEST_F(LogFixture, EditorTurnsTheConsoleOn) {
    // The editor flag is set first because OpenLog reads it; the test does not touch the console
    // switch itself.
    engine::Application::isEditor = true;
    ZLog::OpenLog();
    EXPECT_TRUE(ZLog::m_out_to_console);
    ZLog::Log("shown");
    EXPECT_EQ(ConsoleTexts(), std::vector<std::string>{Prefix("Engine", "Info") + "shown"});
}

}  // namespace
