// The configuration request's query and the reply's parts: the marked parts,
// the JSON record, and the script part's sandbox.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "client/update/config_request/ConfigReply.h"
#include "net/HttpAccessor.h"

namespace {

using wc::UrlEncode;

// Checks the request's address builder and the reply's parsers directly, with no server or
// controller. The query tests compare exact strings, the JSON tests look at the parsed record or
// the error text, and the script tests run chunks in a fresh Lua state and then read MobileTable
// back through the typed getters. That state has the full standard libraries open, so a chunk that
// cannot reach one was stopped by the script runner and not by a bare host.
TEST(ConfigQuery, OrdinaryValuesStayByteIdenticalAndInjectedOnesAreEncoded) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Encoding works on UTF-8 bytes with upper-case hex, so each of the two Chinese characters
    // becomes three escapes. A space becomes %20 and not a plus, and a percent sign is itself
    // escaped, as in 50% to 50%25.
    const Case cases[] = {
        {"android", "android"},
        {"com.demo.game", "com.demo.game"},
        {"1.2.3-beta_7", "1.2.3-beta_7"},
        {"渠道", "%E6%B8%A0%E9%81%93"},
        {"", ""},
        {"a&level=99", "a%26level%3D99"},
        {"x y", "x%20y"},
        {"p#frag", "p%23frag"},
        {"q?r", "q%3Fr"},
        {"50%", "50%25"},
        {"a+b", "a%2Bb"},
        {"line\nbreak", "line%0Abreak"},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}

TEST(ConfigQuery, FullAddressInParameterOrderEndingInAllowHttps) {
    wc::ConfigQueryValues v;
    v.ditch_name = "demo";
    v.os_type = "android";
    v.local_res_version = 3;
    v.level = 40;
    v.real_local_res_version = 3;
    v.real_level = 40;
    // Whole strings moved in: GCC 12 at -O3 misreads an assignment of a
    // literal here as an overlapping copy.
    v.sdk_version = std::string("7");
    v.channel_id = std::string("ch1");
    v.allow_download_sqlite = true;
    v.package_name = "com.demo.game";
    v.package_version = "1.0";
    // Comparing the whole string pins the order and the spelling of flags: true is written as 1.
    // The engine_version, res_config_ver and allow_https values are not set here and must still
    // appear.
    EXPECT_EQ(wc::BuildConfigRequestUrl("http://127.0.0.1:1/config", v),
              "http://127.0.0.1:1/config?ditch_name=demo&os_type=android&local_res_version=3&level=40"
              "&real_local_res_version=3&real_level=40&sdk_version=7&channel_id=ch1&allow_download_sqlite=1"
              "&engine_version=137544&package_name=com.demo.game&package_version=1.0&res_config_ver=2&allow_https=1");
    // A value that carries its own parameter must stay inside channel_id; the ampersand after the
    // encoded text shows that the next real parameter still follows.
    v.channel_id = "x&allow_https=0";
    const std::string url = wc::BuildConfigRequestUrl("http://h/c", v);
    EXPECT_EQ(url.find("allow_https=0"), std::string::npos) << url;
    EXPECT_NE(url.find("channel_id=x%26allow_https%3D0&"), std::string::npos) << url;
}

TEST(ConfigReplyJson, StatusAndModeAsNumbersOrTextAndTheDifferenceList) {
    std::string error;
    // Here status and remote_file_size are text while zip_mode and the list's sizes are numbers;
    // both forms must give the same integers.
    auto t = wc::ParseMobileJson(
        R"({"status":"0","zip_mode":1,"diff_file_list":{"list":{"/pack/a.zip":{"priority":0,"md5":"ab","version":5,"size":12}},"size":12,"file_type":1},"remote_file_md5":"m","remote_file_size":"33"})",
        error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->status, 0);
    EXPECT_EQ(t->zip_mode, 1);
    ASSERT_TRUE(t->diff_file_list);
    ASSERT_EQ(t->diff_file_list->list.count("/pack/a.zip"), 1u);
    EXPECT_EQ(t->diff_file_list->list.at("/pack/a.zip").version, 5);
    EXPECT_EQ(t->diff_file_list->size, 12);
    EXPECT_EQ(t->remote_file_md5, "m");
    EXPECT_EQ(t->remote_file_size, 33);

    // A difference record without its list leaves the field unset but does not make the reply
    // fail.
    auto noList = wc::ParseMobileJson(R"({"status":0,"zip_mode":0,"diff_file_list":{"size":3}})", error);
    ASSERT_TRUE(noList) << error;
    EXPECT_FALSE(noList->diff_file_list);
}

TEST(ConfigReplyJson, RepliesThatAreDropped) {
    // The array is valid JSON but no object, and status and zip_mode are both required. In
    // /a/../../x the first step up returns to the root and the second leaves it, so a path is
    // judged by where it leads, not only by how it starts.
    const char* cases[] = {
        "",
        "not json",
        "[1,2]",
        R"({"zip_mode":0})",
        R"({"status":0})",
        R"({"status":"zero","zip_mode":0})",
        R"({"status":0,"zip_mode":0,"diff_file_list":{"list":{"../../etc/passwd":{"version":1}}}})",
        R"({"status":0,"zip_mode":0,"diff_file_list":{"list":{"/a/../../x":{"version":1}}}})",
        R"({"status":0,"zip_mode":0,"diff_file_list":{"list":{"/ok":{"version":"one"}}}})",
    };
    for (const char* c : cases) {
        // Fresh in each round, so a message from an earlier case cannot satisfy the check for a
        // reason.
        std::string error;
        EXPECT_FALSE(wc::ParseMobileJson(c, error)) << c;
        EXPECT_FALSE(error.empty()) << c;
    }
}

class Sandbox : public testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override { lua_close(L); }
    // Pops what it pushed, which lets the tests check for an empty stack after calling it.
    bool HostGlobalIsNil(const char* name) {
        lua_getglobal(L, name);
        const bool nil = lua_isnil(L, -1);
        lua_pop(L, 1);
        return nil;
    }
    lua_State* L = nullptr;
};

