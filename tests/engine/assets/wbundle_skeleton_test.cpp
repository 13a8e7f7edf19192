// The bundle tool's skeleton kind: a description over an atlas of the same
// bundle makes an asset the bundle reader resolves; every fault of the
// description names its file and field and writes nothing.
#include <gtest/gtest.h>

#include <string>

#include "apps/wbundle/BundleMaker.h"
#include "engine/assets/AssetBundle.h"
#include "engine/render/Texture.h"
#include "engine/skeletal/SkeletonData.h"
#include "tests/engine/assets/AssetTestSupport.h"

namespace {

namespace fs = std::filesystem;
using wctest::TempDir;
using wctest::WriteText;

// Three assets share the name "hero" and are told apart by their type. The order is needed: the
// skeleton names the frames asset as its atlas, and that has to come earlier. The atlas splits the
// texture into a left and a right half, and its animation "leg" is just frame 1.
constexpr const char* kManifest = R"({"bundles": [{"name": "kovel/hero.mirel3d", "assets": [
  {"name": "hero", "type": "texture", "file": "hero.png"},
  {"name": "hero", "type": "frames", "frames": [[0, 0, 0.5, 1], [0.5, 0, 0.5, 1]],
   "animations": [{"name": "leg", "start": 1, "end": 1}]},
  {"name": "hero", "type": "skeleton", "file": "hero.json", "atlas": "hero"}]}]})";

// Names a frame in both permitted ways: "body" by the index 0 and "leg" by an animation of the
// atlas.
constexpr const char* kGood = R"({
  "bones": [{"name": "root"}, {"name": "leg", "parent": "root", "x": 3}],
  "slots": [{"name": "body", "bone": "root", "attachment": "body"}, {"name": "leg", "bone": "leg", "attachment": "leg"}],
  "skins": [{"name": "default", "attachments": {"body": {"body": {"frame": 0, "width": 4, "height": 8}},
                                                "leg": {"leg": {"frame": "leg", "width": 2, "height": 4}}}}],
  "events": [{"name": "step"}],
  "animations": [{"name": "walk", "bones": {"leg": {"rotate": [[0, 0], [0.5, 30], [1, 0]]}}, "events": [[0.5, "step"]]}]})";

// Writes the texture, the manifest and the given description into `dir`, then runs the tool with
// "out" as its target. The texture and manifest are the same for every caller, so a failure can be
// put down to the description.
bool Make(const TempDir& dir, const std::string& description, std::string& error) {
    engine::Texture2D t(2, 2);
    wctest::WriteFile(dir.path() / "hero.png", t.EncodeToPNG());
    WriteText(dir.path() / "m.json", kManifest);
    WriteText(dir.path() / "hero.json", description);
    wc::MakeReport report;
    return wc::MakeBundles((dir.path() / "m.json").string(), (dir.path() / "out").string(), report, error);
}

TEST(WbundleSkeleton, MakesAnAssetTheReaderResolvesToItsAtlas) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(Make(dir, kGood, error)) << error;
    // The slash in the bundle's name becomes a folder below the output directory.
    auto bundle = engine::AssetBundle::LoadFromFile((dir.path() / "out/kovel/hero.mirel3d").string());
    ASSERT_NE(bundle, nullptr);
    auto data = bundle->LoadAsset<engine::skeletal::SkeletonData>("hero");
    ASSERT_NE(data, nullptr);
    // The reader must link the skeleton to the bundle's own atlas and texture objects, so
    // addresses are compared.
    EXPECT_EQ(data->atlas, bundle->LoadAsset<engine::FrameInfo>("hero"));
    EXPECT_EQ(data->texture, bundle->LoadAsset<engine::Texture2D>("hero"));
    // Slot 1 is "leg", the second in the description, and skin 0 is the default skin. The name
    // "leg" stands for the atlas animation that starts at 1, hence frame 1.
    EXPECT_EQ(data->skins[0].Find(1, "leg")->frame, 1) << "a frame by name is its animation's first frame";
    // The last rotation key is at time 1 and the event at 0.5, so the duration is 1.
    EXPECT_FLOAT_EQ(data->FindAnimation("walk")->duration, 1);
    bundle->Unload(true);
}

