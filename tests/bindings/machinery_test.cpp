// The binding function family on host classes made for the test: argument
// conversions, overload choice, result pushes, value-type write-back, the
// fixed entries and every failure text.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

#include "bindings/Binding.h"
#include "engine/core/GameObject.h"
#include "script/LuaState.h"
#include "tests/bindings/BindingFixture.h"

namespace bindtest {
namespace {

using namespace wc;
using namespace wc::bind;

// The values are neither zero-based nor consecutive, so a test can tell an enumerator's number
// from its position: B has to cross as 7, not as 1.
enum class Mode : int { A = 3, B = 7 };

// Each instance method writes what it received into seen as text, which scripts read back as
// p.seen. The tests clear it before a call, so an empty text afterwards means the host method was
// not reached.
struct Probe {
    std::string seen;  // what the last call received
    int width = 5;

    void SetScale(float s) { seen = "SetScale " + Num(s); }
    void Num1(double d) { seen = Num(d); }
    void Int1(int i) { seen = std::to_string(i); }
    void Bool1(bool b) { seen = b ? "true" : "false"; }
    // An absent text is recorded as a marker of its own, which keeps nil apart from an empty
    // string.
    void Str1(std::optional<std::string> s) { seen = s ? *s : "<null>"; }
    void Mode1(Mode m) { seen = std::to_string(static_cast<int>(m)); }
    void Go1(engine::GameObject* go) { seen = go ? go->name() : "<null>"; }
    void Fail() { throw std::runtime_error("boom"); }
    void Tint(engine::Color c) { seen = Num(c.r) + " " + Num(c.g) + " " + Num(c.b) + " " + Num(c.a); }
    void Move(engine::Vector2 v) { seen = Num(v.x) + " " + Num(v.y); }
    void Turn(engine::Quaternion q) { seen = Num(q.x) + " " + Num(q.y) + " " + Num(q.z) + " " + Num(q.w); }
    // %g drops trailing zeros and keeps six significant digits, so 2.0 is recorded as "2" and 0.25
    // as "0.25". The longest such text of a double is well under the 32 bytes of the buffer.
    static std::string Num(double d) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", d);
        return b;
    }
};
// Has no members because it only serves as an instance of the wrong class, handed in where a Probe
// is wanted.
struct Other {};

// PickName and PickId take the same number of arguments and differ only in the type of the first,
// so the choice between them rests on types. They are registered in both orders, which makes the
// order of trial visible.
void PickName(Probe& p, std::string_view name, float v) { p.seen = "name:" + std::string(name) + " " + Probe::Num(v); }
void PickId(Probe& p, int id, float v) { p.seen = "id:" + std::to_string(id) + " " + Probe::Num(v); }
// Count1 and Count2 differ in their number of parameters alone, so the number of arguments settles
// the choice before a type is looked at.
void Count1(Probe& p, double) { p.seen = "1"; }
void Count2(Probe& p, double, double b) { p.seen = "2 " + Probe::Num(b); }

// Record for functions that have no Probe to write to. It also keeps a copy of seen that can be
// checked after the object itself has left the object table.
std::string g_static;
void AddChildObj(engine::GameObject*) { g_static = "object"; }
void AddChildBool(bool) { g_static = "bool"; }
void AddChildObjBool(engine::GameObject*, bool) { g_static = "object,bool"; }
// Records a null second object separately, because a nil that reached the boolean form instead
// would otherwise be hard to tell apart.
void AddChildObjObj(engine::GameObject*, engine::GameObject* b) { g_static = b ? "object,object" : "object,nil"; }

// A trailing parameter list after a fixed part.
void Listed(Probe& p, std::string_view head, Rest rest) {
    // The list keeps its nils: for the values 1, nil and 'z' the count is 3 and the marks are n,
    // nil and x, where x stands for whatever is neither a number nor nil.
    p.seen = std::string(head) + ":" + std::to_string(rest.values.size());
    for (const LuaValue& v : rest.values) p.seen += v.Is<double>() ? " n" : v.IsNil() ? " nil" : " x";
}

// Drops its own object from the object table, then keeps using it.
void ReleaseSelf(Probe& p) {
    // From here on the object table no longer holds the object, so only the running call can keep
    // it alive. Sixty-four characters exceed the usual in-place buffer of a string, so the
    // assignment works on heap memory and not just on the object's own bytes.
    LuaScriptMgr::ReleaseLuaObj(&p);
    p.seen.assign(64, 'r');
    g_static = p.seen;
}

// Runs a script function (which may drop this object), then uses the object.
void RunThen(Probe& p, LuaFunctionPtr f) {
    // The function pointer is null when the script passed no usable function, hence the test
    // before the call.
    if (f) f->Call();
    p.seen.assign(64, 'n');
    g_static = p.seen;
}

// The tuple is spread into separate Lua results, so the script receives two values and not one
// table.
std::tuple<std::string, double> Pair(Probe&) { return {"digest", 2}; }
Mode GetMode(Probe&) { return Mode::B; }
// The value does not fit in 32 bits but is below 2^53, so a Lua number held as a double can still
// represent it exactly.
std::int64_t Big(Probe&) { return 1234567890123LL; }
// Hands back the very pointer it was given, which lets a test compare the script's argument with
// the result by identity.
engine::GameObject* GetGo(Probe&, engine::GameObject* go) { return go; }

// Each script value type through a bound function and back.
template <class T> T Echo(Probe&, T v) { return v; }

std::shared_ptr<Probe> NewProbe() { return std::make_shared<Probe>(); }
std::shared_ptr<Probe> NewProbeWidth(int w) {
    auto p = std::make_shared<Probe>();
    p->width = w;
    return p;
}
std::shared_ptr<Other> NewOther() { return std::make_shared<Other>(); }

// A host type marked as a value type. The defaulted comparison looks at both coordinates, so two
// separately made points with the same coordinates are equal, unlike two Probes.
struct Point {
    static constexpr bool kLuaValueType = true;
    float x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
Point NewPoint() { return {}; }
Point NewPointXY(float x, float y) { return {x, y}; }
float PointSum(Point& p) { return p.x + p.y; }

// A process-wide variable behind Probe.level. A test that writes it has to put 1.5 back, since
// later tests read that starting value.
float g_level = 1.5f;
// Bound as a variable through a getter alone, which is what makes Probe.version read-only for
// scripts.
int ProbeVersion() { return 3; }

// An indexer and two nested callback types, one of them registered.
struct HitCheck {};
// Mixes the object's state with the key so that one number proves both arrived: width 4 and key 7
// give 407.
double KeyRead(Probe& p, int key) { return p.width * 100 + key; }
void KeyWrite(Probe& p, int key, int value) { p.seen = std::to_string(key) + "=" + std::to_string(value); }

class MachineryTest : public BindingTest {
protected:

