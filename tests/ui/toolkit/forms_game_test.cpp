// A packaged game run by wclient: its input field cuts to its limit, shows
// the placeholder while empty and unfocused and reports each change once;
// its toggle reports the new state and flips on "OnClick"; its popup list
// reports a written value.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/support/DemoGame.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

TEST(FormsGame, ControlsReportTheirChanges) {
    const fs::path dir = wctest::CopyDemoWithGame("forms_game", WC_BINARY_DIR, WC_FORMS_GAME_PAK);
    const fs::path packaged = dir / "packaged";
    const std::string cmd = std::string(WCLIENT_PATH) + " --frames 40 --writable '" + (dir / "writable").string() +
                            "' --packaged '" + packaged.string() + "'";
    const auto [code, out] = wctest::RunCommand(cmd);
    ASSERT_EQ(code, 0) << out;
    for (const char* line : {"forms game: placeholder Your name", "forms game: value abcde", "forms game: changes 2",
                             "forms game: toggle true heard false;true;", "forms game: popup High calls 1"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    fs::remove_all(dir);
}

}  // namespace
