// Broken games fail loudly: their error lines reach standard error with the
// game's console off, and with --exit-on-error the client exits 3 so a
// team's CI job fails; without it the exit code stays 0. A packaged folder
// that lacks a required file is named at start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

constexpr const char* kFrameFunctions =
    "function LateUpdate() end\nfunction FixedUpdate() end\nfunction OnNetRecv() end\n"
    "function OnCreateUiManager() end\n";

class FailingGame : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) / ("wc_failing_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        packaged_ = dir_ / "packaged";
        fs::create_directories(dir_);
        fs::copy(std::string(WC_BINARY_DIR) + "/samples/minimal/packaged", packaged_, fs::copy_options::recursive);
        // The game keeps its console off: only errors may reach the terminal.
        Write(packaged_ / "scriptspak/engineconfig.lua",
              "ConfigTable = { open_lua_print = '1', check_md5 = 1, PrintModule = { out_to_console = 0 },"
              " EngineModule = { force_default_font_name = '', label_standard_char = ')_-' } }\n");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Packs `main` (with the bootstrap) into the game's package.
    void Pack(const std::string& main, const std::vector<std::string>& wpakOptions = {}) {
        const fs::path src = dir_ / "src";
        fs::remove_all(src);
        fs::create_directories(src / "lua_source/core");
        fs::copy_file(fs::path(WC_SOURCE_DIR) / "samples/minimal/scripts/lua_source/core/global.lua",
                      src / "lua_source/core/global.lua");
        Write(src / "lua_source/main.lua", main);
        std::vector<std::string> argv = {WPAK_PATH};
        argv.insert(argv.end(), wpakOptions.begin(), wpakOptions.end());
        argv.insert(argv.end(), {"make", src.string(), (packaged_ / "scriptspak/android/game.pak").string()});
        const auto made = wctest::RunProgram(argv);
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }

    wctest::ProgramRun Run(bool exitOnError) {
        static int serial = 0;
        std::vector<std::string> argv = {WCLIENT_PATH, "--frames", "40", "--packaged", packaged_.string(),
                                         "--writable", (dir_ / ("w" + std::to_string(++serial))).string()};
        if (exitOnError) argv.push_back("--exit-on-error");
        return wctest::RunProgram(argv, std::chrono::seconds(60));
    }

    fs::path dir_, packaged_;
};

TEST_F(FailingGame, ScriptAndUpdateErrorsReachStandardErrorAndFailTheRunWhenAsked) {
    struct Case {
        const char* name;
        std::string main;
        std::vector<std::string> wpakOptions;
        std::string platformLua;  // replaces the platform file when set
        std::string hostSettings;  // the desktop platform's answers (platform/host.txt)
        std::string onStderr;     // a text of the error line
    };
    const std::string good = std::string("function start() end\nfunction update() end\n") + kFrameFunctions;
    const std::vector<Case> cases = {
        {"syntax error", std::string("function start( print('x') end\n") + kFrameFunctions, {}, "", "",
         "lua_source/main.lua:1: ')' expected"},
        {"runtime error", std::string("function start() end\nfunction update() local t = nil; return t.x end\n") +
                              kFrameFunctions,
         {}, "", "", "lua_source/main.lua:2: attempt to index local 't'"},
        {"package of another seed", good, {"--seed", "not the game's seed"}, "", "", "Reaad Failed"},
        // The update service is set, the device has no network: the update
        // ends in its error before any request.
        {"failed update", good, {},
         "PlatformTable = {}\nPlatformTable.common = { login_mode = 0, ditch_name = 'minimal',"
         " config_url = 'http://127.0.0.1:1/config', config_url2 = '', skip_update = 0 }\n",
         "NetworkReachable = false\n", "the update failed"},
    };
    const std::string platform = (packaged_ / "platform/platform.lua").string();
    std::string original;
    {
        std::ifstream in(platform);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pack(c.main, c.wpakOptions);
        Write(platform, c.platformLua.empty() ? original : c.platformLua);
        Write(packaged_ / "platform/host.txt", c.hostSettings);
        const auto plain = Run(false);
        EXPECT_EQ(plain.exitCode, 0) << plain.err;
        EXPECT_EQ(plain.err.find("(Info)"), std::string::npos) << "the game's console is off\n" << plain.err;
        const auto strict = Run(true);
        EXPECT_EQ(strict.exitCode, 3) << strict.err;
        // The error reaches standard error with the console off.
        EXPECT_NE(strict.err.find(c.onStderr), std::string::npos) << strict.err;
    }
    // The same folder with a working game passes either way.
    Pack(good);
    Write(platform, original);
    Write(packaged_ / "platform/host.txt", "");
    const auto fine = Run(true);
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
    EXPECT_EQ(fine.err.find("(Error)"), std::string::npos) << fine.err;
}

