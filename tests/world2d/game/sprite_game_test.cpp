// A packaged test game on the demo's frame bundle, made by the bundle tool:
// a sprite group built by the game's scripts plays an animation once and
// gets its end reported once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/DemoGame.h"

namespace {

namespace fs = std::filesystem;

using wctest::Count;

// Runs the client as a separate process and judges it by the log and draw list it leaves behind.
// The script sums up after 100 frames, so 110 leave it room to write its last line.
TEST(SpriteGame, AScriptedGroupPlaysAFrameBundleAnimationAndReportsItsEndOnce) {
    const fs::path dir = wctest::CopyDemoWithGame("sprite_game", WC_BINARY_DIR, WC_SPRITE_GAME_PAK);
    const fs::path packaged = dir / "packaged", writable = dir / "writable";
    const fs::path draws = dir / "draws.jsonl";
    const std::string cmd = std::string(WCLIENT_PATH) + " --frames 110 --writable '" + writable.string() +
                            "' --packaged '" + packaged.string() + "' --draw-list '" + draws.string() +
                            "' > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    // The exit code has a meaning only if the process ended normally, so a crash by signal is
    // ruled out first. A failure returns here and leaves the directory in place.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    // The first line of log.in names the actual log file inside the writable directory.
    std::ifstream index(writable / "log.in");
    std::string name;
    std::getline(index, name);
    std::ifstream in(writable / name);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(Count(log, "sprite test: started"), 1u) << log;
    EXPECT_EQ(Count(log, "sprite test: frames loaded"), 1u) << log;
    EXPECT_EQ(Count(log, "sprite test: callback 7,0"), 1u) << log;
    EXPECT_EQ(Count(log, "sprite test: 1 reports in 100 frames"), 1u) << log;
    EXPECT_EQ(Count(log, "(Error)"), 0u) << log;
    std::ifstream drawList(draws);
    const std::string drawn((std::istreambuf_iterator<char>(drawList)), {});
    // The log shows only that the animation ran; the draw list shows that the group was also
    // drawn.
    EXPECT_NE(drawn.find("\"object\":\"sprite_test\""), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
