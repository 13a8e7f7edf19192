// The extension library on a bare state: classes and inheritance in any
// registration order, reference identity, the userdata cache, value tables,
// 64-bit integers and dotted paths.
#include "native/kuvra/kuvra.h"

#include <gtest/gtest.h>

#include <string>

namespace native {
namespace {

// Drives the extension library through its C interface and through short scripts, then compares
// what the scripts leave in globals. The fixture gives each test its own Lua state, so globals,
// references and classes do not pass from one test to the next. Run turns a script failure into
// text, so an empty result means success, and Number reads a global back. The small C functions
// between the tests are the methods, getters, setters and handlers that the library calls.
class KuvraTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        kuvra_openlibs(L);
        kuvra_openint64(L);
    }
    void TearDown() override { lua_close(L); }
    // Runs code; returns the error text or "".
    std::string Run(const char* code) {
        // A load error and a runtime error both leave their message on the stack. It is copied
        // before the pop, since Lua may free the string afterwards.
        if (luaL_dostring(L, code) != 0) {
            std::string e = lua_tostring(L, -1);
            lua_pop(L, 1);
            return e;
        }
        return "";
    }
    double Number(const char* global) {
        lua_getglobal(L, global);
        double d = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return d;
    }
    lua_State* L = nullptr;
};

int Answer(lua_State* L) {
    lua_pushnumber(L, 42);
    return 1;
}
// Adding the host id of argument 1 to a constant shows that the getter received the right object:
// id 5 gives 15.
int GetWidth(lua_State* L) {
    lua_pushnumber(L, 10 + kuvra_rawnetobj(L, 1));
    return 1;
}
int SetWidth(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_setglobal(L, "stored");
    return 0;
}

TEST_F(KuvraTest, ClassesInheritWhateverTheRegistrationOrder) {
    ASSERT_TRUE(kuvra_beginmodule(L, nullptr));
    // The base's table is made first as a placeholder, as the state does.
    lua_newtable(L);
    // The reference names an empty table in the registry. Derived takes it as its base before Base
    // is registered; beginclass later gets it as the last argument and returns the same number, so
    // the base is filled in place and Derived's link holds.
    int baseRef = luaL_ref(L, LUA_REGISTRYINDEX);
    int derivedRef = kuvra_beginclass(L, "Derived", baseRef, 0);
    kuvra_endclass(L);
    EXPECT_EQ(kuvra_beginclass(L, "Base", 0, baseRef), baseRef);
    kuvra_function(L, "Answer", Answer);
    kuvra_variable(L, "width", GetWidth, SetWidth);
    kuvra_variable(L, "readonly", GetWidth, nullptr);
    kuvra_endclass(L);
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), 0);

    kuvra_pushnewudata(L, derivedRef, 5);
    lua_setglobal(L, "obj");
    EXPECT_EQ(Run("a = obj:Answer() w = obj.width obj.width = 3 s = Derived.Answer()"), "");
    EXPECT_EQ(Number("a"), 42);
    EXPECT_EQ(Number("w"), 15);
    EXPECT_EQ(Number("stored"), 3);
    EXPECT_EQ(Number("s"), 42);
    // Writing to a variable without a setter or to an unknown name raises an error, while reading
    // an unknown name gives nil.
    EXPECT_NE(Run("obj.readonly = 1"), "");
    EXPECT_NE(Run("obj.nothing = 1"), "");
    EXPECT_EQ(Run("n = obj.nothing"), "");
    EXPECT_EQ(kuvra_classref(L, -1), 0);
    lua_getglobal(L, "obj");
    EXPECT_EQ(kuvra_classref(L, -1), derivedRef);
    lua_pop(L, 1);
}

int g_refused = 0;
// Argument 1 is the refusal text. The global keeps the latest one, so after three refusals it
// holds the third.
int Refused(lua_State* L) {
    ++g_refused;
    lua_pushvalue(L, 1);
    lua_setglobal(L, "refusal");
    return 0;
}