// A game with the on-screen error list on, none of the demo's bundles (no
// game font) and a script error once its screen is there: the box draws its
// OK label "确定" and the error with the built-in font of the system's own
// texts, and the OK button lies inside the box.
TEST_F(FailingGame, TheErrorBoxDrawsItsTextsWithTheBuiltInFontInsideTheBox) {
    Write(packaged_ / "scriptspak/engineconfig.lua",
          "ConfigTable = { open_lua_print = '1', check_md5 = 1, PrintModule = { out_to_console = 0, error_printer = 1 },"
          " EngineModule = { force_default_font_name = '', label_standard_char = ')_-' } }\n");
    fs::remove_all(packaged_ / "assetbundle/android/gui");
    std::string main;
    {
        std::ifstream in(fs::path(WC_SOURCE_DIR) / "samples/minimal/scripts/lua_source/main.lua");
        main.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string update = "function update()\n    frames = frames + 1\nend\n";
    ASSERT_NE(main.find(update), std::string::npos);
    main.replace(main.find(update), update.size(),
                 "function update()\n    frames = frames + 1\n"
                 "    if frames == 30 then local t = nil; return t.broken end\nend\n");
    Pack(main);
    const fs::path list = dir_ / "draws.jsonl";
    const auto run = wctest::RunProgram({WCLIENT_PATH, "--frames", "150", "--packaged", packaged_.string(), "--writable",
                                         (dir_ / "w").string(), "--draw-list", list.string()},
                                        std::chrono::seconds(60));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_NE(run.err.find("attempt to index local 't'"), std::string::npos) << run.err;

    nlohmann::json ok, error, background;
    std::ifstream in(list);
    ASSERT_TRUE(in.good()) << list;
    for (std::string line; std::getline(in, line);) {
        const auto d = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(d.is_discarded()) << line;
        for (const auto& source : d["sources"]) {
            const std::string path = source.get<std::string>();
            if (path.ends_with("ErrorPanel/ok/label")) ok = d;
            if (path.ends_with("ErrorPanel/Scroll/error")) error = d;
            if (path.ends_with("ErrorPanel/background")) background = d;
        }
    }
    ASSERT_FALSE(ok.is_null()) << "the OK label draws nothing";
    EXPECT_EQ(ok["texts"], nlohmann::json::array({"确定"})) << ok.dump();
    EXPECT_EQ(ok["texture"], "microhei_sdf_t") << ok.dump();
    EXPECT_EQ(ok["vertices"].get<int>(), 2 * 4) << "two glyphs\n" << ok.dump();
    ASSERT_FALSE(error.is_null()) << "the error text draws nothing";
    EXPECT_EQ(error["texture"], "microhei_sdf_t") << error.dump();
    ASSERT_FALSE(background.is_null());
    ASSERT_TRUE(ok["rect"].is_array() && background["rect"].is_array()) << ok.dump() << background.dump();
    const auto o = ok["rect"].get<std::vector<int>>(), b = background["rect"].get<std::vector<int>>();
    EXPECT_GE(o[0], b[0]) << ok.dump() << background.dump();
    EXPECT_GE(o[1], b[1]) << ok.dump() << background.dump();
    EXPECT_LE(o[0] + o[2], b[0] + b[2]) << ok.dump() << background.dump();
    EXPECT_LE(o[1] + o[3], b[1] + b[3]) << ok.dump() << background.dump();
}

TEST_F(FailingGame, AMissingRequiredFileIsNamedAtStartUp) {
    for (const char* file : {"version/level.txt", "platform/PlatformLoadingView.lua", "scriptspak/android/game.pak"}) {
        SCOPED_TRACE(file);
        fs::copy(packaged_, dir_ / "spare", fs::copy_options::recursive);
        fs::remove(packaged_ / file);
        const auto run = Run(false);
        const std::string named = std::string(" lacks ") + (std::string(file).ends_with(".pak")
                                                                 ? std::string("scriptspak/android/*.pak")
                                                                 : std::string(file));
        EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
        fs::remove_all(packaged_);
        fs::rename(dir_ / "spare", packaged_);
    }
}

}  // namespace
