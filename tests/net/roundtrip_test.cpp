// A script plays a message round trip with the wgameserver program through
// the bound network classes and the codec: it connects, writes a message by
// format, gets the echo in "OnNetRecv" and reads it back, hears a scripted
// greeting, and hears the disconnect when the server drops the connection.
// The script (scripts/roundtrip.lua) checks every value itself; it runs
// through the script runner in this process and through `wclient --script`.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bindings/ScriptRunner.h"
#include "core/util/WebGL_Confing.h"
#include "net/ProtocalAnalyze.h"
#include "net/Protocal.h"
#include "script/BridgeLog.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/ServerProcess.h"

namespace wc {
namespace {

class RoundTripTest : public testing::Test {
protected:
    void SetUp() override {
        // The device path: start-up clears the web flag on this build.
        WebGL_Confing::IsWebglRuntime = false;
        Protocal::ResetForTests();
        const std::string serverScript = (dir.path() / "server.txt").string();
        std::ofstream(serverScript) << "# greeting after every connect: type 42 with one int32\n"
                                       "on-connect 2a000000 07000000\n"
                                       "drop-on-type 99\n";
        server = std::make_unique<test::ServerProcess>(std::vector<std::string>{"--port", "0", "--script", serverScript});
        ASSERT_TRUE(server->Running());
        const int port = server->Port();
        ASSERT_GT(port, 0);

        std::ifstream in(std::string(WC_SOURCE_DIR) + "/tests/net/scripts/roundtrip.lua");
        ASSERT_TRUE(in.good());
        const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        script = (dir.path() / "roundtrip.lua").string();
        std::ofstream(script) << "PORT = " << port << "\n" << body;
    }
    void TearDown() override {
        server.reset();
        Protocal::ResetForTests();
    }

    test::TempDir dir;
    std::unique_ptr<test::ServerProcess> server;
    std::string script;
};

TEST_F(RoundTripTest, ScriptRunInThisProcess) {
    std::vector<std::string> errors;
    BridgeLog::sink = [&](bool, int level, const std::string& text) {
        if (level == 1) errors.push_back(text);
    };
    // A receive function installed before the run is the one after it.
    int before = 0;
    ProtocalAnalyze::onNetRecv = [&before](std::int32_t, std::int32_t) { ++before; };
    const int exit = RunScriptFile(script, (dir.path() / "writable").string());
    BridgeLog::sink = nullptr;
    EXPECT_EQ(exit, 0);
    for (const std::string& e : errors) ADD_FAILURE() << e;
    EXPECT_EQ(server->Command("list"), "conns");
    // The runner leaves the network layer's script calls as it found them.
    ASSERT_TRUE(ProtocalAnalyze::onNetRecv);
    ProtocalAnalyze::onNetRecv(1, 1);
    EXPECT_EQ(before, 1);
    ProtocalAnalyze::onNetRecv = {};
}

TEST_F(RoundTripTest, ScriptRunByTheClientProgram) {
    const std::string command = std::string(WCLIENT_PATH) + " --script '" + script + "' --writable '" +
                                (dir.path() / "writable").string() + "' > '" + (dir.path() / "out.txt").string() +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream out(dir.path() / "out.txt");
    const std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_EQ(server->Command("list"), "conns");
}

}  // namespace
}  // namespace wc
