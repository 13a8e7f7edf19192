// Stack values: every push and read kind, overload tests, integer rules,
// errors of the checks and the script utility functions.
#include <cmath>
#include <functional>

#include "script/LuaFunction.h"
#include "script/LuaStack.h"
#include "script/LuaTable.h"
#include "script/ObjectTranslator.h"
#include "tests/script/LuaTestSupport.h"

namespace wc::test {
namespace {

// The classes cover the relations the checks must tell apart: Dog derives from Animal, Puppy from
// Dog, and Stone has nothing to do with them, so it is refused wherever an Animal or Dog is asked
// for.
struct Animal {
    virtual ~Animal() = default;
};
struct Dog : Animal {};
struct Puppy : Dog {};  // no class of its own
struct Stone {};
// The values are neither 0 nor consecutive, so a default or a position passed off as the value
// would fail the round trip.
enum class Mode : int { A = 3, B = 7 };

// Fixture with three classes registered in the outermost module, which makes them Lua globals that
// scripts can name, such as Dog.
class StackTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        state->BeginModule(nullptr);
        state->BeginClass<Animal>("Animal");
        state->EndClass();
        // Names Animal as the base and comes after it, so the base is already registered when Dog
        // refers to it.
        state->BeginClass<Dog, Animal>("Dog");
        state->EndClass();
        state->BeginClass<Stone>("Stone");
        state->EndClass();
        state->EndModule();
        // Gives Puppy a place in the type tree without registering a class for scripts, the state
        // that the unregistered subclass test depends on.
        LuaType::Declare<Puppy, Dog>();
    }
    // Runs f as a script-called function through the guard; the error text or "".
    std::string Guarded(int (*f)(lua_State*)) {
        lua_pushcfunction(L, f);
        if (lua_pcall(L, 0, 0, 0) == 0) return "";
        std::string e = lua_tostring(L, -1);
        lua_pop(L, 1);
        return e;
    }
};

