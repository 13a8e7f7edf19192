// The bundle tool: its input faults name the file and the field, it leaves
// nothing half-written, and list and verify report what a bundle holds.
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>
#include <sstream>

#include "apps/wbundle/BundleMaker.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/SceneAsset.h"
#include "engine/assets/TextAsset.h"
#include "scene/ComponentPlacements.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/render/Texture.h"
#include "tests/engine/assets/AssetTestSupport.h"

namespace {

namespace fs = std::filesystem;
using wctest::TempDir;
using wctest::WriteText;

// Runs the real tool; returns its exit code, with stdout and stderr.
int RunTool(const std::string& args, std::string& out, std::string& err, const fs::path& scratch) {
    // Both files sit in the caller's scratch folder under fixed names, so each run overwrites the
    // output of the run before.
    auto o = scratch / "stdout.txt", e = scratch / "stderr.txt";
    // The arguments go through the shell unquoted: spaces separate them, and the paths passed in
    // must therefore contain no spaces or shell characters.
    std::string cmd = std::string(WC_WBUNDLE) + " " + args + " >" + o.string() + " 2>" + e.string();
    int rc = std::system(cmd.c_str());
    auto read = [](const fs::path& p) {
        auto b = wctest::ReadFile(p);
        return std::string(b.begin(), b.end());
    };
    // Both strings are replaced, not appended to, so a caller can reuse them from one run to the
    // next.
    out = read(o);
    err = read(e);
    // std::system returns a wait status, not the exit code itself. A tool run that did not exit
    // normally gives -1, which equals none of the codes 0, 1 and 2 that the tests expect.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Encodes a real 2 by 2 image, so the tool's PNG check passes. The size matters to the atlas
// tests, whose "dot" sprite is 2 wide and 2 high and so covers the whole image.
void WritePng(const fs::path& path) {
    engine::Texture2D t(2, 2);
    wctest::WriteFile(path, t.EncodeToPNG());
}

TEST(Wbundle, MakesTheShapeOfTheIssueManifest) {
    TempDir dir;
    WritePng(dir.path() / "logo.png");
    WriteText(dir.path() / "readme.txt", "hello");
    wctest::WriteFile(dir.path() / "data.bin", {0, 1, 2});
    // The slash in the bundle's name makes the tool create the folder "ui" under the output
    // folder. The three assets cover an encoded image and two kinds of raw content whose sizes are
    // known exactly.
    WriteText(dir.path() / "m.json", R"({"bundles": [{"name": "ui/demo.mirel3d", "main": "logo", "assets": [
        {"name": "logo", "type": "texture", "file": "logo.png"},
        {"name": "readme", "type": "text", "file": "readme.txt"},
        {"name": "blob", "type": "bytes", "file": "data.bin"}]}]})");
    std::string out, err;
    ASSERT_EQ(RunTool("make " + (dir.path() / "m.json").string() + " " + (dir.path() / "out").string(), out, err,
                      dir.path()),
              0)
        << err;
    auto bundle = dir.path() / "out" / "ui" / "demo.mirel3d";
    EXPECT_TRUE(fs::exists(bundle));
    // Besides the bundles that the manifest names, the tool writes a manifest bundle of its own
    // into the output folder.
    EXPECT_TRUE(fs::exists(dir.path() / "out" / wc::kDefaultManifestBundle));
    // Walks the subfolders too, since a leftover temporary file could lie beside the bundle in
    // "ui" as well as at the top.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path() / "out"))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();

    ASSERT_EQ(RunTool("list " + bundle.string(), out, err, dir.path()), 0) << err;
    std::istringstream lines(out);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    // Must be an assertion, because the lines below index the vector up to 2.
    ASSERT_EQ(got.size(), 3u);
    // The texture's stored size is left open by matching only the start of the line. The other two
    // sizes are exact: "hello" is 5 bytes and data.bin holds 3.
    EXPECT_EQ(got[0].rfind("logo\ttexture\t", 0), 0u) << got[0];
    EXPECT_EQ(got[1], "readme\ttext\t5");
    EXPECT_EQ(got[2], "blob\tbytes\t3");

    EXPECT_EQ(RunTool("verify " + bundle.string(), out, err, dir.path()), 0) << err;
}

