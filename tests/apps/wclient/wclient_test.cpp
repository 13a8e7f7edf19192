// Runs the client program: its options, exit codes and the quit path on a
// signal.
#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/render/Png.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Servers.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    std::string out;
};

// Starts wclient with `args`; when `signalOnRunning` is set, sends it once
// the program says it is running. Waits for the exit.
RunResult Start(const std::vector<std::string>& args, int signalOnRunning = 0,
               const std::vector<std::pair<std::string, std::string>>& env = {}, bool withStderr = false) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], STDOUT_FILENO);
        if (withStderr) {
            dup2(pipefd[1], STDERR_FILENO);
        } else if (int devnull = open("/dev/null", O_WRONLY); devnull >= 0) {
            dup2(devnull, STDERR_FILENO);
        }
        close(pipefd[0]);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        std::string path = WCLIENT_PATH;
        argv.push_back(path.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    RunResult r;
    char buf[512];
    bool signalled = false;
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) {
        r.out.append(buf, static_cast<std::size_t>(n));
        if (signalOnRunning && !signalled && r.out.find("wclient: running\n") != std::string::npos) {
            kill(pid, signalOnRunning);
            signalled = true;
        }
    }
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

class WclientTest : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(testing::TempDir()) / ("wclient_" + std::to_string(getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "packaged");
        writable = (dir / "writable" / "nested").string();
        packaged = (dir / "packaged").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string writable;
    std::string packaged;
};

TEST_F(WclientTest, RunsFramesAndExitsZero) {
    RunResult r = Start({"--frames", "100", "--writable", writable, "--packaged", packaged});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(fs::is_directory(writable));
    EXPECT_NE(r.out.find("100 frames"), std::string::npos) << r.out;

    // The run leaves this run's log file, named by the index file, whose
    // every line has the host or the script line format (a message of several
    // lines continues on lines of its own).
    std::ifstream index(fs::path(writable) / "log.in");
    std::string logName;
    std::getline(index, logName);
    ASSERT_FALSE(logName.empty());
    EXPECT_EQ(logName.rfind("log_", 0), 0u) << logName;
    std::ifstream log(fs::path(writable) / logName);
    ASSERT_TRUE(log.good()) << logName;
    const std::regex logLine(
        R"(\[ZLog\]\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] (Engine|Lua) \((Info|Warn|Error|Debug|Critical|Maintance)\): .*)");
    int lines = 0;
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("[ZLog]", 0) != 0) continue;
        ++lines;
        EXPECT_TRUE(std::regex_match(line, logLine)) << line;
    }
    EXPECT_GT(lines, 0);
}

TEST_F(WclientTest, OptionsAndExitCodes) {
    std::string file = (dir / "plain-file").string();
    std::ofstream(file) << "x";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* inOutput;
        bool noGl = false;
    };
    const Case cases[] = {
        {{"--frames", "x"}, 2, nullptr},
        {{"--frames", "-1"}, 2, nullptr},
        {{"--frames", "3k"}, 2, nullptr},
        {{"--frames"}, 2, nullptr},
        {{"--writable"}, 2, nullptr},
        {{"--packaged", ""}, 2, nullptr},
        {{"--no-such-option"}, 2, nullptr},
        {{"--help"}, 0, "--packaged DIR"},
        {{"--frames", "1", "--writable", writable, "--packaged", (dir / "missing").string()}, 1, nullptr},
        {{"--frames", "1", "--writable", file + "/below", "--packaged", packaged}, 1, nullptr},
        // No display here: the window falls back to the recording device.
        {{"--frames", "2", "--writable", writable, "--packaged", packaged, "--window"}, 0,
         "drawing with the recording device"},
        {{"--frames", "1", "--writable", writable, "--packaged", packaged, "--screenshot", (dir / "s.png").string()},
         0, "screenshot written to"},
        // No EGL vendor at all: no device, no screenshot, exit 1.
        {{"--frames", "1", "--writable", writable, "--packaged", packaged, "--screenshot", (dir / "t.png").string()},
         1, "no screenshot written to", true},
    };
    for (const Case& c : cases) {
        std::string line;
        for (auto& a : c.args) line += a + " ";
        std::vector<std::pair<std::string, std::string>> env;
        if (c.noGl) env.emplace_back("__EGL_VENDOR_LIBRARY_FILENAMES", (dir / "no-vendor.json").string());
        RunResult r = Start(c.args, 0, env);
        EXPECT_EQ(r.exitCode, c.exitCode) << line << "\n" << r.out;
        if (c.inOutput) {
            EXPECT_NE(r.out.find(c.inOutput), std::string::npos) << line << "\n" << r.out;
        }
    }
}

