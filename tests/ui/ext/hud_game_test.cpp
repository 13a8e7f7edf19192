// A packaged game run by wclient: a HUD text made by its script and stepped
// by the client's late pass calls back once at its end and once more after
// the callback restarted it, each time at the curve's end value; the avatar
// binding refuses four arguments with its error and gives nil for no model.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/DemoGame.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(HudGame, TheCallbackRunsOnceAfterTheDurationAndAgainAfterRestart) {
    const fs::path dir = wctest::CopyDemoWithGame("hud_game", WC_BINARY_DIR, WC_HUD_GAME_PAK);
    const std::string cmd = std::string(WCLIENT_PATH) + " --frames 160 --writable '" + (dir / "writable").string() +
                            "' --packaged '" + (dir / "packaged").string() + "'";
    const auto [code, out] = wctest::RunCommand(cmd);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("hud game: began rise"), std::string::npos) << out;
    // The label started at 10 and rose 40.
    EXPECT_EQ(Count(out, "hud game: end 1 at y 50"), 1u) << out;
    EXPECT_EQ(Count(out, "hud game: end 2 at y 50"), 1u) << out;
    EXPECT_EQ(Count(out, "hud game: end 3"), 0u) << out;
    EXPECT_NE(out.find("hud game: ends 2"), std::string::npos) << out;

    EXPECT_NE(out.find("invalid arguments to method: AvatarManager.CreateAvatar"), std::string::npos) << out;
    EXPECT_NE(out.find("hud game: four arguments give nil"), std::string::npos) << out;
    EXPECT_NE(out.find("hud game: no model gives nil"), std::string::npos) << out;
    EXPECT_EQ(out.find("attempt to"), std::string::npos) << "no script error\n" << out;
    fs::remove_all(dir);
}

}  // namespace
