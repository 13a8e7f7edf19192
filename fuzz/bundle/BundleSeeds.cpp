// Writes small intact bundles of every asset kind into argv[1] as the seed
// corpus of the bundle reader's fuzz target.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/TemplateCodec.h"
#include "core/helpers/PrefabLightmapData.h"
#include "engine/assets/SceneAsset.h"
#include "engine/render/Mesh.h"
#include "fuzz/bundle/FuzzComponents.h"
#include "scene/ComponentPlacements.h"
#include "engine/skeletal/SkeletonCodec.h"
#include "tests/engine/skeletal/SkeletonFixture.h"
#include "tests/support/ChainTemplate.h"
#include "ui/ext/ExtRegistration.h"
#include "ui/toolkit/UILoader.h"

namespace {
// Encodes one bundle and saves it at path, replacing any file already there. When WriteBundle
// refuses the contents, the call returns before the file is opened, so no empty seed is left
// behind and the seeds after it are still made.
void Write(const std::string& path, const engine::BundleContents& c) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!engine::WriteBundle(c, bytes, error)) return;
    // Binary mode keeps the bytes exactly as encoded. In text mode some platforms turn each 0x0A
    // into two bytes, and the file would no longer match the size and checksum in its header.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

// Takes the output folder as its single argument and returns 2 for any other count. The folder has
// to exist, since opening an output file creates no directories. Later blocks reuse values built
// by earlier ones (payload, shader, shared, anim, lookup, atlasBytes), so blocks can't be moved
// freely.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string dir = argv[1];
    // The same five registrations, in the same order, as the fuzz target makes, so that both
    // programs know the same component types. The templates below name those types by string, so a
    // new kind used in a seed has to be registered in both places.
    engine::RegisterEngineComponents();
    wcfuzz::RegisterFuzzComponents();
    wc::RegisterWidgetToolkit();
    wc::RegisterSmallWidgets();
    wc::PrefabLightmapData::Register();
    using engine::AssetType;

    engine::BundleContents small;
    small.name = "small";
    // Names a bundle that this program doesn't write, so the dependency list is not empty when the
    // reader gets to it.
    small.dependencies = {"dep"};
    small.entries.push_back({"text", AssetType::Text, {'h', 'i'}});
    small.entries.push_back({"bytes", AssetType::Bytes, {0, 1, 2}});
    // An index into entries, counted from 0, so here it means "text". Inserting an entry ahead of
    // the main one means changing this number too.
    small.mainAsset = 0;
    Write(dir + "/small.bundle", small);

    engine::BundleContents kinds;
    kinds.name = "kinds";
    engine::Texture2D tex(2, 2);
    // payload will hold the encoded 2 by 2 texture. The skeleton, atlas, font and lightmapped
    // bundles store it again, so it must keep its content after this block. The template encoders
    // need their own byte vectors for that reason.
    std::vector<std::uint8_t> payload;
    std::string error, field;
    engine::EncodeTexturePng(tex.EncodeToPNG(), {}, payload, error);
    kinds.entries.push_back({"tex", AssetType::Texture2D, payload});
    engine::Shader shader("S");
    shader.AddProperty({"_MainTex", engine::ShaderPropertyType::Texture, {}, "white", 0});
    kinds.entries.push_back({"S", AssetType::Shader, engine::EncodeShader(shader)});
    // A second shader object that has just its name in common with the one stored above; _MainTex
    // is not declared on it. All three materials made in this program are built on it.
    auto shared = std::make_shared<engine::Shader>("S");
    engine::Material mat(shared);
    auto texRef = std::make_shared<engine::Texture2D>(1, 1);
    // The name matches the "tex" entry above. This 1 by 1 texture exists only to give the material
    // something to refer to; the pixels in the bundle come from payload.
    texRef->set_name("tex");
    mat.set_mainTexture(texRef);
    mat.SetFloat("_Cutoff", 0.5f);
    mat.EnableKeyword("K");
    kinds.entries.push_back({"mat", AssetType::Material, engine::EncodeMaterial(mat)});
    engine::Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // One uv and one colour for each of the three vertices. The triangle's indices 0, 1 and 2 stay
    // below the vertex count.
    mesh.uv = {{0, 0}, {1, 0}, {0, 1}};
    mesh.colors32 = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}};
    mesh.SetTriangles({0, 1, 2});
    kinds.entries.push_back({"mesh", AssetType::Mesh, engine::EncodeMesh(mesh)});
    kinds.entries.push_back({"font", AssetType::Font, engine::EncodeFont(engine::Font("font", {1, 2, 3}, 12))});
    // The sound data is just the four letters that open a RIFF file, with no size or chunk after
    // them.
    kinds.entries.push_back({"clip", AssetType::AudioClip, engine::EncodeAudio(engine::AudioClip("clip", {}, {'R', 'I', 'F', 'F'}))});
    // The skinned bundle encodes this clip again, so it has to stay unchanged and in scope beyond
    // this block.
    engine::AnimationClip anim("anim");
    anim.curves.push_back({"a/b", "localPosition.x", {{{0, 0, 0, 0}, {1, 1, 0, 0}}}});
    anim.events.push_back({0.5f, "OnEvent", "s", 1, 2});
    kinds.entries.push_back({"anim", AssetType::AnimationClip, engine::EncodeAnimation(anim)});
    engine::FrameInfo frames("frames");
    frames.frames = {{0, 0, 1, 1}, {0, 0, 0.5f, 0.5f}};
    // One padding entry against two frames, so the lists in this asset differ in length.
    frames.padding = {{1, 1, 0, 0}};
    frames.names = {"run"};
    frames.animationList = {{0, 1, {8, 8}}};
    kinds.entries.push_back({"frames", AssetType::FrameInfo, engine::EncodeFrameInfo(frames)});
    kinds.entries.push_back({"holder", AssetType::ShaderHolder, engine::EncodeShaderHolder("Mirel/Unlit")});
    engine::SpriteAsset sprites("Emoji");
    // Refers by name to the texture entry of this same bundle. The sprite's {0, 0, 2, 2} then
    // spans that whole 2 by 2 image.
    sprites.sheetName = "tex";
    sprites.spriteInfoList = {{"smile", {0, 0, 2, 2}, {0, 1}, 2, 1}};
    kinds.entries.push_back({"Emoji", AssetType::SpriteAsset, engine::EncodeSpriteAsset(sprites)});
    // The names "mesh", "mat" and "tex" match entries pushed above. FuzzGadget leaves out speed,
    // v2, v4, tint and place, and PrefabLightmapData has no fields object at all, so the template
    // mixes stored fields with absent ones. Mode "B" is the enum value 2, not its position in the
    // list of names.
    nlohmann::json tpl = {{"root",
                           {{"name", "Root"},
                            {"layer", 5},
                            {"components",
                             {{{"type", "MeshFilter"}, {"fields", {{"mesh", "mesh"}}}},
                              {{"type", "MeshRenderer"},
                               {"fields",
                                {{"material", "mat"},
                                 {"sortingOrder", 2},
                                 {"lightmapIndex", 1},
                                 {"lightmapScaleOffset", {0.5, 0.5, 0, 0.5}}}}},
                              {{"type", "PrefabLightmapData"}},
                              {{"type", "FuzzGadget"},
                               {"fields",
                                {{"flag", true}, {"count", 3}, {"label", "x"}, {"v3", {1, 2, 3}}, {"mode", "B"},
                                 {"names", {"a", "b"}}, {"texture", "tex"}}}}}},
                            {"children", {{{"name", "Child"}, {"active", false}}}}}}};
    // Answers yes to every type and name, so whether a template encodes does not depend on what
    // its bundle holds. Names in the templates must therefore be kept in step with the entries by
    // hand. The scene block further down hides this lookup with a strict one.
    engine::AssetLookup lookup = [](AssetType, const std::string&) { return true; };
    std::vector<std::uint8_t> tplBytes;
    // A template that the encoder refuses is left out, and the rest of the bundle is still written
    // without it.
    if (engine::EncodeTemplateJson(tpl, lookup, tplBytes, field, error))
        kinds.entries.push_back({"Root", AssetType::GameObject, tplBytes});
    // An effect: a particle system with set emissions and a trail below it,
    // so the particle fields' checks run under the fuzzer.
    nlohmann::json effect = {
        {"root",
         {{"name", "Effect"},
          {"components",
           {{{"type", "ParticleSystem"},
             {"fields",
              {{"startDelay", 0.5}, {"startLifetime", 1}, {"emissionRate", 20}, {"emissionTimes", {0.2, 0.4}},
               {"loop", false}, {"trailRatio", 0.5}, {"material", "mat"}}}}}},
          {"children",
           {{{"name", "Tail"}, {"components", {{{"type", "TrailRenderer"}, {"fields", {{"time", 0.3}}}}}}}}}}}};
    std::vector<std::uint8_t> effectBytes;
    if (engine::EncodeTemplateJson(effect, lookup, effectBytes, field, error))
        kinds.entries.push_back({"Effect", AssetType::GameObject, effectBytes});
    // A static mesh's holder over the template above.
    kinds.entries.push_back({"meshHolder", AssetType::MeshHolder, engine::EncodeMeshHolder({"Root", "Child"}, "Root")});
    // Points at "tex". The two templates, which may be left out, are pushed after it, so index 0
    // means the same entry either way.
    kinds.mainAsset = 0;
    Write(dir + "/kinds.bundle", kinds);

    // A skinned mesh with its controller, on a template with a skinned
    // renderer and an animator.
    engine::BundleContents skinned;
    skinned.name = "skinned";
    engine::Mesh arm;
    arm.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}};
    arm.SetTriangles({0, 1, 2});
    engine::BoneWeight half;
    // Each vertex is shared equally by bones 0 and 1: the weights 0.5 and 0.5 add up to 1, and the
    // two spare slots carry weight 0. Both indices are in range because the mesh has two bind
    // poses, and there is one BoneWeight for each of the three vertices.
    half.boneIndex = {0, 1, 0, 0};
    half.weight = {0.5f, 0.5f, 0, 0};
    arm.boneWeights = {half, half, half};
    // Bone 0 leaves the mesh where it is, and bone 1 moves it down by 1. The vertex at (0, 2, 0)
    // therefore lies at (0, 1, 0) as seen from the second bone.
    arm.bindposes = {engine::Matrix4x4::Identity(), engine::Matrix4x4::Translate({0, -1, 0})};
    skinned.entries.push_back({"arm", AssetType::Mesh, engine::EncodeMesh(arm)});
    skinned.entries.push_back({"anim", AssetType::AnimationClip, engine::EncodeAnimation(anim)});
    // Lists the clip stored just above, twice, so the controller's list contains a repeated name.
    skinned.entries.push_back({"ctl", AssetType::AnimatorController, engine::EncodeController({"anim", "anim"})});
    // "arm" and "ctl" are entries of this bundle, while "Hips" is no asset: it names the child
    // object at the end of this template.
    nlohmann::json rig = {{"root",
                           {{"name", "Rig"},
                            {"components",
                             {{{"type", "SkinnedMeshRenderer"}, {"fields", {{"mesh", "arm"}, {"rootBone", "Hips"}}}},
                              {{"type", "Animator"},
                               {"fields", {{"controller", "ctl"}, {"speed", 2}, {"cullingMode", 1}}}}}},
                            {"children", {{{"name", "Hips"}}}}}}};
    std::vector<std::uint8_t> rigBytes;
    if (engine::EncodeTemplateJson(rig, lookup, rigBytes, field, error))
        skinned.entries.push_back({"Rig", AssetType::GameObject, rigBytes});
    // mainAsset is not set for this bundle, so it is written with the default value from
    // BundleContents. The skeleton, scene, placements and manifest bundles do the same.
    Write(dir + "/skinned.bundle", skinned);

    // A skeleton over its atlas and texture.
    auto hero = skeltest::MakeSkeleton();
    engine::BundleContents skeleton;
    skeleton.name = "skeleton";
    // Three entries are all called "hero" and differ only in type, so an entry here can be told
    // apart only by type and name together. The texture is the image made for the kinds bundle.
    skeleton.entries.push_back({"hero", AssetType::Texture2D, payload});
    skeleton.entries.push_back({"hero", AssetType::FrameInfo, engine::EncodeFrameInfo(*hero->atlas)});
    skeleton.entries.push_back({"hero", AssetType::SkeletonData, engine::skeletal::EncodeSkeletonData(*hero)});
    Write(dir + "/skeleton.bundle", skeleton);

    // A UI root template: root, orthographic camera, panel and a widget, so
    // the toolkit's field decoders run under the fuzzer.
    nlohmann::json ui = {
        {"root",
         {{"name", "UI Root"},
          {"layer", 5},
          {"components",
           {{{"type", "UIRoot"}, {"fields", {{"scalingStyle", "Constrained"}, {"manualHeight", 720}}}},
            {{"type", "UIPanel"},
             {"fields", {{"mClipping", "SoftClip"}, {"mClipRange", {0, 0, 300, 200}}, {"startingRenderQueue", 3000}}}}}},
          {"children",
           {{{"name", "Camera"},
             {"components",
              {{{"type", "Camera"},
                {"fields", {{"orthographic", true}, {"orthographicSize", 1}, {"cullingMask", 32}, {"clearFlags", "Depth"}}}}}}},
            {{"name", "Header"},
             {"components",
              {{{"type", "UIWidget"},
                {"fields", {{"mWidth", 200}, {"mHeight", 40}, {"mDepth", 3}, {"mPivot", "Top"}, {"mColor", {1, 1, 1, 0.5}}}}}}}},
            {{"name", "Title"},
             {"components",
              {{{"type", "UILabel"},
                {"fields", {{"mText", "[ffd040]Gold[-] 12"}, {"mFontName", "semibold"}, {"mFontStyle", "Bold"},
                            {"mEffectStyle", "Shadow"}, {"mEffectDistance", {2, 2}}, {"mApplyGradient", true}}}}}}}}}}}};
    engine::BundleContents uiBundle;
    // The stored name is independent of the path given to Write. Here it repeats the file name
    // with its ending, while the small bundle is stored as "small" in small.bundle.
    uiBundle.name = "ui_root.bundle";
    std::vector<std::uint8_t> uiBytes;
    if (engine::EncodeTemplateJson(ui, lookup, uiBytes, field, error))
        uiBundle.entries.push_back({"UI Root", AssetType::GameObject, uiBytes});
    uiBundle.mainAsset = 0;
    Write(dir + "/ui_root.bundle", uiBundle);

    // The depth helper, polygon, scroller, flash and plain-button kinds with
    // their stored fields, so their decoders run under the fuzzer.
    nlohmann::json small3d = {
        {"root",
         {{"name", "Radar"},
          {"components",
           {{{"type", "UIPolygon"},
             {"fields",
              {{"mDepth", 2},
               {"vertex", {{{"name", "a"}, {"x", -30}, {"y", -10}, {"z", 0}}, {{"name", "b"}, {"x", 50}, {"y", -10}},
                           {{"name", "c"}, {"x", 50}, {"y", 20}}}}}}},
            {{"type", "ExUIButton"}, {"fields", {{"pixelSnap", true}}}},
            {{"type", "UIMonoHelper"}}}},
          {"children",
           {{{"name", "Model"},
             {"components",
              {{{"type", "UIDepthHelper"},
                {"fields", {{"isShareMaterial", true}, {"isRefreshDrawCall", false}, {"effectNode", "Model/Glow"}}}},
               {{"type", "FlashColor"}, {"fields", {{"flashColor", {1, 0, 0, 1}}, {"totalTime", 0.5}, {"count", 3}}}}}},
             {"children", nlohmann::json::array({{{"name", "Glow"}, {"active", false}}})}},
            {{"name", "Strip"},
             {"components",
              {{{"type", "UITexture"}},
               {{"type", "ScrollUVHelper"}, {"fields", {{"uiTexture", "Strip"}, {"speedX", 0.25}, {"speedY", -1}}}}}}}}}}}};
    engine::BundleContents smallBundle;
    smallBundle.name = "small_widgets.bundle";
    std::vector<std::uint8_t> smallBytes;
    // In the polygon's vertex list only "a" gives a z; "b" and "c" leave it out, so the encoder
    // meets records with and without that value.
    if (engine::EncodeTemplateJson(small3d, lookup, smallBytes, field, error))
        smallBundle.entries.push_back({"Radar", AssetType::GameObject, smallBytes});
    else
        std::fprintf(stderr, "small widgets seed: %s %s\n", field.c_str(), error.c_str());
    smallBundle.mainAsset = 0;
    Write(dir + "/small_widgets.bundle", smallBundle);

    // An atlas bundle as the bundle tool makes it (template, texture,
    // material) and a window template whose sprite and texture widgets draw
    // from it, so the sprite-list reader and its checks run under the fuzzer.
    engine::BundleContents atlas;
    atlas.name = "gui/Atlas/A.mirel3d";
    // Both sprites fit the 2 by 2 texture stored with them: "frame" starts at 0 and is 2 wide, and
    // "dot" starts at 1 and is 1 wide, so each ends at 2. "dot" has no border or padding values,
    // which gives the sprite list one fuller and one shorter record.
    nlohmann::json atlasTpl = {
        {"root",
         {{"name", "A"},
          {"components",
           {{{"type", "UIAtlas"},
             {"fields",
              {{"material", "A"},
               {"mPixelSize", 1},
               {"mSprites",
                {{{"name", "frame"}, {"x", 0}, {"y", 0}, {"width", 2}, {"height", 2}, {"borderLeft", 1},
                  {"paddingTop", 1}, {"originWidth", 3}},
                 {{"name", "dot"}, {"x", 1}, {"y", 1}, {"width", 1}, {"height", 1}}}}}}}}}}}};
    // "A" stands for three different assets here: the atlas template in mAtlas, the texture in
    // mTexture and the material in mMat. "frame" has to match a name in the atlas's mSprites
    // above.
    nlohmann::json window = {
        {"root",
         {{"name", "W"},
          {"children",
           {{{"name", "S"},
             {"components",
              {{{"type", "UISprite"},
                {"fields", {{"mAtlas", "A"}, {"mSpriteName", "frame"}, {"mType", "Sliced"}, {"mFillAmount", 0.5}}}}}}},
            {{"name", "T"},
             {"components",
              {{{"type", "UITexture"},
                {"fields", {{"mTexture", "A"}, {"mMat", "A"}, {"mBorder", {1, 1, 1, 1}}, {"mType", "Tiled"}}}}}}}}}}}};
    std::vector<std::uint8_t> atlasBytes, windowBytes;
    // Both templates must encode before either atlas file is written. atlasBytes is declared
    // outside the condition because the font bundle stores the same atlas template again.
    if (engine::EncodeTemplateJson(atlasTpl, lookup, atlasBytes, field, error) &&
        engine::EncodeTemplateJson(window, lookup, windowBytes, field, error)) {
        atlas.entries.push_back({"A", AssetType::GameObject, atlasBytes});
        atlas.entries.push_back({"A", AssetType::Texture2D, payload});
        engine::Material atlasMat(shared);
        auto atlasTex = std::make_shared<engine::Texture2D>(1, 1);
        atlasTex->set_name("A");
        atlasMat.set_mainTexture(atlasTex);
        atlas.entries.push_back({"A", AssetType::Material, engine::EncodeMaterial(atlasMat)});
        atlas.mainAsset = 0;
        // Written before the window is added, so atlas.bundle holds three entries and
        // atlas_window.bundle the same three plus the window. Pushing "W" earlier would put it in
        // both files.
        Write(dir + "/atlas.bundle", atlas);
        atlas.entries.push_back({"W", AssetType::GameObject, windowBytes});
        // The window is the fourth entry, after the template, texture and material called "A", so
        // its index is 3. The bundle keeps its stored name.
        atlas.mainAsset = 3;
        Write(dir + "/atlas_window.bundle", atlas);
    }

    // A bitmap-font bundle: a font template with its glyph records and
    // symbols drawing from a material, and one whose glyphs sit in an atlas
    // sprite.
    engine::BundleContents fontBundle;
    fontBundle.name = "gui/Font/digits.mirel3d";
    using nlohmann::json;
    // Wraps the given fields in a template with a single root object that carries one UIFont and
    // no children. json::array keeps the one component a list: some compilers take a plain brace
    // list around a single json value as a copy of that value.
    auto fontTemplate = [](const std::string& name, const json& fields) {
        json component = {{"type", "UIFont"}, {"fields", fields}};
        json root = {{"name", name}, {"components", json::array({component})}};
        return json{{"root", root}};
    };
    json glyphRecords = json::array();
    // The record called "font" comes ahead of the glyphs in the same list. The two glyphs after it
    // use index 48 and 49, the character codes of the digits 0 and 1. Each is 1 wide and 2 high,
    // at x 0 and x 1, so together they cover the 2 by 2 texture.
    glyphRecords.push_back({{"name", "font"}, {"index", 16}, {"x", 12}, {"y", 2}, {"width", 2}});
    glyphRecords.push_back({{"name", "g0"}, {"index", 48}, {"x", 0}, {"y", 0}, {"width", 1}, {"height", 2}, {"advance", 9}});
    glyphRecords.push_back({{"name", "g1"}, {"index", 49}, {"x", 1}, {"y", 0}, {"width", 1}, {"height", 2},
                            {"offsetY", 1}, {"advance", 7}, {"channel", 4}});
    json symbols = json::array({{{"name", ":)"}, {"spriteName", "smile"}}, {{"name", "<3"}, {"spriteName", "heart"}}});
    json fontTpl = fontTemplate("digits_bitmap", {{"mMat", "A"}, {"enableKerning", false}, {"mFont", glyphRecords},
                                                  {"mSymbols", symbols}});
    // This font's list has the "font" record and no glyphs after it. Its index, 20, equals the
    // mDynamicFontSize set below.
    json header = json::array();
    header.push_back({{"name", "font"}, {"index", 20}});
    json atlasFontTpl = fontTemplate("atlas_bitmap", {{"mAtlas", "A"}, {"mDynamicFontSize", 20}, {"mFont", header}});
    std::vector<std::uint8_t> fontBytes, atlasFontBytes;
    // The bundle also needs the atlas template from the block above, so an empty atlasBytes keeps
    // the font seed from being written.
    if (engine::EncodeTemplateJson(fontTpl, lookup, fontBytes, field, error) &&
        engine::EncodeTemplateJson(atlasFontTpl, lookup, atlasFontBytes, field, error) && atlasBytes.size() > 0) {
        fontBundle.entries.push_back({"A", AssetType::GameObject, atlasBytes});
        fontBundle.entries.push_back({"A", AssetType::Texture2D, payload});
        engine::Material fontMat(shared);
        auto fontTex = std::make_shared<engine::Texture2D>(1, 1);
        fontTex->set_name("A");
        fontMat.set_mainTexture(fontTex);
        fontBundle.entries.push_back({"A", AssetType::Material, engine::EncodeMaterial(fontMat)});
        fontBundle.entries.push_back({"digits_bitmap", AssetType::GameObject, fontBytes});
        fontBundle.entries.push_back({"atlas_bitmap", AssetType::GameObject, atlasFontBytes});
        // Index 3 is "digits_bitmap", which follows the three entries called "A". The atlas font
        // is at 4.
        fontBundle.mainAsset = 3;
        Write(dir + "/font.bundle", fontBundle);
    }

    // A window whose parts refer to each other by path, one of them to a
    // path that names nothing.
    {
        using nlohmann::json;
        // Builds one object of the tree. Callers pass children through json::array, so a lone
        // child such as "Thumb" stays a list of one and a leaf gets an empty list.
        auto node = [](const char* name, json components, json children) {
            return json{{"name", name}, {"components", std::move(components)}, {"children", std::move(children)}};
        };
        // Paths start below the root and not at the component that holds them: UIInput sits on
        // "Input" and still writes "Input/Label", and the root's own name "W" never appears. The
        // button's target is the object it sits on.
        json wired = {
            {"root",
             node("W",
                  {{{"type", "UIScrollView"}, {"fields", {{"verticalScrollBar", "Bar"}, {"horizontalScrollBar", "Gone"}}}},
                   {{"type", "FuzzGadget"}, {"fields", {{"place", "Bar/Thumb"}}}}},
                  {node("Bar", {{{"type", "UIScrollBar"}, {"fields", {{"mFG", "Bar/Thumb"}, {"thumb", "Bar/Thumb"}}}}},
                        json::array({node("Thumb", {{{"type", "UISprite"}}}, json::array())})),
                   node("Input", {{{"type", "UIInput"}, {"fields", {{"label", "Input/Label"}}}}},
                        json::array({node("Label", {{{"type", "UILabel"}}}, json::array())})),
                   node("Button", {{{"type", "UIButtonScale"}, {"fields", {{"tweenTarget", "Button"}}}}},
                        json::array())})}};
        std::vector<std::uint8_t> wiredBytes;
        // Passes an empty lookup, unlike the other templates: the fields set here hold paths to
        // objects, and none names an asset.
        if (engine::EncodeTemplateJson(wired, {}, wiredBytes, field, error)) {
            engine::BundleContents refs;
            refs.name = "refs";
            refs.entries.push_back({"W", AssetType::GameObject, wiredBytes});
            refs.mainAsset = 0;
            Write(dir + "/object_refs.bundle", refs);
        } else {
            std::fprintf(stderr, "seed_bundle: object_refs: %s: %s\n", field.c_str(), error.c_str());
        }
    }

    // Templates that are one parent chain, at the depth limit (loads) and
    // one level past it (refused), each object as small as the format
    // allows, so the fuzzer starts next to the depth check with inputs of a
    // few KiB.
    for (std::uint32_t levels : {engine::kMaxTemplateDepth, engine::kMaxTemplateDepth + 1}) {
        engine::BundleContents deep;
        deep.name = "deep";
        deep.entries.push_back({"chain", AssetType::GameObject, wctest::ChainTemplate(levels, false)});
        deep.mainAsset = 0;
        // The level count is part of the file name, since the two passes would otherwise write to
        // the same file.
        Write(dir + "/deep_template_" + std::to_string(levels) + ".bundle", deep);
    }

    // A lightmapped template: its lightmaps by name and one row per
    // renderer, so the list readers and the row check run under the fuzzer.
    {
        using nlohmann::json;
        // With two lightmaps the valid indices are 0 and 1, and the rows use both. Rows find their
        // renderer by its path below the root, as in "Body/Arm". The second row leaves out the
        // scale and offset values that the first one sets in part.
        json lit = {{"root",
                     {{"name", "Lit"},
                      {"components",
                       {{{"type", "PrefabLightmapData"},
                         {"fields",
                          {{"m_Lightmaps", {"tex", ""}},
                           {"m_RendererInfo",
                            {{{"object", "Body"}, {"lightmapIndex", 1}, {"scaleX", 0.5}, {"offsetY", 0.5}},
                             {{"object", "Body/Arm"}, {"lightmapIndex", 0}}}}}}}}},
                      {"children",
                       {{{"name", "Body"},
                         {"components", {{{"type", "MeshRenderer"}}}},
                         {"children", {{{"name", "Arm"}, {"components", {{{"type", "MeshRenderer"}}}}}}}}}}}}};
        std::vector<std::uint8_t> litBytes;
        if (engine::EncodeTemplateJson(lit, lookup, litBytes, field, error)) {
            engine::BundleContents lightmapped;
            lightmapped.name = "lightmapped";
            lightmapped.entries.push_back({"tex", AssetType::Texture2D, payload});
            lightmapped.entries.push_back({"Lit", AssetType::GameObject, litBytes});
            // The texture is pushed first, so the template is entry 1.
            lightmapped.mainAsset = 1;
            Write(dir + "/lightmapped.bundle", lightmapped);
        }
    }

    // A 3D scene (roots as templates, one with a mesh collider on a mesh of
    // the bundle) and a 2D map's placement list, as the bundle tool makes them.
    {
        using nlohmann::json;
        engine::Mesh quad;
        quad.vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
        // Two triangles share the diagonal from corner 0 to corner 2 and are wound the same way.
        // For the first, the edges (2, 0, 2) and (2, 0, 0) have the cross product (0, 4, 0), so it
        // faces up along y; the second gives the same result. Swapping two indices would turn that
        // triangle over.
        quad.SetTriangles({0, 2, 1, 0, 3, 2});
        // A scene takes a list under "roots", where a template has a single object under "root".
        const json roots = {{"roots",
                             {{{"name", "hill"}, {"components", {{{"type", "MeshCollider"}, {"fields", {{"mesh", "q"}}}}}}},
                              {{"name", "sky"}, {"children", {{{"name", "sun"}}}}}}}};
        std::vector<std::uint8_t> sceneBytes;
        std::string sceneField, sceneError;
        // Hides the outer lookup inside this block and accepts only the mesh "q", the one asset
        // the scene refers to. Renaming the mesh means changing this test, the collider's field
        // and the entry below together.
        auto lookup = [](AssetType t, const std::string& n) { return t == AssetType::Mesh && n == "q"; };
        if (engine::EncodeSceneJson(roots, lookup, sceneBytes, sceneField, sceneError)) {
            engine::BundleContents scene;
            scene.name = "map/scene/s.mirel3d";
            scene.entries.push_back({"q", AssetType::Mesh, engine::EncodeMesh(quad)});
            scene.entries.push_back({"s", AssetType::Scene, sceneBytes});
            Write(dir + "/scene.bundle", scene);
        } else {
            std::fprintf(stderr, "seed_bundle: scene: %s: %s\n", sceneField.c_str(), sceneError.c_str());
        }
        // Made whether or not the scene encoded. Its two records share the name "lamp" and differ
        // in their numbers, so the list holds a repeated name.
        engine::BundleContents placements;
        placements.name = "2dmap/mComponent.mirel3d";
        placements.entries.push_back(
            {"component_info", AssetType::Bytes,
             wc::ComponentPlacements::Write({{"lamp", 1, 2, 3, 1, 0, 0, 0, 1, 1, 1}, {"lamp", 4, 5, 6, 1, 0, 0, 0, 2, 2, 2}})});
        Write(dir + "/placements.bundle", placements);
    }

    engine::BundleManifest manifest;
    // "a" lists "b", and "b" lists nothing, so the manifest has both a filled and an empty list,
    // and the listed name is itself an entry.
    manifest.entries = {{"a", {"b"}}, {"b", {}}};
    engine::BundleContents m;
    m.name = "bundles.manifest";
    m.entries.push_back({"BundleManifest", AssetType::Manifest, engine::EncodeManifest(manifest)});
    Write(dir + "/manifest.bundle", m);
    // The shader tables our shader bundles carry (text assets).
    engine::BundleContents shaders;
    shaders.name = "shaderEX";
    // Both tables refer to "S", the name of the shader entry stored between them. The texts are
    // copied from begin to end, so no terminating zero goes into the payload.
    const std::string cfg = R"({"shaderNames":["S"],"shaderPaths":["S"]})";
    const std::string svc = R"({"variants":[{"shader":"S","keywords":["K"]}]})";
    shaders.entries.push_back({"ShaderEXConfig", AssetType::Text, {cfg.begin(), cfg.end()}});
    shaders.entries.push_back({"S", AssetType::Shader, engine::EncodeShader(shader)});
    shaders.entries.push_back({"shaderSVC.shadervariants", AssetType::Text, {svc.begin(), svc.end()}});
    // Index 2 is the variant table, the last of the three entries.
    shaders.mainAsset = 2;
    Write(dir + "/shaders.bundle", shaders);
    return 0;
}
