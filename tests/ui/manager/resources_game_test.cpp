// A packaged game run by wclient (the demo configuration: atlas cache 30 to
// 120 s, icons 60 s) sees the UI resource manager's cache time
// clamped, non-times refused, the preloads' parameter errors and an unknown
// preload type refused, each with its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/support/DemoGame.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

TEST(ResourcesGame, ScriptsSeeClampedTimesAndRefusedPreloads) {
    const fs::path dir = wctest::CopyDemoWithGame("resources_game", WC_BINARY_DIR, WC_RESOURCES_GAME_PAK);
    const fs::path packaged = dir / "packaged";
    const std::string cmd = std::string(WCLIENT_PATH) + " --frames 40 --writable '" + (dir / "writable").string() +
                            "' --packaged '" + packaged.string() + "'";
    const auto [code, out] = wctest::RunCommand(cmd);
    ASSERT_EQ(code, 0) << out;
    for (const char* line : {"resources game: low 30", "resources game: high 120", "resources game: after nan 120",
                             "UIResourceManager.ResCacheTime refused", "resources game: instance true",
                             "UIResourceManager.PreLoadDefaultAtlas parameter error.",
                             "UIResourceManager.PreloadDefaultIcon parameter error.",
                             "UIResourceManager.PreLoadRes preload :  type error ! current type[Sound]",
                             "UIResourceManager.SetResCacheTime refused", "resources game: min 30 icon 60"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    fs::remove_all(dir);
}

}  // namespace