// Starts from an intact fixture bundle and damages copies of it in different ways. Each copy must
// make verify exit with 1 and name the file on stderr.
TEST(Wbundle, VerifyFailsForEveryDamage) {
    TempDir dir;
    auto good = wctest::ReadFile(wctest::FixtureBundle("ui/demo.mirel3d"));
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
    };
    auto flipped = good;
    // Changes a single bit and keeps the length, while the truncated copy keeps its content and
    // loses only its last byte.
    flipped[flipped.size() / 2] ^= 1;
    auto cut = good;
    cut.resize(cut.size() - 1);
    // A texture whose image is damaged, with the checksum made to match: only
    // decoding every asset finds it.
    auto forged = good;
    // The view's payloads point into the buffer of "good", so that vector must stay alive and
    // unresized while the view is used.
    engine::BundleView view;
    std::string error;
    ASSERT_TRUE(engine::ReadBundle(good, view, error));
    // Subtracting the buffer's start turns the payload pointer into a file offset. "forged" is a
    // copy with the same layout, so the offset is valid there too.
    auto offset = static_cast<std::size_t>(view.entries[0].payload.data() - good.data());
    // XOR with 0xFF inverts every bit, so the byte is certain to change whatever it held.
    forged[offset + 30] ^= 0xFF;
    // Has to follow the change. Sealed any earlier, the checksum would no longer match, and this
    // case would only repeat the bit flip.
    wctest::Reseal(forged);
    const Case cases[] = {{"bit flip", flipped}, {"truncated", cut}, {"forged texture", forged}, {"empty", {}}};
    std::string out, err;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto path = dir.path() / "b.mirel3d";
        wctest::WriteFile(path, c.bytes);
        EXPECT_EQ(RunTool("verify " + path.string(), out, err, dir.path()), 1);
        EXPECT_NE(err.find(path.string()), std::string::npos) << err;
    }
    // A file that does not exist counts as a failed verification and exits with 1, while an
    // unknown command is a usage fault and exits with 2.
    EXPECT_EQ(RunTool("verify " + (dir.path() / "missing").string(), out, err, dir.path()), 1);
    EXPECT_EQ(RunTool("frobnicate", out, err, dir.path()), 2);
}