// Class tables take what a setter takes and a replaced inherited method; a
// read-only variable or a name the chain does not have is refused, raised
// without a handler and handed to the handler when there is one.
TEST_F(KuvraTest, ClassTablesRefuseWhatTheyCannotTake) {
    ASSERT_TRUE(kuvra_beginmodule(L, nullptr));
    int baseRef = kuvra_beginclass(L, "Base", 0, 0);
    kuvra_function(L, "Answer", Answer);
    kuvra_variable(L, "width", GetWidth, SetWidth);
    kuvra_variable(L, "readonly", GetWidth, nullptr);
    kuvra_endclass(L);
    kuvra_beginclass(L, "Derived", baseRef, 0);
    kuvra_function(L, "Same", Answer);
    kuvra_endclass(L);
    lua_pop(L, 1);

    // The width assignment runs the setter inherited from Base. The new Answer goes into Derived
    // alone, so Base.Answer still gives 42.
    EXPECT_EQ(Run("Derived.width = 4 Derived.Answer = function() return 7 end"), "");
    EXPECT_EQ(Number("stored"), 4);
    EXPECT_EQ(Run("a = Derived.Answer() b = Base.Answer()"), "");
    EXPECT_EQ(Number("a"), 7);
    EXPECT_EQ(Number("b"), 42);
    EXPECT_EQ(Run("same = rawequal(Derived.Same, Base.Answer)"), "");
    lua_getglobal(L, "same");
    EXPECT_TRUE(lua_toboolean(L, -1)) << "one C function is one function value";
    lua_pop(L, 1);

    const char* refused[] = {"Derived.readonly = 1", "Base.readonly = 1", "Derived.nothing = 1"};
    for (const char* code : refused) EXPECT_NE(Run(code).find("does not exist or is read-only"), std::string::npos) << code;
    kuvra_setrefuse(L, Refused);
    g_refused = 0;
    for (const char* code : refused) EXPECT_EQ(Run(code), "") << code;
    EXPECT_EQ(g_refused, 3);
    // rawget bypasses the metatables, so nil shows that a refused name was not written into the
    // table itself.
    EXPECT_EQ(Run("assert(refusal == \"field or property 'Derived.nothing' does not exist or is read-only\")"
                  " assert(rawget(Derived, 'nothing') == nil and rawget(Base, 'readonly') == nil)"),
              "");
}

