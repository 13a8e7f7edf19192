// The bundle tool: its input faults name the file and the field, it leaves
// nothing half-written, and list and verify report what a bundle holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "apps/wbundle/BundleMaker.h"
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
    auto o = scratch / "stdout.txt", e = scratch / "stderr.txt";
    std::string cmd = std::string(WC_WBUNDLE) + " " + args + " >" + o.string() + " 2>" + e.string();
    int rc = std::system(cmd.c_str());
    auto read = [](const fs::path& p) {
        auto b = wctest::ReadFile(p);
        return std::string(b.begin(), b.end());
    };
    out = read(o);
    err = read(e);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

void WritePng(const fs::path& path) {
    engine::Texture2D t(2, 2);
    wctest::WriteFile(path, t.EncodeToPNG());
}

TEST(Wbundle, MakesTheShapeOfTheIssueManifest) {
    TempDir dir;
    WritePng(dir.path() / "logo.png");
    WriteText(dir.path() / "readme.txt", "hello");
    wctest::WriteFile(dir.path() / "data.bin", {0, 1, 2});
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
    EXPECT_TRUE(fs::exists(dir.path() / "out" / wc::kDefaultManifestBundle));
    for (const auto& entry : fs::recursive_directory_iterator(dir.path() / "out"))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();

    ASSERT_EQ(RunTool("list " + bundle.string(), out, err, dir.path()), 0) << err;
    std::istringstream lines(out);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].rfind("logo\ttexture\t", 0), 0u) << got[0];
    EXPECT_EQ(got[1], "readme\ttext\t5");
    EXPECT_EQ(got[2], "blob\tbytes\t3");

    EXPECT_EQ(RunTool("verify " + bundle.string(), out, err, dir.path()), 0) << err;
}

TEST(Wbundle, VerifyFailsForEveryDamage) {
    TempDir dir;
    auto good = wctest::ReadFile(wctest::FixtureBundle("ui/demo.mirel3d"));
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
    };
    auto flipped = good;
    flipped[flipped.size() / 2] ^= 1;
    auto cut = good;
    cut.resize(cut.size() - 1);
    // A texture whose image is damaged, with the checksum made to match: only
    // decoding every asset finds it.
    auto forged = good;
    engine::BundleView view;
    std::string error;
    ASSERT_TRUE(engine::ReadBundle(good, view, error));
    auto offset = static_cast<std::size_t>(view.entries[0].payload.data() - good.data());
    forged[offset + 30] ^= 0xFF;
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
    EXPECT_EQ(RunTool("verify " + (dir.path() / "missing").string(), out, err, dir.path()), 1);
    EXPECT_EQ(RunTool("frobnicate", out, err, dir.path()), 2);
}

TEST(Wbundle, InputFaultsNameTheFileAndTheField) {
    struct Case {
        const char* label;
        const char* manifest;
        const char* where;  // "<file>: <field>" relative to the folder
        const char* why;
    };
    const Case cases[] = {
        {"not JSON", "{bundles: ", "m.json: (file)", "not valid JSON"},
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
        {"template unknown component", R"({"bundles": [{"name": "a", "assets": [{"name": "T", "type": "template", "root": {"name": "T", "components": [{"type": "Nope"}]}}]}]})",
         "m.json: bundles[0].assets[0].root.components[0].type", "unknown component 'Nope'"},
        {"template in a file, unknown field", R"({"bundles": [{"name": "a", "assets": [{"name": "T", "type": "template", "file": "tpl.json"}]}]})",
         "tpl.json: root.components[0].fields.color", "unknown field 'color' of component 'MeshRenderer'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteText(dir.path() / "t.txt", "text");
        WritePng(dir.path() / "p.png");
        WriteText(dir.path() / "mesh.json", R"({"positions": [[0,0,0],[1,0,0],[0,1,0]], "submeshes": [[0,1,3]]})");
        WriteText(dir.path() / "tpl.json",
                  R"({"root": {"name": "T", "components": [{"type": "MeshRenderer", "fields": {"color": 1}}]}})");
        WriteText(dir.path() / "m.json", c.manifest);
        wc::MakeReport report;
        std::string error;
        EXPECT_FALSE(wc::MakeBundles((dir.path() / "m.json").string(), (dir.path() / "out").string(), report, error));
        std::string where = (dir.path() / c.where).string();
        EXPECT_EQ(error.rfind(where + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_TRUE(report.written.empty());
        EXPECT_FALSE(fs::exists(dir.path() / "out"));
    }
}

TEST(Wbundle, InputFaultFromTheCommandLineExitsOneAndNamesTheField) {
    TempDir dir;
    WriteText(dir.path() / "m.json", R"({"bundles": [{"name": "a", "assets": [{"name": "x", "type": "text"}]}]})");
    std::string out, err;
    EXPECT_EQ(RunTool("make " + (dir.path() / "m.json").string() + " " + (dir.path() / "out").string(), out, err,
                      dir.path()),
              1);
    EXPECT_NE(err.find("m.json: bundles[0].assets[0].file: missing"), std::string::npos) << err;
}

}  // namespace