TEST(Wbundle, InputFaultsNameTheFileAndTheField) {
    struct Case {
        const char* label;
        const char* manifest;
        const char* where;  // "<file>: <field>" relative to the folder
        // Only part of the message, searched for anywhere in it, so the wording around it may
        // change freely.
        const char* why;
    };
    const Case cases[] = {
        {"not JSON", "{bundles: ", "m.json:1:2", "not valid JSON: syntax error"},
        {"no bundle list", R"({"bundle": []})", "m.json: bundles", "missing"},
        {"missing input file", R"({"bundles": [{"name": "a", "assets": [{"name": "x", "type": "text", "file": "nope.txt"}]}]})",
         "m.json: bundles[0].assets[0].file", "cannot read 'nope.txt'"},
        {"unknown type", R"({"bundles": [{"name": "a", "assets": [{"name": "x", "type": "sprite", "file": "t.txt"}]}]})",
         "m.json: bundles[0].assets[0].type", "unknown asset type 'sprite'"},
        {"not a PNG", R"({"bundles": [{"name": "a", "assets": [{"name": "x", "type": "texture", "file": "t.txt"}]}]})",
         "m.json: bundles[0].assets[0].file", "not a PNG image"},
        {"bad filter", R"({"bundles": [{"name": "a", "assets": [{"name": "x", "type": "texture", "file": "p.png", "filter": "fuzzy"}]}]})",
         "m.json: bundles[0].assets[0].filter", "point, bilinear or trilinear"},
        {"bad audio load type", R"({"bundles": [{"name": "a", "assets": [{"name": "x", "type": "audio", "file": "t.txt", "loadType": "lazy"}]}]})",
         "m.json: bundles[0].assets[0].loadType", "decompress or streaming"},
        {"main names nothing", R"({"bundles": [{"name": "a", "main": "y", "assets": [{"name": "x", "type": "text", "file": "t.txt"}]}]})",
         "m.json: bundles[0].main", "names no asset"},
        {"name leaves the output folder", R"({"bundles": [{"name": "../evil", "assets": []}]})", "m.json: bundles[0].name",
         "relative path inside the output folder"},
        {"absolute name", R"({"bundles": [{"name": "/tmp/evil", "assets": []}]})", "m.json: bundles[0].name",
         "relative path inside the output folder"},
        {"unknown dependency", R"({"bundles": [{"name": "a", "dependencies": ["b"], "assets": []}]})",
         "m.json: bundles[0].dependencies[0]", "names no bundle"},
        {"unsafe placement name",
         R"({"bundles": [{"name": "a", "assets": [{"name": "c", "type": "placements", "placements": [{"name": "../x"}]}]}]})",
         "m.json: bundles[0].assets[0].placements[0].name", "plain name"},
        {"placement rotation of three",
         R"({"bundles": [{"name": "a", "assets": [{"name": "c", "type": "placements", "placements": [{"name": "x", "rotation": [0, 0, 1]}]}]}]})",
         "m.json: bundles[0].assets[0].placements[0].rotation", "must be 4 numbers"},
        {"unknown placement key",
         R"({"bundles": [{"name": "a", "assets": [{"name": "c", "type": "placements", "placements": [{"name": "x", "size": 1}]}]}]})",
         "m.json: bundles[0].assets[0].placements[0].size", "not a placement key"},
        {"scene without roots", R"({"bundles": [{"name": "a", "assets": [{"name": "s", "type": "scene"}]}]})",
         "m.json: bundles[0].assets[0].roots", "must be a list of objects"},
        {"bundle named twice", R"({"bundles": [{"name": "a", "assets": []}, {"name": "a", "assets": []}]})",
         "m.json: bundles[1].name", "named twice"},
        {"asset twice", R"({"bundles": [{"name": "a", "assets": [{"name": "x", "type": "text", "file": "t.txt"}, {"name": "x", "type": "text", "file": "t.txt"}]}]})",
         "m.json: bundles[0].assets[1].name", "already in the bundle"},
        {"mesh index out of range", R"({"bundles": [{"name": "a", "assets": [{"name": "q", "type": "mesh", "file": "mesh.json"}]}]})",
         "mesh.json: (root).submeshes[0]", "index out of range"},
        {"material texture missing", R"({"bundles": [{"name": "a", "assets": [{"name": "m", "type": "material", "shader": "S", "properties": {"_MainTex": "logo"}}]}]})",
         "m.json: bundles[0].assets[0].properties._MainTex", "names no texture"},
        {"frames out of range", R"({"bundles": [{"name": "a", "assets": [{"name": "f", "type": "frames", "frames": [[0,0,1,1]], "animations": [{"name": "r", "start": 0, "end": 1}]}]}]})",
         "m.json: bundles[0].assets[0].animations[0]", "frame indices"},
        {"sprite asset without its sheet", R"({"bundles": [{"name": "a", "assets": [{"name": "e", "type": "spriteasset", "texture": "x", "sprites": [{"name": "s", "rect": [0,0,1,1]}]}]}]})",
         "m.json: bundles[0].assets[0].texture", "names no texture"},
        {"sprite asset negative rectangle", R"({"bundles": [{"name": "a", "assets": [{"name": "x", "type": "texture", "file": "p.png"}, {"name": "e", "type": "spriteasset", "texture": "x", "sprites": [{"name": "s", "rect": [0,0,-1,1]}]}]}]})",
         "m.json: bundles[0].assets[1].sprites[0].rect", "no negative value"},
        {"template unknown component", R"({"bundles": [{"name": "a", "assets": [{"name": "T", "type": "template", "root": {"name": "T", "components": [{"type": "Nope"}]}}]}]})",
         "m.json: bundles[0].assets[0].root.components[0].type", "unknown component 'Nope'"},
        {"template in a file, unknown field", R"({"bundles": [{"name": "a", "assets": [{"name": "T", "type": "template", "file": "tpl.json"}]}]})",
         "tpl.json: root.components[0].fields.color", "unknown field 'color' of component 'MeshRenderer'"},
        {"mesh holder content not a template", R"({"bundles": [{"name": "a", "assets": [{"name": "meshHolder", "type": "meshholder", "bones": ["root"], "content": "crate"}]}]})",
         "m.json: bundles[0].assets[0].content", "'crate' is not a template listed earlier"},
        {"mesh holder empty bone", R"({"bundles": [{"name": "a", "assets": [{"name": "T", "type": "template", "root": {"name": "T"}}, {"name": "meshHolder", "type": "meshholder", "bones": ["root", ""], "content": "T"}]}]})",
         "m.json: bundles[0].assets[1].bones[1]", "must be a non-empty text"},
        {"mesh holder without content", R"({"bundles": [{"name": "a", "assets": [{"name": "meshHolder", "type": "meshholder", "bones": []}]}]})",
         "m.json: bundles[0].assets[0].content", "missing"},
        {"template file not JSON", R"({"bundles": [{"name": "a", "assets": [{"name": "T", "type": "template", "file": "broken.json"}]}]})",
         "broken.json:2:12", "not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case, so the check that no output folder exists cannot be upset by
        // an earlier case. The helper files are written every time, though each case uses at most
        // a few of them.
        TempDir dir;
        WriteText(dir.path() / "t.txt", "text");
        WritePng(dir.path() / "p.png");
        // Valid JSON with a valid shape; only the last index, 3, is wrong. The fault must name
        // mesh.json, where the mistake is, and not the manifest that refers to it.
        WriteText(dir.path() / "mesh.json", R"({"positions": [[0,0,0],[1,0,0],[0,1,0]], "submeshes": [[0,1,3]]})");
        WriteText(dir.path() / "tpl.json",
                  R"({"root": {"name": "T", "components": [{"type": "MeshRenderer", "fields": {"color": 1}}]}})");
        WriteText(dir.path() / "broken.json", "{\"root\": {\n  \"name\" \"T\"}}");
        WriteText(dir.path() / "m.json", c.manifest);
        wc::MakeReport report;
        std::string error;
        EXPECT_FALSE(wc::MakeBundles((dir.path() / "m.json").string(), (dir.path() / "out").string(), report, error));
        // Joins the folder with text that is not a real file name, such as "m.json: bundles". The
        // path is never opened; it only builds the expected start of the message.
        std::string where = (dir.path() / c.where).string();
        // The added ": " closes the field name, so the path must match in full. A message about
        // bundles[0].assets[0].file would not pass for an expected bundles[0].assets[0].
        EXPECT_EQ(error.rfind(where + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        // Together with the next check this demands that a fault is found before anything is
        // written: no bundle is reported, and not even the output folder is created.
        EXPECT_TRUE(report.written.empty());
        EXPECT_FALSE(fs::exists(dir.path() / "out"));
    }
}

// The cases above call MakeBundles directly. This one runs the program, to check that the same
// kind of fault reaches stderr and becomes exit code 1.
TEST(Wbundle, InputFaultFromTheCommandLineExitsOneAndNamesTheField) {
    TempDir dir;
    WriteText(dir.path() / "m.json", R"({"bundles": [{"name": "a", "assets": [{"name": "x", "type": "text"}]}]})");
    std::string out, err;
    EXPECT_EQ(RunTool("make " + (dir.path() / "m.json").string() + " " + (dir.path() / "out").string(), out, err,
                      dir.path()),
              1);
    // Searched for rather than compared from the start, since the message holds the manifest's
    // full path ahead of this text.
    EXPECT_NE(err.find("m.json: bundles[0].assets[0].file: missing"), std::string::npos) << err;
}

// A bundle with an atlas and a window template naming its sprites: the
// atlas holds "dot" only.
void WriteAtlasManifest(const fs::path& dir, const std::string& windowSprite) {
    WritePng(dir / "atlas.png");
    // The child is inactive, on layer 5 and moved on purpose: values left at their defaults are
    // not printed by "show", so these have to differ to appear there. The sprite name is spliced
    // in unescaped and must therefore be plain text.
    WriteText(dir / "window.json", R"({"root": {"name": "W", "children": [{"name": "Icon", "active": false, "layer": 5,
        "position": [1, 2, 3], "components": [{"type": "UISprite", "fields": {"mAtlas": "A", "mSpriteName": ")" +
                                               windowSprite + R"(", "mType": "Sliced"}}]}]}})");
    // The atlas "A" is listed before the templates whose sprites refer to it. "common.b" exists to
    // give "ui.b" a dependency that names a real bundle, and its text asset simply reuses
    // window.json. In "Inline" the second sprite gives its atlas only by the name "Other", which
    // nothing here defines, so it must be neither resolved nor warned about.
    WriteText(dir / "m.json", R"({"bundles": [
        {"name": "common.b", "assets": [{"name": "t", "type": "text", "file": "window.json"}]},
        {"name": "ui.b", "main": "W", "dependencies": ["common.b"], "assets": [
          {"name": "A", "type": "atlas", "texture": "atlas.png", "sprites": [{"name": "dot", "width": 2, "height": 2}]},
          {"name": "W", "type": "template", "file": "window.json"},
          {"name": "Inline", "type": "template", "root": {"name": "I", "components": [
            {"type": "UISprite", "fields": {"mAtlas": "A", "mSpriteName": "dot"}},
            {"type": "UISprite", "fields": {"mAtlasName": "Other", "mSpriteName": "anything"}}]}}]}]})");
}

