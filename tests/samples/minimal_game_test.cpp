// The minimal sample as a new game team makes it: its packaged folder holds
// just what the scripting guide calls required, so the client starts it
// without one error line; the replay's three taps reach the button and the
// frame draws the atlas sprites and the label.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

TEST(MinimalGame, StartsCleanCountsTheReplaysTapsAndDrawsItsScreen) {
    const fs::path dir = fs::path(testing::TempDir()) / ("wc_minimal_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path list = dir / "draws.jsonl";
    const wctest::ProgramRun run = wctest::RunProgram(
        {WCLIENT_PATH, "--frames", "240", "--packaged", std::string(WC_BINARY_DIR) + "/samples/minimal/packaged",
         "--writable", (dir / "writable").string(), "--input",
         std::string(WC_SOURCE_DIR) + "/samples/minimal/replay/taps.txt", "--draw-list", list.string()},
        std::chrono::seconds(60));
    const std::string all = run.out + run.err;
    ASSERT_EQ(run.exitCode, 0) << all;
    for (const char* line : {"minimal: screen ready", "minimal: taps 3", "minimal: stop with 3 taps"})
        EXPECT_NE(all.find(line), std::string::npos) << line << "\n" << all;
    EXPECT_EQ(all.find("minimal: taps 4"), std::string::npos) << all;
    EXPECT_EQ(all.find("(Error)"), std::string::npos) << "the least packaged folder starts without errors\n" << all;

    // One draw of the atlas (the badge as a simple sprite, 4 vertices, and
    // the button sliced, 36) and one of the label in the distance-field font.
    std::vector<nlohmann::json> atlas, text;
    std::ifstream in(list);
    ASSERT_TRUE(in.good()) << list;
    for (std::string line; std::getline(in, line);) {
        const auto d = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(d.is_discarded()) << line;
        const std::string tex = d.value("texture", "");
        if (tex == "MinimalAtlas") atlas.push_back(d);
        if (tex.find("sdf") != std::string::npos) text.push_back(d);
    }
    ASSERT_EQ(atlas.size(), 1u);
    EXPECT_EQ(atlas[0]["vertices"].get<int>(), 40) << atlas[0].dump();
    EXPECT_EQ(atlas[0]["cameras"], nlohmann::json::array({"Camera"})) << atlas[0].dump();
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0]["vertices"].get<int>(), 6 * 4) << "six glyphs of \"Taps: 3\"\n" << text[0].dump();

    // What each draw holds and where it lands on the 1440x720 screen: the
    // atlas batch the button (260x90 at y -60) over the badge (96x96 at
    // y 120), centred; the label's batch its text, inside the button.
    EXPECT_EQ(atlas[0]["sources"], nlohmann::json::array({"Minimal UI(Clone)/Button", "Minimal UI(Clone)/Badge"}))
        << atlas[0].dump();
    EXPECT_EQ(atlas[0]["texts"], nlohmann::json::array()) << atlas[0].dump();
    EXPECT_EQ(atlas[0]["rect"], nlohmann::json::array({590, 192, 260, 273})) << atlas[0].dump();
    EXPECT_EQ(text[0]["sources"], nlohmann::json::array({"Minimal UI(Clone)/Button/Label"})) << text[0].dump();
    EXPECT_EQ(text[0]["texts"], nlohmann::json::array({"Taps: 3"})) << text[0].dump();
    ASSERT_TRUE(text[0]["rect"].is_array()) << text[0].dump();
    const auto r = text[0]["rect"].get<std::vector<int>>();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_GT(r[2], 0);
    EXPECT_GT(r[3], 0);
    EXPECT_GE(r[0], 590);
    EXPECT_LE(r[0] + r[2], 850);
    EXPECT_GE(r[1], 375);  // the button's top edge
    EXPECT_LE(r[1] + r[3], 465);
    fs::remove_all(dir);
}

}  // namespace
