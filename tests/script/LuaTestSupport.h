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
    static std::string CoreGlobal() {
        return R"(
Vector3 = {} Vector3.__index = Vector3
function Vector3.New(x, y, z) return setmetatable({x = x, y = y, z = z}, Vector3) end
Vector2 = {} Vector2.__index = Vector2
Vector4 = {} Vector4.__index = Vector4
Color = {} Color.__index = Color
Quaternion = {} Quaternion.__index = Quaternion
LayerMask = {} LayerMask.__index = LayerMask
Touch = {} Touch.__index = Touch
function Touch.New(...) return setmetatable({...}, Touch) end
RaycastHit = {} RaycastHit.__index = RaycastHit
function RaycastHit.New(...) return setmetatable({...}, RaycastHit) end
Ray = {} Ray.__index = Ray
function Ray.New(direction, origin) return setmetatable({direction = direction, origin = origin}, Ray) end
function Ray.Get(r) return r.direction, r.origin end
Bounds = {} Bounds.__index = Bounds
function Bounds.New(center, size) return setmetatable({center = center, size = size}, Bounds) end
function Bounds.Get(b) return b.center, b.size end
function traceback(msg) return debug.traceback(msg) end
)";
    }

    std::map<std::string, std::string> files;
    std::vector<LogLine> lines;
    std::unique_ptr<LuaState> state;
    lua_State* L = nullptr;
};

}  // namespace wc::test
