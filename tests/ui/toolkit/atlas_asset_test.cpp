// The atlas asset the bundle tool makes from a PNG and a sprite list: the
// bundle's atlas template carries UIAtlas with its material and every
// sprite field, window templates of the same bundle draw from it without
// any hook, and bad sprite lists are refused naming the field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "apps/wbundle/BundleMaker.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/TemplateCodec.h"
#include "engine/render/Texture.h"
#include "tests/ui/toolkit/SpriteFixture.h"
#include "ui/toolkit/UITexture.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Gives each test a directory of its own with a blank atlas.png, and runs the real path from
// manifest to loaded bundle: Make writes the manifest and calls the bundle maker, Load reads a
// result back from the "out" directory and remembers it for TearDown.
class AtlasAssetTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        engine::RegisterEngineComponents();
        // The process id and the test name keep test processes running side by side out of each
        // other's files; the directory is still emptied first in case an earlier run left one of
        // the same name.
        dir = fs::path(testing::TempDir()) /
              ("atlas_" + std::to_string(getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The size matters to the tests below: the bounds checks expect a right edge of 64 and a
        // bottom edge of 32.
        engine::Texture2D png(64, 32);
        auto bytes = png.EncodeToPNG();
        std::ofstream(dir / "atlas.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override {
        for (auto& b : loaded) b->Unload(true);
        // A test may have left lambdas in the hub that capture its own locals, which are gone by
        // now, so the delegates are bound again before the scene is taken down.
        wc::ResCommon::BindResDelegate();
        fs::remove_all(dir);
        SpriteTest::TearDown();
    }
    // Makes the bundles of `manifest`; empty on success, else the fault.
    std::string Make(const json& manifest) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the bundle maker opens it.
        std::ofstream(dir / "m.json") << manifest.dump();
        wc::MakeReport report;
        std::string error;
        return wc::MakeBundles((dir / "m.json").string(), (dir / "out").string(), report, error) ? "" : error;
    }
    std::shared_ptr<engine::AssetBundle> Load(const std::string& name) {
        auto b = engine::AssetBundle::LoadFromFile((dir / "out" / name).string());
        // Kept until TearDown, which unloads the bundle along with its assets; a failed load
        // returns null and is not recorded.
        if (b) loaded.push_back(b);
        return b;
    }
    // A valid list that the failing cases alter one value at a time. The numbers agree with each
    // other: for "frame" the paddings and the width give 1 + 24 + 1 = 26, the origin width, and
    // the height gives 2 + 20 + 1 = 23. "dot" leaves out the optional fields and ends at (48, 24),
    // inside the 64 x 32 texture.
    static json Sprites() {
        return json::array(
            {{{"name", "frame"}, {"x", 0}, {"y", 0}, {"width", 24}, {"height", 20}, {"offsetX", 1}, {"offsetY", 2},
              {"originWidth", 26}, {"originHeight", 23}, {"borderLeft", 6}, {"borderRight", 7}, {"borderTop", 5},
              {"borderBottom", 4}, {"paddingLeft", 1}, {"paddingRight", 1}, {"paddingTop", 2}, {"paddingBottom", 1}},
             {{"name", "dot"}, {"x", 32}, {"y", 8}, {"width", 16}, {"height", 16}}});
    }
    // The sprites value may be the list itself or a string naming a JSON file beside the manifest.
    static json Atlas(json sprites = Sprites()) {
        return {{"name", "DemoAtlas"}, {"type", "atlas"}, {"texture", "atlas.png"}, {"sprites", std::move(sprites)}};
    }
    fs::path dir;
    std::vector<std::shared_ptr<engine::AssetBundle>> loaded;
};

