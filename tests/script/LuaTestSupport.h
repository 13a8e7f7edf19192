#pragma once
// A Lua state for tests: scripts served from an in-memory folder, every
// bridge log line captured.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/BridgeLog.h"
#include "script/LuaStack.h"
#include "script/CoreBootstrap.h"
#include "script/LuaState.h"

namespace wc::test {

struct LogLine {
    bool lua;
    int level;
    std::string text;
};

class LuaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        BridgeLog::sink = [this](bool lua, int level, const std::string& text) {
            lines.push_back({lua, level, text});
        };
        state = std::make_unique<LuaState>();
        state->loader = [this](const std::string& name) -> std::optional<std::vector<unsigned char>> {
            auto it = files.find(name);
            if (it == files.end()) return std::nullopt;
            return std::vector<unsigned char>(it->second.begin(), it->second.end());
        };
        L = state->L;
    }
    void TearDown() override {
        state.reset();
        BridgeLog::sink = nullptr;
    }
    // Runs a chunk and fails the test on a script error.
    void Run(const std::string& code) {
        std::string err;
        auto r = state->LuaLoadBuffer(
            std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(code.data()), code.size()), "test",
            err);
        ASSERT_TRUE(err.empty()) << err;
        (void)r;
    }
    // Lines at `level` containing `part`.
    int Count(int level, const std::string& part) const {
        int n = 0;
        for (auto& l : lines)
            if (l.level == level && l.text.find(part) != std::string::npos) ++n;
        return n;
    }
    void FullGC() { lua_gc(L, LUA_GCCOLLECT, 0); }

    // A minimal bootstrap with the value libraries and a traceback function.
    static std::string CoreGlobal() { return kCoreBootstrap; }

    std::map<std::string, std::string> files;
    std::vector<LogLine> lines;
    std::unique_ptr<LuaState> state;
    lua_State* L = nullptr;
};

}  // namespace wc::test
