// Skinned meshes, controllers and their template components through the
// bundle tool and back: bone weights and bind poses, a controller's clips,
// a skinned renderer and an animator on a template; the faults name the
// field, and the reader refuses damaged skinned assets.
#include <gtest/gtest.h>

#include "apps/wbundle/BundleMaker.h"
#include "engine/anim/Animation.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/render/Renderers.h"
#include "tests/engine/assets/AssetTestSupport.h"

namespace {

namespace fs = std::filesystem;
using wctest::TempDir;
using wctest::WriteText;

// The text is a run of comma-separated asset objects with no enclosing brackets, because Manifest
// supplies them. Order matters: a controller may name only animations listed earlier, so "stat"
// and "walk" stand before "knight". The controller "knight" and the template "Knight" differ only
// in case, so loading both by name also checks that names are case-sensitive. The mesh has three
// positions, hence three boneWeights entries, and bones 0 and 1 are covered by its two bind poses.
constexpr const char* kAssets = R"(
    {"name": "arm", "type": "mesh", "positions": [[0,0,0],[1,0,0],[0,2,0]], "submeshes": [[0,1,2]],
     "boneWeights": [[[0, 1]], [[0, 0.5], [1, 0.5]], [[1, 1]]],
     "bindPoses": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1], [1,0,0,0, 0,1,0,-2, 0,0,1,0, 0,0,0,1]]},
    {"name": "stat", "type": "animation", "length": 1, "wrapMode": "loop",
     "curves": [{"path": "", "property": "localPosition.x", "keys": [[0, 0, 0, 0], [1, 1, 0, 0]]}]},
    {"name": "walk", "type": "animation", "length": 2, "curves": []},
    {"name": "knight", "type": "controller", "clips": ["stat", "walk"]},
    {"name": "Knight", "type": "template", "root": {"name": "Knight", "components": [
        {"type": "SkinnedMeshRenderer", "fields": {"mesh": "arm", "rootBone": "Hips"}},
        {"type": "Animator", "fields": {"controller": "knight", "speed": 1.5, "cullingMode": 1}}],
      "children": [{"name": "Hips"}]}})";

// Splices the asset objects unescaped into a single bundle. The fixed name decides that the output
// is out/k.b, and the single bundle is why the expected field paths start with bundles[0].
std::string Manifest(const std::string& assets) {
    return R"({"bundles": [{"name": "k.b", "assets": [)" + assets + "]}]}";
}

TEST(WbundleSkinned, ASkinnedTemplateWithItsControllerComesBack) {
    TempDir dir;
    WriteText(dir.path() / "m.json", Manifest(kAssets));
    wc::MakeReport report;
    std::string error;
    // Asserted rather than expected, since everything below reads the file this call writes.
    ASSERT_TRUE(wc::MakeBundles((dir.path() / "m.json").string(), (dir.path() / "out").string(), report, error))
        << error;
    auto bundle = engine::AssetBundle::LoadFromFile((dir.path() / "out" / "k.b").string());
    ASSERT_NE(bundle, nullptr);
    auto mesh = bundle->LoadAsset<engine::Mesh>("arm");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->boneWeights.size(), 3u);
    // Vertex 1 was given as [[0, 0.5], [1, 0.5]], so its second slot must hold bone 1 with weight
    // 0.5. Checking the shared vertex shows that pairs keep their order and are not merged.
    EXPECT_EQ(mesh->boneWeights[1].boneIndex[1], 1);
    EXPECT_FLOAT_EQ(mesh->boneWeights[1].weight[1], 0.5f);
    ASSERT_EQ(mesh->bindposes.size(), 2u);
    // Row by row in the file: the last column of row 1 is the y move.
    EXPECT_FLOAT_EQ(mesh->bindposes[1].At(1, 3), -2);

    // The untyped load returns a base pointer. The cast gives null both when the load fails and
    // when the object is of another class, so the one assertion below covers both.
    auto ctl = std::dynamic_pointer_cast<engine::AnimatorController>(
        bundle->LoadAsset("knight", engine::AssetType::AnimatorController));
    ASSERT_NE(ctl, nullptr);
    ASSERT_EQ(ctl->clips.size(), 2u);
    // Clips keep the order of the manifest list, which the animator check further down relies on.
    EXPECT_EQ(ctl->clips[1]->name(), "walk");

    auto tpl = bundle->LoadAsset<engine::GameObject>("Knight");
    ASSERT_NE(tpl, nullptr);
    engine::GameObject* knight = engine::GameObject::Instantiate(tpl.get());
    auto* r = knight->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_NE(r, nullptr);
    // Compares object identity, not content: the renderer must refer to the very mesh that
    // LoadAsset returned, not to a second decoded copy.
    EXPECT_EQ(r->sharedMesh, mesh);
    ASSERT_TRUE(r->rootBone);
    EXPECT_EQ(r->rootBone->gameObject()->name(), "Hips");
    // The name alone would also match the "Hips" inside the template. Being a child of the
    // instance proves that the reference was redirected to the copied hierarchy.
    EXPECT_TRUE(r->rootBone->IsChildOf(knight->transform()));
    auto* a = knight->GetComponent<engine::Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->runtimeAnimatorController(), ctl);
    EXPECT_FLOAT_EQ(a->speed, 1.5f);
    EXPECT_EQ(a->cullingMode, 1);
    // Nothing here starts a clip, so the animator must enter the controller's first one, "stat",
    // by itself.
    EXPECT_EQ(a->currentState(), "stat");
    // The instance uses the bundle's mesh and controller, so it is destroyed before the bundle is
    // unloaded together with its assets.
    engine::Object::DestroyImmediate(knight);
    bundle->Unload(true);
}

