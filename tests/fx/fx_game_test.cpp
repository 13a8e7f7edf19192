// A packaged game makes scene effects from bundles made by the bundle tool:
// 61 looping effects fill the particle budget, the 62nd is a placeholder
// while forced and window effects are real, every one is reported ready
// once, a one-shot ends and calls its destroy callback, and an effect whose
// template never loads can be destroyed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/support/DemoGame.h"

namespace {

namespace fs = std::filesystem;

using wctest::Count;

int FrameOf(const std::string& log, const std::string& line) {
    const auto at = log.find(line);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + line.size());
}

TEST(FxGame, TheBudgetPlaceholdersAndEndingsAsTheScriptsSeeThem) {
    const fs::path dir = wctest::CopyDemoWithGame("fx_game", WC_BINARY_DIR, WC_FX_GAME_PAK);
    const fs::path packaged = dir / "packaged";
    // The test's effect bundles join the packaged folder and its list.
    const fs::path effects = packaged / "assetbundle/android/effect";
    fs::create_directories(effects);
    nlohmann::json list;
    std::ifstream(packaged / "pack/rawpack/local_res.json") >> list;
    for (const char* name : {"gtloop_prefab.mirel3d", "gtshot_prefab.mirel3d"}) {
        fs::copy_file(fs::path(WC_FX_GAME_BUNDLES) / "effect" / name, effects / name);
        list[std::string("/assetbundle/android/effect/") + name] = {{"size", 0}, {"version", 1}, {"md5", ""}};
    }
    std::ofstream(packaged / "pack/rawpack/local_res.json") << list.dump(2);

    std::string log;
    ASSERT_TRUE(wctest::RunDemoGame(dir, 200, log));

    EXPECT_EQ(Count(log, "fx test: started"), 1u) << log;
    EXPECT_EQ(Count(log, "fx test: 62nd placeholder, forced real, window real"), 1u) << log;
    EXPECT_EQ(Count(log, "fx test: 61 of 61 ready once, 64 reports"), 1u) << log;
    const int ready = FrameOf(log, "fx test: shot ready at frame ");
    const int destroyed = FrameOf(log, "fx test: shot destroyed at frame ");
    EXPECT_GT(ready, 0) << log;
    EXPECT_GT(destroyed, ready) << log;
    EXPECT_EQ(Count(log, "fx test: shot destroyed"), 1u) << log;
    EXPECT_EQ(Count(log, "fx test: missing ready"), 0u) << log;
    EXPECT_EQ(Count(log, "fx test: missing destroyed"), 1u) << log;
    fs::remove_all(dir);
}

}  // namespace
