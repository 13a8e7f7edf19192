// A script plays a message round trip with the wgameserver program: it
// connects, writes a message by format, gets the echo in "OnNetRecv" and
// reads it back, hears a scripted message and the drop on command. The few
// script functions below wrap the codec one to one, as the binding does.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "net/NetManager.h"
#include "net/Protocal.h"
#include "net/ProtocalAnalyze.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/ServerProcess.h"

namespace wc {
namespace {

std::uint32_t ToMessageUint(lua_State* L, int idx) {
    // A negative number is truncated to a signed 32-bit value whose bits are taken as unsigned.
    const double v = lua_tonumber(L, idx);
    if (v < 0) return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    return static_cast<std::uint32_t>(v);
}

int LuaWriteBegin(lua_State* L) {
    Protocal::WriteBegin(ToMessageUint(L, 1));
    lua_pushnumber(L, 0);
    return 1;
}
int LuaWriteFMT(lua_State* L) {
    const char* fmt = lua_tostring(L, 1);
    lua_pushnumber(L, Protocal::WriteFMT(fmt ? fmt : "", L));
    return 1;
}
int LuaSend(lua_State* L) {
    Protocal::Send(ToMessageUint(L, 1));
    lua_pushnumber(L, 0);
    return 1;
}
int LuaReadFMT(lua_State* L) {
    const char* fmt = lua_tostring(L, 1);
    return Protocal::ReadFMT(fmt ? fmt : "", L);
}
int LuaConnect(lua_State* L) {
    const char* ip = lua_tostring(L, 1);
    lua_pushnumber(L, NetManager::GetInstance()->ConnectAsyn(ip ? ip : "", static_cast<std::uint16_t>(lua_tonumber(L, 2)),
                                                              static_cast<std::uint64_t>(lua_tonumber(L, 3))));
    return 1;
}
int LuaUpdate(lua_State*) {
    NetManager::GetInstance()->Update();
    return 0;
}

// Calls the script's global functions, as the script manager does.
class LuaScriptHost : public NetScriptHost {
public:
    explicit LuaScriptHost(lua_State* L) : L_(L) {}
    NetRecvFunction GetLuaFunction(const std::string& name) override {
        return [this, name](std::int32_t type, std::int32_t netId) {
            const std::array<NetScriptArg, 2> args{NetScriptArg(std::int64_t{type}), NetScriptArg(std::int64_t{netId})};
            CallLuaFunction(name, args);
        };
    }
    void CallLuaFunction(const std::string& name, std::span<const NetScriptArg> args) override {
        lua_getglobal(L_, name.c_str());
        if (!lua_isfunction(L_, -1)) {
            lua_pop(L_, 1);
            return;
        }
        for (const auto& a : args) {
            if (const bool* b = std::get_if<bool>(&a)) lua_pushboolean(L_, *b);
            else lua_pushnumber(L_, static_cast<double>(std::get<std::int64_t>(a)));
        }
        if (lua_pcall(L_, static_cast<int>(args.size()), 0, 0) != 0) {
            ADD_FAILURE() << name << ": " << lua_tostring(L_, -1);
            lua_pop(L_, 1);
        }
    }

private:
    lua_State* L_;
};

const char* kScript = R"(
received = {}
function OnNetAsyncConnected(ok, handle, netid)
  connected = ok
  server = netid
  Protocal.WriteBegin(501)
  written = Protocal.WriteFMT("iHs8dC", -42, 65000, "hello", 2.25, 300)
  Protocal.Send(netid)
end
function OnNetRecv(msgtype, netid)
  if msgtype == 501 then
    local a, b, c, d, e = Protocal.ReadFMT("iHs8dC")
    echo = { a = a, b = b, c = c, d = d, e = e, netid = netid }
  else
    local n = Protocal.ReadFMT("i")
    scripted = { msgtype = msgtype, n = n }
  end
end
function OnNetDisconnect(netid)
  disconnected = netid
end
)";

TEST(RoundTripTest, ScriptTalksToTheGameServerProgram) {
    test::TempDir dir;
    const std::string script = (dir.path() / "server.txt").string();
    std::ofstream(script) << "# greeting after every connect: type 42 with one int32\n"
                             "on-connect 2a000000 07000000\n";
    test::ServerProcess server({"--port", "0", "--script", script});
    ASSERT_TRUE(server.Running());
    const int port = server.Port();
    ASSERT_GT(port, 0);

    test::LuaState L;
    ASSERT_EQ(luaL_dostring(L, kScript), 0) << lua_tostring(L, -1);
    const luaL_Reg protocal[] = {{"WriteBegin", LuaWriteBegin}, {"WriteFMT", LuaWriteFMT}, {"Send", LuaSend},
                                 {"ReadFMT", LuaReadFMT}, {nullptr, nullptr}};
    luaL_register(L, "Protocal", protocal);
    const luaL_Reg net[] = {{"ConnectAsyn", LuaConnect}, {"Update", LuaUpdate}, {nullptr, nullptr}};
    luaL_register(L, "NetManager", net);
    lua_settop(L, 0);

    Protocal::ResetForTests();
    NetScriptHost::Set(std::make_shared<LuaScriptHost>(L));
    ProtocalAnalyze::RegisterRecvCallback();
    auto* manager = NetManager::GetInstance();
    manager->OnInit();
    manager->Start();

    const std::string connect = "id = NetManager.ConnectAsyn('127.0.0.1', " + std::to_string(port) + ", 5000)";
    ASSERT_EQ(luaL_dostring(L, connect.c_str()), 0);
    auto pump = [&] { luaL_dostring(L, "NetManager.Update()"); };
    auto global = [&](const char* expr) {
        const std::string code = std::string("return ") + expr;
        luaL_dostring(L, code.c_str());
        std::string v = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, 0);
        return v;
    };
    ASSERT_TRUE(test::RunUntil(pump, [&] { return global("echo and scripted and 1") == "1"; }));
    EXPECT_EQ(global("tostring(connected)"), "true");
    EXPECT_EQ(global("written"), "6");  // the whole format
    EXPECT_EQ(global("echo.a"), "-42");
    EXPECT_EQ(global("echo.b"), "65000");
    EXPECT_EQ(global("echo.c"), "hello");
    EXPECT_EQ(global("echo.d"), "2.25");
    EXPECT_EQ(global("echo.e"), "44");
    EXPECT_EQ(global("echo.netid == id and 1"), "1");
    EXPECT_EQ(global("scripted.msgtype"), "42");
    EXPECT_EQ(global("scripted.n"), "7");

    EXPECT_EQ(server.Command("list"), "conns 1");
    EXPECT_EQ(server.Command("drop 1"), "ok");
    ASSERT_TRUE(test::RunUntil(pump, [&] { return global("disconnected == id and 1") == "1"; }));
    EXPECT_EQ(server.Command("drop 1"), "error no connection 1");

    manager->Stop();
    NetScriptHost::Set(nullptr);
    ProtocalAnalyze::onNetRecv = {};
    Protocal::ResetForTests();
}

}  // namespace
}  // namespace wc
