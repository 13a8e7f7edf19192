// A packaged test game on the demo's 2D map bundles, made by the map and
// bundle tools: the real client changes 2D maps by script after the branch
// was chosen by message, reports every stage and the config callback of each
// change, and a call in no known form logs the binding's refusal and
// changes nothing.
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

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::size_t At(const std::string& text, const std::string& part) { return text.find(part); }

class SceneGame : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = wctest::CopyDemoWithGame("scene_game", WC_BINARY_DIR, WC_SCENE_GAME_PAK);
        const fs::path packaged = dir_ / "packaged", writable = dir_ / "writable";
        const std::string cmd = std::string(WCLIENT_PATH) + " --frames 260 --writable '" + writable.string() +
                                "' --packaged '" + packaged.string() + "' > /dev/null 2>&1";
        status_ = std::system(cmd.c_str());
        std::ifstream index(writable / "log.in");
        std::string name;
        std::getline(index, name);
        std::ifstream in(writable / name);
        log_.assign(std::istreambuf_iterator<char>(in), {});
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static inline fs::path dir_;
    static inline int status_ = -1;
    static inline std::string log_;
};

TEST_F(SceneGame, TheClientRunsTheGameToTheEnd) {
    ASSERT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0);
    EXPECT_EQ(Count(log_, "scene test: started"), 1u) << log_;
}

TEST_F(SceneGame, EachChangeReportsItsStagesInOrderThenItsConfigOnce) {
    for (const std::string change : {"change 1", "change 2"}) {
        SCOPED_TRACE(change);
        const std::string prefix = "scene test: " + change + " ";
        const std::size_t begin = At(log_, prefix + "stage ChangerScene");
        const std::size_t config = At(log_, prefix + "config nil");
        const std::size_t done = At(log_, prefix + "stage TerrainLoadSuccess");
        ASSERT_NE(begin, std::string::npos) << log_;
        ASSERT_NE(config, std::string::npos) << log_;
        ASSERT_NE(done, std::string::npos) << log_;
        EXPECT_LT(begin, config);
        EXPECT_LT(begin, done);
        EXPECT_EQ(Count(log_, prefix + "stage OnLoadSceneConfigComplete"), 1u) << log_;
        EXPECT_EQ(Count(log_, prefix + "stage OnLoadSceneMirelComplete"), 1u) << log_;
        // A finished change hears its config callback once, never as interrupted.
        EXPECT_EQ(Count(log_, prefix + "config "), 1u) << log_;
        EXPECT_EQ(Count(log_, prefix + "config true"), 0u) << log_;
        EXPECT_EQ(Count(log_, prefix + "stage TerrainLoadSuccess"), 1u) << log_;
    }
    EXPECT_EQ(Count(log_, "[key-path] [ChangeScene]all assetbundle read complete, start to parse"), 2u) << log_;
}

TEST_F(SceneGame, AChangeWithFiveArgumentsLogsTheBindingsErrorAndChangesNothing) {
    EXPECT_EQ(Count(log_, "scene test: five arguments"), 1u) << log_;
    EXPECT_EQ(Count(log_, "invalid arguments to method: TerrainHelper.ChangeScene"), 1u) << log_;
    EXPECT_EQ(Count(log_, "scene test: after the refused call"), 1u) << log_;
    // Only the two scripted changes ran.
    EXPECT_EQ(Count(log_, "[ChangeScene]Change scene begin demo2d"), 2u) << log_;
    // The refused call is the game's only error.
    EXPECT_EQ(Count(log_, "(Error)"), 1u) << log_;
}

}  // namespace
