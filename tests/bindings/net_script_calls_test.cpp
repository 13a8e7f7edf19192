// The network layer's script calls served by the script manager: the receive
// function taken once as a handle, the connection events by global name,
// and what happens when a function is missing, fails, or its state is gone.
#include <memory>
#include <string>
#include <vector>

#include "net/NetManager.h"
#include "net/Protocal.h"
#include "net/ProtocalAnalyze.h"
#include "tests/bindings/BindingFixture.h"

namespace bindtest {
namespace {

using wc::ProtocalAnalyze;

// Feeds ProtocalAnalyze's static entry points by hand and checks what reaches Lua. Three script
// globals append one line per call to the table `calls`, and Calls() joins it, so a comparison
// covers order as well as content. Received packets go through the static slot onNetRecv, which a
// test must fill before Receive can reach a script, whereas connects and disconnects need no
// registration. That slot and the Protocal state outlive a single test, hence the resets on both
// sides.
class NetScriptCallsTest : public BindingTest {
protected:
    void SetUp() override {
        wc::Protocal::ResetForTests();
        BindingTest::SetUp();
        // The receive handler reads its own payload: 'ih' takes a four-byte and then a two-byte
        // integer, so a packet for it needs six bytes after the type.
        ASSERT_EQ(Run("calls = {}\n"
                      "function OnNetRecv(t, id)\n"
                      "  local a, b = Protocal.ReadFMT('ih')\n"
                      "  calls[#calls + 1] = 'recv ' .. t .. ' ' .. id .. ' ' .. a .. ' ' .. b\n"
                      "end\n"
                      "function OnNetAsyncConnected(ok, handle, id)\n"
                      "  calls[#calls + 1] = 'connected ' .. tostring(ok) .. ' ' .. handle .. ' ' .. id\n"
                      "end\n"
                      "function OnNetDisconnect(id) calls[#calls + 1] = 'disconnect ' .. id end"),
                  "");
    }
    void TearDown() override {
        // The slot is static and would otherwise carry this test's script function into the next
        // test.
        ProtocalAnalyze::onNetRecv = {};
        BindingTest::TearDown();
        wc::Protocal::ResetForTests();
    }
    static void Receive(std::uint32_t netid, const std::vector<std::uint8_t>& bytes) {
        ProtocalAnalyze::OnRecv(netid, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    std::string Calls() { return Eval("table.concat(calls, ';')"); }
};

TEST_F(NetScriptCallsTest, EventsReachTheScripts) {
    ProtocalAnalyze::RegisterRecvCallback();
    ASSERT_TRUE(ProtocalAnalyze::onNetRecv);
    ProtocalAnalyze::OnConnect(true, 3, 3, 0x7F000001, 4000);
    // The first four bytes are the type, low byte first: 7. The rest is the payload, 1 in four
    // bytes and 2 in two, which gives "recv 7 3 1 2" with the net id 3.
    Receive(3, {7, 0, 0, 0, 1, 0, 0, 0, 2, 0});
    ProtocalAnalyze::OnConnect(false, 4, 4, 0x7F000001, 4000);
    ProtocalAnalyze::OnDisconnect(3);
    EXPECT_EQ(Calls(), "connected true 3 3;recv 7 3 1 2;connected false 4 4;disconnect 3");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(NetScriptCallsTest, TheReceiveFunctionIsTheOneTakenAtRegistration) {
    ProtocalAnalyze::RegisterRecvCallback();
    // A later global of the same name does not replace the handle.
    ASSERT_EQ(Run("function OnNetRecv(t, id) calls[#calls + 1] = 'other' end"), "");
    Receive(1, {5, 0, 0, 0, 9, 0, 0, 0, 8, 0});
    EXPECT_EQ(Calls(), "recv 5 1 9 8");
}

TEST_F(NetScriptCallsTest, MissingOrFailingFunctionsAreLoggedAndSkipped) {
    // The globals must be gone before registration, since that is when the receive function is
    // looked up.
    ASSERT_EQ(Run("OnNetRecv = nil OnNetDisconnect = nil\n"
                  "function OnNetAsyncConnected() error('broken handler') end"),
              "");
    ProtocalAnalyze::RegisterRecvCallback();
    EXPECT_FALSE(ProtocalAnalyze::onNetRecv);
    EXPECT_FALSE(Errors().empty());  // the script manager's miss
    Receive(1, {5, 0, 0, 0});
    ProtocalAnalyze::OnDisconnect(1);
    // Drops the lines logged so far, so the search below sees just what OnConnect causes.
    ClearLines();
    ProtocalAnalyze::OnConnect(true, 1, 1, 0, 1);
    bool sawScriptError = false;
    // Searched as a substring because Lua's error() puts the chunk name and line in front of the
    // message.
    for (const std::string& e : Errors()) sawScriptError |= e.find("broken handler") != std::string::npos;
    EXPECT_TRUE(sawScriptError);
}

TEST_F(NetScriptCallsTest, AHandleOutlivingItsStateCallsNothing) {
    ProtocalAnalyze::RegisterRecvCallback();
    // A copy of the handle, held outside the slot while the script state is destroyed.
    wc::NetRecvFunction kept = ProtocalAnalyze::onNetRecv;
    ASSERT_TRUE(kept);
    wc::LuaScriptMgr::DestroyInstance();
    kept(5, 1);
    // With no script manager, the connection events are dropped.
    ProtocalAnalyze::OnConnect(true, 1, 1, 0, 1);
    EXPECT_FALSE(wc::LuaScriptMgr::mInstance);
}

TEST_F(NetScriptCallsTest, CallByNameLooksTheFunctionUpEachTime) {
    ProtocalAnalyze::onNetRecv = ProtocalAnalyze::CallByName("OnNetRecv");
    Receive(2, {6, 0, 0, 0, 1, 0, 0, 0, 2, 0});
    ASSERT_EQ(Run("function OnNetRecv(t, id) calls[#calls + 1] = 'late ' .. t end"), "");
    // Four bytes are enough here: the replacement function reads no payload.
    Receive(2, {6, 0, 0, 0});
    EXPECT_EQ(Calls(), "recv 6 2 1 2;late 6");
}

}  // namespace
}  // namespace bindtest