// One client per writable folder: a second one is refused with a line naming
// the folder and the running client; the lock goes with the process, so after
// the first is killed the folder is free at once. A script run takes no lock.
TEST_F(WclientTest, SecondClientOnOneWritableFolderIsRefused) {
    wctest::Child first;
    ASSERT_TRUE(first.Spawn({WCLIENT_PATH, "--writable", writable, "--packaged", packaged}, true));
    std::string line;
    for (int i = 0; i < 20 && line != "wclient: running\n"; ++i) line = first.Line();
    ASSERT_EQ(line, "wclient: running\n");

    RunResult second = Start({"--frames", "1", "--writable", writable, "--packaged", packaged}, 0, {}, true);
    EXPECT_EQ(second.exitCode, 1) << second.out;
    const std::string folder = fs::absolute(writable).lexically_normal().string();
    EXPECT_EQ(second.out, "wclient: the writable folder " + folder + " is in use by the client with process id " +
                              std::to_string(first.Pid()) + "\n");

    const fs::path script = dir / "s.lua";
    std::ofstream(script) << "ZLog.LuaLog(4, 'ran')\n";
    EXPECT_EQ(Start({"--script", script.string(), "--writable", writable}).exitCode, 0);

    first.Kill(SIGKILL);
    RunResult after = Start({"--frames", "1", "--writable", writable, "--packaged", packaged}, 0, {}, true);
    EXPECT_EQ(after.exitCode, 0) << after.out;
}

TEST_F(WclientTest, SignalsQuitThroughTheNormalPath) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        RunResult r = Start({"--writable", writable, "--packaged", packaged}, sig);
        EXPECT_EQ(r.exitCode, 0) << sig << "\n" << r.out;
        EXPECT_NE(r.out.find(" frames; log folder "), std::string::npos) << r.out;
    }
}

}  // namespace

