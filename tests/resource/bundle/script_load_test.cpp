// A Lua file run by `wclient --script` loads a template and a texture from
// bundles the bundle tool made, through AsyncResLoader: each callback runs
// exactly once, and a missing bundle calls nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/render/Texture.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

using RunResult = wctest::CommandRun;
using wctest::RunCommand;

// Single quotes keep a path with spaces as one argument of the command. Nothing is escaped, so the
// path itself must hold no single quote.
std::string Quote(const fs::path& p) { return std::string("'").append(p.string()).append("'"); }

// Counts matches that may overlap, because each search resumes one character after the last hit:
// "aa" is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ScriptBundleLoad, TemplateAndTextureReachTheScriptOnce) {
    // The process id keeps test processes running at the same time out of each other's folder, and
    // the removal clears what an earlier run with the same id left behind.
    const fs::path dir = fs::path(testing::TempDir()) / ("wc_script_bundles_" + std::to_string(getpid()));
    fs::remove_all(dir);
    const fs::path src = dir / "src";
    const fs::path writable = dir / "writable";
    fs::create_directories(src);

    // Unequal sides let the script's "texture 4x2" line show a swapped width and height.
    engine::Texture2D image(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) image.SetPixel32(x, y, engine::Color32{255, 0, 0, 255});
    const std::vector<std::uint8_t> png = image.EncodeToPNG();
    ASSERT_FALSE(png.empty());
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the bundle tool reads it. The text files below rely on the same.
    std::ofstream(src / "logo.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                            static_cast<std::streamsize>(png.size()));
    // The one child, Weapon, is the childCount of 1 expected in "template Hero 1 call 1".
    std::ofstream(src / "hero.json") << R"({"root": {"name": "Hero", "children": [{"name": "Weapon"}]}})";
    std::ofstream(src / "manifest.json") << R"({
      "manifest": "bundles.manifest",
      "bundles": [
        {"name": "hero.mirel3d", "main": "Hero", "assets": [{"name": "Hero", "type": "template", "file": "hero.json"}]},
        {"name": "logo.mirel3d", "main": "logo", "assets": [{"name": "logo", "type": "texture", "file": "logo.png"}]}
      ]})";
    // The output folder matches the /assetbundle/android/ path under which the client looks for a
    // bundle, inside the folder passed as --writable.
    RunResult made = RunCommand(std::string(WC_WBUNDLE) + " make " + Quote(src / "manifest.json") + " " +
                         Quote(writable / "assetbundle" / "android"));
    ASSERT_EQ(made.exitCode, 0) << made.out;

    const fs::path script = dir / "load.lua";
    // Each callback raises its own counter before logging, so a repeated call would print "call 2"
    // instead of a second "call 1".
    std::ofstream(script) << R"(
local n = {tpl = 0, tex = 0}
AsyncResLoader.LoadGameObjectFromBundle("hero.mirel3d", function(go)
    n.tpl = n.tpl + 1
    ZLog.LuaLog(4, "template " .. go.name .. " " .. go.transform.childCount .. " call " .. n.tpl)
end)
AsyncResLoader.LoadTextureFromBundle("logo.mirel3d", function(tex)
    n.tex = n.tex + 1
    ZLog.LuaLog(4, "texture " .. tex.width .. "x" .. tex.height .. " call " .. n.tex)
end)
AsyncResLoader.LoadTextureFromBundle("missing.mirel3d", function() ZLog.LuaLog(4, "missing called") end)
)";
    RunResult r = RunCommand(std::string(WCLIENT_PATH) + " --script " + Quote(script) + " --writable " + Quote(writable));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(Count(r.out, "template Hero 1 call 1"), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "texture 4x2 call 1"), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "call 2"), 0u) << r.out;
    EXPECT_EQ(Count(r.out, "missing called"), 0u) << r.out;
    // This line shows the missing bundle was really requested and its batch failed, so the absent
    // callback above is not just a request that never ran.
    EXPECT_EQ(Count(r.out, "Batch Invalid:Batch name = AsyncResLoad /assetbundle/android/missing.mirel3d"), 1u)
        << r.out;
    fs::remove_all(dir);
}

// The demo's first game screen loads its template and its picture through
// batches, each callback once.
TEST(ScriptBundleLoad, DemoGameScreenLoadsThroughBatches) {
    const fs::path dir = fs::path(testing::TempDir()) / ("wc_demo_screen_" + std::to_string(getpid()));
    fs::remove_all(dir);
    const std::string demo = std::string(WC_BINARY_DIR) + "/samples/demo/packaged";
    ASSERT_TRUE(fs::exists(demo + "/assetbundle/android/demo/screen.mirel3d"));
    RunResult r = RunCommand(std::string(WCLIENT_PATH) + " --frames 40 --writable " + Quote(dir) + " --packaged " +
                             Quote(demo));
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The first line of log.in names the log file, relative to the same folder.
    std::ifstream index(dir / "log.in");
    std::string logName;
    std::getline(index, logName);
    std::ifstream in(dir / logName);
    // The empty braces make the end-of-stream iterator, so the whole log is read.
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    // A callback run twice would log its line twice, so a count of exactly one covers both a lost
    // and a repeated call.
    EXPECT_EQ(Count(log, "Lua (Info): game screen: GameScreen with 2 parts"), 1u) << log;
    EXPECT_EQ(Count(log, "Lua (Info): game screen: picture 16x16"), 1u) << log;
    // The UI root template with a header and a footer anchored to its panel.
    EXPECT_EQ(Count(log, "Lua (Info): ui root: active height 720, header 1440x60, footer 1440x40"), 1u) << log;
    EXPECT_EQ(Count(log, "Batch Invalid"), 0u) << log;
    fs::remove_all(dir);
}

}  // namespace
