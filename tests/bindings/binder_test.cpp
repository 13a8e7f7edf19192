// What the binder builds: module placement, inheritance through base tables,
// static libraries, and the bridge's refusal of a class outside a module.
#include "bindings/Binding.h"
#include "engine/core/GameObject.h"
#include "script/LuaException.h"
#include "script/LuaState.h"
#include "tests/bindings/BindingFixture.h"

namespace bindtest {
namespace {

TEST_F(BindingTest, EngineTypesLiveOnlyInTheirModule) {
    struct Case {
        const char* expression;
        const char* value;
    };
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
    wc::bind::ClassReg cls{wc::LuaType::Of<engine::GameObject>(), nullptr, "Stray", false, {}};
    EXPECT_THROW(wc::bind::Register(*state, cls), wc::LuaException);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "must call BeginModule first");
}

}  // namespace
}  // namespace bindtest
