// The packaged game: wclient on the demo's packaged folder. A script run
// measures labels of the built-in and packaged fonts; a demo run's draw list
// shows the distance-field title drawn with the SDF program and the line
// that needs the dynamic font drawn with "Unlit/Text", its shadow doubling
// the glyph quads.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/RunProgram.h"

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

using wctest::RunCommand;

// The process id keeps parallel runs apart. Removing the folder first clears what an earlier
// process with the same id may have left, so the caller gets an empty one.
fs::path TempDir(const std::string& name) {
    fs::path dir = fs::path(testing::TempDir()) / (name + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The script prints one labelled line per measurement and the test searches the output for them,
// so other log lines in between do no harm.
TEST(PackagedLabels, SizesOfTheDefaultFontsInAScriptRun) {
    const fs::path dir = TempDir("wc_label_check_");
    // The stream is a temporary that is destroyed at the end of this statement, so the script is
    // flushed and closed before wclient starts.
    std::ofstream(dir / "check.lua") << R"(
local root = MirelEngine.GameObject.New("Root")
local function label(text, spacing)
    local l = UILabel.Create(root, text, 20)
    if spacing then l.spacingY = spacing end
    return l
end
print("one " .. label("a").height)
print("two " .. label("a\nb").height)
print("spaced " .. label("a\nb", 4).height)
print("widths " .. label("[ff0000]ab").width .. " " .. label("ab").width .. " " .. label("[ff00g0]ab").width)
print("dynamic " .. label("\u{3b1}").height .. " " .. label("\u{3b1}\n\u{3b2}", 4).height)
print("font " .. label("a").FontName)
)";
    auto [code, out] = RunCommand(std::string(WCLIENT_PATH) + " --packaged " + WC_PACKAGED_PATH + " --writable " +
                                  (dir / "w").string() + " --script " + (dir / "check.lua").string());
    ASSERT_EQ(code, 0) << out;
    // At font size 20 a line is 20 high, so two lines give 40.
    EXPECT_NE(out.find("one 20"), std::string::npos) << out;
    EXPECT_NE(out.find("two 40"), std::string::npos) << out;
    // The spacing counts once per line, the last one included: 2 * (20 + 4) = 48, not 44.
    EXPECT_NE(out.find("spaced 48"), std::string::npos) << out;
    // Greek letters must measure like the built-in font's: 20 for one line, 48 for two with a
    // spacing of 4.
    EXPECT_NE(out.find("dynamic 20 48"), std::string::npos) << out;
    EXPECT_NE(out.find("font semibold"), std::string::npos) << out;
    // Skips the seven characters of "widths " to reach the three numbers.
    std::istringstream widths(out.substr(out.find("widths ") + 7));
    int red = 0, plain = 0, bad = 0;
    widths >> red >> plain >> bad;
    // A valid colour tag takes no room, so the red label is as wide as the plain one. The g in
    // [ff00g0] is no hex digit, so that tag stays visible text and widens the label.
    EXPECT_EQ(red, plain);
    EXPECT_GT(bad, plain);
    // A failed ASSERT returns before this line, so the folder of such a run stays for inspection.
    fs::remove_all(dir);
}

TEST(PackagedLabels, TheDemoDrawsItsTextWithBothFontKinds) {
    const fs::path dir = TempDir("wc_label_demo_");
    auto [code, out] = RunCommand(std::string(WCLIENT_PATH) + " --packaged " + WC_PACKAGED_PATH + " --writable " +
                                  (dir / "w").string() + " --frames 30 --draw-list " + (dir / "draws.jsonl").string());
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("[keypath] DynamicFont semibold Load Success"), std::string::npos) << out;
    std::ifstream in(dir / "draws.jsonl");
    std::string line;
    // Each flag needs one matching draw in any of the 30 frames. The dynamic line is recognised by
    // its size: 31 glyphs without the spaces, 4 corners each, doubled by the shadow, makes 248
    // vertices.
    bool sdf = false, dynamicWithShadow = false;
    while (std::getline(in, line)) {
        // One JSON object per line. Reading with value() and a default lets records that lack a
        // key pass without an exception.
        auto d = nlohmann::json::parse(line);
        if (d.value("object", "") != "UIDrawCall") continue;
        std::string shader = d.value("shader", "");
        if (shader == "Glyfkit/Mobile/SDF_Outline_Underlay" && d.value("texture", "") == "semibold_sdf_t") sdf = true;
        // "red, green and blue markup: abg faded": 31 glyphs, shadowed.
        if (shader == "Unlit/Text" && d.value("vertices", 0) == 31 * 4 * 2) dynamicWithShadow = true;
    }
    EXPECT_TRUE(sdf);
    EXPECT_TRUE(dynamicWithShadow);
    fs::remove_all(dir);
}

}  // namespace
