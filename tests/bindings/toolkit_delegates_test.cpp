// The toolkit's nested delegate types through the bindings: each class has
// its constructor under the type's simple name, and since the delegate
// factory makes none of these types, each constructor reports so and gives
// nothing.
#include <string>

#include "tests/bindings/BindingFixture.h"

namespace bindtest {
namespace {

class ToolkitDelegatesTest : public BindingTest {};

TEST_F(ToolkitDelegatesTest, EachConstructorNamesItsTypeAndGivesNothing) {
    for (const char* type : {"UIAtlas.delGetSpriteAtlasMap", "UIPanel.OnClippingMoved", "UIWidget.HitCheck"}) {
        ClearLines();
        ASSERT_EQ(Run(std::string("made = ") + type + "(function() end)"), "") << type;
        EXPECT_EQ(Eval("tostring(made)"), "nil") << type;
        ASSERT_FALSE(Errors().empty()) << type;
        EXPECT_EQ(Errors().front(), std::string("Delegate ") + type + " not register");
    }
}

}  // namespace
}  // namespace bindtest
