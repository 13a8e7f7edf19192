// Every asset kind made by the bundle tool comes back from the reader with
// its contents intact.
#include <gtest/gtest.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "tests/engine/assets/AssetTestSupport.h"

namespace {

using namespace engine;
using wctest::FixtureBundle;

// Loads two bundles for each test: the demo with one asset of each tested kind and the shader
// bundle it depends on. Both stay registered until TearDown, so tests can load from either and
// look shaders up by name.
class BundleRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        // The shader registry outlives a single test. Emptying it ensures that a lookup by name
        // finds the shader loaded here and not one from an earlier test.
        Shader::ClearRegistry();
        shaders = AssetBundle::LoadFromFile(FixtureBundle("common/shaders.mirel3d").string());
        demo = AssetBundle::LoadFromFile(FixtureBundle("ui/demo.mirel3d").string());
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests use
        // both pointers without checking them.
        ASSERT_TRUE(shaders);
        ASSERT_TRUE(demo);
    }
    // Runs even when a test stops early. Passing false removes the bundles without destroying the
    // assets taken from them.
    void TearDown() override { AssetBundle::UnloadAllAssetBundles(false); }
    std::shared_ptr<AssetBundle> shaders, demo;
};

TEST_F(BundleRoundTrip, BundleNameDependenciesAndMainAsset) {
    EXPECT_EQ(demo->name(), "ui/demo.mirel3d");
    EXPECT_EQ(demo->dependencies(), std::vector<std::string>{"common/shaders.mirel3d"});
    // The main asset comes back as the base type, so the cast also checks its kind; "logo" alone
    // would not, as a bytes asset shares that name.
    auto main = std::dynamic_pointer_cast<Texture2D>(demo->mainAsset());
    ASSERT_TRUE(main);
    EXPECT_EQ(main->name(), "logo");
    // One name per asset, with repeats kept: "logo" belongs to two assets, and the count equals
    // that of LoadAllAssets.
    EXPECT_EQ(demo->GetAllAssetNames().size(), 11u);
}

TEST_F(BundleRoundTrip, TexturePixelsAndSettings) {
    auto tex = demo->LoadAsset<Texture2D>("logo");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 4);
    EXPECT_EQ(tex->height(), 2);
    EXPECT_EQ(tex->format(), TextureFormat::RGBA32);
    EXPECT_EQ(tex->filterMode, FilterMode::Point);
    EXPECT_EQ(tex->wrapMode, TextureWrapMode::Repeat);
    EXPECT_TRUE(tex->isReadable());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // The same formula that the fixture generator uses. Red changes with x and green with
            // y, so mirrored or swapped axes would show. Pixel (3, 1) is (180, 200, 75, 132).
            Color32 want{static_cast<std::uint8_t>(x * 60), static_cast<std::uint8_t>(y * 200),
                         static_cast<std::uint8_t>(255 - x * 60), static_cast<std::uint8_t>(128 + x + y)};
            EXPECT_EQ(tex->GetPixel32(x, y), want) << x << "," << y;
        }
}

TEST_F(BundleRoundTrip, SameNameDifferentKindsAreTellApartByType) {
    // Without a type the first entry of that name wins, so the order of entries in the bundle
    // decides the result.
    auto byName = demo->LoadAsset("logo");
    ASSERT_TRUE(byName);
    EXPECT_TRUE(std::dynamic_pointer_cast<Texture2D>(byName));  // first in bundle order
    auto bytes = demo->LoadAsset("logo", AssetType::Bytes);
    ASSERT_TRUE(bytes);
    // The request was for Bytes, which are held in a TextAsset, so the static cast is valid. The
    // size is 256 distinct values plus 16 NULs.
    EXPECT_EQ(std::static_pointer_cast<TextAsset>(bytes)->bytes().size(), 272u);
    // The name exists but not as a mesh. A wrong kind gives null, just like an unknown name, and
    // does not fall back to another asset.
    EXPECT_FALSE(demo->LoadAsset("logo", AssetType::Mesh));
    EXPECT_FALSE(demo->LoadAsset("missing"));
}

