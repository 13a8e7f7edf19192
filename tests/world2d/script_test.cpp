// A script drives a main-thread world for 100 steps, in this process and
// through the client program.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "bindings/ScriptRunner.h"
#include "tests/world2d/WorldFixture.h"

namespace w2dtest {
namespace {

const std::string kScript = std::string(WC_WORLD2D_SCRIPTS) + "/world_steps.lua";

TEST(WorldScript, RunByTheClientProgram) {
    const auto dir = std::filesystem::temp_directory_path() / ("w2d_script_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "writable");
    const std::string out = (dir / "out.txt").string();
    const std::string command = std::string(WCLIENT_PATH) + " --script '" + kScript + "' --writable '" +
                                (dir / "writable").string() + "' > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("world: 100 steps"), std::string::npos) << text;
    wc::GameClient::PhysicWorld::Instance = nullptr;
}

}  // namespace
}  // namespace w2dtest