TEST(WbundleSkinned, FaultsNameTheField) {
    struct Case {
        const char* label;
        const char* asset;
        const char* field;
        // Searched for anywhere in the message. An empty text is found in every string, so the
        // animator speed case checks only the location.
        const char* why;
    };
    // Each manifest breaks one rule and keeps the rest valid, so that no other check can answer
    // first. The missing bone case, for example, has one position and one weight entry as
    // required, but names bone 2 while the single bind pose defines only bone 0.
    const Case cases[] = {
        {"weights not one per position",
         R"({"name": "m", "type": "mesh", "positions": [[0,0,0],[1,0,0]], "submeshes": [[0,1,0]], "boneWeights": [[[0,1]]], "bindPoses": [[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]]})",
         "bundles[0].assets[0].boneWeights", "one entry per position"},
        {"a bind pose of 15 numbers",
         R"({"name": "m", "type": "mesh", "positions": [[0,0,0]], "submeshes": [[0,0,0]], "bindPoses": [[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0]]})",
         "bundles[0].assets[0].bindPoses[0]", "must be 16 numbers"},
        {"a weight naming a missing bone",
         R"({"name": "m", "type": "mesh", "positions": [[0,0,0]], "submeshes": [[0,0,0]], "boneWeights": [[[2, 1]]], "bindPoses": [[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]]})",
         "bundles[0].assets[0].boneWeights[0]", "bone 2 has no bind pose"},
        {"five pairs",
         R"({"name": "m", "type": "mesh", "positions": [[0,0,0]], "submeshes": [[0,0,0]], "boneWeights": [[[0,1],[0,1],[0,1],[0,1],[0,1]]], "bindPoses": [[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]]})",
         "bundles[0].assets[0].boneWeights[0]", "up to four"},
        {"a controller naming a missing clip", R"({"name": "c", "type": "controller", "clips": ["run"]})",
         "bundles[0].assets[0].clips[0]", "'run' is not an animation listed earlier"},
        {"a controller without clips", R"({"name": "c", "type": "controller"})", "bundles[0].assets[0].clips",
         "missing"},
        {"an animator speed of a text",
         R"({"name": "T", "type": "template", "root": {"name": "T", "components": [{"type": "Animator", "fields": {"speed": "fast"}}]}})",
         "bundles[0].assets[0].root.components[0].fields.speed", ""},
    };
    // The checks in the loop are expectations, so one failing case does not hide the later ones,
    // and the trace label tells which case failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteText(dir.path() / "m.json", Manifest(c.asset));
        wc::MakeReport report;
        std::string error;
        EXPECT_FALSE(wc::MakeBundles((dir.path() / "m.json").string(), (dir.path() / "out").string(), report, error));
        const std::string where = (dir.path() / "m.json").string() + ": " + c.field;
        // rfind with start position 0 can match only at the beginning, so this is a "starts with"
        // test: the message must open with the manifest's path and the field.
        EXPECT_EQ(error.rfind(where, 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

// Encodes the bad assets directly instead of going through MakeBundles, which would reject them
// first. This shows that the reader does its own checking and does not depend on the tool's.
TEST(WbundleSkinned, TheReaderRefusesWeightsWithoutBindPosesAndUnknownClips) {
    engine::Mesh mesh;
    mesh.vertices = {{0, 0, 0}};
    mesh.SetTriangles({0, 0, 0});
    engine::BoneWeight w;
    // Only the first slot carries weight. It names bone 1, while the single bind pose below makes
    // 0 the only valid index.
    w.boneIndex = {1, 0, 0, 0};
    w.weight = {1, 0, 0, 0};
    mesh.boneWeights = {w};
    mesh.bindposes = {engine::Matrix4x4::Identity()};
    const auto meshBytes = engine::EncodeMesh(mesh);
    const auto ctlBytes = engine::EncodeController({"missing"});
    struct Case {
        engine::AssetType type;
        std::vector<std::uint8_t> bytes;
        const char* why;
    };
    // The last payload is nothing but two 0xff bytes and must already be refused at the clip
    // count, before any clip name is looked up.
    const Case cases[] = {
        {engine::AssetType::Mesh, meshBytes, "names bone 1 without a bind pose"},
        {engine::AssetType::AnimatorController, ctlBytes, "controller clip 'missing' is not in the bundle"},
        {engine::AssetType::AnimatorController, {0xff, 0xff}, "controller clip count out of bounds"},
    };
    for (const Case& c : cases) {
        // A new, empty context for each case means that no clip has been decoded yet, so the name
        // "missing" cannot be resolved.
        engine::DecodeContext ctx;
        std::string error;
        EXPECT_EQ(engine::DecodeAsset({"x", c.type, c.bytes}, ctx, error), nullptr);
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

}  // namespace
