#pragma once
// A fresh script host per test: temporary packaged and writable folders, a
// script package built from a table of files, captured log lines.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "script/LuaLoader.h"
#include "script/LuaScriptMgr.h"
#include "tests/support/FrameClock.h"

namespace mgrtest {

struct Line {
    bool lua;
    int level;
    std::string text;
};

// The minimal "core/global" the state's start needs, and a traceback.
extern const char* const kGlobal;

class ScriptHost : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a package of `files` (paths below lua_source/ get that prefix
    // added by the caller) into the packaged or the writable script folder.
    std::string MakePak(const std::string& name, const std::map<std::string, std::string>& files,
                        bool downloaded = false, const std::string& seed = "");
    // Init, ReloadPak and Start with the packaged names given.
    bool Boot(const std::vector<std::string>& packaged);
    std::vector<Line> Lines(int level) const;
    bool Logged(const std::string& text, int level = -1) const;
    int Count(const std::string& text) const;
    std::string Global(const char* name);

    std::string root_, packaged_, writable_;
    std::vector<Line> lines_;
    std::vector<std::string> packagedNames_;
    wctest::FrameClock clock_;
};

}  // namespace mgrtest