TEST_F(AtlasAssetTest, TheBundleHoldsTheTextureAMaterialAndTheAtlasTemplate) {
    std::ofstream(dir / "sprites.json") << Sprites().dump();
    json atlas = Atlas("sprites.json");
    atlas["shader"] = "Unlit/Transparent Colored Single Color";
    atlas["pixelSize"] = 2;
    // In nlohmann json a braced list whose entries are all pairs starting with a string becomes an
    // object, and other lists become arrays. The extra braces around the bundle therefore make an
    // array of one bundle; dropping a pair changes the shape of the manifest.
    ASSERT_EQ(Make({{"bundles", {{{"name", "gui/Atlas/DemoAtlas.mirel3d"}, {"assets", {atlas}}}}}}), "");
    auto bundle = Load("gui/Atlas/DemoAtlas.mirel3d");
    ASSERT_TRUE(bundle);
    // Without "main" the atlas template is the main asset.
    auto root = std::dynamic_pointer_cast<engine::GameObject>(bundle->mainAsset());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "DemoAtlas");
    auto* a = root->GetComponent<wc::UIAtlas>();
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->spriteMaterial());
    ASSERT_TRUE(a->spriteMaterial()->shader());
    EXPECT_EQ(a->spriteMaterial()->shader()->name(), "Unlit/Transparent Colored Single Color");
    ASSERT_TRUE(a->texture());
    // The texture and the template share the name "DemoAtlas" and are told apart by asset type.
    // The comparison is by identity, so the material must point at the bundle's own texture, not
    // at a copy.
    EXPECT_EQ(a->texture(), bundle->LoadAsset("DemoAtlas", engine::AssetType::Texture2D));
    EXPECT_EQ(a->texture()->width(), 64);
    EXPECT_EQ(a->texture()->height(), 32);
    EXPECT_EQ(a->pixelSize(), 2);
    ASSERT_EQ(a->spriteList().size(), 2u);
    // Every field of the record comes back as written.
    const json want = Sprites()[0];
    const auto frame = a->GetSprite("frame");
    ASSERT_TRUE(frame);
    const std::pair<const char*, int> got[] = {
        {"x", frame->x},
        {"y", frame->y},
        {"width", frame->width},
        {"height", frame->height},
        {"offsetX", frame->offsetX},
        {"offsetY", frame->offsetY},
        {"originWidth", frame->originWidth},
        {"originHeight", frame->originHeight},
        {"borderLeft", frame->borderLeft},
        {"borderRight", frame->borderRight},
        {"borderTop", frame->borderTop},
        {"borderBottom", frame->borderBottom},
        {"paddingLeft", frame->paddingLeft},
        {"paddingRight", frame->paddingRight},
        {"paddingTop", frame->paddingTop},
        {"paddingBottom", frame->paddingBottom}};
    // The fields are matched by name, and as the four borders differ (6, 7, 5, 4), two of them
    // swapped on the way through the bundle would show.
    for (const auto& [field, value] : got) EXPECT_EQ(value, want[field].get<int>()) << field;
    // A column added to the toolkit without a row in the table above fails here.
    EXPECT_EQ(wc::SpriteColumnNames().size(), std::size(got));
    EXPECT_EQ(a->GetSprite("dot")->x, 32);
}

