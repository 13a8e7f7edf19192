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

using wctest::Count;

TEST(ModelsGame, ReadyMadeAndStaticModelsFromBundles) {
    const fs::path dir = wctest::CopyDemoWithGame("models_game", WC_BINARY_DIR, WC_MODELS_GAME_PAK);
    std::string log;
    ASSERT_TRUE(wctest::RunDemoGame(dir, 110, log));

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