TEST_F(KuvraTest, ModulesReuseExistingTablesAndRefuseOthers) {
    ASSERT_TRUE(kuvra_beginmodule(L, nullptr));
    ASSERT_TRUE(kuvra_beginmodule(L, "M"));
    lua_pop(L, 1);
    ASSERT_TRUE(kuvra_beginmodule(L, "M"));
    lua_pushnumber(L, 1);
    lua_setfield(L, -2, "x");
    lua_pop(L, 1);
    EXPECT_EQ(Run("assert(M.x == 1) N = 3"), "");
    int top = lua_gettop(L);
    // N is a number and cannot serve as a module. The refusal pushes nothing, so a caller must not
    // pop after it.
    EXPECT_FALSE(kuvra_beginmodule(L, "N"));
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(KuvraTest, SameValueSameReferenceUntilReleased) {
    EXPECT_EQ(Run("f = function() end t = {}"), "");
    lua_getglobal(L, "f");
    int r1 = kuvraL_ref(L);
    lua_getglobal(L, "f");
    int r2 = kuvraL_ref(L);
    lua_getglobal(L, "t");
    int r3 = kuvraL_ref(L);
    EXPECT_EQ(r1, r2);
    EXPECT_NE(r1, r3);
    EXPECT_EQ(lua_gettop(L), 0);
    // r1 and r2 are one reference handed out twice, and a single release ends it: references are
    // not counted.
    kuvraL_unref(L, r1);
    kuvra_getref(L, r1);
    EXPECT_TRUE(lua_isnil(L, -1) || !lua_isfunction(L, -1));
    lua_pop(L, 1);
    lua_pushnil(L);
    EXPECT_EQ(kuvraL_ref(L), LUA_REFNIL);
}

TEST_F(KuvraTest, OneUserdataPerIdWhileItLives) {
    kuvra_pushnewudata(L, 0, 9);
    lua_setglobal(L, "u");
    ASSERT_TRUE(kuvra_pushudata(L, 9));
    lua_getglobal(L, "u");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_EQ(kuvra_rawnetobj(L, -1), 9);
    // The copies on the stack would keep the userdata alive, so they go before the collector runs.
    // The cache must not keep it alive either, or the next lookup would still succeed.
    lua_settop(L, 0);
    EXPECT_EQ(Run("u = nil collectgarbage('collect')"), "");
    EXPECT_FALSE(kuvra_pushudata(L, 9));
    EXPECT_EQ(lua_gettop(L), 0);
    // Other values are no host objects.
    lua_pushnumber(L, 9);
    kuvra_pushint64(L, 9);
    lua_newuserdata(L, 8);
    // The raw 8-byte block, the int64 and the number are no host objects, although two of them
    // hold the 9 used as an id above.
    EXPECT_EQ(kuvra_rawnetobj(L, -1), -1);
    EXPECT_EQ(kuvra_rawnetobj(L, -2), -1);
    EXPECT_EQ(kuvra_rawnetobj(L, -3), -1);
    kuvra_pushnull(L);
    EXPECT_EQ(kuvra_rawnetobj(L, -1), 1);
}

TEST_F(KuvraTest, ValueTablesCarryTheirTypeTag) {
    struct Case {
        void (*push)(lua_State*);
        int tag;
    } cases[] = {
        {[](lua_State* L) { kuvra_pushvec2(L, 1, 2); }, kValueVector2},
        {[](lua_State* L) { kuvra_pushvec3(L, 1, 2, 3); }, kValueVector3},
        {[](lua_State* L) { kuvra_pushvec4(L, 1, 2, 3, 4); }, kValueVector4},
        {[](lua_State* L) { kuvra_pushquat(L, 0, 0, 0, 1); }, kValueQuaternion},
        {[](lua_State* L) { kuvra_pushclr(L, 1, 0, 0, 1); }, kValueColor},
        {[](lua_State* L) { kuvra_pushlayermask(L, 8); }, kValueLayerMask},
        {[](lua_State* L) { lua_newtable(L); }, kValueNone},
        {[](lua_State* L) { lua_pushnumber(L, 1); }, kValueNone},
    };
    for (const Case& c : cases) {
        c.push(L);
        EXPECT_EQ(kuvra_getvaluetype(L, -1), c.tag);
        lua_pop(L, 1);
    }
    kuvra_pushvec3(L, 1.5f, -2, 3);
    float x, y, z;
    kuvra_tovec3(L, -1, &x, &y, &z);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2);
    EXPECT_EQ(z, 3);
    lua_pop(L, 1);
}

TEST_F(KuvraTest, ScriptValueLibrariesReplaceTheDefaults) {
    lua_settop(L, 0);
    EXPECT_EQ(kuvra_openlualibs(L), 1);  // nothing defined yet
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("Vector3"), std::string::npos);
    lua_settop(L, 0);
    EXPECT_EQ(Run("for _, n in ipairs({'Vector3','Vector2','Vector4','Color','Quaternion','LayerMask'}) do "
                  "_G[n] = {} _G[n].__index = _G[n] end function Vector3.Len(v) return v.x + v.y + v.z end"),
              "");
    EXPECT_EQ(kuvra_openlualibs(L), 0);
    // The pushed vector now has the script's Vector3 as its metatable, so Len is found through
    // __index and adds 1 + 2 + 3 = 6.
    kuvra_pushvec3(L, 1, 2, 3);
    lua_setglobal(L, "v");
    EXPECT_EQ(Run("len = v:Len()"), "");
    EXPECT_EQ(Number("len"), 6);
    EXPECT_EQ(Run("t = setmetatable({}, Vector3)"), "");
    lua_getglobal(L, "t");
    EXPECT_EQ(kuvra_getvaluetype(L, -1), kValueVector3);
}