TEST(WbundleSkeleton, DescriptionFaultsNameTheFileAndTheField) {
    struct Case {
        const char* what;
        const char* description;
        const char* field;
        const char* why;
    };
    // Some cases sit right at a limit. The atlas has frames 0 and 1, so index 2 is the first one
    // outside. In the first case bone "b" does exist, but after "a" which names it as parent, and
    // a parent must come earlier. 1e300 is a valid JSON number yet lies beyond the range of a
    // float. Two vertices are one short of the smallest clipping shape.
    const Case cases[] = {
        {"bones out of order", R"({"bones": [{"name": "root"}, {"name": "a", "parent": "b"}, {"name": "b", "parent": "root"}]})",
         "bones[1].parent", "missing earlier bone 'b'"},
        {"slot on a missing bone", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "arm"}]})", "slots[0].bone",
         "missing bone 'arm'"},
        {"animation on a missing slot",
         R"({"bones": [{"name": "root"}], "animations": [{"name": "a", "slots": {"s": {"color": [[0, 1, 1, 1, 1]]}}}]})",
         "animations[0].slots.s", "missing slot 's'"},
        {"frame outside the atlas",
         R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}], "skins": [{"name": "default", "attachments": {"s": {"a": {"frame": 2}}}}]})",
         "skins[0].attachments.s.a.frame", "frame index of the atlas"},
        {"number too large", R"({"bones": [{"name": "root", "x": 1e300}]})", "bones[0].x", "finite number"},
        {"keys out of order",
         R"({"bones": [{"name": "root"}], "animations": [{"name": "a", "bones": {"root": {"rotate": [[0.5, 0], [0.2, 1]]}}}]})",
         "animations[0].bones.root.rotate[1][0]", "never decrease"},
        {"unknown key", R"({"bones": [{"name": "root", "colour": 1}]})", "bones[0].colour", "unknown key"},
        {"setup attachment in no skin", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "x"}]})",
         "slots[0].attachment", "not in the default skin"},
        {"clipping to a missing slot",
         R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}], "skins": [{"name": "default", "attachments": {"s": {"c": {"type": "clipping", "vertices": [[0, 0], [1, 0], [0, 1]], "end": "t"}}}}]})",
         "skins[0].attachments.s.c.end", "names a missing slot 't'"},
        {"clipping with two vertices",
         R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}], "skins": [{"name": "default", "attachments": {"s": {"c": {"type": "clipping", "vertices": [[0, 0], [1, 0]]}}}}]})",
         "skins[0].attachments.s.c.vertices", "3 to 64 vertices"},
        {"dark colour of four numbers",
         R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "dark": [0, 0, 0, 1]}]})",
         "slots[0].dark", "3 numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case keeps the check for "out" from seeing the output of
        // another case.
        TempDir dir;
        std::string error;
        EXPECT_FALSE(Make(dir, c.description, error));
        const std::string where = (dir.path() / "hero.json").string() + ": " + c.field + ": ";
        // rfind with position 0 matches only at the start, so the message has to begin with the
        // file and the field.
        EXPECT_EQ(error.rfind(where, 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        // A refused description must not even leave an empty output folder behind.
        EXPECT_FALSE(fs::exists(dir.path() / "out"));
    }
}

TEST(WbundleSkeleton, AtlasAndTextureMustComeEarlierInTheBundle) {
    TempDir dir;
    engine::Texture2D t(2, 2);
    wctest::WriteFile(dir.path() / "hero.png", t.EncodeToPNG());
    WriteText(dir.path() / "hero.json", kGood);
    // The skeleton is the only asset of this bundle. hero.png does lie in the folder, but a file
    // that the manifest does not list cannot serve as an atlas.
    WriteText(dir.path() / "m.json", R"({"bundles": [{"name": "a", "assets": [
      {"name": "hero", "type": "skeleton", "file": "hero.json", "atlas": "hero"}]}]})");
    wc::MakeReport report;
    std::string error;
    EXPECT_FALSE(wc::MakeBundles((dir.path() / "m.json").string(), (dir.path() / "out").string(), report, error));
    // The description itself is the good one, so the error points at the manifest's field and not
    // into hero.json.
    EXPECT_NE(error.find("bundles[0].assets[0].atlas: 'hero' is not a frames asset"), std::string::npos) << error;
}

}  // namespace
