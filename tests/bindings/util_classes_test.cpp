// Util and the engine types it hands out, through the bindings: every
// function with bad arguments, the script-side stack names, widget lookups,
// the ray, the delayed call and its callback, the matrix and the rectangle.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "bindings/LuaBinder.h"
#include "client/config/ClientInfo.h"
#include "client/wClientProxy.h"
#include "core/util/Util.h"
#include "engine/assets/EngineComponents.h"
#include "engine/core/GameObject.h"
#include "engine/task/Task.h"
#include "tests/bindings/BindingFixture.h"
#include "tests/support/FrameClock.h"

namespace bindtest {
namespace {

// The hooks and the player level are process-wide, so they are saved before a test and put back
// after it.
class UtilBindTest : public BindingTest {
protected:
    void SetUp() override {
        engine::RegisterEngineComponents();
        savedHooks_ = wc::Util::hooks;
        savedLevel_ = wc::ClientInfo::PlayerLevel;
        BindingTest::SetUp();
    }
    void TearDown() override {
        // Waiting tasks can hold script callbacks, as the delayed call does, so they are dropped
        // before the base fixture is torn down.
        engine::Tasks::Clear();
        BindingTest::TearDown();
        wc::Util::hooks = savedHooks_;
        wc::ClientInfo::PlayerLevel = savedLevel_;
        wc::wClientProxy::ResetStatics();
    }
    wc::Util::Hooks savedHooks_;
    int savedLevel_ = 0;
};

// The fewest and most arguments any signature of a Util function takes
// (-1: a trailing list, any count).
struct Arity {
    std::string name;
    std::size_t least = 0;
    int most = 0;
};
// Reads the argument counts from the binder's own descriptions, so the bad-argument test follows
// the bindings without a hand-kept list. Overloads of one function are merged into a single range:
// signatures of 2 and 3 parameters give least 2, most 3.
std::vector<Arity> UtilArities() {
    std::vector<Arity> out;
    for (const wc::LuaBinder::Table& t : wc::LuaBinder::Tables()) {
        // Only the global table named Util counts; one inside a module is passed over.
        if (!t.module.empty() || std::string(t.cls.name) != "Util") continue;
        for (const wc::bind::Entry& e : t.cls.entries) {
            if (e.variable || !e.fn || !e.describe) continue;
            const std::string name = e.name;
            // Constructors, metamethods and the type getter are left out. rfind with position 0
            // tests for a prefix only.
            if (name == "New" || name.rfind("__", 0) == 0 || name == "GetClassType") continue;
            // 1000 stands above any real count, so the first overload's size replaces it in the
            // minimum.
            Arity a{name, 1000, 0};
            for (const wc::bind::Overload& o : e.describe()) {
                // A trailing list is looked for in the last parameter only.
                const bool rest = !o.params.empty() && o.params.back().find("...") != std::string::npos;
                // The trailing list may be empty, so it does not count towards the least: two
                // parameters and a list give least 2, most -1.
                a.least = std::min(a.least, o.params.size() - (rest ? 1 : 0));
                // Once one overload is open-ended the result stays -1, whatever later overloads
                // take.
                a.most = rest || a.most < 0 ? -1 : std::max(a.most, static_cast<int>(o.params.size()));
            }
            out.push_back(a);
        }
    }
    return out;
}

// One table of argument shapes over every function: wrong counts are
// logged and give nothing back; wrong types, destroyed objects, NaN and
// infinities are logged or taken as the zero value, and never raise.
TEST_F(UtilBindTest, EveryFunctionTakesBadArgumentsWithoutRaising) {
    const std::vector<Arity> functions = UtilArities();
    // Pins the number of functions covered, so an empty or shortened list cannot pass unnoticed.
    // It has to be changed when a function is bound or removed.
    ASSERT_EQ(functions.size(), 114u);
    wctest::FrameClock clock;
    clock.Frame(0.02);
    // The script function call runs one Util function under pcall and returns pcall's flag, the
    // number of results without that flag, and the first result, which is the error text when the
    // call raised.
    ASSERT_EQ(Run(R"(
        dead = MirelEngine.GameObject.New('dead')
        MirelEngine.Object.DestroyImmediate(dead)
        nan, inf = 0/0, 1/0
        -- each shape names a value given for every argument
        shapes = { dead = dead, nan = nan, inf = inf, ninf = -inf, text = 'x', tbl = {}, flag = true }
        function call(name, n, value)
          local args = {}
          for i = 1, n do args[i] = value end
          local r = { pcall(Util[name], unpack(args, 1, n)) }
          return r[1], select('#', unpack(r)) - 1, r[2]
        end
    )"),
              "");
    for (const Arity& f : functions) {
        SCOPED_TRACE(f.name);
        // Too few and too many arguments: the error line, no results.
        std::vector<int> badCounts;
        // No arguments is too few only when at least one is needed, and one above the most is too
        // many only without a trailing list. A range of 2 to 3 is tried with 0 and 4.
        if (f.least > 0) badCounts.push_back(0);
        if (f.most >= 0) badCounts.push_back(f.most + 1);
        for (int n : badCounts) {
            // Cleared before each call, so an error line found afterwards comes from this call.
            ClearLines();
            ASSERT_EQ(Run("ok, count, first = call('" + f.name + "', " + std::to_string(n) + ", 1)"), "");
            EXPECT_EQ(Eval("ok"), "true") << n << " arguments";
            EXPECT_EQ(Eval("count"), "0") << n << " arguments";
            EXPECT_FALSE(Errors().empty()) << n << " arguments";
        }
        // Each wrong kind of value in every position.
        const int n = static_cast<int>(f.least == 0 && f.most != 0 ? 1 : f.least);
        for (const char* shape : {"dead", "nan", "inf", "ninf", "text", "tbl", "flag"}) {
            ASSERT_EQ(Run(std::string("ok, count, first = call('") + f.name + "', " + std::to_string(n) + ", shapes." +
                          shape + ")"),
                      "");
            // Only the absence of a raise is required here, since a shape may be a valid value for
            // some parameter. On failure the message shows the raised text.
            EXPECT_EQ(Eval("ok"), "true") << shape << ": " << Eval("first");
        }
        // A call may have started a task; it must not run on into the next function's checks.
        engine::Tasks::Clear();
    }
}

// In Lua a tail call replaces the caller's frame, so each function stores the result in a local
// first. Written as "return C()", B would be gone from the chain.
TEST_F(UtilBindTest, StackTraceModelNameNamesTheScriptCallersOutermostFirst) {
    ASSERT_EQ(Run(R"(
        -- no tail calls: each caller keeps its frame
        function C() local r = Util.GetStackTraceModelName() return r end
        function B() local r = C() return r end
        function A() local r = B() return r end
        function ResponseWrite() local r = C() return r end
        function Outer() local r = ResponseWrite() return r end
        chain, skipped = A(), Outer()
        trace = Util.StackTrace()
    )"),
              "");
    EXPECT_EQ(Eval("chain"), "A()->B()->C()");
    // ResponseWrite stands between Outer and C on the stack but is left out of the names.
    EXPECT_EQ(Eval("skipped"), "Outer()->C()");
    EXPECT_EQ(Eval("trace:find('test') ~= nil"), "true");
}

TEST_F(UtilBindTest, LookupsRaysAndControlsFromAScript) {
    // The camera's object is switched off before the lookups, so they have to find inactive
    // children too. The controls are asked for as name and type pairs, given either as arguments
    // or in one table.
    ASSERT_EQ(Run(R"(
        root = MirelEngine.GameObject.New('root')
        cam = MirelEngine.GameObject.New('Cam')
        cam.transform.parent = root.transform
        cam:AddComponent(MirelEngine.Camera.GetClassType())
        cam:SetActive(false)
        found = Util.GetChild(root, 'Cam', false)
        empty = Util.GetChild(root, '')
        controls = Util.GetControl(root, 'Cam', 'Camera')
        fromTable = Util.GetControl(root, {'Cam', 'Camera'})
        missing = Util.GetControl(root, 'Cam', 'Camera', 'Nope', 'Camera')
        hit, px, py, pz = Util.PhysicRaycast(0, 0, 0, 0/0, 0, 1, 100, -1)
        x, y, z = Util.GetTransformEulerAngles(root.transform)
        Util.SetTransformLocalRotation(root.transform, 0, 0, -0.70710678, 0.70710678)
        ex, ey, ez = Util.GetTransformEulerAngles(root.transform)
    )"),
              "");
    // rawequal goes past any equality metamethod: the lookup must give back the very same script
    // value.
    EXPECT_EQ(Eval("rawequal(found, cam)"), "true");
    EXPECT_EQ(Eval("empty"), "nil");
    EXPECT_EQ(Eval("controls.Length"), "1");
    EXPECT_EQ(Eval("fromTable.Length"), "1");
    // One pair that is not found empties the whole result, even though the first pair, Cam with
    // its Camera, exists.
    EXPECT_EQ(Eval("missing.Length"), "0");
    // The ray has NaN in its direction: it reports no hit, and the point comes back as zeros, not
    // as NaN.
    EXPECT_EQ(Eval("hit .. ' ' .. px .. ' ' .. py .. ' ' .. pz"), "0 0 0 0");
    // The quaternion turns by 2 * atan2(-0.7071, 0.7071) = -90 degrees about z, which is reported
    // as 270. Adding 0.5 before floor absorbs the rounding error.
    EXPECT_EQ(Eval("math.floor(ez + 0.5)"), "270");
}

// Besides the call itself, this checks that the host gives up its reference to the function;
// otherwise each delayed call would keep its callback alive.
TEST_F(UtilBindTest, DelayRunFunctionCallsOnceAndLetsTheCallbackGo) {
    wctest::FrameClock clock;
    clock.Frame(0.02);
    // The table has weak keys, so its entry does not keep the callback alive. After cb = nil only
    // the delayed call still holds it.
    ASSERT_EQ(Run(R"(
        got = {}
        held = setmetatable({}, { __mode = 'k' })
        local cb = function(p) got[#got + 1] = p end
        held[cb] = true
        Util.DelayRunFunction(cb, 'payload', 0.1)
        cb = nil
    )"),
              "");
    // 0.2 seconds pass the delay of 0.1; the task then runs when the frame's tasks are resumed.
    clock.Frame(0.2);
    engine::Tasks::ResumeFrame();
    // A weak entry disappears only in a collection. The second pass takes what finalizers of the
    // first may have let go.
    ASSERT_EQ(Run("collectgarbage('collect') collectgarbage('collect') left = next(held) == nil"), "");
    // Count and value are joined: one entry, holding the payload handed to DelayRunFunction.
    EXPECT_EQ(Eval("#got .. got[1]"), "1payload");
    EXPECT_EQ(Eval("left"), "true");
}

TEST_F(UtilBindTest, ScriptFacingVariablesAndForwards) {
    ASSERT_EQ(Run(R"(
        Util.resConfuseDirMap = { ui = 'a1', sound = 'b2', [3] = 'dropped' }
        ui = Util.resConfuseDirMap.ui
        Util.SetPlayerLevel(37)
        digest = Util.MD5Stream('abc')
        isMem = Util.IsMemExist(MirelEngine.Transform.GetClassType(), 'position')
        inherited = Util.IsMemExist(MirelEngine.Transform.GetClassType(), 'gameObject')
        notMem = Util.IsMemExist(MirelEngine.Transform.GetClassType(), 'nothing')
        emptyMem = Util.IsMemExist(MirelEngine.Transform.GetClassType(), '')
        fnExists = Util.IsFunctionExist('Util.GetChild')
        battery = Util.GetBatteryLevel()
    )"),
              "");
    // The entry with the number key 3 did not come across; only string keys enter the host's map.
    EXPECT_EQ(wc::Util::resConfuseDirMap, (std::map<std::string, std::string>{{"sound", "b2"}, {"ui", "a1"}}));
    EXPECT_EQ(Eval("ui"), "a1");
    EXPECT_EQ(wc::ClientInfo::PlayerLevel, 37);
    // The standard MD5 digest of "abc".
    EXPECT_EQ(Eval("digest"), "900150983cd24fb0d6963f7d28e17f72");
    // A member inherited by Transform counts as existing; an unknown name and an empty one do not.
    EXPECT_EQ(Eval("tostring(isMem) .. tostring(inherited) .. tostring(notMem) .. tostring(emptyMem)"),
              "truetruefalsefalse");
    EXPECT_EQ(Eval("fnExists"), "true");
    EXPECT_EQ(Eval("battery"), "100");
    // Assigning nil empties the map, which also leaves the static clear for later tests.
    ASSERT_EQ(Run("Util.resConfuseDirMap = nil"), "");
    EXPECT_TRUE(wc::Util::resConfuseDirMap.empty());
}

TEST_F(UtilBindTest, MatrixElementsRunInColumnOrderAndMultiply) {
    // New takes the four columns, so the last vector is the translation. The inverse is used
    // before element 0 is changed, because that write alters m itself.
    ASSERT_EQ(Run(R"(
        M = MirelEngine.Matrix4x4
        m = M.New(Vector4.New(1, 0, 0, 0), Vector4.New(0, 1, 0, 0), Vector4.New(0, 0, 1, 0), Vector4.New(5, 6, 7, 1))
        t12, t13, t14, t3 = m.this[12], m.this[13], m.this[14], m.this[3]
        p = m:MultiplyPoint(Vector3.New(1, 1, 1))
        v = m * Vector4.New(1, 1, 1, 1)
        back = (m * m.inverse):MultiplyPoint(Vector3.New(2, 3, 4))
        m.this[0] = 2
        scaled = m:MultiplyPoint(Vector3.New(1, 0, 0))
        r = MirelEngine.Rect.New(1, 2, 10, 20)
        r.xMin = 3
        rect = r.width .. ' ' .. r.xMax .. ' ' .. r.yMax
    )"),
              "");
    // Elements 12 to 14 are the first three of the fourth column, and element 3 is the last of the
    // first column.
    EXPECT_EQ(Eval("t12 .. ' ' .. t13 .. ' ' .. t14 .. ' ' .. t3"), "5 6 7 0");
    // The point gains the translation: 1 + 5, 1 + 6, 1 + 7. The vector below gains it too, because
    // its w is 1.
    EXPECT_EQ(Eval("p.x .. ' ' .. p.y .. ' ' .. p.z"), "6 7 8");
    EXPECT_EQ(Eval("v.x .. ' ' .. v.w"), "6 1");
    EXPECT_EQ(Eval("back.x .. ' ' .. back.y .. ' ' .. back.z"), "2 3 4");
    // Element 0 now scales x by 2, so x = 2 * 1 + 5 = 7.
    EXPECT_EQ(Eval("scaled.x"), "7");
    // Setting xMin moves the left edge only: the right edge stays at 1 + 10 = 11, so the width
    // shrinks to 11 - 3 = 8. yMax is 2 + 20 = 22.
    EXPECT_EQ(Eval("rect"), "8 11 22");
    ClearLines();
    // The indices run from 0 to 15. One past the end is logged, while the script itself goes on
    // without an error.
    ASSERT_EQ(Run("bad = m.this[16]"), "");
    EXPECT_FALSE(Errors().empty());
}

}  // namespace
}  // namespace bindtest
