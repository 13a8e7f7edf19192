// The label through the bindings: the three forms of Create, texts crossing
// as UTF-8, enumerations as numbers (out-of-range values refused).
#include <string>

#include "engine/core/Scene.h"
#include "tests/bindings/BindingFixture.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UILoader.h"

namespace bindtest {
namespace {

class LabelBindTest : public BindingTest {
protected:
    void TearDown() override {
        wc::UILabel::ResetStatics();
        wc::BrimText::ResetSettings();
        BindingTest::TearDown();
    }
};

TEST_F(LabelBindTest, ScriptsCreateLabelsAndReadTheirSettings) {
    ASSERT_EQ(Run(R"lua(
        local root = MirelEngine.GameObject.New("Root")
        a = UILabel.Create(root)
        b = UILabel.Create(root, "h\u{e9}llo \u{4e00}", 300)
        c = UILabel.Create(root, "x", 12, "plain")
        b.effectStyle = 3
        b.effectOutlineDilate = 0.1
        c.alignment = 3
        c.alignment = 9
        c.overflowMethod = 1
        c.spacingY = 4
        c.effectColor = {r = 1, g = 0, b = 0, a = 1}
        UILabel.MinEffectOutlineDilate = 0.25
    )lua"), "");
    EXPECT_EQ(Eval("a.FontName"), "semibold");
    EXPECT_EQ(Eval("b.text"), "h\xC3\xA9llo \xE4\xB8\x80");
    EXPECT_EQ(Eval("b.fontSize"), "256");
    EXPECT_EQ(Eval("b.effectStyle"), "4");
    EXPECT_EQ(Eval("b.effectOutlineDilate"), "0.25");  // read back as at least the minimum set last
    EXPECT_EQ(Eval("c.FontName"), "plain");
    EXPECT_EQ(Eval("c.alignment"), "3");
    EXPECT_EQ(Eval("c.overflowMethod"), "1");
    EXPECT_EQ(Eval("c.spacingY"), "4");
    EXPECT_EQ(Eval("c.effectColor.r"), "1");
    EXPECT_EQ(Eval("UILabel.MinEffectOutlineDilate"), "0.25");
    EXPECT_EQ(Eval("a == a"), "true");
}

// A label names its own class: components are added and found by it, and
// it prints as an object of its class.
TEST_F(LabelBindTest, ALabelNamesItsOwnClass) {
    wc::RegisterWidgetToolkit();  // the component kinds AddComponent makes
    ASSERT_EQ(Run("go = MirelEngine.GameObject.New('caption') l = go:AddComponent(UILabel.GetClassType())"), "");
    EXPECT_EQ(Eval("UILabel.GetClassType() == UIWidget.GetClassType()"), "false");
    EXPECT_EQ(Eval("rawequal(go:GetComponent(UILabel.GetClassType()), l)"), "true");
    EXPECT_EQ(Eval("type(l.text)"), "string") << "a label, not a plain widget";
    EXPECT_EQ(Eval("tostring(l):find('^userdata') == nil"), "true");
}

// The widget bounds reach the script as a bounds value, in each form.
TEST_F(LabelBindTest, WidgetBoundsReachTheScript) {
    ASSERT_EQ(Run(R"lua(
        root = MirelEngine.GameObject.New("Root")
        local w = UIWidget.Create(root)
        w.width = 120
        w.height = 40
    )lua"), "");
    for (const char* call : {"BrimMath.CalculateRelativeWidgetBounds(root.transform)",
                             "BrimMath.CalculateRelativeWidgetBounds(root.transform, true)",
                             "BrimMath.CalculateRelativeWidgetBounds(root.transform, root.transform)",
                             "BrimMath.CalculateRelativeWidgetBounds(root.transform, root.transform, false, true)"}) {
        SCOPED_TRACE(call);
        ClearLines();
        ASSERT_EQ(Run(std::string("b = ") + call), "");
        EXPECT_EQ(Eval("getmetatable(b) == Bounds"), "true");
        EXPECT_EQ(Eval("b.size.x .. ' ' .. b.size.y .. ' ' .. b.center.x"), "120 40 0");
        EXPECT_EQ(Errors(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace bindtest