namespace {

// The demo's packaged folder holds its scripts as a package made by the
// package tool at build time; the client opens it, runs "main.lua" and calls
// the scripts every frame, then "Stop" on quit.
TEST_F(WclientTest, RunsTheDemoGameFromItsPackages) {
    const std::string demo = std::string(WC_BINARY_DIR) + "/samples/demo/packaged";
    ASSERT_TRUE(fs::exists(demo + "/scriptspak/android/game.pak"));
    const fs::path draws = dir / "demo_draws.jsonl";
    RunResult r = Start({"--frames", "130", "--writable", writable, "--packaged", demo, "--draw-list", draws.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The sprite groups, the stars' circle shadows (placed by the job
    // world's bodies) and the floating numbers draw on the map camera.
    std::ifstream drawList(draws);
    const std::string drawn((std::istreambuf_iterator<char>(drawList)), std::istreambuf_iterator<char>());
    for (const char* object : {"\"object\":\"demo_sprites_a\"", "\"object\":\"demo_sprites_b\"",
                               "\"object\":\"demo_shadows\"", "\"object\":\"FlashText\""})
        EXPECT_NE(drawn.find(object), std::string::npos) << object;
    // The map's ready-made tree and static crate, each built from its
    // bundle and drawn with its own texture on the map camera.
    for (const char* texture : {"\"texture\":\"demo_tree\"", "\"texture\":\"demo_crate\""}) {
        const std::size_t at = drawn.find(texture);
        ASSERT_NE(at, std::string::npos) << texture;
        const std::size_t start = drawn.rfind('\n', at) + 1;
        const std::string line = drawn.substr(start, drawn.find('\n', at) - start);
        EXPECT_NE(line.find("\"cameras\":[\"Map Camera(Clone)\"]"), std::string::npos) << line;
    }
    // The map's ground draws with the opaque pass, before the groups' buffers
    // (before the transparent pass) and the skeleton: in the transparent
    // queue it covered them all.
    const std::size_t ground = drawn.find("\"object\":\"background\"");
    ASSERT_NE(ground, std::string::npos);
    const std::size_t lineStart = drawn.rfind('\n', ground) + 1;
    const std::string groundLine = drawn.substr(lineStart, drawn.find('\n', ground) - lineStart);
    EXPECT_NE(groundLine.find("\"queue\":2000"), std::string::npos) << groundLine;
    std::ifstream index(fs::path(writable) / "log.in");
    std::string logName;
    std::getline(index, logName);
    std::ifstream log(fs::path(writable) / logName);
    std::vector<std::string> scriptLines;
    std::vector<std::string> states;
    for (std::string line; std::getline(log, line);) {
        auto at = line.find("] Lua (Info): demo: ");
        if (at != std::string::npos) scriptLines.push_back(line.substr(at + 20));
        at = line.find("Enter State: ");
        if (at != std::string::npos && scriptLines.empty()) states.push_back(line.substr(at + 13));
    }
    // Packaged content only, no server: the update walks to its finish
    // before the scripts start.
    EXPECT_EQ(states, (std::vector<std::string>{"ShowLoadingPanel", "FirstTimeGame", "ConfigRequest", "UpdateFinish"}));
    // The rain is opened once the map camera's template has arrived, a few
    // frames in (its own order among the lines below is not fixed).
    // The sprite groups start on the same camera just before.
    for (const char* camera : {"rain opened over the map", "sprite groups demo_sprites_a and demo_sprites_b"}) {
        const auto line = std::find(scriptLines.begin(), scriptLines.end(), camera);
        ASSERT_NE(line, scriptLines.end()) << camera;
        scriptLines.erase(line);
    }
    // So are the images window's sprites, found in one lookup once the
    // window has arrived, and the screen's diagonal logged then.
    const auto controls = std::find(scriptLines.begin(), scriptLines.end(), "controls 3");
    ASSERT_NE(controls, scriptLines.end());
    scriptLines.erase(controls);
    const auto diagonal = std::find_if(scriptLines.begin(), scriptLines.end(),
                                       [](const std::string& l) { return l.rfind("screen diagonal ", 0) == 0; });
    ASSERT_NE(diagonal, scriptLines.end());
    scriptLines.erase(diagonal);
    // The window's twelve runes come from their runtime-atlas bundle one
    // texture each and are packed into one shared texture a frame later.
    const auto runes = std::find(scriptLines.begin(), scriptLines.end(), "runtime atlas 1 of 12 icons (256x128)");
    ASSERT_NE(runes, scriptLines.end());
    scriptLines.erase(runes);
    // The recycling list under the chat panel is made once the screen's
    // picture has arrived and fills its three rows in view, one a frame.
    const auto recycled =
        std::find(scriptLines.begin(), scriptLines.end(), "recycling list of 1000 cells shows item 1 first");
    ASSERT_NE(recycled, scriptLines.end());
    scriptLines.erase(recycled);
    // So is the radar: a polygon widget between a picture and a model that
    // a depth helper slots in; the model's queue lies above the polygon's.
    const auto radar =
        std::find(scriptLines.begin(), scriptLines.end(), "radar 72x80 at depth 21 between depths 20 and 22");
    ASSERT_NE(radar, scriptLines.end());
    scriptLines.erase(radar);
    auto queueOf = [&drawn](const std::string& object) {
        const std::size_t at = drawn.find("\"object\":\"" + object + "\"");
        if (at == std::string::npos) return -1;
        const std::size_t start = drawn.rfind('\n', at) + 1;
        const std::string line = drawn.substr(start, drawn.find('\n', at) - start);
        const std::size_t q = line.find("\"queue\":");
        return q == std::string::npos ? -1 : std::stoi(line.substr(q + 8));
    };
    EXPECT_GE(queueOf("radar"), 3000);
    EXPECT_GT(queueOf("Model"), queueOf("radar"));
    // The skeletal hero arrives a few frames in, through the skeleton
    // manifest and its bundles, and forwards its first "step" event.
    for (const char* hero : {"hero demo_hero(Clone) walks", "hero event step"}) {
        const auto line = std::find(scriptLines.begin(), scriptLines.end(), hero);
        ASSERT_NE(line, scriptLines.end()) << hero;
        scriptLines.erase(line);
    }
    // The tree and the crate stand once each, a few frames in, when their
    // bundles are in.
    for (const char* model : {"model tree stands", "model crate stands"}) {
        EXPECT_EQ(std::count(scriptLines.begin(), scriptLines.end(), model), 1) << model;
        const auto line = std::find(scriptLines.begin(), scriptLines.end(), model);
        ASSERT_NE(line, scriptLines.end()) << model;
        scriptLines.erase(line);
    }
    // So are the chat panel's layouts, all the same: its rich label lays
    // out at its first update and again if the atlas of its inline sprite
    // arrives after that.
    const auto chat = std::stable_partition(scriptLines.begin(), scriptLines.end(), [](const std::string& l) {
        return l.rfind("chat laid out ", 0) != 0;
    });
    ASSERT_GE(scriptLines.end() - chat, 1);
    ASSERT_LE(scriptLines.end() - chat, 2);
    EXPECT_EQ(*chat, "chat laid out 574x68 in 3 lines");
    EXPECT_EQ(*chat, scriptLines.back());
    scriptLines.erase(chat, scriptLines.end());
    // The settings window, opened through the window manager at the start:
    // its two calls, each once and in order.
    const auto loaded = std::find(scriptLines.begin(), scriptLines.end(), "window 1 loaded");
    const auto shown = std::find(scriptLines.begin(), scriptLines.end(), "window 1 displayed");
    ASSERT_NE(loaded, scriptLines.end());
    ASSERT_NE(shown, scriptLines.end());
    EXPECT_LT(loaded, shown);
    EXPECT_EQ(std::count(scriptLines.begin(), scriptLines.end(), "window 1 loaded"), 1);
    EXPECT_EQ(std::count(scriptLines.begin(), scriptLines.end(), "window 1 displayed"), 1);
    scriptLines.erase(shown);
    scriptLines.erase(loaded);
    ASSERT_GE(scriptLines.size(), 6u);
    EXPECT_EQ(scriptLines.front(), "start");
    EXPECT_EQ(scriptLines[1], "ui manager");
    // The template map made at build time: the path around its wall and the
    // tiles around its centre, both a frame after the start.
    EXPECT_EQ(scriptLines[2], "path (9,0) (8,0) (8,8) (4,8) (4,0) (0,0)");
    EXPECT_EQ(scriptLines[3], "tiles around the centre of map 1001 loaded");
    EXPECT_EQ(scriptLines[4].rfind("60 frames, ", 0), 0u) << scriptLines[4];
    EXPECT_EQ(scriptLines.back().rfind("stop after ", 0), 0u) << scriptLines.back();
}

// Offscreen, the demo's update screen draws its background and progress bar:
// the screenshot has the headless size and is not one flat colour. The rain
// falls over it: streaks far lighter than any colour of the background.
TEST_F(WclientTest, DemoScreenshotShowsTheUpdateScreen) {
    const std::string demo = std::string(WC_BINARY_DIR) + "/samples/demo/packaged";
    const std::string shot = (dir / "shot.png").string();
    RunResult r = Start({"--frames", "60", "--writable", writable, "--packaged", demo, "--screenshot", shot});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("screenshot written to " + shot), std::string::npos) << r.out;
    std::ifstream in(shot, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::DecodedImage image;
    std::string error;
    ASSERT_TRUE(engine::DecodePng(bytes, image, error)) << error;
    EXPECT_EQ(image.width, 1440u);
    EXPECT_EQ(image.height, 720u);
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4 * 97)
        colours.insert(std::uint32_t(image.rgba[i]) << 16 | std::uint32_t(image.rgba[i + 1]) << 8 | image.rgba[i + 2]);
    EXPECT_GT(colours.size(), 50u);
    std::size_t streak = 0;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        if (std::min({image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]}) > 175) ++streak;
    EXPECT_GT(streak, 100u) << "no rain over the update screen";
    EXPECT_FALSE(fs::exists(shot + ".part"));
}

}  // namespace