// `show` prints the bundle as JSON: the main asset, the dependencies, every
// asset's kind, and a template's objects with the fields stored for them
// (enumerations by name, references by the asset's name, nothing that was
// left at its default).
TEST(Wbundle, ShowPrintsTheBundleAndItsTemplatesAsJson) {
    TempDir dir;
    WriteAtlasManifest(dir.path(), "dot");
    std::string out, err;
    ASSERT_EQ(RunTool("make " + (dir.path() / "m.json").string() + " " + (dir.path() / "out").string(), out, err,
                      dir.path()),
              0)
        << err;
    const std::string bundle = (dir.path() / "out" / "ui.b").string();
    ASSERT_EQ(RunTool("show " + bundle, out, err, dir.path()), 0) << err;
    // Parsing throws if stdout holds anything besides one JSON document, so stray messages in the
    // output fail the test too.
    const nlohmann::json shown = nlohmann::json::parse(out);
    EXPECT_EQ(shown["bundle"], "ui.b");
    // In this library a braced list whose elements are all pairs starting with a string becomes an
    // object. The dependencies below, a list with one plain string, become an array instead.
    EXPECT_EQ(shown["main"], nlohmann::json({{"name", "W"}, {"kind", "template"}}));
    EXPECT_EQ(shown["dependencies"], nlohmann::json({"common.b"}));
    std::vector<std::string> kinds;
    for (const auto& a : shown["assets"]) kinds.push_back(a["name"].get<std::string>() + ":" + a["kind"].get<std::string>());
    // The one atlas entry of the manifest turns into three assets that share the name "A": a
    // template, a texture and a material. The order matters as well, because the checks below pick
    // the atlas template by index 0 and the window by index 3.
    EXPECT_EQ(kinds, (std::vector<std::string>{"A:template", "A:texture", "A:material", "W:template", "Inline:template"}));

    const nlohmann::json& window = shown["assets"][3]["root"];
    EXPECT_EQ(window["name"], "W");
    ASSERT_EQ(window["children"].size(), 1u);
    const nlohmann::json& icon = window["children"][0];
    EXPECT_EQ(icon["name"], "Icon");
    EXPECT_EQ(icon["active"], false);
    EXPECT_EQ(icon["layer"], 5);
    EXPECT_EQ(icon["position"], nlohmann::json({1.0, 2.0, 3.0}));
    // Compares the whole component list, so a field printed although it was left at its default
    // would fail here. "mType" must come back as the word "Sliced", not as a number, and "mAtlas"
    // as the asset's name.
    EXPECT_EQ(icon["components"],
              nlohmann::json::parse(
                  R"([{"type": "UISprite", "fields": {"mAtlas": "A", "mSpriteName": "dot", "mType": "Sliced"}}])"));
    // The atlas's sprite list as records, every column named.
    const nlohmann::json& sprites = shown["assets"][0]["root"]["components"][0]["fields"]["mSprites"];
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0]["name"], "dot");
    EXPECT_EQ(sprites[0]["width"], 2);
    // The manifest never sets a border for "dot". Records in a sprite list are printed complete,
    // unlike component fields, so the default 0 has to appear.
    EXPECT_EQ(sprites[0]["borderLeft"], 0);
    EXPECT_FALSE(shown["assets"][1].contains("root")) << "only templates show objects";

    // One asset by name (both kinds of a shared name), or a fault.
    ASSERT_EQ(RunTool("show " + bundle + " W", out, err, dir.path()), 0) << err;
    const nlohmann::json one = nlohmann::json::parse(out);
    ASSERT_EQ(one["assets"].size(), 1u);
    // Asking for one asset only filters the list: the objects are the same as in the full output,
    // and the main asset is still reported although it was not asked for as such.
    EXPECT_EQ(one["assets"][0]["root"], window);
    EXPECT_EQ(one["main"], shown["main"]);
    ASSERT_EQ(RunTool("show " + bundle + " A", out, err, dir.path()), 0) << err;
    // A name selects every asset that carries it, which for "A" means the template, the texture
    // and the material.
    EXPECT_EQ(nlohmann::json::parse(out)["assets"].size(), 3u);
    EXPECT_EQ(RunTool("show " + bundle + " Nope", out, err, dir.path()), 1);
    // An exact comparison, together with the empty stdout below: an unknown name gives one line of
    // error and no partial JSON that a script could take for a result.
    EXPECT_EQ(err, bundle + ": no asset 'Nope'\n");
    EXPECT_EQ(out, "");

    // Comes last because it overwrites the bundle in place, and every later "show" of it would
    // fail.
    auto damaged = wctest::ReadFile(bundle);
    damaged[damaged.size() / 2] ^= 1;
    wctest::WriteFile(bundle, damaged);
    EXPECT_EQ(RunTool("show " + bundle, out, err, dir.path()), 1);
    EXPECT_NE(err.find("checksum"), std::string::npos) << err;
}

