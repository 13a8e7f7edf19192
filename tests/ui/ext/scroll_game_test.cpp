// A packaged game run by wclient: a recycling list made by its script and
// stepped by the client's own per-frame pass fills its opening cells in
// order, one per frame at most, stays quiet at rest, and after a forced
// jump fills the cells around the new first cell in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/DemoGame.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

struct Fill {
    int index = 0;
    int frame = 0;
};

// The fills of the game's line "scroll game: WHAT i@f,i@f,...".
std::vector<Fill> Fills(const std::string& out, const std::string& what) {
    const std::string head = "scroll game: " + what + " ";
    const auto at = out.find(head);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no line " << what << "\n" << out;
        return {};
    }
    std::istringstream line(out.substr(at + head.size(), out.find('\n', at) - at - head.size()));
    std::vector<Fill> fills;
    for (std::string item; std::getline(line, item, ',');) {
        const auto sep = item.find('@');
        if (sep == std::string::npos) break;
        fills.push_back({std::stoi(item.substr(0, sep)), std::stoi(item.substr(sep + 1))});
    }
    return fills;
}

std::vector<int> Indices(const std::vector<Fill>& fills) {
    std::vector<int> indices;
    for (const Fill& f : fills) indices.push_back(f.index);
    return indices;
}

std::vector<int> Range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i <= to; ++i) r.push_back(i);
    return r;
}

TEST(ScrollGame, AScriptListFillsOnePerFrameRestsAndJumps) {
    const fs::path dir = wctest::CopyDemoWithGame("scroll_game", WC_BINARY_DIR, WC_SCROLL_GAME_PAK);
    const fs::path packaged = dir / "packaged";
    const std::string cmd = std::string(WCLIENT_PATH) + " --frames 110 --writable '" + (dir / "writable").string() +
                            "' --packaged '" + packaged.string() + "'";
    const auto [code, out] = wctest::RunCommand(cmd);
    ASSERT_EQ(code, 0) << out;
    ASSERT_NE(out.find("scroll game: created true"), std::string::npos) << out;

    const std::vector<Fill> opening = Fills(out, "opening");
    EXPECT_EQ(Indices(opening), Range(0, 5)) << out;
    for (std::size_t i = 1; i < opening.size(); ++i)
        EXPECT_GT(opening[i].frame, opening[i - 1].frame) << "two fills on one frame, at cell " << opening[i].index;
    EXPECT_NE(out.find("scroll game: spec true"), std::string::npos) << out;

    EXPECT_TRUE(Fills(out, "resting").empty()) << out;

    EXPECT_EQ(Indices(Fills(out, "jump")), Range(48, 77)) << out;
    EXPECT_NE(out.find("scroll game: first 60 of 100"), std::string::npos) << out;
    EXPECT_EQ(out.find("(Error)"), std::string::npos) << out;
    EXPECT_EQ(out.find("attempt to"), std::string::npos) << "no script error\n" << out;
    fs::remove_all(dir);
}

}  // namespace