TEST_F(BundleRoundTrip, TextAndBytesKeepEveryByte) {
    auto text = demo->LoadAsset<TextAsset>("readme");
    ASSERT_TRUE(text);
    // The class alone does not settle the kind, since TextAsset serves both text and bytes.
    EXPECT_EQ(text->type(), AssetType::Text);
    EXPECT_EQ(text->text(), "Demo bundle — text survives as UTF-8: ünïcödé.\n");
    auto blob = demo->LoadAsset("blob", AssetType::Bytes);
    ASSERT_TRUE(blob);
    const auto& b = std::static_pointer_cast<TextAsset>(blob)->bytes();
    ASSERT_EQ(b.size(), 272u);
    // Each byte equals its index, so NUL, line ends and values above 127 are all covered. A reader
    // that stopped at NUL or translated line ends would fail here.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(b[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(b.back(), 0);
}

TEST_F(BundleRoundTrip, MeshStreamsAndSubMeshes) {
    auto mesh = demo->LoadAsset<Mesh>("quad");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertexCount(), 5);
    EXPECT_EQ(mesh->subMeshCount(), 2);
    // Both submeshes index the same five vertices. The first has two triangles sharing the edge
    // between 0 and 2, the second has one.
    EXPECT_EQ(mesh->GetTriangles(0), (std::vector<std::int32_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(mesh->GetTriangles(1), (std::vector<std::int32_t>{1, 4, 2}));
    EXPECT_EQ(mesh->uv[4], (Vector2{0.5f, 0.5f}));
    EXPECT_EQ(mesh->colors32[3], (Color32{255, 255, 255, 128}));
    // A stream that is present has one element per vertex, and one that was not given stays empty,
    // as uv2 does below.
    EXPECT_EQ(mesh->normals.size(), 5u);
    EXPECT_TRUE(mesh->uv2.empty());
    EXPECT_EQ(mesh->bounds().center, (Vector3{1, 1, 0}));
    EXPECT_TRUE(mesh->IsConsistent());
}

TEST_F(BundleRoundTrip, ShaderFromDependencyBundleIsFoundByName) {
    auto shader = shaders->LoadAsset<Shader>("Unlit/Transparent Colored");
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->renderQueue, 3000);
    EXPECT_EQ(shader->properties().size(), 3u);
    // Compares pointers: the lookup must return the very object the bundle holds, not an equal
    // copy.
    EXPECT_EQ(Shader::Find("Unlit/Transparent Colored"), shader);
    const auto* cutoff = shader->FindProperty(Shader::PropertyToID("_Cutoff"));
    ASSERT_NE(cutoff, nullptr);
    EXPECT_FLOAT_EQ(cutoff->defaultValue.x, 0.25f);

    auto mat = demo->LoadAsset<Material>("logo_mat");
    ASSERT_TRUE(mat);
    // The material lives in the demo bundle and its shader in the other one, so this checks the
    // link across bundles.
    EXPECT_EQ(mat->shader(), shader);
    // The material's own value wins over the shader's 3000. `_Cutoff` below works the same way,
    // with 0.5 over the default 0.25.
    EXPECT_EQ(mat->renderQueue(), 3100);
    EXPECT_TRUE(mat->IsKeywordEnabled("GRAY_ON"));
    EXPECT_EQ(mat->mainTexture(), demo->LoadAsset("logo"));
    EXPECT_EQ(mat->GetColor("_Color"), (Color{1, 0.5f, 0.25f, 1}));
    EXPECT_FLOAT_EQ(mat->GetFloat("_Cutoff"), 0.5f);
}