namespace {

// One Lua file with every binding registered: the exit code tells whether it
// ran without a script error.
TEST_F(WclientTest, ScriptOptionRunsOneFileWithTheBindings) {
    struct Case {
        const char* name;
        const char* code;
        int exitCode;
    };
    const Case cases[] = {
        {"bound.lua", "assert(Util.GetResPlatform() == 'android')\nZLog.LuaLog(4, 'ran')\n", 0},
        // The skeletal components with the system's additions, and the
        // loader, whose request without a callback is refused quietly.
        {"skeletal.lua",
         "for _, f in ipairs({'SetRenderQueue', 'SetShader', 'SetSkin', 'SetMulColor', 'OpenGhostEffect', "
         "'CloseGhostEffect'}) do assert(type(Mirel.SkeletonAnimation[f]) == 'function', f) end\n"
         "assert(type(Mirel.SkeletonRenderer.Initialize) == 'function')\n"
         "assert(KovelLoader.New() ~= nil and type(KovelEventHandler.ResisterEventCallBack) == 'function')\n"
         "KovelLoader.LoadKovel('hero', nil)\n"
         // An event gives a token; "+" with a function makes one the event takes.
         "local a = MirelEngine.GameObject.New('hero'):AddComponent(Mirel.SkeletonAnimation.GetClassType())\n"
         "assert(a.UpdateComplete ~= nil and (a.UpdateComplete + print) ~= nil)\n"
         "a.UpdateComplete = a.UpdateComplete + print\n",
         0},
        {"error_call.lua", "error('boom')\n", 1},
        {"runtime.lua", "local x = nil + 1\n", 1},
        {"syntax.lua", "if then\n", 1},
        // Callback recursions through C functions end as script errors.
        {"gsub_recursion.lua", "local function f() return (string.gsub('a', 'a', f)) end f()\n", 1},
        {"wrap_recursion.lua", "local function f() return coroutine.wrap(f)() end f()\n", 1},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / c.name;
        std::ofstream(file) << c.code;
        RunResult r = Start({"--script", file.string(), "--writable", writable});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.out;
    }
    EXPECT_EQ(Start({"--script", (dir / "missing.lua").string()}).exitCode, 1);
    EXPECT_EQ(Start({"--script"}).exitCode, 2);
}

}  // namespace

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of the demo's packaged folder at work/packaged whose platform file
// names the configuration service at root; false when the file has no
// configuration address to replace.
bool DemoPackagedFor(const fs::path& work, const std::string& root) {
    fs::create_directories(work);
    fs::copy(fs::path(WC_BINARY_DIR) / "samples/demo/packaged", work / "packaged", fs::copy_options::recursive);
    const fs::path platform = work / "packaged/platform/platform.lua";
    std::string text = ReadAll(platform);
    const std::string empty = "config_url = \"\"";
    const auto at = text.find(empty);
    if (at == std::string::npos) return false;
    text.replace(at, empty.size(), "config_url = \"" + root + "/config\"");
    std::ofstream(platform, std::ios::trunc) << text;
    return true;
}