// Runs every case through the same steps: push, check that exactly one slot was added, read the
// top slot back, restore the height. Cases therefore cannot disturb each other.
TEST_F(StackTest, EveryKindRoundTrips) {
    auto dog = std::make_shared<Dog>();
    struct Case {
        const char* name;
        std::function<void()> push;
        std::function<void()> check;  // reads the value on top
    };
    // Several values sit at a limit. 9007199254740993 is 2^53 + 1, which a double cannot hold, so
    // it would come back changed if it crossed as a plain number. 200 does not fit a signed byte,
    // and the string with a zero byte would be cut if its length were lost.
    std::vector<Case> cases = {
        {"nil", [&] { LuaStack::Push(L, nullptr); }, [&] { EXPECT_TRUE(LuaStack::ToVarObject(L, -1).IsNil()); }},
        {"bool", [&] { LuaStack::Push(L, true); }, [&] { EXPECT_TRUE(LuaStack::Check<bool>(L, -1)); }},
        {"int", [&] { LuaStack::Push(L, -12); }, [&] { EXPECT_EQ(LuaStack::Check<int>(L, -1), -12); }},
        {"uint8", [&] { LuaStack::Push(L, static_cast<unsigned char>(200)); },
         [&] { EXPECT_EQ(LuaStack::Check<unsigned char>(L, -1), 200); }},
        {"float", [&] { LuaStack::Push(L, 0.25f); }, [&] { EXPECT_EQ(LuaStack::Check<float>(L, -1), 0.25f); }},
        {"double", [&] { LuaStack::Push(L, 1e300); }, [&] { EXPECT_EQ(LuaStack::Check<double>(L, -1), 1e300); }},
        {"enum", [&] { LuaStack::Push(L, Mode::B); }, [&] { EXPECT_EQ(LuaStack::Check<Mode>(L, -1), Mode::B); }},
        {"int64", [&] { LuaStack::Push(L, std::int64_t{9007199254740993LL}); },
         [&] { EXPECT_EQ(LuaStack::Check<std::int64_t>(L, -1), 9007199254740993LL); }},
        {"string with zero", [&] { LuaStack::Push(L, std::string("a\0b", 3)); },
         [&] { EXPECT_EQ(LuaStack::Check<std::string>(L, -1), std::string("a\0b", 3)); }},
        {"null C string", [&] { LuaStack::Push(L, static_cast<const char*>(nullptr)); },
         [&] { EXPECT_EQ(LuaStack::CheckString(L, -1), std::nullopt); }},
        {"bytes", [&] { LuaStack::Push(L, LuaByteBuffer{std::make_shared<std::vector<unsigned char>>(3, 0)}); },
         [&] { EXPECT_EQ(LuaStack::CheckByteBuffer(L, -1).buffer->size(), 3u); }},
        {"vector2", [&] { LuaStack::Push(L, LuaVector2{1, 2}); },
         [&] { EXPECT_EQ(LuaStack::CheckVector2(L, -1), (LuaVector2{1, 2})); }},
        {"vector3", [&] { LuaStack::Push(L, engine::Vector3(1, 2, 3)); },
         [&] { EXPECT_EQ(LuaStack::CheckVector3(L, -1), (LuaVector3{1, 2, 3})); }},
        {"vector4", [&] { LuaStack::Push(L, LuaVector4{1, 2, 3, 4}); },
         [&] { EXPECT_EQ(LuaStack::Check<LuaVector4>(L, -1), (LuaVector4{1, 2, 3, 4})); }},
        {"quaternion", [&] { LuaStack::Push(L, LuaQuaternion{0, 0, 1, 0}); },
         [&] { EXPECT_EQ(LuaStack::CheckQuaternion(L, -1), (LuaQuaternion{0, 0, 1, 0})); }},
        {"color", [&] { LuaStack::Push(L, engine::Color(1, 0.5f, 0, 1)); },
         [&] { EXPECT_EQ(LuaStack::CheckColor(L, -1), (LuaColor{1, 0.5f, 0, 1})); }},
        {"layer mask", [&] { LuaStack::Push(L, LuaLayerMask{256}); },
         [&] { EXPECT_EQ(LuaStack::CheckLayerMask(L, -1).value, 256); }},
        {"ray", [&] { LuaStack::Push(L, LuaRay{{1, 2, 3}, {0, 0, 1}}); },
         [&] { EXPECT_EQ(LuaStack::CheckRay(L, -1), (LuaRay{{1, 2, 3}, {0, 0, 1}})); }},
        {"bounds", [&] { LuaStack::Push(L, LuaBounds{{0, 1, 0}, {2, 2, 2}}); },
         [&] { EXPECT_EQ(LuaStack::CheckBounds(L, -1), (LuaBounds{{0, 1, 0}, {2, 2, 2}})); }},
        {"host object", [&] { LuaStack::Push(L, dog); },
         [&] { EXPECT_EQ(LuaStack::CheckObjectAs<Animal>(L, -1).get(), static_cast<Animal*>(dog.get())); }},
        {"host type", [&] { LuaStack::Push(L, LuaType::Of<Dog>()); },
         [&] { EXPECT_EQ(LuaStack::ToObject(L, -1).As<LuaType>(), LuaType::Of<Dog>()); }},
        {"array", [&] { LuaStack::Push(L, std::make_shared<LuaArrayOf<int>>(std::vector<int>{4, 5})); },
         [&] { EXPECT_EQ(LuaStack::CheckObjectArray(L, -1)->size(), 2u); }},
        {"values as table", [&] { LuaStack::Push(L, LuaValues{LuaValue(1), LuaValue("x")}); },
         [&] {
             // A list of values is pushed as an ordinary Lua table and read back as an array,
             // keeping count and order: index 1 here is the second value, "x".
             auto v = LuaStack::CheckObjectArray(L, -1);
             ASSERT_EQ(v->size(), 2u);
             EXPECT_EQ((*v)[1].String(), "x");
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        int top = lua_gettop(L);
        c.push();
        // A push that left nothing or something extra would make the check read the wrong slot, so
        // the case stops here.
        ASSERT_EQ(lua_gettop(L), top + 1);
        c.check();
        lua_settop(L, top);
    }
    // Value tables read back as values through the generic reader too.
    LuaStack::Push(L, LuaVector3{4, 5, 6});
    EXPECT_EQ(*LuaStack::ToVarObject(L, -1).Get<LuaVector3>(), (LuaVector3{4, 5, 6}));
    lua_settop(L, 0);
}

TEST_F(StackTest, HandlesCrossAsTheirScriptValues) {
    Run("function f() return 'called' end t = { k = 1 }");
    auto f = state->GetFunction("f");
    LuaStack::Push(L, f);
    EXPECT_TRUE(lua_isfunction(L, -1));
    // Reading the function back finds the existing handle and adds a use to it, which is why two
    // Dispose calls follow below.
    auto back = LuaStack::CheckLuaFunction(L, -1);
    EXPECT_EQ(back, f);  // the same handle for the same function
    lua_pop(L, 1);
    f->Dispose();
    f->Dispose();
    LuaStack::Push(L, f);
    EXPECT_TRUE(lua_isnil(L, -1));  // a released handle pushes nil
    lua_pop(L, 1);
    lua_getglobal(L, "t");
    auto t = LuaStack::CheckLuaTable(L, -1);
    EXPECT_EQ(t->Get("k").Number(), 1);
    lua_pop(L, 1);
}

TEST_F(StackTest, IntegersRoundHalfToEvenAndRefuseOverflow) {
    struct Case {
        double in;
        int out;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {1e9, 1000000000}};
    for (auto c : cases) {
        lua_pushnumber(L, c.in);
        EXPECT_EQ(LuaStack::CheckInteger<std::int32_t>(L, -1), c.out) << c.in;
        lua_pop(L, 1);
    }
    // 3e9 and -3e9 lie outside the 32-bit range, which ends near 2.147e9 on both sides, and NaN
    // and infinity have no integer value at all. They are refused, not wrapped or clamped.
    for (double bad : std::initializer_list<double>{3e9, -3e9, std::nan(""), INFINITY}) {
        lua_pushnumber(L, bad);
        EXPECT_THROW(LuaStack::CheckInteger<std::int32_t>(L, -1), LuaStackError) << bad;
        lua_pop(L, 1);
    }
    // 256 is one more than an unsigned char holds; wrapping would have turned it into 0.
    lua_pushnumber(L, 256);
    EXPECT_THROW(LuaStack::CheckInteger<unsigned char>(L, -1), LuaStackError);
    // The largest 64-bit signed value is about 9.22e18, so this is just beyond it.
    lua_pushnumber(L, 9.3e18);
    EXPECT_THROW(LuaStack::CheckInteger<std::int64_t>(L, -1), LuaStackError);
    lua_pushliteral(L, "x");
    EXPECT_THROW(LuaStack::CheckInteger<int>(L, -1), LuaStackError);
    EXPECT_EQ(LuaStack::ToInteger<int>(L, -1), 0);  // To forms read non-numbers as 0
    lua_settop(L, 0);
}

TEST_F(StackTest, OverloadTests) {
    Run(R"(
        vals = { num = 1, str = 's', bool = true, tbl = {}, fn = print, v3 = nil }
    )");
    auto dog = std::make_shared<Dog>();
    auto stone = std::make_shared<Stone>();
    // One argument on the stack, the host type a signature asks for, and whether the two fit.
    struct Case {
        const char* name;
        std::function<void()> push;
        const LuaType* type;
        bool match;
    };
    // Each of these puts exactly one value on the stack, so the tested argument is always the top
    // one.
    auto pushNumber = [&] { lua_pushnumber(L, 1); };
    auto pushString = [&] { lua_pushliteral(L, "s"); };
    auto pushBool = [&] { lua_pushboolean(L, 1); };
    auto pushNil = [&] { lua_pushnil(L); };
    auto pushTable = [&] { lua_newtable(L); };
    auto pushFn = [&] { lua_getglobal(L, "print"); };
    auto pushVec = [&] { LuaStack::Push(L, LuaVector3{1, 2, 3}); };
    auto pushDog = [&] { LuaStack::Push(L, dog); };
    auto pushStone = [&] { LuaStack::Push(L, stone); };
    auto pushInt64 = [&] { LuaStack::Push(L, std::int64_t{5}); };
    // A number fits many targets, bool and string among them, but a string does not fit int, so a
    // binding has to try the closer signature first. Nil fits a class but not a bool or a vector.
    // A plain table is no vector, and a LuaVector3 table is not taken for a LuaVector2.
    std::vector<Case> cases = {
        {"number as int", pushNumber, LuaType::Of<int>(), true},
        {"number as enum", pushNumber, LuaType::Of<Mode>(), true},
        {"number as bool", pushNumber, LuaType::Of<bool>(), true},
        {"number as string", pushNumber, LuaType::Of<std::string>(), true},
        {"number as object", pushNumber, LuaType::Root(), true},
        {"number as Dog", pushNumber, LuaType::Of<Dog>(), false},
        {"string as string", pushString, LuaType::Of<std::string>(), true},
        {"string as bytes", pushString, ByteArrayType(), true},
        {"string as int", pushString, LuaType::Of<int>(), false},
        {"bool as bool", pushBool, LuaType::Of<bool>(), true},
        {"bool as int", pushBool, LuaType::Of<int>(), false},
        {"nil as Dog", pushNil, LuaType::Of<Dog>(), true},
        {"nil as bool", pushNil, LuaType::Of<bool>(), false},
        {"nil as vector", pushNil, LuaType::Of<LuaVector3>(), false},
        {"table as LuaTable", pushTable, LuaTableType(), true},
        {"table as vector", pushTable, LuaType::Of<LuaVector3>(), false},
        {"vector table as vector", pushVec, LuaType::Of<LuaVector3>(), true},
        {"vector table as vector2", pushVec, LuaType::Of<LuaVector2>(), false},
        {"function as LuaFunction", pushFn, LuaFunctionType(), true},
        {"function as LuaTable", pushFn, LuaTableType(), false},
        {"Dog as Dog", pushDog, LuaType::Of<Dog>(), true},
        {"Dog as Animal", pushDog, LuaType::Of<Animal>(), true},
        {"Stone as Animal", pushStone, LuaType::Of<Animal>(), false},
        {"Animal-less Dog as Stone", pushDog, LuaType::Of<Stone>(), false},
        {"int64 as long", pushInt64, LuaType::Of<std::int64_t>(), true},
        {"int64 as Dog", pushInt64, LuaType::Of<Dog>(), false},
    };
    for (auto& c : cases) {
        c.push();
        // The check is given the absolute index of the argument, here the current top.
        EXPECT_EQ(TypeChecker::CheckType(L, c.type, lua_gettop(L)), c.match) << c.name;
        lua_settop(L, 0);
    }
    // Several positions at once, as a binding picks among signatures.
    LuaStack::Push(L, dog);
    lua_pushboolean(L, 1);
    // Types are matched in order from position 1: the Dog passes as an Animal and the boolean as a
    // bool.
    EXPECT_TRUE((TypeChecker::CheckTypes<Animal, bool>(L, 1)));
    EXPECT_FALSE((TypeChecker::CheckTypes<Animal, Dog>(L, 1)));
    // Only the listed positions are looked at, so the extra boolean does not spoil the match.
    // Telling signatures of different length apart needs a separate check of the argument count.
    EXPECT_TRUE((TypeChecker::CheckTypes<Animal>(L, 1)));
    lua_settop(L, 0);
}

TEST_F(StackTest, UnregisteredSubclassIsLoggedAndPushedAsNil) {
    LuaStack::Push(L, std::make_shared<Puppy>());
    // Nil still fills the slot, so the number of values on the stack is the same as for a
    // successful push.
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_EQ(Count(1, "Type test.Puppy not wrap to lua"), 1);
    lua_settop(L, 0);
}

// A binding body that accepts a Dog or nil as its first argument; anything else makes CheckObject
// throw.
int WrongClass(lua_State* L) {
    LuaStack::CheckObject(L, 1, LuaType::Of<Dog>());
    return 0;
}
int NeedsNumber(lua_State* L) {
    // A local with a destructor that must run when the check below throws. A Lua error raised
    // directly could jump over it, so the guard has to let the C++ exception unwind first.
    std::string alive = "destructors run before the error is raised";
    LuaStack::CheckNumber(L, 1);
    return 0;
}
// Accepts exactly two arguments, whatever their types.
int ArgCount(lua_State* L) {
    LuaStack::CheckArgsCount(L, 2);
    return 0;
}

TEST_F(StackTest, CheckFailuresBecomeLuaErrorsThroughTheGuard) {
    // Guard turns a function that may throw into one Lua can call. An exception leaves as a Lua
    // error, so a script can catch it with pcall, as the script below does.
    lua_pushcfunction(L, LuaStack::Guard<WrongClass>);
    lua_setglobal(L, "wrong");
    lua_pushcfunction(L, LuaStack::Guard<NeedsNumber>);
    lua_setglobal(L, "needs");
    lua_pushcfunction(L, LuaStack::Guard<ArgCount>);
    lua_setglobal(L, "two");
    LuaStack::Push(L, std::make_shared<Stone>());
    lua_setglobal(L, "stone");
    // Each pcall stores its status and message in globals for the checks after it. The last one
    // passes nil where a Dog is expected, which is allowed, so ok4 is true.
    Run(R"(
        ok1, e1 = pcall(wrong, stone)
        ok2, e2 = pcall(needs, 'text')
        ok3, e3 = pcall(two, 1, 2, 3)
        ok4 = pcall(wrong, nil)
    )");
    EXPECT_FALSE((*state)["ok1"].Bool());
    // The message names both the type asked for and the type of the object actually passed, not
    // just that it is a host object.
    EXPECT_NE((*state)["e1"].String().find("test.Dog expected, got test.Stone"), std::string::npos);
    EXPECT_NE((*state)["e2"].String().find("bad argument #1"), std::string::npos);
    EXPECT_NE((*state)["e2"].String().find("number expected, got string"), std::string::npos);
    EXPECT_NE((*state)["e3"].String().find("no overload for method takes '3' arguments"), std::string::npos);
    EXPECT_EQ(Count(1, "no overload for method takes '3' arguments"), 1);  // the exception logs itself
    EXPECT_TRUE((*state)["ok4"].Bool());
}

TEST_F(StackTest, ScriptUtilities) {
    // The test and the script share this array, so a write from the script can be seen on
    // bytes->items afterwards.
    auto bytes = std::make_shared<LuaByteArray>(std::vector<unsigned char>{'h', 'i', 0, '!'});
    LuaStack::Push(L, bytes);
    lua_setglobal(L, "bytes");
    LuaStack::Push(L, std::make_shared<Dog>());
    lua_setglobal(L, "dog");
    // The text s is taken before bytes[3] is overwritten, so it still ends in '!'. The array
    // counts from 0 and the table from ToTable counts from 1, so the 63 written to bytes[3] is
    // read as t[4]. Index 9 is past the four items and raises an error.
    Run(R"(
        s = kuvra.tolstring(bytes)
        bad = pcall(kuvra.tolstring, 5)
        dogtype = tostring(kuvra.typeof(Dog))
        sametype = kuvra.typeof(Dog) == kuvra.typeof(dog)
        first = bytes[0] len = bytes.Length
        bytes[3] = 63
        t = bytes:ToTable() t4 = t[4]
        oob = pcall(function() bytes[9] = 1 end)
    )");
    // The explicit length 4 keeps the zero byte and the character after it in the expected text.
    EXPECT_EQ((*state)["s"].String(), std::string("hi\0!", 4));
    EXPECT_FALSE((*state)["bad"].Bool());
    EXPECT_EQ((*state)["dogtype"].String(), "test.Dog");
    EXPECT_TRUE((*state)["sametype"].Bool());
    EXPECT_EQ((*state)["first"].Number(), 'h');
    EXPECT_EQ((*state)["len"].Number(), 4);
    // 63 is the character code of '?', so the write from Lua reached the array owned here.
    EXPECT_EQ(bytes->items[3], '?');
    EXPECT_EQ((*state)["t4"].Number(), '?');
    EXPECT_FALSE((*state)["oob"].Bool());
    // An ordinary table belongs to no registered class: this is logged, and the script is not
    // stopped.
    Run("nothing = kuvra.typeof({})");
    EXPECT_EQ(Count(1, "type not register to lua"), 1);
}

}  // namespace
}  // namespace wc::test

