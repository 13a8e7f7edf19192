// A Lua probe run by `wclient --script --size 1920x1080` sees the toolkit
// classes, the root's active height, the depth clamps and an anchored
// rectangle; bad script values are refused or clamped.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::pair<int, std::string> RunCommand(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return {-1, out};
    char buf[512];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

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
)";
    auto [code, out] = RunCommand(std::string("'") + WCLIENT_PATH + "' --size 1920x1080 --script '" +
                           (dir / "probe.lua").string() + "'");
    EXPECT_EQ(code, 0) << out;
    for (const char* line : {"activeHeight 1080", "depth 950", "depth -999", "alpha 0", "rect 180x90", "clipping 0",
                             "unknown nil", "added true", "screen 1920x1080"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_NE(out.find("AddChildComp: no component kind named NoSuchThing"), std::string::npos) << out;
    fs::remove_all(dir);
}

}  // namespace
