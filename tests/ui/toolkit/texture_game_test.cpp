// A packaged game run by wclient with --draw-list: its texture widgets, each
// on a texture of its own name, reach the frame's draw list with the vertex
// count of their layout, the gray shader, and one draw per run of widgets
// that share a texture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/DemoGame.h"

namespace {

namespace fs = std::filesystem;

TEST(TextureGame, TheDrawListShowsEachLayoutGrayAndBatching) {
    const fs::path dir = wctest::CopyDemoWithGame("texture_game", WC_BINARY_DIR, WC_TEXTURE_GAME_PAK);
    const fs::path packaged = dir / "packaged";
    const fs::path list = dir / "draws.jsonl";
    const std::string cmd = std::string(WCLIENT_PATH) + " --frames 8 --writable '" + (dir / "writable").string() +
                            "' --packaged '" + packaged.string() + "' --draw-list '" + list.string() + "' > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;

    // Draws by texture name, in submission order.
    std::map<std::string, std::vector<nlohmann::json>> byTexture;
    std::vector<std::string> order;
    std::ifstream in(list);
    ASSERT_TRUE(in.good()) << list;
    for (std::string line; std::getline(in, line);) {
        auto d = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(d.is_discarded()) << line;
        const std::string tex = d.value("texture", "");
        if (tex.rfind("t_", 0) != 0) continue;
        byTexture[tex].push_back(d);
        order.push_back(tex);
    }
    auto vertices = [&](const char* tex) {
        const auto& draws = byTexture[tex];
        return draws.size() == 1 ? draws[0]["vertices"].get<int>() : -static_cast<int>(draws.size());
    };
    EXPECT_EQ(vertices("t_simple"), 4);
    EXPECT_EQ(vertices("t_sliced"), 36);
    EXPECT_EQ(vertices("t_tiled"), 24);
    EXPECT_EQ(vertices("t_mirrored"), 8);
    EXPECT_EQ(byTexture.count("t_empty"), 0u) << "a fill of 0.0005 draws nothing";
    ASSERT_EQ(byTexture["t_gray"].size(), 1u);
    EXPECT_NE(byTexture["t_gray"][0]["shader"].get<std::string>().find("_Gray"), std::string::npos)
        << byTexture["t_gray"][0].dump();
    EXPECT_EQ(byTexture["t_simple"][0]["shader"].get<std::string>().find("_Gray"), std::string::npos);
    // Two widgets of one texture: one draw of both quads.
    EXPECT_EQ(vertices("t_one"), 8);
    // An interleaved pair: three draws, outer, inner, outer.
    std::vector<std::string> interleaved;
    for (const auto& t : order)
        if (t == "t_outer" || t == "t_inner") interleaved.push_back(t);
    EXPECT_EQ(interleaved, (std::vector<std::string>{"t_outer", "t_inner", "t_outer"}));
    fs::remove_all(dir);
}

}  // namespace