TEST_F(BundleRoundTrip, FontAudioAnimationAndFrames) {
    auto font = demo->LoadAsset<Font>("label");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->fontSize(), 24);
    EXPECT_EQ(font->data().size(), 11u);

    auto clip = demo->LoadAsset<AudioClip>("beep");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->encoding(), AudioEncoding::PcmWave);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 8000);
    // The sound data is 20 bytes, and a 16-bit mono sample takes 2, which gives 10.
    EXPECT_EQ(clip->samples(), 10u);

    auto walk = demo->LoadAsset<AnimationClip>("walk");
    ASSERT_TRUE(walk);
    EXPECT_FLOAT_EQ(walk->length, 1.5f);
    EXPECT_FLOAT_EQ(walk->frameRate, 24);
    EXPECT_EQ(walk->wrapMode, WrapMode::Loop);
    ASSERT_EQ(walk->curves.size(), 2u);
    EXPECT_EQ(walk->curves[1].path, "body/arm");
    // Samples the curve halfway through the clip, at 0.75 of 1.5 seconds.
    EXPECT_FLOAT_EQ(walk->curves[0].curve.Evaluate(0.75f), 1.5f);
    ASSERT_EQ(walk->events.size(), 1u);
    EXPECT_EQ(walk->events[0].functionName, "OnStep");
    EXPECT_EQ(walk->events[0].stringParameter, "left");
    EXPECT_EQ(walk->events[0].intParameter, 7);

    auto frames = demo->LoadAsset<FrameInfo>("digits");
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->frames.size(), 3u);
    // Padding has its own count and need not match the three frames.
    EXPECT_EQ(frames->padding.size(), 2u);
    EXPECT_EQ(frames->names, (std::vector<std::string>{"1", "run"}));
    // `names` and `animationList` run in parallel, so index 1 is "run". Its end is the index of
    // its last frame, here 2, the last of the three.
    EXPECT_EQ(frames->animationList[1].start, 1);
    EXPECT_EQ(frames->animationList[1].end, 2);
    EXPECT_EQ(frames->animationList[1].size, (Vector2{16, 8}));
}

TEST_F(BundleRoundTrip, LoadAllByKindAndByClass) {
    EXPECT_EQ(demo->LoadAllAssets().size(), 11u);
    EXPECT_EQ(demo->LoadAllAssets(AssetType::Bytes).size(), 2u);
    // Asking by class is wider than asking by kind: "readme" plus the two bytes assets, "logo" and
    // "blob".
    EXPECT_EQ(demo->LoadAllAssets<TextAsset>().size(), 3u);  // text and bytes
    EXPECT_EQ(demo->LoadAllAssets<Texture2D>().size(), 1u);
}

TEST_F(BundleRoundTrip, ManifestListsBundlesAndDependencies) {
    auto bundle = AssetBundle::LoadFromFile(FixtureBundle("test.manifest").string());
    ASSERT_TRUE(bundle);
    auto manifest = std::dynamic_pointer_cast<BundleManifest>(bundle->mainAsset());
    ASSERT_TRUE(manifest);
    // The manifest's own bundle is not in the list it gives.
    EXPECT_EQ(manifest->GetAllAssetBundles(),
              (std::vector<std::string>{"common/shaders.mirel3d", "ui/demo.mirel3d"}));
    EXPECT_EQ(manifest->GetAllDependencies("ui/demo.mirel3d"), std::vector<std::string>{"common/shaders.mirel3d"});
    EXPECT_TRUE(manifest->GetDirectDependencies("common/shaders.mirel3d").empty());
}

TEST(BundleManifestQueries, DeepestFirstEachOnceAndCyclesCut) {
    BundleManifest m;
    // The dependencies of "a" run in a cycle, a to b to c and back to a. The walk goes down
    // through b to c, drops the way back to "a", and adds each bundle after those it needs, giving
    // c, then b. "a" never appears in its own result.
    m.entries = {{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {"a"}}, {"d", {}}};
    EXPECT_EQ(m.GetAllDependencies("a"), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(m.GetAllDependencies("d"), std::vector<std::string>{});
    // An unlisted name gives the same empty list as a bundle without dependencies.
    EXPECT_EQ(m.GetAllDependencies("unknown"), std::vector<std::string>{});
}

}  // namespace
