// A Lua probe run by `wclient --script --size 1920x1080` sees the toolkit
// classes, the root's active height, the depth clamps and an anchored
// rectangle; bad script values are refused or clamped.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

using wctest::RunCommand;

TEST(ToolkitScriptProbe, ClassesRootDepthAndAnchors) {
    const fs::path dir = fs::path(testing::TempDir()) / ("wc_toolkit_probe_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "probe.lua") << R"(
for _, n in ipairs({"UIRect", "UIWidget", "UIPanel", "UIDrawCall", "UIRoot", "UIWidgetContainer",
                    "UIHelper", "BrimTools", "BrimMath"}) do
    assert(_G[n] ~= nil, n)
end
assert(UIRect.AnchorPoint ~= nil)
local top = MirelEngine.GameObject.New("UI Root")
local root = BrimTools.AddChildComp("UIRoot", top)
print("activeHeight " .. root.activeHeight)
local panel = BrimTools.AddChildComp("UIPanel", top)
local parent = BrimTools.AddChildComp("UIWidget", panel.gameObject)
parent.width = 200
parent.height = 100
parent.depth = 2000
print("depth " .. parent.depth)
parent.depth = -5000
print("depth " .. parent.depth)
parent.depth = 0
parent.alpha = 0 / 0
print("alpha " .. parent.alpha)
local child = BrimTools.AddChildComp("UIWidget", parent.gameObject)
local function side(rel, abs)
    local a = UIRect.AnchorPoint.New()
    a.target = parent.transform
    a.relative = rel
    a.absolute = abs
    return a
end
child.leftAnchor = side(0, 10)
child.rightAnchor = side(1, -10)
child.bottomAnchor = side(0, 5)
child.topAnchor = side(1, -5)
child:ResetAnchors()
child:UpdateAnchors()
print("rect " .. child.width .. "x" .. child.height)
panel.clipping = 2
print("clipping " .. panel.clipping)
print("unknown " .. tostring(BrimTools.AddChildComp("NoSuchThing", top)))
local added = MirelEngine.GameObject.New("Extra"):AddComponent(UIWidget.GetClassType())
print("added " .. tostring(added ~= nil and added.width == 100))
print("screen " .. BrimTools.screenSize.x .. "x" .. BrimTools.screenSize.y)
local check = UIWidget.HitCheck(function() return true end)  -- no results
print("hitcheck " .. tostring(check))
local corners = panel.worldCorners
print("corners " .. corners.Length)
)";
    auto [code, out] = RunCommand(std::string("'") + WCLIENT_PATH + "' --size 1920x1080 --script '" +
                           (dir / "probe.lua").string() + "'");
    EXPECT_EQ(code, 0) << out;
    for (const char* line : {"activeHeight 1080", "depth 950", "depth -999", "alpha 0", "rect 180x90", "clipping 0",
                             "unknown nil", "added true", "screen 1920x1080", "hitcheck nil", "corners 4"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_NE(out.find("AddChildComp: no component kind named NoSuchThing"), std::string::npos) << out;
    // The toolkit's own delegate types are not made by the delegate factory.
    EXPECT_NE(out.find("Delegate UIWidget.HitCheck not register"), std::string::npos) << out;
    fs::remove_all(dir);
}

// Scripts make textures and hand them to texture widgets: a 2D texture by
// size (and format), render textures by size or from another one.
TEST(ToolkitScriptProbe, ScriptsHandTexturesToTextureWidgets) {
    const fs::path dir = fs::path(testing::TempDir()) / ("wc_toolkit_tex_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "probe.lua") << R"(
local E = MirelEngine
local top = E.GameObject.New("UI Root")
local panel = BrimTools.AddChildComp("UIPanel", top)
local pic = UITexture.Create(panel.gameObject)
local tex = E.Texture2D.New(101, 64)
print("tex " .. tex.width .. "x" .. tex.height)
local alpha = E.Texture2D.New(8, 4, 1, false)
print("alpha " .. alpha.width .. "x" .. alpha.height)
pic:SetTexture(tex)
print("shown " .. tostring(pic.mainTexture == tex) .. " " .. pic.mainTexture.width)
pic:MakePixelPerfect()
print("perfect " .. pic.width .. "x" .. pic.height)
local rt = E.RenderTexture.New(256, 128, 0)
local copy = E.RenderTexture.New(rt)
print("rt " .. rt.width .. "x" .. rt.height .. " copy " .. copy.width .. "x" .. copy.height)
pic.mainTexture = copy
print("target " .. tostring(pic.mainTexture == copy) .. " " .. pic.mainTexture.height)
pic:SetTexture(nil)
print("cleared " .. tostring(pic.mainTexture))
print("bad " .. tostring(E.Texture2D.New("wide", 2).width))
)";
    auto [code, out] = RunCommand(std::string("'") + WCLIENT_PATH + "' --script '" + (dir / "probe.lua").string() + "'");
    EXPECT_EQ(code, 0) << out;
    for (const char* line : {"tex 101x64", "alpha 8x4", "shown true 101", "perfect 102x64", "rt 256x128 copy 256x128",
                             "target true 128", "cleared nil", "bad 0"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    fs::remove_all(dir);
}

}  // namespace

namespace {

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

// The log of one run of the packaged demo for `frames` frames with one of
// its replays (samples/demo/replay/NAME) on the writable folder `dir`, from
// the run's start; empty when the run failed.
std::string RunDemo(const fs::path& dir, const std::string& replayName, int frames) {
    const std::string demo = std::string(WC_BINARY_DIR) + "/samples/demo/packaged";
    const std::string replay = std::string(WC_SOURCE_DIR) + "/samples/demo/replay/" + replayName;
    auto [code, out] = RunCommand(std::string(WCLIENT_PATH) + " --frames " + std::to_string(frames) +
                                  " --writable '" + dir.string() + "' --packaged '" + demo + "' --input '" + replay +
                                  "'");
    EXPECT_EQ(code, 0) << out;
    std::ifstream index(dir / "log.in");
    std::string logName;
    std::getline(index, logName);
    std::ifstream in(dir / logName);
    std::string log((std::istreambuf_iterator<char>(in)), {});
    // A log of the same day may hold earlier runs: this run starts at the
    // last start line.
    const std::size_t start = log.rfind("Lua (Info): demo: start");
    if (code != 0 || start == std::string::npos) return std::string();
    return log.substr(start);
}

// The packaged demo run with its replay: a tap, a 60-pixel drag and a 1.3 s
// hold on its icon reach the icon's listener and the touch callback.
// The log of the packaged demo run for `frames` frames with one of its
// replays on a fresh writable folder; empty when the run failed.
std::string DemoLog(const std::string& replayName, int frames) {
    const fs::path dir = fs::path(testing::TempDir()) / ("wc_demo_" + replayName + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    std::string log = RunDemo(dir, replayName, frames);
    fs::remove_all(dir);
    return log;
}

TEST(DemoReplay, TheReplayTapsDragsAndHoldsTheIcon) {
    const std::string log = DemoLog("tap_icon.txt", 320);
    ASSERT_FALSE(log.empty());
    // Three presses and releases; one click (the tap); one drag; one long press.
    EXPECT_EQ(CountOf(log, "demo: icon on_press true"), 3u) << log;
    EXPECT_EQ(CountOf(log, "demo: icon on_press false"), 3u) << log;
    EXPECT_EQ(CountOf(log, "demo: icon tapped"), 1u) << log;
    EXPECT_EQ(CountOf(log, "demo: icon on_dragStart"), 1u) << log;
    EXPECT_GE(CountOf(log, "demo: icon on_drag\n"), 1u) << log;
    EXPECT_EQ(CountOf(log, "demo: icon on_dragEnd"), 1u) << log;
    EXPECT_EQ(CountOf(log, "demo: icon on_longPress"), 1u) << log;
    const std::size_t tap = log.find("demo: icon tapped"), drag = log.find("demo: icon on_dragStart"),
                      hold = log.find("demo: icon on_longPress");
    EXPECT_LT(tap, drag);
    EXPECT_LT(drag, hold);
    EXPECT_GE(CountOf(log, "demo: touch at 720 360"), 2u) << log;
    EXPECT_GE(CountOf(log, "demo: touch at 760 360"), 1u) << log;
}

// The chat panel is a rich label laid out in three lines; the replay's tap
// on its clickable run reaches the run's callback once.
TEST(DemoReplay, TheReplayTapsTheChatPanelsClickableRun) {
    const std::string log = DemoLog("rich_text.txt", 200);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.find("demo: chat laid out"), std::string::npos) << log;
    EXPECT_NE(log.find(" in 3 lines"), std::string::npos) << log;
    EXPECT_EQ(CountOf(log, "demo: clicked seat"), 1u) << log;
}

TEST(DemoReplay, ABadReplayLineRefusesTheRun) {
    const fs::path dir = fs::path(testing::TempDir()) / ("wc_bad_replay_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "bad.txt") << "0.5 touch 0 began 1 2\n0.6 touch 0 pressed 1 2\n";
    auto [code, out] = RunCommand(std::string(WCLIENT_PATH) + " --frames 1 --writable '" + dir.string() +
                                  "' --input '" + (dir / "bad.txt").string() + "'");
    EXPECT_EQ(code, 2);
    EXPECT_NE(out.find("input replay: " + (dir / "bad.txt").string() + ":2: touch phase must be"), std::string::npos)
        << out;
    fs::remove_all(dir);
}

// The packaged demo with its widgets replay: the window fades in once to
// full alpha, each tap on the button calls its sound, press and release
// functions and its click about 0.2 s after the release, the experience bar
// fills, the vertical grid places its children 50 apart, and the dragged
// and flung list comes to rest centred on an item.
TEST(DemoReplay, TheWidgetsReplayClicksFillsAndScrollsTheList) {
    const std::string log = DemoLog("scroll_list.txt", 300);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(CountOf(log, "demo widgets: widgets ready with 30 items"), 1u) << log;
    EXPECT_EQ(CountOf(log, "demo widgets: window shown at alpha 1.00"), 1u) << log;
    EXPECT_EQ(CountOf(log, "demo widgets: experience full at 0.80"), 1u) << log;
    EXPECT_EQ(CountOf(log, "demo widgets: column at 0 -50 -100"), 1u) << log;
    // Each tap: sound, press, release, then the click about 0.2 s later.
    auto timeOf = [&](const std::string& what, std::size_t from) -> std::pair<double, std::size_t> {
        std::size_t p = log.find("demo widgets: button " + what + " at ", from);
        if (p == std::string::npos) return {-1, p};
        return {std::stod(log.substr(p + what.size() + 25)), p};
    };
    std::size_t at = 0;
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        auto sound = timeOf("sound", at), press = timeOf("press", at), release = timeOf("release", at);
        auto clicked = timeOf("click " + std::to_string(click), at);
        ASSERT_NE(clicked.second, std::string::npos) << log;
        EXPECT_LT(sound.second, press.second);
        EXPECT_LT(press.second, release.second);
        EXPECT_LT(release.second, clicked.second);
        EXPECT_GE(clicked.first - release.first, 0.12) << log;
        EXPECT_LE(clicked.first - release.first, 0.35) << log;
        at = clicked.second;
    }
    EXPECT_EQ(CountOf(log, "demo widgets: button click 3"), 0u);
    // The list moved and rests with an item in the middle of its clip
    // region: items sit every 200 units from -400 in the list's space.
    const std::size_t p = log.find("demo widgets: list offset ");
    ASSERT_NE(p, std::string::npos) << log;
    const int offset = std::stoi(log.substr(p + 26));
    EXPECT_NE(offset, 0) << log;
    EXPECT_EQ(((offset + 400) % 200 + 200) % 200, 0) << log;
}

// The demo's settings survive a restart: the replay picks "Hard" in the
// radio group, types a name and presses "Apply" (its tween grows the button
// on the press and shrinks it back on the release, its sound plays on the
// press); the demo stops, and a
// second run on the same writable folder starts with the choice and the
// name restored from the stored settings.
TEST(DemoReplay, TheDemosSettingsSurviveARestart) {
    const fs::path dir = fs::path(testing::TempDir()) / ("wc_demo_settings_" + std::to_string(getpid()));
    fs::remove_all(dir);
    struct Run {
        std::vector<std::string> present;  // in this order
        std::vector<std::string> absent;
    };
    const std::vector<Run> runs = {
        {{"demo settings: restored difficulty none, quality Low, name (none)",
          "demo settings: no stored difficulty, Easy by default", "demo settings: difficulty Hard chosen",
          "demo settings: name now Aria", "demo settings: apply button at scale 1.15",
          "demo settings: applied difficulty Hard, quality Low, name Aria", "demo settings: apply button at scale 1.00",
          "demo settings: saved difficulty Hard, quality Low, name Aria"},
         {"demo settings: name now Ariaa"}},
        // The second run: restored before the replay taps anything; the
        // replay's tap on the chosen option changes nothing, and the typed
        // name replaces the whole restored one (selected on focus).
        {{"demo settings: restored difficulty Hard, quality Low, name Aria",
          "demo settings: applied difficulty Hard, quality Low, name Aria",
          "demo settings: saved difficulty Hard, quality Low, name Aria"},
         {"restored difficulty none", "no stored difficulty", "difficulty Hard chosen", "name AriaAria", "name (none)"}},
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        const std::string log = RunDemo(dir, "settings.txt", 240);
        ASSERT_FALSE(log.empty());
        std::size_t at = 0;
        for (const std::string& line : runs[i].present) {
            const std::size_t p = log.find(line, at);
            ASSERT_NE(p, std::string::npos) << line << "\n" << log;
            at = p;
        }
        for (const std::string& line : runs[i].absent) EXPECT_EQ(CountOf(log, line), 0u) << line;
        // One press on "Apply", one click sound.
        EXPECT_EQ(CountOf(log, "audio: play click voice"), 1u) << log;
    }
    fs::remove_all(dir);
}

}  // namespace