TEST_F(Sandbox, OnlyTheDefinedTableReachesTheGlobals) {
    std::string error;
    ASSERT_TRUE(wc::RunMobileTableScript(
        L, "helper = 7\nMobileTable = { remote_version = 4.6, res_root = 'http://x', force_update = '2' }", error))
        << error;
    // Fractions are rounded to the nearest integer, not cut off: 4.6 reads as 5.
    EXPECT_EQ(wc::MobileTableInt(L, "remote_version").value_or(-1), 5);
    EXPECT_EQ(wc::MobileTableText(L, "res_root").value_or("?"), "http://x");
    EXPECT_FALSE(wc::MobileTableInt(L, "force_update")) << "text is no number";
    EXPECT_FALSE(wc::MobileTableText(L, "remote_version")) << "a number is no text";
    EXPECT_FALSE(wc::MobileTableInt(L, "missing"));
    EXPECT_TRUE(HostGlobalIsNil("helper"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Sandbox, HostAndStandardLibrariesAreOutOfReach) {
    // Beyond the missing libraries, the two loops must be stopped by a limit of the runner, since
    // neither would end in reasonable time, and the last two chunks fail at parsing and by raising
    // an error.
    const char* chunks[] = {
        "os.execute('touch /tmp/x')",
        "io.open('/etc/passwd')",
        "require('os')",
        "loadstring('return 1')()",
        "setfenv(1, {})",
        "string.rep('x', 10)",
        "print('hi')",
        "_G.os.exit()",
        "while true do end",
        "local t = {} for i = 1, 1e12 do t[1] = i end",
        "MobileTable = { = }",
        "error('boom')",
    };
    for (const char* c : chunks) {
        // An old value is planted first, so a failed script must also clear MobileTable; otherwise
        // the host could go on with the table of an earlier reply.
        lua_pushstring(L, "old");
        lua_setglobal(L, "MobileTable");
        std::string error;
        EXPECT_FALSE(wc::RunMobileTableScript(L, c, error)) << c;
        EXPECT_TRUE(HostGlobalIsNil("MobileTable")) << c;
        EXPECT_EQ(lua_gettop(L), 0) << c;
    }
    // The host's own globals are untouched.
    EXPECT_FALSE(HostGlobalIsNil("os"));
    EXPECT_FALSE(HostGlobalIsNil("print"));
}

// A script part that is precompiled, recurses through a string method on
// the C stack, or builds a huge value is refused with a reason; the host
// goes on and its string methods work afterwards.
TEST_F(Sandbox, BytecodeCallbackRecursionAndHugeValuesAreRefused) {
    ASSERT_EQ(luaL_dostring(L, "dumped = string.dump(loadstring('MobileTable = { remote_version = 9 }'))"), 0);
    lua_getglobal(L, "dumped");
    std::size_t n = 0;
    const char* bytes = lua_tolstring(L, -1, &n);
    // Copied with its length because bytecode contains zero bytes, and before the pop because Lua
    // may free the string once it is off the stack.
    const std::string bytecode(bytes, n);
    lua_pop(L, 1);
    struct Case {
        std::string chunk;
        const char* reason;
    };
    // The doubling case would grow 8 bytes 27 times to 1 GiB. The expected "attempt to" is the
    // start of Lua's own error for using a missing value, so the recursion cases must fail at the
    // gsub lookup before they go deep. In the last case 3/0 is infinity, so only the allocation
    // limit ends the loop.
    const Case cases[] = {
        {bytecode, "not a text chunk"},
        {"local function f(s) return s:gsub('.', f) end MobileTable = { x = f('ab') }", "attempt to"},
        {"local g = ('').gsub local function f(s) return g(s, '.', f) end f('ab')", "attempt to"},
        {"local s = 'aaaaaaaa' for i = 1, 27 do s = s .. s end MobileTable = { s = s }", "too much memory"},
        // Slow growth copies the string at every step: bounded in all it allocates.
        {"local s = 'a' for i = 1, 3/0 do s = #s .. s end", "too much memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string error;
        EXPECT_FALSE(wc::RunMobileTableScript(L, c.chunk, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(HostGlobalIsNil("MobileTable"));
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // All strings of a Lua state share one metatable, so a runner that changed it for the script
    // and did not restore it would break this call.
    ASSERT_EQ(luaL_dostring(L, "probe = ('abc'):upper()"), 0);
    lua_getglobal(L, "probe");
    EXPECT_STREQ(lua_tostring(L, -1), "ABC");
    lua_pop(L, 1);
}

TEST_F(Sandbox, ChunkThatDefinesNoTableLeavesNone) {
    std::string error;
    // A MobileTable that is not a table is no script error: the run succeeds and the global stays
    // nil.
    ASSERT_TRUE(wc::RunMobileTableScript(L, "MobileTable = 3", error)) << error;
    EXPECT_TRUE(HostGlobalIsNil("MobileTable"));
    // Assignments to library names must land in the script's own environment, not in the host's
    // globals.
    ASSERT_TRUE(wc::RunMobileTableScript(L, "os = nil; print = 1", error)) << error;
    EXPECT_FALSE(HostGlobalIsNil("os"));
    lua_getglobal(L, "print");
    // A nil check would not be enough here, because a leaked print = 1 is not nil either.
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 1);
}

}  // namespace