TEST_F(KuvraTest, Int64ArithmeticWrapsAndRefusesDivisionByZero) {
    // The cases cover the edges of 64-bit arithmetic. The smallest value divided by -1 gives
    // itself, because its negation does not fit. The remainder takes the sign of the dividend, so
    // -7 % 2 is -1 where plain Lua numbers give 1. The 18-digit operands differ by 1, which
    // doubles could not show.
    struct Case {
        const char* expr;
        const char* text;
    } cases[] = {
        {"int64.new('9223372036854775807') + 1", "-9223372036854775808"},
        {"int64.new(7) * 6", "42"},
        {"int64.new('-9223372036854775808') / -1", "-9223372036854775808"},
        {"int64.new(-7) % 2", "-1"},
        {"-int64.new(5)", "-5"},
        {"int64.new('123456789012345678') - int64.new('123456789012345677')", "1"},
    };
    for (const Case& c : cases) {
        std::string code = std::string("r = tostring(") + c.expr + ")";
        ASSERT_EQ(Run(code.c_str()), "") << c.expr;
        lua_getglobal(L, "r");
        EXPECT_STREQ(lua_tostring(L, -1), c.text) << c.expr;
        lua_pop(L, 1);
    }
    EXPECT_NE(Run("x = int64.new(1) / 0"), "");
    EXPECT_EQ(Run("lt = int64.new(1) < int64.new(2) eq = int64.new(3) == int64.new(3)"), "");
    kuvra_pushint64(L, 5);
    EXPECT_TRUE(kuvra_isint64(L, -1));
    EXPECT_EQ(kuvra_toint64(L, -1), 5);
}

TEST_F(KuvraTest, DottedPathsStopAtNonTables) {
    EXPECT_EQ(Run("a = { b = { c = 3 }, n = 1 }"), "");
    struct Case {
        const char* path;
        bool table;
    } cases[] = {{"a", true}, {"a.b", true}, {"a.b.c", false}, {"a.n.x", false}, {"zz", false}, {"", false}};
    // pushluatable pushes only on success. a.b.c exists but is the number 3, and a.n.x would step
    // into a number, so both give false and leave the stack as it was.
    for (const Case& c : cases) {
        int top = lua_gettop(L);
        bool ok = kuvra_pushluatable(L, c.path);
        EXPECT_EQ(ok, c.table) << c.path;
        EXPECT_EQ(lua_gettop(L), top + (ok ? 1 : 0)) << c.path;
        lua_settop(L, top);
    }
    EXPECT_TRUE(kuvra_getpath(L, "a.b.c"));
    EXPECT_EQ(lua_tonumber(L, -1), 3);
    lua_pop(L, 1);
    // Unlike pushluatable, getpath leaves a nil behind when it fails, so the caller pops in both
    // cases.
    EXPECT_FALSE(kuvra_getpath(L, "a.n.x"));
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(KuvraTest, TracebackHandlerAppendsTheStack) {
    EXPECT_EQ(Run("function f() error('deep') end"), "");
    lua_getglobal(L, "f");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    // beginpcall puts the handler at index 1 and the referenced function above it, ready for
    // lua_pcall. On failure the function is replaced by the handler's message, which holds the
    // error text and the traceback.
    int handler = kuvra_beginpcall(L, ref);
    EXPECT_EQ(handler, 1);
    ASSERT_NE(lua_pcall(L, 0, 0, handler), 0);
    std::string msg = lua_tostring(L, -1);
    EXPECT_NE(msg.find("deep"), std::string::npos);
    EXPECT_NE(msg.find("stack traceback"), std::string::npos);
}

// The key is argument 2, so acc[21] gives 42.
int ThisGet(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, 2) * 2);
    return 1;
}
int ThisSet(lua_State* L) {
    lua_pushvalue(L, 3);
    lua_setglobal(L, "set_value");
    return 0;
}

TEST_F(KuvraTest, IndexerAccessorCallsGetterAndSetter) {
    lua_pushnumber(L, 1);
    kuvra_bindthis(L, ThisGet, ThisSet);
    lua_setglobal(L, "acc");
    EXPECT_EQ(Run("r = acc[21] acc[1] = 'v'"), "");
    EXPECT_EQ(Number("r"), 42);
    lua_getglobal(L, "set_value");
    EXPECT_STREQ(lua_tostring(L, -1), "v");
}

}  // namespace
}  // namespace native
