#pragma once
// A script host with every binding registered, per test: the script
// manager's state started over a small bootstrap, scripts served from a
// table, every bridge log line captured, the scene emptied afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "script/LuaScriptMgr.h"

namespace bindtest {

struct Line {
    bool lua;
    int level;
    std::string text;
};

class BindingTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Extra registrations made after the binder, before the state starts.
    virtual void RegisterMore(wc::LuaState&) {}

    // Runs a chunk; the error text, or "" when it ran.
    std::string Run(const std::string& code);
    // The global's value as text (tostring), for short checks.
    std::string Eval(const std::string& expression);
    // Error-level lines, in order.
    std::vector<std::string> Errors() const;
    void ClearLines() { lines.clear(); }

    std::map<std::string, std::string> files;
    std::vector<Line> lines;
    wc::LuaScriptMgr* mgr = nullptr;
    wc::LuaState* state = nullptr;
    lua_State* L = nullptr;

private:
    wc::LuaScriptMgr::LuaPathDelegate savedPath_;
    wc::LuaScriptMgr::LuaGetBuffDelegate savedBuf_;
};

// The value tables and traceback that the state's start needs.
extern const std::string kBootstrap;

}  // namespace bindtest