namespace wc::test {
namespace {

TEST_F(StackTest, HitsAndTouchesGoThroughTheScriptConstructors) {
    // The source must be in place before Start, which loads core/global.lua; the RaycastHit and
    // Touch constructors used below are available only after that.
    files["core/global.lua"] = CoreGlobal();
    state->Start();
    LuaRaycastHit hit;
    hit.distance = 2.5f;
    hit.point = {1, 2, 3};
    hit.normal = {0, 1, 0};
    // The normal is set above but not asked for, so it does not cross. In the script h[2] holds
    // the distance 2.5 and h[4] the point, while h[1] and h[3] stay nil.
    LuaStack::Push(L, hit, 1 << 2);  // point only (distance always)
    lua_setglobal(L, "h");
    LuaTouch touch;
    touch.fingerId = 4;
    touch.position = {10, 20};
    touch.deltaPosition = {1, 1};
    // The finger id crosses although the flag names only the position; the delta set above is left
    // out, so t[3] is nil.
    LuaStack::Push(L, touch, 2);  // position only
    lua_setglobal(L, "t");
    Run(R"(
        -- the constructors store their arguments in order
        hit_ok = getmetatable(h) == RaycastHit and h[1] == nil and h[2] == 2.5 and h[3] == nil
                 and h[4].y == 2
        touch_ok = getmetatable(t) == Touch and t[1] == 4 and t[2].x == 10 and t[3] == nil and t[4] == nil
    )");
    EXPECT_TRUE((*state)["hit_ok"].Bool());
    EXPECT_TRUE((*state)["touch_ok"].Bool());
    // The generic push of a layer mask is its number.
    LuaStack::Push(L, LuaValue(LuaLayerMask{8}));
    EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);
    // Pushed by its own type the same mask becomes a table, so scripts see a different kind of
    // value depending on which push a binding uses.
    LuaStack::Push(L, LuaLayerMask{8});
    EXPECT_EQ(lua_type(L, -1), LUA_TTABLE);
    lua_settop(L, 0);
}

}  // namespace
}  // namespace wc::test
