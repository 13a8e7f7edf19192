// A packaged game run by wclient: its script gets the layouts of rich
// labels (a line break gives two lines, hostile markup still lays out), the
// colour of a node, and a frame effect's frames, while frames keep running.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/support/DemoGame.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

TEST(RichGame, ScriptsSeeLayoutsColoursAndFrames) {
    const fs::path dir = wctest::CopyDemoWithGame("rich_game", WC_BINARY_DIR, WC_RICH_GAME_PAK);
    const fs::path packaged = dir / "packaged";
    const std::string cmd = std::string(WCLIENT_PATH) + " --frames 40 --writable '" + (dir / "writable").string() +
                            "' --packaged '" + packaged.string() + "'";
    const auto [code, out] = wctest::RunCommand(cmd);
    ASSERT_EQ(code, 0) << out;
    // Hostile markup is shown as text over as many lines as it needs.
    for (const char* line : {"rich game: break lines 2", "rich game: colour lines 1", "rich game: unclosed lines ",
                             "rich game: nested lines ", "rich game: colour 1.000 0.000 0.000 0.502",
                             "rich game: frame 30 frames 001;002;003;"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    fs::remove_all(dir);
}

}  // namespace
