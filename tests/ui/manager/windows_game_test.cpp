// A packaged game run by wclient opens the demo's window template made by
// the bundle tool, hears both window calls in order, sees the scene-input
// catcher under the UI root, and closes a twice-opened window leaving
// nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/support/DemoGame.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

TEST(WindowsGame, AScriptOpensATemplateHearsBothCallsAndClosesEveryCopy) {
    const fs::path dir = wctest::CopyDemoWithGame("windows_game", WC_BINARY_DIR, WC_WINDOWS_GAME_PAK);
    const fs::path packaged = dir / "packaged";
    const std::string cmd = std::string(WCLIENT_PATH) + " --frames 30 --writable '" + (dir / "writable").string() +
                            "' --packaged '" + packaged.string() + "'";
    const auto [code, out] = wctest::RunCommand(cmd);
    ASSERT_EQ(code, 0) << out;
    for (const char* line : {"[key path err!]layout is empty!", "window game: heard load 3 DemoSettings,display 3",
                             "window game: catcher 1", "Show Panel may error DemoSettings", "window game: windows 2",
                             "window game: after close 0"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.find("attempt to"), std::string::npos) << "no script error\n" << out;
    fs::remove_all(dir);
}

}  // namespace
