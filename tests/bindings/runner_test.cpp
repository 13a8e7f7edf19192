// The script runner: exit codes, the writable folder, modules from the
// file's own folder, and the script that drives the bound core classes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bindings/ScriptRunner.h"
#include "core/util/Util.h"
#include "engine/app/Application.h"
#include "engine/core/Scene.h"
#include "script/BridgeLog.h"

namespace bindtest {
namespace {

// Writes small Lua files into a fresh temporary folder, runs them through wc::RunScriptFile and
// checks the exit code and the logged errors. The fixture's log sink gathers the text of level 1
// lines in errors_. A run may change process-wide paths and leave scene objects behind, so
// TearDown restores the paths, empties the scene and deletes the folder.
class RunnerTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "bind_runner_XXXXXX";
        // mkdtemp replaces the six X's in place, so it needs a writable buffer ending in a null,
        // not the string's constant data.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        root_ = ::mkdtemp(buf.data());
        savedWritable_ = wc::Util::m_persistent_data_path;
        wc::BridgeLog::sink = [this](bool, int level, const std::string& text) {
            if (level == 1) errors_.push_back(text);
        };
    }
    void TearDown() override {
        // The sink captures this fixture, so it must not stay installed once the fixture is gone.
        wc::BridgeLog::sink = nullptr;
        wc::Util::m_persistent_data_path = savedWritable_;
        engine::Application::persistentDataPath = savedWritable_;
        engine::Scene::DestroyAll();
        std::filesystem::remove_all(root_);
    }
    // Names are relative to the subfolder "s", so "../outside.lua" lands beside it and is still
    // deleted with root_. An existing file is overwritten, which lets the cases reuse main.lua.
    std::string Write(const std::string& name, const std::string& text) {
        std::filesystem::path p = std::filesystem::path(root_) / "s" / name;
        std::filesystem::create_directories(p.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the path is returned.
        std::ofstream(p) << text;
        return p.string();
    }
    std::string root_, savedWritable_;
    std::vector<std::string> errors_;
};

TEST_F(RunnerTest, ExitCodes) {
    struct Case {
        const char* name;
        const char* code;
        int exit;
    };
    // Two cases may surprise: a binding called with wrong arguments still exits with 0, while an
    // error already caught by pcall exits with 1.
    const Case cases[] = {
        {"empty", "", 0},
        {"plain", "local x = 1 + 1", 0},
        {"binding failure is no script error", "Util.GetAssetPath(1, 2, 3)", 0},
        {"syntax error", "local = 1", 1},
        {"run-time error", "local t = nil; t.x = 1", 1},
        {"failed assert", "assert(false, 'nope')", 1},
        {"error call", "error('stop here')", 1},
        {"error call caught by pcall", "pcall(error, 'x')", 1},
        {"module from its folder", "local m = require('lib.helper') assert(m.answer == 42)", 0},
        {"module outside its folder", "require('../outside')", 1},
        {"missing module", "require('nowhere')", 1},
    };
    Write("lib/helper.lua", "return { answer = 42 }");
    Write("../outside.lua", "return {}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = Write("main.lua", c.code);
        EXPECT_EQ(wc::RunScriptFile(file), c.exit);
    }
}

TEST_F(RunnerTest, MissingFileFails) {
    EXPECT_EQ(wc::RunScriptFile(root_ + "/absent.lua"), 1);
    // back() on an empty vector is undefined, so the test has to stop here if nothing was logged.
    ASSERT_FALSE(errors_.empty());
    EXPECT_EQ(errors_.back(), "Load lua file failed: " + root_ + "/absent.lua");
    EXPECT_EQ(wc::RunScriptFile(root_), 1);  // a folder is no file
}

TEST_F(RunnerTest, WritableFolderIsHonoured) {
    std::string writable = root_ + "/data";
    // The check runs inside the script, so exit code 0 proves the path was set before the script
    // started.
    std::string file = Write("w.lua", "assert(Util.m_persistent_data_path == '" + writable + "')");
    EXPECT_EQ(wc::RunScriptFile(file, writable), 0);
    // Nothing in the test creates this folder; the run did.
    EXPECT_TRUE(std::filesystem::is_directory(writable));
    EXPECT_EQ(engine::Application::persistentDataPath, writable);
}

TEST_F(RunnerTest, CoreClassesScript) {
    std::string file = std::string(WC_SOURCE_DIR) + "/tests/bindings/scripts/core_classes.lua";
    EXPECT_EQ(wc::RunScriptFile(file, root_ + "/data"), 0);
    // Only the two deliberate binding failures at the end were logged.
    const std::vector<std::string> expected = {
        "no overload for method takes '0' arguments", "no overload for method takes '0' arguments:\n",
        "no overload for method takes '4' arguments", "no overload for method takes '4' arguments:\n"};
    // Compared as a whole list: each failure logs two lines, and one more error from the script
    // would break the match.
    EXPECT_EQ(errors_, expected);
}

}  // namespace
}  // namespace bindtest
