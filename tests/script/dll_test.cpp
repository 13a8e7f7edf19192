// The logging failure forms the binding layer calls.
#include "script/LuaDLL.h"
#include "tests/script/LuaTestSupport.h"

namespace wc::test {
namespace {

using LuaDLLTest = LuaFixture;

// The three values stay at stack slots 1 to 3 for the whole test, and each case refers to them by
// slot number. A failed check logs one line and returns 0 or false instead of raising a Lua error.
// The int case also shows truncation: 2.5 in slot 2 reads as 2.
TEST_F(LuaDLLTest, FailuresAreLoggedAndGiveDefaults) {
    lua_pushliteral(L, "text");  // 1
    lua_pushnumber(L, 2.5);      // 2
    lua_pushboolean(L, 1);       // 3
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* logged;  // nullptr: nothing
    } cases[] = {
        {"number from string", [&] { EXPECT_EQ(LuaDLL::luaL_checknumber(L, 1), 0); }, "number expected, got string"},
        {"number", [&] { EXPECT_EQ(LuaDLL::luaL_checknumber(L, 2), 2.5); }, nullptr},
        {"boolean from number", [&] { EXPECT_FALSE(LuaDLL::luaL_checkboolean(L, 2)); },
         "boolean expected, got number"},
        {"boolean", [&] { EXPECT_TRUE(LuaDLL::luaL_checkboolean(L, 3)); }, nullptr},
        {"int from string", [&] { EXPECT_EQ(CheckOrDefault<int>(L, 1), 0); }, "number expected, got string"},
        {"int", [&] { EXPECT_EQ(CheckOrDefault<int>(L, 2), 2); }, nullptr},
        {"typerror with got", [&] { LuaDLL::luaL_typerror(L, 1, "UIWidget", "Stone"); }, "UIWidget expected, got Stone"},
        {"throw", [&] { LuaDLL::luaL_throw(L, "plain text"); }, "plain text"},
        {"exception", [&] { LuaDLL::kuvraL_exception(L, std::runtime_error("host broke")); }, "host broke:\n"},
    };
    for (auto& c : cases) {
        // Cleared before each call so that the count below covers this case alone.
        lines.clear();
        c.call();
        if (c.logged) {
            // ASSERT, because lines[0] must not be read when nothing was logged.
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_EQ(lines[0].level, 1) << c.name;
            // Only a part of the line is compared, so text around the message does not matter.
            EXPECT_NE(lines[0].text.find(c.logged), std::string::npos) << c.name << ": " << lines[0].text;
        } else {
            EXPECT_TRUE(lines.empty()) << c.name;
        }
    }
    // None of the calls may leave a value on the stack or take one off.
    EXPECT_EQ(lua_gettop(L), 3);
    lua_settop(L, 0);
}

}  // namespace
}  // namespace wc::test