TEST_F(AtlasAssetTest, AWindowTemplateOfTheBundleDrawsFromItsAtlasWithoutHooks) {
    // Three widgets that name their source in the same bundle: for mAtlas the name "DemoAtlas"
    // leads to the atlas template, for mTexture to the texture of that name.
    json window = {{"name", "Window"},
                   {"type", "template"},
                   {"root",
                    {{"name", "Window"},
                     {"children",
                      {{{"name", "Frame"},
                        {"components",
                         {{{"type", "UISprite"},
                           {"fields",
                            {{"mAtlas", "DemoAtlas"}, {"mSpriteName", "frame"}, {"mType", "Sliced"}, {"mWidth", 200},
                             {"mHeight", 120}, {"mDepth", 1}}}}}}},
                       {{"name", "Dot"},
                        {"components",
                         {{{"type", "UISprite"},
                           {"fields", {{"mAtlas", "DemoAtlas"}, {"mSpriteName", "dot"}, {"mDepth", 2}}}}}}},
                       {{"name", "Picture"},
                        {"components",
                         {{{"type", "UITexture"},
                           {"fields", {{"mTexture", "DemoAtlas"}, {"mType", "MirroredSimple"}, {"mDepth", 3}}}}}}}}}}}};
    // "main" has to name the window here, because the bundle also holds an atlas template.
    ASSERT_EQ(Make({{"bundles", {{{"name", "ui.mirel3d"}, {"main", "Window"}, {"assets", {Atlas(), window}}}}}}), "");
    auto bundle = Load("ui.mirel3d");
    ASSERT_TRUE(bundle);
    auto tpl = std::dynamic_pointer_cast<engine::GameObject>(bundle->mainAsset());
    ASSERT_TRUE(tpl);
    EXPECT_EQ(tpl->name(), "Window");
    int hookCalls = 0;
    wc::ResCommon& hub = wc::ResCommon::instance();
    // The hooks count their calls and supply nothing, so a widget that went through the hub would
    // both raise the count and be left without its atlas.
    hub.getAtlas = [&](engine::GameObject*, const std::string&, wc::voidDelegate, bool) -> wc::UIAtlas* {
        ++hookCalls;
        return nullptr;
    };
    hub.pushSpriteIntoCreateContentList = [&](wc::UISprite*) { ++hookCalls; };
    hub.getIcon = [&](wc::UITexture*, const std::string&, const std::string&, wc::voidDelegate, bool) { ++hookCalls; };
    panel = NewPanel();
    engine::GameObject::Instantiate(tpl.get(), panel->transform());
    // The bundle goes, keeping what was taken from it: the atlas template
    // the sprites draw from stays with them.
    tpl.reset();
    bundle->Unload(false);
    // Carries out pending destroys before the first frame, so anything the unload wrongly let go
    // of is really gone when the panel draws.
    engine::Scene::RunDestroys();
    Frames(3);
    EXPECT_EQ(hookCalls, 0);
    // The sliced frame and the dot share the atlas (one draw call); the
    // texture widget shows the atlas texture through its own material.
    ASSERT_EQ(panel->drawCalls.size, 2);
    // Depths 1 and 2 put the two atlas sprites next to each other and the picture at depth 3 comes
    // after them, so the shared draw call is the first.
    auto* atlasDc = panel->drawCalls.buffer[0];
    ASSERT_TRUE(atlasDc->mesh());
    // The sliced frame has a border on all four sides, so it fills nine quads, 36 vertices; the
    // dot is a single quad of 4.
    EXPECT_EQ(atlasDc->mesh()->vertices.size(), 36u + 4u);
    ASSERT_TRUE(atlasDc->mainTexture());
    EXPECT_EQ(atlasDc->mainTexture()->name(), "DemoAtlas");
    ASSERT_TRUE(panel->drawCalls.buffer[1]->mesh());
    // The mirrored picture is made of two quads.
    EXPECT_EQ(panel->drawCalls.buffer[1]->mesh()->vertices.size(), 8u);
}