// A sprite its atlas (of the same bundle) does not hold is made all the
// same, with a warning naming the field; sprites found by atlas name at run
// time are not judged.
TEST(Wbundle, SpriteMissingFromItsAtlasIsWarnedAbout) {
    struct Case {
        const char* sprite;
        const char* warning;  // after "wbundle: warning: <dir>/window.json: "; empty: none
    };
    // The expected path starts at "root" because the template lives in window.json, so the warning
    // names that file and not m.json. With "dot" nothing at all may be printed, which also covers
    // the "Inline" template: its sprite "anything" in atlas "Other" must pass without a word.
    const Case cases[] = {
        {"dot", ""},
        {"star", "root.children[0].components[0].fields.mSpriteName: sprite 'star' is not in atlas 'A'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sprite);
        TempDir dir;
        WriteAtlasManifest(dir.path(), c.sprite);
        std::string out, err;
        // The exit code is 0 in both cases, since a warning does not stop the tool from writing
        // the bundle.
        EXPECT_EQ(RunTool("make " + (dir.path() / "m.json").string() + " " + (dir.path() / "out").string(), out, err,
                          dir.path()),
                  0);
        const std::string warning = c.warning;
        // Compares all of stderr, so a repeated warning or an extra one fails as well.
        EXPECT_EQ(err, warning.empty() ? ""
                                       : "wbundle: warning: " + (dir.path() / "window.json").string() + ": " + warning +
                                             "\n");
        EXPECT_TRUE(fs::exists(dir.path() / "out" / "ui.b"));
    }
}

// The placements of a 2D map and a 3D scene's roots, made from JSON and read
// back as the client reads them.
TEST(Wbundle, MakesPlacementListsAndScenes) {
    TempDir dir;
    // The first lamp leaves out rotation and scale, the second its position, so that between them
    // each default is used once. Placements may share a name, as both lamps do, although assets of
    // the same type in a bundle may not.
    WriteText(dir.path() / "m.json", R"({"bundles": [{"name": "maps.b", "assets": [
        {"name": "component_info", "type": "placements", "placements": [
            {"name": "lamp", "position": [1, 2, 3]},
            {"name": "lamp", "rotation": [0, 0.6, 0, 0.8], "scale": [2, 2, 2]}]},
        {"name": "hills", "type": "scene", "roots": [{"name": "a", "children": [{"name": "b"}]}, {"name": "c"}]}]}]})");
    std::string out, err;
    ASSERT_EQ(RunTool("make " + (dir.path() / "m.json").string() + " " + (dir.path() / "out").string(), out, err,
                      dir.path()),
              0)
        << err;
    auto bundle = engine::AssetBundle::LoadFromFile((dir.path() / "out" / "maps.b").string());
    ASSERT_NE(bundle, nullptr);
    // A placement list is stored as a text asset whose bytes hold the encoded records, so it is
    // loaded as text and then decoded.
    auto text = bundle->LoadAsset<engine::TextAsset>("component_info");
    ASSERT_NE(text, nullptr);
    std::string error;
    auto list = wc::ComponentPlacements::Read(text->bytes(), error);
    ASSERT_TRUE(list) << error;
    ASSERT_EQ(list->size(), 2u);
    // The omitted rotation becomes 1, 0, 0, 0 and the omitted scale 1, 1, 1.
    EXPECT_EQ((*list)[0], (wc::PrefabTransformInfoProto{"lamp", 1, 2, 3, 1, 0, 0, 0, 1, 1, 1}));
    // The order of the rotation changes on the way: the JSON gives x, y, z, w as [0, 0.6, 0, 0.8],
    // while the record puts w first, which makes 0.8, 0, 0.6, 0.
    EXPECT_EQ((*list)[1], (wc::PrefabTransformInfoProto{"lamp", 0, 0, 0, 0.8f, 0, 0.6f, 0, 2, 2, 2}));
    auto scene = std::dynamic_pointer_cast<engine::SceneAsset>(bundle->LoadAsset("hills", engine::AssetType::Scene));
    ASSERT_NE(scene, nullptr);
    // Only top-level objects count as roots. "b" is a child of "a", so three objects in the
    // manifest give two roots.
    ASSERT_EQ(scene->roots.size(), 2u);
    EXPECT_EQ(scene->roots[0]->name(), "a");
    EXPECT_EQ(scene->roots[1]->name(), "c");
    // Verify decodes every asset, so this checks that the tool also accepts the placement list and
    // the scene it has just written.
    EXPECT_EQ(RunTool("verify " + (dir.path() / "out" / "maps.b").string(), out, err, dir.path()), 0) << err;
    bundle->Unload(false);
}

}  // namespace
