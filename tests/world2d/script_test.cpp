// Scripts drive the body worlds through the client program: a main-thread
// world for 100 steps, and both worlds side by side on the same batches.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "bindings/ScriptRunner.h"
#include "tests/world2d/WorldFixture.h"

namespace w2dtest {
namespace {

struct ClientScript {
    const char* file;
    const char* expected;  // a line the script prints at its end
};

class WorldScript : public testing::TestWithParam<ClientScript> {};

TEST_P(WorldScript, RunByTheClientProgram) {
    const std::string script = std::string(WC_WORLD2D_SCRIPTS) + "/" + GetParam().file;
    const auto dir = std::filesystem::temp_directory_path() / ("w2d_script_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "writable");
    const std::string out = (dir / "out.txt").string();
    const std::string command = std::string(WCLIENT_PATH) + " --script '" + script + "' --writable '" +
                                (dir / "writable").string() + "' > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find(GetParam().expected), std::string::npos) << text;
    wc::GameClient::PhysicWorld::Instance = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Scripts, WorldScript,
                         testing::Values(ClientScript{"world_steps.lua", "world: 100 steps"},
                                         ClientScript{"both_worlds.lua", "both worlds: 200 steps"}),
                         [](const auto& info) { return std::string(info.index == 0 ? "MainThreadWorld" : "BothWorlds"); });

}  // namespace
}  // namespace w2dtest
