// The default resource provider and its binding at the hook hub.
#include <gtest/gtest.h>

#include "tests/ui/toolkit/ToolkitFixture.h"

namespace uitest {
namespace {

// Checks how a symbol string is split into sprite names and when the completion callback runs,
// first on the loader itself and then through the hub's function slots. A slot is asserted to be
// bound before it is called, so a missing binding fails cleanly instead of throwing. The provider
// has no atlases, which is why null and empty answers are the expected ones. The last test pins
// the static switches to their defaults.
class UILoaderTest : public ToolkitTest {};

TEST_F(UILoaderTest, GetSpriteRecordsSpriteNamesAndCallsBack) {
    struct Case {
        std::string symbol;
        std::vector<std::string> sprites;
        int calls;
    };
    // Entries are parted by '|' and the sprite name is whatever follows the first colon, so
    // "a:b:c|" gives "b:c" and its empty tail adds nothing. Text without a colon names no sprite
    // but still calls back once, while an empty symbol makes no call.
    for (const Case& c : {Case{"common:ok|bag:icon_1", {"ok", "icon_1"}, 1}, Case{"justtext", {}, 1},
                          Case{"", {}, 0}, Case{"a:b:c|", {"b:c"}, 1}}) {
        wc::UIAtlas* atlas = reinterpret_cast<wc::UIAtlas*>(0x1);  // kept: the provider has no atlases
        std::vector<std::string> sprites;
        int calls = 0;
        wc::UILoader::instance().GetSprite(c.symbol, atlas, sprites, nullptr, [&] { ++calls; });
        EXPECT_EQ(sprites, c.sprites) << c.symbol;
        EXPECT_EQ(calls, c.calls) << c.symbol;
        EXPECT_EQ(atlas, reinterpret_cast<wc::UIAtlas*>(0x1));
    }
    auto& loader = wc::UILoader::instance();
    EXPECT_EQ(loader.GetAtlas(nullptr, "common", nullptr, false), nullptr);
    EXPECT_TRUE(loader.GetResources(wc::UILoader::Kind::Atlas, {"a", "b", "c"}).empty());
}

TEST_F(UILoaderTest, HubHooksReachTheProvider) {
    auto& hub = wc::ResCommon::instance();
    ASSERT_TRUE(hub.getsprite);
    wc::UIAtlas* atlas = nullptr;
    std::vector<std::string> sprites;
    int calls = 0;
    hub.getsprite("x:y", atlas, sprites, nullptr, [&] { ++calls; });
    EXPECT_EQ(sprites, std::vector<std::string>{"y"});
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(hub.findShader);
    auto s = hub.findShader("Unlit/Transparent Colored");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->renderQueue, 3000);
    EXPECT_EQ(hub.findShader("No/Such Shader"), nullptr);
    ASSERT_TRUE(hub.getAtlas);
    EXPECT_EQ(hub.getAtlas(nullptr, "common", nullptr, false), nullptr);
}

TEST_F(UILoaderTest, SwitchDefaults) {
    EXPECT_TRUE(wc::UIHelper::UIUseAsynDecode);
    EXPECT_TRUE(wc::UIHelper::openWindowSyn);
    EXPECT_EQ(wc::UIHelper::widgetMaxDepth, 950);
    EXPECT_FALSE(wc::UIHelper::betterListTrimNeverDown);
    EXPECT_EQ(wc::UIHelper::ForceOpenFrameCount, 25);
    EXPECT_EQ(wc::UIHelper::GetStackTraceModelName(), "");
}

}  // namespace
}  // namespace uitest
