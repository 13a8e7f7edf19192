// What the binder builds: module placement, inheritance through base tables,
// static libraries, and the bridge's refusal of a class outside a module.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bindings/Binding.h"
#include "bindings/LuaBinder.h"
#include "engine/task/Task.h"
#include "core/util/Util.h"
#include "engine/core/GameObject.h"
#include "script/LuaException.h"
#include "script/LuaState.h"
#include "tests/bindings/BindingFixture.h"

namespace bindtest {
namespace {

// Every row is a Lua expression whose result is compared as text, so a missing global shows up as
// the text nil.
TEST_F(BindingTest, EngineTypesLiveOnlyInTheirModule) {
    struct Case {
        const char* expression;
        const char* value;
    };
    // rawget skips metatables, so the rows using it ask what the class's own table holds. A plain
    // index could be answered by a base table and would hide a constructor or __tostring
    // registered on the wrong class.
    const Case cases[] = {
        {"type(MirelEngine.GameObject)", "table"},
        {"GameObject", "nil"},
        {"Transform", "nil"},
        {"MirelEngine.Util", "nil"},
        {"type(Util)", "table"},
        {"type(ZLog)", "table"},
        {"type(MirelEngine.Object)", "table"},
        {"rawget(MirelEngine.Transform, 'New')", "nil"},
        {"rawget(MirelEngine.Time, 'New')", "nil"},
        {"rawget(MirelEngine.Time, '__tostring')", "nil"},
        {"type(rawget(MirelEngine.GameObject, 'New'))", "function"},
        {"MirelEngine.Time.GetClassType()", "MirelEngine.Time"},
        {"MirelEngine.GameObject.GetClassType()", "MirelEngine.GameObject"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
}

// go and tr are globals on purpose: the rows run as later chunks, which could not see locals of
// the first one.
TEST_F(BindingTest, InheritedEntriesResolveThroughBaseTables) {
    ASSERT_EQ(Run(R"(
        go = MirelEngine.GameObject.New('root')
        tr = go.transform
    )"),
              "");
    struct Case {
        const char* expression;
        const char* value;
    };
    // rawequal ignores __eq, so these rows demand that one host object comes back as the very same
    // Lua value. The lookup by Component yields tr because a transform is a component by
    // inheritance; it is no Behaviour, hence the nil row.
    const Case cases[] = {
        // Component's function and variable on a transform.
        {"rawequal(tr:GetComponent(MirelEngine.Transform.GetClassType()), tr)", "true"},
        {"rawequal(tr.gameObject, go)", "true"},
        // The engine object base's variable on a scene object and on a transform.
        {"go.name", "root"},
        {"tr.name", "root"},
        {"go:GetInstanceID() > 0", "true"},
        {"rawequal(go:GetComponent(MirelEngine.Component.GetClassType()), tr)", "true"},
        {"go:GetComponent(MirelEngine.Behaviour.GetClassType())", "nil"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BindingTest, ClassOutsideAModuleIsRefused) {
    // The record goes straight to Register with no module opened beforehand, which is the state
    // under test.
    wc::bind::ClassReg cls{wc::LuaType::Of<engine::GameObject>(), nullptr, "Stray", false, {}};
    EXPECT_THROW(wc::bind::Register(*state, cls), wc::LuaException);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "must call BeginModule first");
}

}  // namespace
}  // namespace bindtest

namespace bindtest {
namespace {

// Every registered function and accessor of every bound class, called with
// argument lists of every kind: none of them raises a Lua error.
class NoRaiseTest : public BindingTest {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "bind_noraise_XXXXXX";
        // mkdtemp overwrites the X characters in place, so it needs a writable buffer ending in a
        // zero byte.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        dir_ = ::mkdtemp(buf.data());
        saved_ = wc::Util::m_persistent_data_path;
        // Switched before the base SetUp, so that whatever it starts already sees the temporary
        // directory.
        wc::Util::m_persistent_data_path = dir_;
        BindingTest::SetUp();
    }
    void TearDown() override {
        // Calls that start tasks leave them waiting for a frame that never
        // comes; their frames go with the test.
        engine::Tasks::Clear();
        BindingTest::TearDown();
        // The path is restored after the base teardown and before the directory is deleted, so it
        // never names a directory that is gone.
        wc::Util::m_persistent_data_path = saved_;
        std::filesystem::remove_all(dir_);
    }
    std::string dir_, saved_;
};

TEST_F(NoRaiseTest, NoBindingCallRaises) {
    // Builds the source of a Lua table of {module, name} pairs. The script looks a class with an
    // empty module name up in _G, the others in their module's table.
    std::string classes = "{";
    for (const auto& c : wc::LuaBinder::BoundClasses())
        classes += "{'" + c.module + "', '" + c.name + "'},";
    classes += "}";
    // try collects failures instead of stopping, so one run covers the whole surface. The filter
    // on what == 'C' keeps host functions, and keys starting with a dot are passed over because
    // the accessor tables are walked separately. The argument sets include a destroyed object, a
    // huge negative number and a list longer than usual.
    ASSERT_EQ(Run("classes = " + classes + R"(
        local skip = { __gc = true, InitEncryptKey = true }
        local live = MirelEngine.GameObject.New('live')
        local dead = MirelEngine.GameObject.New('dead')
        MirelEngine.Object.DestroyImmediate(dead)
        local sets = { {}, {nil}, {1}, {-1e300}, {'x'}, {{}}, {true}, {print}, {1, 2, 3},
                       {live}, {dead}, {live.transform, 'x', 1, {}, false}, {Vector3.New(1, 2, 3)},
                       {live, live, live, live, live, live, live, live} }
        failures = {}
        calls = 0
        local function try(name, f)
          for _, args in ipairs(sets) do
            local ok, err = pcall(f, unpack(args, 1, table.maxn(args)))
            calls = calls + 1
            if not ok then failures[#failures + 1] = name .. ': ' .. tostring(err) end
          end
        end
        for _, c in ipairs(classes) do
          local t = c[1] == '' and _G[c[2]] or _G[c[1]][c[2]]
          for k, v in pairs(t) do
            if type(k) == 'string' and k:sub(1, 1) ~= '.' and not skip[k] and type(v) == 'function' and debug.getinfo(v, 'S').what == 'C' then
              try(c[2] .. '.' .. k, v)
            end
          end
          for _, acc in ipairs({'.get', '.set'}) do
            for k, f in pairs(rawget(t, acc) or {}) do try(c[2] .. acc .. '.' .. k, f) end
          end
        end
    )"),
              "");
    EXPECT_EQ(Eval("#failures"), "0") << Eval("failures[1]");
    // Guards against an empty walk, which would also give zero failures. With 14 argument sets per
    // function, passing 1000 takes at least 72 functions (72 * 14 = 1008).
    EXPECT_GT(std::stoi(Eval("calls")), 1000);
}

}  // namespace
}  // namespace bindtest