// The log of the client's run in the writable folder data.
std::string RunLog(const fs::path& data) {
    std::ifstream index(data / "log.in");
    std::string logName;
    std::getline(index, logName);
    return ReadAll(data / logName);
}

// The demo updates itself to its second version from a content server: the
// configuration reply, the pack download and its extraction, then the new
// script package runs. The same against the content server program serving
// the folder the build published, and against nginx serving a folder
// published by the program for its address (the reply a static file); no
// switch of the reply is set by hand.
TEST_F(WclientTest, UpdatesTheDemoToItsSecondVersion) {
    const fs::path served = fs::path(WC_BINARY_DIR) / "samples/demo/v2/served";
    ASSERT_TRUE(fs::exists(served / "config.json"));
    const std::string exe = std::string(WC_BINARY_DIR) + "/apps/wcontent/wcontent";
    for (const std::string server : {"wcontent", "nginx"}) {
        SCOPED_TRACE(server);
        const fs::path work = dir / server;
        fs::create_directories(work);
        std::unique_ptr<wctest::Child> content;
        wctest::NginxServer nginx;
        int port = 0;
        if (server == "wcontent") {
            content = std::make_unique<wctest::Child>();
            ASSERT_TRUE(content->Spawn({exe, "--root", served.string(), "--port", "0"}, true));
            const std::string line = content->Line();
            ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
            port = std::atoi(line.c_str() + 5);
        } else {
            if (!wctest::HaveNginx()) continue;
            ASSERT_TRUE(wctest::StartNginx(work / "served", work / "nginx", nginx)) << nginx.error;
            port = nginx.port;
            const fs::path v2 = fs::path(WC_BINARY_DIR) / "samples/demo/v2";
            const wctest::ProgramRun publish = wctest::RunProgram(
                {exe, "publish", "--from", (fs::path(WC_BINARY_DIR) / "samples/demo/packaged").string(), "--to",
                 (v2 / "content").string(), "--out", (work / "served").string(), "--version", "2", "--key",
                 (v2 / "keys/demo.key").string(), "--zip", "/pack/demo_v2.zip", "--res-root",
                 "http://127.0.0.1:" + std::to_string(port)});
            ASSERT_EQ(publish.exitCode, 0) << publish.err;
            ASSERT_TRUE(fs::exists(work / "served/config"));
        }
        ASSERT_GT(port, 0);
        ASSERT_TRUE(DemoPackagedFor(work, "http://127.0.0.1:" + std::to_string(port)));
        const fs::path data = work / "writable";
        RunResult r = Start({"--frames", "120", "--writable", data.string(), "--packaged", (work / "packaged").string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string log = RunLog(data);
        for (const char* state : {"Enter State: FileDownload", "Enter State: FileExtract", "Enter State: UpdateFinish"})
            EXPECT_NE(log.find(state), std::string::npos) << state;
        EXPECT_NE(log.find("Lua (Info): demo: start (version 2)"), std::string::npos);
        // The demo's view was asked about mobile data, said yes, and showed
        // the download's progress as a sentence.
        for (const char* line : {"[PlatformLoadingView] confirm download of bytes ",
                                 "[PlatformLoadingView] confirm answer, download true",
                                 "[KeyPath] Update prompt answered: True", "[PlatformLoadingView] update tips Downloaded "})
            EXPECT_NE(log.find(line), std::string::npos) << line;
        EXPECT_TRUE(fs::exists(data / "scriptspak/android/game.pak"));
    }
}

// The platform bridge, the device facade and the mini-game facade answer a
// script from the desktop host's settings file in the packaged folder.
TEST_F(WclientTest, ScriptReadsTheDesktopHostsSettings) {
    const std::string data = std::string(WC_SOURCE_DIR) + "/tests/platform/data";
    RunResult r = Start({"--script", data + "/host_answers.lua", "--packaged", data + "/packaged", "--writable", writable});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_FALSE(fs::exists(fs::path(data) / "packaged" / "player_prefs.json"));
}

}  // namespace

namespace {

// The device facts of the desktop host reach the update: its settings file
// switches reachability, storage and free space off, and each ends the update
// in its error before anything is downloaded. With the real facts (statvfs of
// the writable folder, content on loopback) the update runs through.
TEST_F(WclientTest, DeviceFactsOfTheHostDecideTheUpdateErrors) {
    const fs::path served = fs::path(WC_BINARY_DIR) / "samples/demo/v2/served";
    ASSERT_TRUE(fs::exists(served / "config.json"));
    wctest::Child content;
    ASSERT_TRUE(content.Spawn({std::string(WC_BINARY_DIR) + "/apps/wcontent/wcontent", "--root", served.string(),
                               "--port", "0"},
                              true));
    const std::string line = content.Line();
    ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
    const std::string root = "http://127.0.0.1:" + std::to_string(std::atoi(line.c_str() + 5));
    struct Case {
        const char* name;
        const char* hostSettings;
        const char* logged;  // a line of the log
    };
    const Case cases[] = {
        {"no_network", "NetworkReachable = false\n", "错误码(60)"},
        {"full_disk", "GetSDCardAvailaleSize = 1000\n", "错误码(61)"},
        {"no_storage", "CheckSDCardUsable = false\n", "错误码(62)"},
        {"machine_facts", "", "Enter State: UpdateFinish"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path work = dir / c.name;
        ASSERT_TRUE(DemoPackagedFor(work, root));
        std::ofstream(work / "packaged/platform/host.txt") << c.hostSettings;
        const fs::path data = work / "writable";
        RunResult r = Start({"--frames", "90", "--writable", data.string(), "--packaged", (work / "packaged").string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string log = RunLog(data);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(log.find("Available system space: 9223372036854775807"), std::string::npos);
        const bool runs = std::string(c.name) == "machine_facts";
        EXPECT_EQ(log.find("Enter State: FileDownload") != std::string::npos, runs);
        EXPECT_EQ(fs::exists(data / "pack/demo_v2.zip"), runs) << "downloaded only when the update runs";
    }
}

// The demo with its error list and error upload switched on, its error
// address at a loopback server and its broken screen script asked for: the
// script error (raised on two frames) is posted once, as a script error.
TEST_F(WclientTest, DemoScriptErrorIsPostedOnceToTheErrorAddress) {
    wctest::HttpTestServer server([](const wctest::HttpTestRequest&) {
        wctest::HttpTestResponse r;
        r.body = "ok";
        return r;
    });
    ASSERT_TRUE(server.Start());
    const fs::path work = dir / "error";
    fs::create_directories(work);
    fs::copy(fs::path(WC_BINARY_DIR) / "samples/demo/packaged", work / "packaged", fs::copy_options::recursive);
    const auto replace = [](const fs::path& file, const std::string& from, const std::string& to) {
        std::string text = ReadAll(file);
        const auto at = text.find(from);
        if (at == std::string::npos) return false;
        text.replace(at, from.size(), to);
        std::ofstream(file, std::ios::trunc) << text;
        return true;
    };
    const fs::path platform = work / "packaged/platform/platform.lua";
    const fs::path engine = work / "packaged/scriptspak/engineconfig.lua";
    ASSERT_TRUE(replace(platform, "upload_error_url = \"http://127.0.0.1:8080/upload_error\"",
                        "upload_error_url = \"" + server.Url("/upload_error") + "\""));
    ASSERT_TRUE(replace(engine, "upload_lua_error = 0", "upload_lua_error = 1"));
    ASSERT_TRUE(replace(engine, "error_printer = 0", "error_printer = 1"));
    std::ofstream(work / "packaged/platform/host.txt") << "DemoScriptError = true\n";
    const fs::path data = work / "writable";
    const fs::path draws = work / "draws.jsonl";
    RunResult r = Start({"--frames", "90", "--writable", data.string(), "--packaged", (work / "packaged").string(),
                         "--draw-list", draws.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The error list is on screen: its panel's striped background draws.
    EXPECT_NE(ReadAll(draws).find("\"texture\":\"SpriteStripTexture\""), std::string::npos);
    // Host errors go to the same address; the script error goes once.
    std::vector<wctest::HttpTestRequest> scriptErrors;
    for (const auto& request : server.Requests())
        if (request.body.find("&code_type=lua&") != std::string::npos) scriptErrors.push_back(request);
    ASSERT_EQ(scriptErrors.size(), 1u) << RunLog(data);
    EXPECT_EQ(scriptErrors[0].method, "POST");
    EXPECT_EQ(scriptErrors[0].Path(), "/upload_error");
    const std::string& body = scriptErrors[0].body;
    EXPECT_EQ(body.rfind("sys_type=", 0), 0u) << body;
    EXPECT_NE(body.find("attempt%20to%20index"), std::string::npos) << body;
    EXPECT_NE(RunLog(data).find("upload error log success, Http Status Code: 200"), std::string::npos);
}

}  // namespace
