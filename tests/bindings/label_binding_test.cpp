// The label through the bindings: the three forms of Create, texts crossing
// as UTF-8, enumerations as numbers (out-of-range values refused).
#include <string>

#include "engine/core/Scene.h"
#include "tests/bindings/BindingFixture.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/UILabel.h"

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

}  // namespace
}  // namespace bindtest
