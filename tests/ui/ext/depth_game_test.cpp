// A packaged game run by wclient: its script makes a polygon of 100 x 40,
// is refused one of two points with the widget's error, and gets one depth
// helper per object however often it asks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/DemoGame.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

TEST(DepthGame, ScriptsSeePolygonSizesRefusalsAndOneHelperPerObject) {
    const fs::path dir = wctest::CopyDemoWithGame("depth_game", WC_BINARY_DIR, WC_DEPTH_GAME_PAK);
    const std::string cmd = std::string(WCLIENT_PATH) + " --frames 30 --writable '" + (dir / "writable").string() +
                            "' --packaged '" + (dir / "packaged").string() + "'";
    const auto [code, out] = wctest::RunCommand(cmd);
    ASSERT_EQ(code, 0) << out;
    for (const char* line : {"depth game: polygon 100 x 40 green 1", "Create UIPolygon vector is not valid",
                             "depth game: two points give nil", "depth game: one helper per object true",
                             "depth game: frame 20 helper enabled true"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    fs::remove_all(dir);
}

}  // namespace
