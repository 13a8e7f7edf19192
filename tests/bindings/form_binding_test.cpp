// Toggles, input fields, drag objects and anchors through the bindings:
// the variables the scripts reach, the script functions they set, and the
// delegate constructors.
#include <string>

#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "tests/bindings/BindingFixture.h"
#include "ui/toolkit/UIInput.h"
#include "ui/toolkit/UILoader.h"
#include "ui/toolkit/UIToggle.h"

namespace bindtest {
namespace {

class FormBindTest : public BindingTest {
protected:
    // The component kinds, so that scripts can add them by name.
    void RegisterMore(wc::LuaState&) override { wc::RegisterWidgetToolkit(); }
    // What the input field keeps in statics outlives a single test, so it is reset here, ahead of
    // the fixture's own teardown, or the next test would start with it.
    void TearDown() override {
        wc::UIInput::ResetStatics();
        BindingTest::TearDown();
    }
};

TEST_F(FormBindTest, ScriptsDriveAnInputField) {
    ASSERT_EQ(Run(R"lua(
        local root = MirelEngine.GameObject.New("Root")
        field = BrimTools.AddChildComp("UIInput", root)
        changes = 0
        field.onChangeCallBack = function() changes = changes + 1 end
        field.characterLimit = 5
        field.value = "abcdefg"
        field.value = "abcde"
        field.value = "h\u{e9}"
        field.activeTextColor = {r = 1, g = 0, b = 0, a = 1}
        field:BindInputMoveObj(root)
        made = UIInput.OnValidate(function(t, i, c) return c end)
    )lua"), "");
    // Three texts are assigned but two changes are heard: "abcdefg" is cut to the limit of 5 and
    // reported, "abcde" then equals the stored value and is silent, and the accented text is a
    // real change.
    EXPECT_EQ(Eval("changes"), "2");
    EXPECT_EQ(Eval("field.value"), "h\xC3\xA9");
    EXPECT_EQ(Eval("field.characterLimit"), "5");
    EXPECT_EQ(Eval("field.activeTextColor.r"), "1");
    EXPECT_EQ(Eval("tostring(made)"), "nil") << "not a delegate type the binding layer makes";
    // Asserted rather than expected, because front() on an empty list is undefined. Only the first
    // line is compared, so a further line about the same failure does not matter here.
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().front(), "Delegate UIInput.OnValidate not register");
    EXPECT_EQ(Eval("field == field"), "true");
}

TEST_F(FormBindTest, ScriptsHearAToggleAndSetDragSettings) {
    ASSERT_EQ(Run(R"lua(
        local root = MirelEngine.GameObject.New("Root")
        toggle = BrimTools.AddChildComp("UIToggle", root)
        heard = ""
        toggle.onValueChange = function(v) heard = heard .. tostring(v) .. ";" end
        toggle.value = true
        drag = BrimTools.AddChildComp("UIDragObject", root)
        drag.restrictWithinPanel = true
        drag.dragMovement = {x = 1, y = 0, z = 0}
        anchor = BrimTools.AddChildComp("UIAnchor", root)
        madeValid = UIToggle.Validate(function(c) return c end)
    )lua"), "");
    EXPECT_EQ(Eval("toggle.value"), "true");
    EXPECT_EQ(Eval("drag.restrictWithinPanel"), "true");
    // The vector is written from a plain table without a metatable and still reads back by field.
    EXPECT_EQ(Eval("drag.dragMovement.y"), "0");
    EXPECT_EQ(Eval("anchor ~= nil"), "true");
    EXPECT_EQ(Eval("tostring(madeValid)"), "nil");
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().front(), "Delegate UIToggle.Validate not register");
    // The callback was set before the value, yet the text is checked only after two frames. The
    // exact match with one "true;" also shows that the second frame does not report the value
    // again.
    engine::FrameLoop loop;
    loop.RunFrame();
    loop.RunFrame();
    EXPECT_EQ(Eval("heard"), "true;") << "start reports the value written before it";
}

}  // namespace
}  // namespace bindtest