    // The types are declared first because the registrations below look them up through
    // LuaType::Of. The declared names are also the ones that appear in error texts, such as
    // "Probe.HitCheck".
    void RegisterMore(LuaState& s) override {
        LuaType::Declare<Probe>("Probe");
        LuaType::Declare<Other>("Other");
        LuaType::Declare<Point, std::nullptr_t>("Point");
        LuaType::Declare<HitCheck>("Probe.HitCheck");

        // The null module puts the classes among the globals, so scripts write Probe and Point
        // without a prefix.
        s.BeginModule(nullptr);
        // Within one Fn the order of the functions is the order in which overloads are tried. Pick
        // lists PickName first and PickId lists PickId first, and the overload test depends on
        // that difference, so do not sort these lists.
        Register(s, ClassReg{LuaType::Of<Probe>(), LuaType::Root(), "Probe", false,
                             {
                                 Fn<Probe, "SetScale", &Probe::SetScale>(),
                                 Fn<Probe, "Num", &Probe::Num1>(),
                                 Fn<Probe, "Int", &Probe::Int1>(),
                                 Fn<Probe, "Bool", &Probe::Bool1>(),
                                 Fn<Probe, "Str", &Probe::Str1>(),
                                 Fn<Probe, "Mode", &Probe::Mode1>(),
                                 Fn<Probe, "Go", &Probe::Go1>(),
                                 Fn<Probe, "Fail", &Probe::Fail>(),
                                 Fn<Probe, "Tint", &Probe::Tint>(),
                                 Fn<Probe, "Move", &Probe::Move>(),
                                 Fn<Probe, "Turn", &Probe::Turn>(),
                                 Fn<Probe, "Pick", &PickName, &PickId>(),
                                 Fn<Probe, "PickId", &PickId, &PickName>(),
                                 Fn<Probe, "Count", &Count1, &Count2>(),
                                 Fn<Probe, "AddChild", &AddChildObj, &AddChildBool, &AddChildObjBool,
                                    &AddChildObjObj>(),
                                 Fn<Probe, "Pair", &Pair>(),
                                 Fn<Probe, "ReleaseSelf", &ReleaseSelf>(),
                                 Fn<Probe, "RunThen", &RunThen>(),
                                 Fn<Probe, "Listed", &Listed>(),
                                 Fn<Probe, "GetMode", &GetMode>(),
                                 Fn<Probe, "Big", &Big>(),
                                 Fn<Probe, "GetGo", &GetGo>(),
                                 Fn<Probe, "EchoVector2", &Echo<LuaVector2>>(),
                                 Fn<Probe, "EchoVector3", &Echo<LuaVector3>>(),
                                 Fn<Probe, "EchoVector4", &Echo<LuaVector4>>(),
                                 Fn<Probe, "EchoColor", &Echo<LuaColor>>(),
                                 Fn<Probe, "EchoQuaternion", &Echo<LuaQuaternion>>(),
                                 Fn<Probe, "EchoRay", &Echo<LuaRay>>(),
                                 Fn<Probe, "EchoBounds", &Echo<LuaBounds>>(),
                                 Fn<Probe, "EchoHit", &Echo<LuaRaycastHit>>(),
                                 Fn<Probe, "EchoTouch", &Echo<LuaTouch>>(),
                                 Ctor<Probe, &NewProbe, &NewProbeWidth>(),
                                 EqEntry<Probe>(),
                                 ToStringFn(),
                                 Var<Probe, "seen", &Probe::seen>(),
                                 Var<Probe, "width", &Probe::width>(),
                                 Var<Probe, "level", &g_level>(),
                                 Var<Probe, "version", &ProbeVersion>(),
                                 Indexer<Probe, &KeyRead, &KeyWrite>(),
                                 Delegate<"HitCheck", HitCheck>(),
                                 Delegate<"OnDone", LuaAction>(),
                                 ClassTypeEntry<Probe>(),
                             }});
        DelegateFactory::Create<LuaAction>(nullptr);  // names the callback type
        Register(s, ClassReg{LuaType::Of<LuaAction>(), LuaType::Root(), "Action", false, {}});
        // The only constructor takes no arguments, so Other.New(1) matches nothing and yields the
        // constructor's failure text.
        Register(s, ClassReg{LuaType::Of<Other>(), LuaType::Root(), "Other", false, {Ctor<Other, &NewOther>()}});
        // Point has no base type, where the other classes here name the root. It also has no
        // read-only entry: both fields can be set by scripts.
        Register(s, ClassReg{LuaType::Of<Point>(), nullptr, "Point", false,
                             {
                                 Fn<Point, "Sum", &PointSum>(),
                                 Ctor<Point, &NewPoint, &NewPointXY>(),
                                 EqEntry<Point>(),
                                 Var<Point, "x", &Point::x>(),
                                 Var<Point, "y", &Point::y>(),
                             }});
        s.EndModule();
    }
};

// Passes one script value at a time to a one-parameter method and checks what the host received
// and what was logged. A value that cannot be converted is logged and replaced by a default (0,
// false or null), and the host method still runs.
TEST_F(MachineryTest, ArgumentConversions) {
    struct Case {
        const char* method;
        const char* argument;
        const char* received;
        const char* logged;  // "" for none
    };
    // Numbers for an int lose their fraction toward zero and are then held to the range:
    // -2147483648.9 becomes -2147483648 and 2147483648 becomes 2147483647. 0/0 is not a number and
    // reads as 0. Text that spells a number counts as one, and a number counts as text.
    const Case cases[] = {
        {"Int", "2.7", "2", ""},
        {"Int", "-2.7", "-2", ""},
        {"Int", "1e300", "2147483647", ""},
        {"Int", "-1e300", "-2147483648", ""},
        {"Int", "0/0", "0", ""},
        {"Int", "2147483647", "2147483647", ""},
        {"Int", "2147483647.9", "2147483647", ""},
        {"Int", "2147483648", "2147483647", ""},
        {"Int", "-2147483648", "-2147483648", ""},
        {"Int", "-2147483648.9", "-2147483648", ""},
        {"Int", "-2147483649", "-2147483648", ""},
        {"Int", "1/0", "2147483647", ""},
        {"Int", "-1/0", "-2147483648", ""},
        {"Int", "-0.5", "0", ""},
        {"Int", "0", "0", ""},
        {"Int", "'12'", "12", ""},
        {"Int", "'x'", "0", "number expected, got string"},
        {"Int", "nil", "0", "number expected, got nil"},
        {"Num", "'2.5'", "2.5", ""},
        {"Num", "true", "0", "number expected, got boolean"},
        {"Num", "{}", "0", "number expected, got table"},
        {"Bool", "true", "true", ""},
        {"Bool", "1", "false", "boolean expected, got number"},
        {"Bool", "nil", "false", "boolean expected, got nil"},
        {"Str", "'a'", "a", ""},
        {"Str", "7", "7", ""},
        {"Str", "nil", "<null>", ""},
        {"Str", "{}", "<null>", "string expected, got table"},
        {"Str", "print", "<null>", "string expected, got function"},
        {"Mode", "7", "7", ""},
        {"Mode", "3.9", "3", ""},
        {"Tint", "Color.New(1, 0.5, 0, 1)", "1 0.5 0 1", ""},
        {"Tint", "{r = 0.25}", "0.25 0 0 0", ""},
        {"Move", "Vector2.New(3, -4)", "3 -4", ""},
        {"Turn", "Quaternion.New(0, 0, 0, 1)", "0 0 0 1", ""},
        {"Go", "nil", "<null>", ""},
        {"Go", "go", "box", ""},
        {"Go", "Probe.New()", "<null>", "MirelEngine.GameObject expected, got Probe"},
        {"Go", "5", "<null>", "MirelEngine.GameObject expected, got number"},
        {"Go", "dead", "<null>", "MirelEngine.GameObject expected, got nil"},
    };
    ASSERT_EQ(Run("p = Probe.New() go = MirelEngine.GameObject.New('box') dead = MirelEngine.GameObject.New('gone')"),
              "");
    // Destroys the engine object from the host side while the script variable dead still refers to
    // its wrapper. Converting that wrapper then has to give null and the "got nil" line.
    engine::Object::DestroyImmediate(engine::GameObject::Find("gone"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + "(" + c.argument + ")");
        ClearLines();
        // seen is cleared in the same chunk just before the call, so a value left by the previous
        // case cannot pass for this one's. Run returning no error shows that a failed conversion
        // does not stop the script.
        ASSERT_EQ(Run(std::string("p.seen = '' p:") + c.method + "(" + c.argument + ")"), "");
        EXPECT_EQ(Eval("p.seen"), c.received);
        std::vector<std::string> expected;
        if (*c.logged) expected.push_back(c.logged);
        // The whole list is compared, so a conversion that should be quiet fails the case if it
        // logs at all, and a logged failure must appear exactly once.
        EXPECT_EQ(Errors(), expected);
    }
}

// Checks which of several host functions runs for a given argument list. The choice must also be
// silent: trying and rejecting a candidate leaves no line in the log.
TEST_F(MachineryTest, OverloadChoice) {
    struct Case {
        const char* call;
        const char* chosen;  // p.seen, or the static record for Probe.AddChild
    };
    // For Pick(7, 0.5) the text form comes first and accepts the number. For PickId('a', 1) the
    // int form comes first, rejects 'a', and the text form is taken. Probe.AddChild(nil) fits the
    // object form, since nil is no boolean.
    const Case cases[] = {
        // A number matches a text parameter first.
        {"p:Pick(7, 0.5)", "name:7 0.5"},
        {"p:Pick('a', 1)", "name:a 1"},
        {"p:PickId(7, 0.5)", "id:7 0.5"},
        {"p:PickId('a', 1)", "name:a 1"},
        // nil matches a reference type but no boolean.
        {"Probe.AddChild(go, nil)", "object,nil"},
        {"Probe.AddChild(go, true)", "object,bool"},
        {"Probe.AddChild(go, go)", "object,object"},
        {"Probe.AddChild(true)", "bool"},
        {"Probe.AddChild(go)", "object"},
        {"Probe.AddChild(nil)", "object"},
        // A trailing list takes every count from its fixed part on.
        {"p:Listed('a')", "a:0"},
        {"p:Listed('a', 1, nil, 'z')", "a:3 n nil x"},
        // Counts alone choose between single signatures.
        {"p:Count(1)", "1"},
        {"p:Count(1, 4)", "2 4"},
    };
    ASSERT_EQ(Run("p = Probe.New() go = MirelEngine.GameObject.New('box')"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ClearLines();
        // Only one of the two records is written per call, so both are cleared; otherwise an old
        // text could satisfy the check.
        g_static.clear();
        ASSERT_EQ(Run(std::string("p.seen = '' ") + c.call), "");
        // rfind with start position 0 can match only at the beginning, which makes it a prefix
        // test: the AddChild cases are read from the static record, the others from the instance.
        std::string got = std::string(c.call).rfind("Probe.AddChild", 0) == 0 ? g_static : Eval("p.seen");
        EXPECT_EQ(got, c.chosen);
        EXPECT_TRUE(Errors().empty()) << Errors().front();
    }
}

// Each case pairs failing script code with the exact log lines and with the state of seen, which
// tells failures that stop before the host function from those that go on with a default.
TEST_F(MachineryTest, FailureTexts) {
    struct Case {
        const char* code;
        std::vector<std::string> logged;
        const char* seen;  // p.seen afterwards: whether the host was called
    };
    // The count in the text includes the instance, so p:SetScale(1, 2) takes '3' and p:Listed()
    // takes '1'. Count picks by number alone, so 'x' is converted afterwards and the host sees 0,
    // whereas Pick compares types and rejects a table outright. In the indexer cases a bad key or
    // value also becomes 0: the default width 5 gives 5 * 100 + 0 = 500, and the write records
    // "1=0".
    const Case cases[] = {
        {"p:SetScale(1, 2)",
         {"no overload for method takes '3' arguments", "no overload for method takes '3' arguments:\n"},
         ""},
        {"p:SetScale('big')", {"number expected, got string"}, "SetScale 0"},
        {"p:Pick()", {"invalid arguments to method: Probe.Pick"}, ""},
        {"p:Listed()",
         {"no overload for method takes '1' arguments", "no overload for method takes '1' arguments:\n"},
         ""},
        {"p:Pick({}, 1)", {"invalid arguments to method: Probe.Pick"}, ""},
        {"Probe.AddChild('x')", {"invalid arguments to method: Probe.AddChild"}, ""},
        {"Probe.New(1, 2)", {"invalid arguments to ctor method: Probe.New"}, ""},
        {"local o = Other.New(1)", {"invalid arguments to ctor method: Other.New"}, ""},
        {"p:Count(1, 'x')", {"number expected, got string"}, "2 0"},
        {"p:Fail()", {"boom:\n"}, ""},
        {"Probe.SetScale(nil, 1)", {"object reference not set: Probe has no instance:\n"}, ""},
        {"Probe.SetScale(Other.New(), 1)",
         {"Probe expected, got Other", "object reference not set: Probe has no instance:\n"},
         ""},
        {"local w = Probe.width", {"attempt to index width on a nil value:\n"}, ""},
        {"Probe.width = 3", {"attempt to index width on a nil value:\n"}, ""},
        {"local g = Probe['.get'].width(Other.New())", {"cannot use Other as Probe:\n"}, ""},
        {"local d = Probe.HitCheck(print)",
         {"Delegate Probe.HitCheck not register", "Delegate Probe.HitCheck not register:\n"},
         ""},
        {"local d = Probe.OnDone(7)", {"function expected, got number"}, ""},
        {"p.seen = tostring(p.this['x'])", {"number expected, got string"}, "500"},
        {"p.seen = tostring(Probe.this)", {"attempt to index this on a nil value:\n"}, "nil"},
        {"p.this[1] = 'x'", {"number expected, got string"}, "1=0"},
    };
    ASSERT_EQ(Run("p = Probe.New()"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ClearLines();
        ASSERT_EQ(Run(std::string("p.seen = '' ") + c.code + " after = true"), "") << "a failure raised a Lua error";
        // Failures that abandon the call show a line ending in a colon and a newline. Where a
        // check had already logged the same trouble, its plain line comes first, so the order of
        // the two matters.
        EXPECT_EQ(Errors(), c.logged);
        EXPECT_EQ(Eval("p.seen"), c.seen);
        for (const Line& l : lines) EXPECT_TRUE(l.lua) << "failures go to the script channel: " << l.text;
    }
}

// A destroyed engine object as the instance of a method or accessor, or as
// the plain engine object argument of the object functions, is logged as a
// destroyed typed argument is; nothing runs on it.
TEST_F(MachineryTest, DestroyedObjectsAreLoggedAsInstanceAndAsObjectArgument) {
    struct Case {
        const char* code;
        std::vector<std::string> logged;
    };
    const std::string gone = "MirelEngine.GameObject expected, got nil";
    // A dead instance gives two lines, one from the type check and one from the access that then
    // has no instance. A dead plain argument gives only the first. The live cases run the same
    // functions and must log nothing, so the refusal depends on the object and not on the
    // function.
    const Case cases[] = {
        {"dead:SetActive(true)", {gone, "object reference not set: MirelEngine.GameObject has no instance:\n"}},
        {"local a = dead.activeSelf", {gone, "attempt to index activeSelf on a nil value:\n"}},
        {"dead.tag = 'x'", {gone, "attempt to index tag on a nil value:\n"}},
        {"MirelEngine.Object.DontDestroyOnLoad(dead)", {"MirelEngine.Object expected, got nil"}},
        {"copy = MirelEngine.Object.Instantiate(dead)", {"MirelEngine.Object expected, got nil"}},
        {"live:SetActive(false)", {}},
        {"MirelEngine.Object.DontDestroyOnLoad(live)", {}},
    };
    ASSERT_EQ(Run("live = MirelEngine.GameObject.New('live') dead = MirelEngine.GameObject.New('dead')"), "");
    engine::GameObject* d = engine::GameObject::Find("dead");
    // The pointer is needed for the destruction below, and without this check a failed lookup
    // would let the cases run on an object that still lives.
    ASSERT_NE(d, nullptr);
    engine::Object::DestroyImmediate(d);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ClearLines();
        ASSERT_EQ(Run(std::string(c.code) + " after = true"), "") << "a failure raised a Lua error";
        EXPECT_EQ(Errors(), c.logged);
    }
    // Instantiate on the destroyed object left the variable nil, so no copy was made, while the
    // call on the live object did take effect.
    EXPECT_EQ(Eval("copy == nil"), "true");
    EXPECT_EQ(Eval("live.activeSelf"), "false");
}

// An assignment the class cannot take is refused with one line, on the
// class table and on an instance alike; the getter goes on answering.
TEST_F(MachineryTest, AssignmentsTheClassCannotTakeAreRefused) {
    struct Case {
        const char* code;
        const char* logged;
        const char* expression;  // what reads back afterwards
        const char* value;
    };
    // The text names the class even when the assignment goes through an instance: p.version is
    // reported as 'Probe.version'. rawget reads the class table itself, past its metatable, so it
    // shows that nothing was stored there.
    const Case cases[] = {
        {"Probe.version = 9", "field or property 'Probe.version' does not exist or is read-only", "Probe.version", "3"},
        {"Probe.nothing = 1", "field or property 'Probe.nothing' does not exist or is read-only",
         "rawget(Probe, 'nothing')", "nil"},
        {"p.version = 9", "field or property 'Probe.version' does not exist or is read-only", "p.version", "3"},
        {"p.nothing = 1", "field or property 'Probe.nothing' does not exist or is read-only", "p.nothing", "nil"},
        {"Point.nothing = 1", "field or property 'Point.nothing' does not exist or is read-only",
         "rawget(Point, 'nothing')", "nil"},
        {"UpdateRes.root = 'y'", "field or property 'UpdateRes.root' does not exist or is read-only",
         "UpdateRes.root == 'y'", "false"},
    };
    ASSERT_EQ(Run("p = Probe.New()"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ClearLines();
        ASSERT_EQ(Run(std::string(c.code) + " after = true"), "") << "a refusal raised a Lua error";
        EXPECT_EQ(Errors(), std::vector<std::string>{c.logged});
        EXPECT_EQ(Eval(c.expression), c.value);
        for (const Line& l : lines) EXPECT_TRUE(l.lua) << "refusals go to the script channel: " << l.text;
    }
    // What the class has still takes assignments: setters, and methods the
    // scripts replace on the class table.
    ClearLines();
    ASSERT_EQ(Run("Probe.level = 2 p.width = 8 Probe.Num = function() return 'mine' end"), "");
    // Both setters took effect, and the replaced method is found on the class table ahead of the
    // host function it was registered with.
    EXPECT_EQ(Eval("Probe.level .. ' ' .. p.width .. ' ' .. Probe.Num()"), "2 8 mine");
    EXPECT_TRUE(Errors().empty());
    // The script changed a C++ global, which would otherwise carry the value 2 into later tests.
    g_level = 1.5f;
}

// An object dropped from the object table leaves a wrapper behind in the script. Reading through
// it gives nil and a single line, without the "expected, got nil" line that a destroyed engine
// object adds.
TEST_F(MachineryTest, ReleasedInstanceReadsAsNil) {
    ASSERT_EQ(Run("p = Probe.New() p.width = 9"), "");
    EXPECT_EQ(Eval("p.width"), "9");
    // The comma expression pushes the global first and then yields -1, so the index refers to the
    // value just pushed. The pop on the next line balances that push.
    HostObject o = LuaStack::ToObject(L, (lua_getglobal(L, "p"), -1));
    lua_pop(L, 1);
    LuaScriptMgr::ReleaseLuaObj(o.get());
    ClearLines();
    EXPECT_EQ(Eval("p.width"), "nil");
    EXPECT_EQ(Errors(), std::vector<std::string>{"attempt to index width on a nil value:\n"});
}

// A host method may cause its own instance to leave the object table. The object has to stay alive
// until the call returns, and only later accesses find it gone.
TEST_F(MachineryTest, CallOutlivesItsObjectLeavingTheTable) {
    ASSERT_EQ(Run("Probe.New():ReleaseSelf()"), "");
    EXPECT_EQ(g_static, std::string(64, 'r'));
    ASSERT_EQ(Run("p = Probe.New() p:ReleaseSelf()"), "");
    // The wrapper is still in p, but the release ended its link to the object, so even a plain
    // field now reads as nil.
    EXPECT_EQ(Eval("p.seen"), "nil");
    EXPECT_EQ(Errors(), std::vector<std::string>{"attempt to index seen on a nil value:\n"});
    // Dropped by a nested call: kept until the outer call is over too.
    g_static.clear();
    // Two calls on the same object overlap: the inner one releases it and returns, and the
    // collection runs while the outer one is still waiting. The inner call writes a text of r's,
    // so finding n's proves that the outer call went on to use the object afterwards.
    ASSERT_EQ(Run("local q = Probe.New() q:RunThen(function() q:ReleaseSelf() collectgarbage() end)"), "");
    EXPECT_EQ(g_static, std::string(64, 'n'));
}

// Every integer width: the in-range fast path agrees with the full rule
// (truncation toward zero, saturation at both ends, NaN reads 0).
template <class I> void ExpectTruncationAgrees() {
    using Lim = std::numeric_limits<I>;
    // For 64-bit types the maximum is not exact as a double: 2^63 - 1 rounds up to 2^63, which is
    // already out of range. A fast path that accepts values up to and including hi would therefore
    // convert a value the type cannot hold.
    const double lo = static_cast<double>(Lim::lowest()), hi = static_cast<double>(Lim::max());
    // The values crowd around the limits of the different widths, on both sides and with
    // fractions. The largest ones are neighbouring doubles around 2^63 and 2^64, and nextafter
    // adds the closest neighbours of each type's own limits.
    const double values[] = {0.0, -0.0, 0.5, -0.5, 0.999, -0.999, 1.0, -1.0, 2.7, -2.7, 127.0, 128.0, -128.0,
                             -129.0, 255.0, 256.0, 32767.5, 32768.0, -32768.5, 65535.9, 65536.0, 2147483647.0,
                             2147483647.9, 2147483648.0, -2147483648.0, -2147483648.9, -2147483649.0,
                             4294967295.0, 4294967296.0, 9.2233720368547748e18, 9.2233720368547758e18,
                             -9.2233720368547758e18, -9.2233720368547779e18, 1.8446744073709550e19,
                             1.8446744073709552e19, 1e300, -1e300, lo, hi, std::nextafter(lo, -1e308),
                             std::nextafter(hi, 1e308), std::nextafter(lo, 0.0), std::nextafter(hi, 0.0),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), 1e-300, -1e-300};
    for (double d : values) {
        SCOPED_TRACE(d);
        // Agreement shows only that the two functions give the same answer, so the checks after
        // the loop pin a few results to fixed values.
        EXPECT_EQ(TruncateTo<I>(d), SaturateTo<I>(d));
    }
    EXPECT_EQ(TruncateTo<I>(std::numeric_limits<double>::quiet_NaN()), I{0});
    EXPECT_EQ(TruncateTo<I>(1e300), Lim::max());
    EXPECT_EQ(TruncateTo<I>(-1e300), Lim::lowest());
    // For unsigned types too, a value between -1 and 0 truncates to 0 and does not wrap.
    EXPECT_EQ(TruncateTo<I>(-0.9), I{0});
    // 100.9 is in range for the narrowest type here, whose maximum is 127, so this checks plain
    // truncation at every width.
    EXPECT_EQ(TruncateTo<I>(100.9), I{100});
}

// Covers signed and unsigned types from 8 to 64 bits. The conversion is plain arithmetic, so the
// test needs no fixture and no script state.
TEST(Truncation, FastPathAgreesWithTheFullRuleAtEveryWidth) {
    ExpectTruncationAgrees<std::int8_t>();
    ExpectTruncationAgrees<std::uint8_t>();
    ExpectTruncationAgrees<std::int16_t>();
    ExpectTruncationAgrees<std::uint16_t>();
    ExpectTruncationAgrees<std::int32_t>();
    ExpectTruncationAgrees<std::uint32_t>();
    ExpectTruncationAgrees<std::int64_t>();
    ExpectTruncationAgrees<std::uint64_t>();
}

TEST_F(MachineryTest, ResultsAndVariables) {
    // The single argument selects the constructor that takes a width; without it the width would
    // be the default 5.
    ASSERT_EQ(Run("p = Probe.New(4) go = MirelEngine.GameObject.New('box')"), "");
    EXPECT_EQ(Eval("p.width"), "4");
    EXPECT_EQ(Eval("select('#', p:Pair())"), "2");
    EXPECT_EQ(Eval("select(1, p:Pair()) .. '/' .. select(2, p:Pair())"), "digest/2");
    EXPECT_EQ(Eval("p:GetMode()"), "7");
    EXPECT_EQ(Eval("type(p:Big())"), "number");
    // A void method leaves no result at all. A pushed nil would count as one here and could shift
    // the arguments of a script that passes the call on.
    EXPECT_EQ(Eval("select('#', p:SetScale(2))"), "0");
    // rawequal bypasses the equality entry, so the script must get back the same Lua value and not
    // merely a second wrapper for the same object.
    EXPECT_EQ(Eval("rawequal(p:GetGo(go), go)"), "true");
    EXPECT_EQ(Eval("Probe.level"), "1.5");
    ASSERT_EQ(Run("Probe.level = 3"), "");
    EXPECT_EQ(g_level, 3.0f);
    g_level = 1.5f;
    // A destroyed engine object comes back as nil.
    engine::Object::DestroyImmediate(engine::GameObject::Find("box"));
    // The logged line comes from converting the argument: the destroyed object reaches the host as
    // null, the host returns that null, and it is pushed as nil.
    EXPECT_EQ(Eval("p:GetGo(go)"), "nil");
    EXPECT_EQ(Errors(), std::vector<std::string>{"MirelEngine.GameObject expected, got nil"});
}

// Sends script value types through Echo and back. The result must again be a table of the matching
// script library, so that the library's own methods and operators work on it.
TEST_F(MachineryTest, ScriptValueTypesGoInAndComeBackAsValueTables) {
    struct Case {
        const char* method;
        const char* value;   // the script's value, passed in
        const char* table;   // its script-side library: the result's metatable
        const char* fields;  // an expression over the result r
        const char* expected;
    };
    // Ray.New takes the direction before the origin, which is why the expected text is "1 5". Hits
    // and touches are read by position, in the order of their constructor's arguments, and the
    // nils in a hit must not move the later ones: the transform stays at index 6. The fractions
    // used are exact in binary, so rounding cannot change their text.
    const Case cases[] = {
        {"EchoVector2", "Vector2.New(3, -4)", "Vector2", "r.x .. ' ' .. r.y", "3 -4"},
        {"EchoVector3", "Vector3.New(1, 2, 3)", "Vector3", "r.x .. ' ' .. r.y .. ' ' .. r.z", "1 2 3"},
        {"EchoVector4", "Vector4.New(1, 2, 3, 4)", "Vector4", "r.x .. ' ' .. r.w", "1 4"},
        {"EchoColor", "Color.New(1, 0.5, 0, 0.25)", "Color", "r.r .. ' ' .. r.g .. ' ' .. r.a", "1 0.5 0.25"},
        {"EchoQuaternion", "Quaternion.New(0, 1, 0, 0)", "Quaternion", "r.y .. ' ' .. r.w", "1 0"},
        {"EchoRay", "Ray.New(Vector3.New(0, 0, 1), Vector3.New(5, 6, 7))", "Ray", "r.direction.z .. ' ' .. r.origin.x",
         "1 5"},
        {"EchoBounds", "Bounds.New(Vector3.New(1, 2, 3), Vector3.New(4, 5, 6))", "Bounds",
         "r.center.x .. ' ' .. r.size.z", "1 6"},
        {"EchoHit", "RaycastHit.New(nil, 2.5, Vector3.New(0, 1, 0), Vector3.New(4, 5, 6), nil, go.transform)",
         "RaycastHit", "r[2] .. ' ' .. r[3].y .. ' ' .. r[4].z .. ' ' .. tostring(rawequal(r[6], go.transform))",
         "2.5 1 6 true"},
        {"EchoTouch", "Touch.New(3, Vector2.New(1, 2), Vector2.New(0, 0), Vector2.New(-1, 1), 0.5, 2, 1)", "Touch",
         "r[1] .. ' ' .. r[2].y .. ' ' .. r[4].x .. ' ' .. r[5] .. ' ' .. r[6] .. ' ' .. r[7]", "3 2 -1 0.5 2 1"},
    };
    ASSERT_EQ(Run("p = Probe.New() go = MirelEngine.GameObject.New('box')"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        ClearLines();
        ASSERT_EQ(Run(std::string("r = p:") + c.method + "(" + c.value + ")"), "");
        EXPECT_EQ(Eval(std::string("getmetatable(r) == ") + c.table), "true");
        EXPECT_EQ(Eval(c.fields), c.expected);
        EXPECT_EQ(Errors(), std::vector<std::string>{});
    }
}

TEST_F(MachineryTest, IndexerAndDelegates) {
    // The accessor from p.this is kept in a variable of its own, so it must remember which
    // instance it belongs to when it is indexed later.
    ASSERT_EQ(Run("p = Probe.New(4) acc = p.this"), "");
    EXPECT_EQ(Eval("acc[7]"), "407");
    ASSERT_EQ(Run("acc[2] = 9"), "");
    EXPECT_EQ(Eval("p.seen"), "2=9");
    // A registered callback type wraps the function.
    ASSERT_EQ(Run("called = 0 d = Probe.OnDone(function() called = called + 1 end)"), "");
    HostObject o = LuaStack::ToObject(L, (lua_getglobal(L, "d"), -1));
    lua_pop(L, 1);
    // Stops the test if the result is not the expected callback type, since the next statement
    // calls through this pointer.
    ASSERT_NE(o.As<LuaAction>(), nullptr);
    (*o.As<LuaAction>())();
    EXPECT_EQ(Eval("called"), "1");
    EXPECT_TRUE(Errors().empty());
}

// Assigning a point to another variable does not copy it: a and b are the same object, so the
// write through a shows in b. The sum is then 5 + 2 = 7.
TEST_F(MachineryTest, ValueTypeChangesInPlace) {
    ASSERT_EQ(Run("a = Point.New(1, 2) b = a a.x = 5"), "");
    EXPECT_EQ(Eval("b.x"), "5");
    EXPECT_EQ(Eval("a:Sum()"), "7");
    EXPECT_EQ(Eval("Point.New().y"), "0");
    // The operands are two different objects, so this can be true only if the coordinates are
    // compared.
    EXPECT_EQ(Eval("Point.New(5, 2) == a"), "true");
    EXPECT_EQ(Eval("Point.New(5, 3) == a"), "false");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(MachineryTest, FixedEntries) {
    ASSERT_EQ(Run("p = Probe.New() q = Probe.New()"), "");
    EXPECT_EQ(Eval("p"), "Probe");
    EXPECT_EQ(Eval("p == p"), "true");
    // Probe defines no comparison, so two instances are equal only if they are the same object,
    // even when their contents match.
    EXPECT_EQ(Eval("p == q"), "false");
    EXPECT_EQ(Eval("Probe.GetClassType()"), "Probe");
    // Surplus arguments are ignored here, unlike in an ordinary bound method, where a wrong count
    // is a failure.
    EXPECT_EQ(Eval("Probe.GetClassType(1, 2, 3)"), "Probe");
    // The engine's equality: a destroyed object equals every other destroyed one.
    ASSERT_EQ(Run("g1 = MirelEngine.GameObject.New('a') g2 = MirelEngine.GameObject.New('b') g3 = MirelEngine.GameObject.New('c')"), "");
    EXPECT_EQ(Eval("g1 == g2"), "false");
    engine::Object::DestroyImmediate(engine::GameObject::Find("a"));
    engine::Object::DestroyImmediate(engine::GameObject::Find("b"));
    EXPECT_EQ(Eval("g1 == g2"), "true");
    EXPECT_EQ(Eval("g1 == g3"), "false");
    // ... and null, from either side and whatever the engine class; a live
    // object does not.
    ASSERT_EQ(Run("t3 = g3.transform"), "");
    // Lua consults an equality metamethod only when both operands have the same basic type, so a
    // destroyed object could never equal nil. Scripts compare with the value null instead.
    EXPECT_EQ(Eval("g1 == null"), "true");
    EXPECT_EQ(Eval("null == g1"), "true");
    EXPECT_EQ(Eval("g3 == null"), "false");
    EXPECT_EQ(Eval("t3 ~= null"), "true");
    // Destroying the game object takes its transform with it, so t3 now equals null, and also g1,
    // although the two are of different classes.
    engine::Object::DestroyImmediate(engine::GameObject::Find("c"));
    EXPECT_EQ(Eval("t3 == null"), "true");
    EXPECT_EQ(Eval("t3 == g1"), "true");
    EXPECT_EQ(Eval("null == null"), "true");
    EXPECT_EQ(Eval("p == null"), "false");
    // Comparing destroyed objects is quiet, so scripts can test an object against null without
    // filling the log.
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace bindtest