TEST_F(AtlasAssetTest, BadSpriteListsAreRefusedNamingTheField) {
    // Returns the valid list with one value replaced or added; index 0 is "frame" and index 1 is
    // "dot".
    auto with = [](const char* key, json value, int index = 0) {
        json s = Sprites();
        s[index][key] = std::move(value);
        return s;
    };
    json duplicate = Sprites();
    duplicate[1]["name"] = "frame";
    // An atlas component written by hand in a template, which does not pass through the "atlas"
    // asset type. Its top border of 5 exceeds the height of 4, so the refusal has to come from the
    // check on the template field.
    json hand = {{"name", "Hand"},
                 {"type", "template"},
                 {"root",
                  {{"name", "Hand"},
                   {"components",
                    {{{"type", "UIAtlas"},
                      {"fields", {{"mSprites", json::array({{{"name", "a"}, {"width", 4}, {"height", 4}, {"borderTop", 5}}})}}}}}}}}};
    struct Case {
        const char* label;
        json asset;
        const char* where;  // the field named in the fault
        const char* why;
    };
    // A rectangle that ends too far out is blamed on its size field, not its position. With x =
    // 2147483640 a width of 24 passes the largest 32-bit integer, 2147483647; "dot" moved to x =
    // 50 ends at 66, beyond 64, and moved to y = 20 it ends at 36, beyond 32. Borders count as a
    // sum: 6 + 19 = 25 is more than the width of 24.
    const Case cases[] = {
        {"negative x", Atlas(with("x", -1)), "bundles[0].assets[0].sprites[0].x", "must not be negative"},
        {"negative height", Atlas(with("height", -3, 1)), "bundles[0].assets[0].sprites[1].height", "must not be negative"},
        {"overflowing rectangle", Atlas(with("x", 2147483640)), "bundles[0].assets[0].sprites[0].width", "overflows"},
        {"past the texture", Atlas(with("x", 50, 1)), "bundles[0].assets[0].sprites[1].width", "right edge (64"},
        {"below the texture", Atlas(with("y", 20, 1)), "bundles[0].assets[0].sprites[1].height", "bottom edge (32"},
        {"borders wider than the sprite", Atlas(with("borderRight", 19)), "bundles[0].assets[0].sprites[0].borderRight",
         "wider than the sprite"},
        {"duplicate names", Atlas(duplicate), "bundles[0].assets[0].sprites[1].name", "'frame' is listed twice"},
        {"no name", Atlas(with("name", "")), "bundles[0].assets[0].sprites[0].name", "must not be empty"},
        {"unknown key", Atlas(with("rotated", 1)), "bundles[0].assets[0].sprites[0].rotated", "unknown key"},
        {"not an integer", Atlas(with("width", 2.5)), "bundles[0].assets[0].sprites[0].width", "32-bit integer"},
        {"no sprite list", json{{"name", "A"}, {"type", "atlas"}, {"texture", "atlas.png"}},
         "bundles[0].assets[0].sprites", "missing"},
        {"template field", hand, "bundles[0].assets[0].root.components[0].fields.mSprites[0].borderTop",
         "taller than the sprite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error = Make({{"bundles", {{{"name", "a.mirel3d"}, {"assets", {c.asset}}}}}});
        // The colon after the path pins the whole field name, so a longer path that merely starts
        // the same does not match.
        EXPECT_NE(error.find(std::string("m.json: ") + c.where + ":"), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        // A refused manifest leaves no bundle behind. The cases share one output path, so a file
        // left by one would also fail those after it.
        EXPECT_FALSE(fs::exists(dir / "out" / "a.mirel3d"));
    }
    // A list in its own file names that file.
    std::ofstream(dir / "bad.json") << with("borderTop", 30).dump();
    std::string error = Make({{"bundles", {{{"name", "a.mirel3d"}, {"assets", {Atlas("bad.json")}}}}}});
    EXPECT_NE(error.find("bad.json: [0].borderTop:"), std::string::npos) << error;
}

TEST_F(AtlasAssetTest, TheReaderRefusesABadSpriteListTheToolWouldHaveRefused) {
    // Forged: encoded while the atlas description has no check, read back
    // with the real one.
    const engine::ComponentDescription* real = engine::ComponentRegistry::Find("UIAtlas");
    ASSERT_TRUE(real);
    // A copy, so the checks are stripped from it alone; registering it then replaces the real
    // description until the toolkit registers its own again.
    engine::ComponentDescription lax = *real;
    for (auto& f : lax.fields) f.validate = nullptr;
    engine::ComponentRegistry::Register(lax);
    json tpl = {{"root",
                 {{"name", "A"},
                  {"components",
                   {{{"type", "UIAtlas"},
                     {"fields", {{"mSprites", json::array({{{"name", "a"}, {"width", 4}}, {{"name", "a"}, {"width", 4}}})}}}}}}}}};
    std::vector<std::uint8_t> payload;
    std::string field, why;
    ASSERT_TRUE(engine::EncodeTemplateJson(tpl, {}, payload, field, why)) << field << ": " << why;
    // Puts the real description back after the encoding and before the decoding. Earlier, the
    // encoder would refuse the duplicate name; later, the reader would have no check to apply.
    wc::RegisterWidgetToolkit();
    // The bundle is put together in memory from the encoded payload, so the bundle tool and its
    // checks are not involved.
    engine::BundleContents c;
    c.name = "forged";
    c.entries.push_back({"A", engine::AssetType::GameObject, payload});
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(engine::WriteBundle(c, bytes, why));
    std::string error;
    EXPECT_FALSE(engine::AssetBundle::Decode(bytes, error));
    // The fault names the second of the two records called "a", the one that repeats the name.
    EXPECT_NE(error.find("mSprites[1].name"), std::string::npos) << error;
    EXPECT_NE(error.find("listed twice"), std::string::npos) << error;
}

}  // namespace
}  // namespace uitest
