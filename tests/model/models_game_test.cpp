// A packaged game makes a ready-made tree and a static crate from the
// demo's bundles (made by wbundle at build time): each completes once with
// its object named after its key and scene key; the tree's object, given
// back by its model, serves the next tree at the position asked for; a
// dummy request completes while its real bundle is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "tests/support/DemoGame.h"

namespace {

namespace fs = std::filesystem;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ModelsGame, ReadyMadeAndStaticModelsFromBundles) {
    const fs::path dir = wctest::CopyDemoWithGame("models_game", WC_BINARY_DIR, WC_MODELS_GAME_PAK);
    const fs::path packaged = dir / "packaged", writable = dir / "writable";
    const std::string cmd = std::string(WCLIENT_PATH) + " --frames 110 --writable '" + writable.string() +
                            "' --packaged '" + packaged.string() + "' > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    std::ifstream index(writable / "log.in");
    std::string name;
    std::getline(index, name);
    std::ifstream in(writable / name);
    const std::string log((std::istreambuf_iterator<char>(in)), {});

    EXPECT_EQ(Count(log, "models test: started"), 1u) << log;
    EXPECT_EQ(Count(log, "models test: tree complete 1 model/prefab/demo_tree.mirel3d_101"), 1u) << log;
    EXPECT_EQ(Count(log, "models test: crate complete 1 demo_crate_demo_crate_102"), 1u) << log;
    EXPECT_EQ(Count(log, "models test: second tree complete 1 model/prefab/demo_tree.mirel3d_104"), 1u) << log;
    EXPECT_EQ(Count(log, "models test: second tree reuses the first object true at 2.0 1.0"), 1u) << log;
    EXPECT_EQ(Count(log, " complete 2 "), 0u) << "each model completes once\n" << log;
    // The dummy stands as the model (its completion) and says so once.
    EXPECT_EQ(Count(log, "models test: missing model complete"), 1u) << log;
    EXPECT_EQ(Count(log, "models test: dummy complete"), 1u) << log;
    EXPECT_EQ(Count(log, "models test: done"), 1u) << log;
    fs::remove_all(dir);
}

}  // namespace
