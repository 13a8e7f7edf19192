#pragma once
// A script host with every binding, the engine log captured, and the body
// world's statics put back after each test.
#include <memory>
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/bindings/BindingFixture.h"
#include "world2d/PhysicWorldFloatNoTorv.h"

namespace w2dtest {

class WorldTest : public bindtest::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        capture = std::make_unique<wctest::LogCapture>();
    }
    void TearDown() override {
        capture.reset();
        using W = wc::GameClient::PhysicWorld;
        W::Instance = nullptr;
        W::OpenRapidCollsionCheck = false;
        W::MonsterLayer = 2;
        W::UseUnSafeMethod = false;
        W::cacheTransfrom.clear();
        W::cacheColliderObjs.clear();
        wc::GameClient::PhysicWorldFloatNoTorv::commands.clear();
        BindingTest::TearDown();
    }
    int Count(const std::string& part) const { return static_cast<int>(capture->Count(part)); }
    // Runs Lua and reports its error text.
    void Lua(const std::string& code) { EXPECT_EQ(Run(code), "") << code; }

    std::unique_ptr<wctest::LogCapture> capture;
};

// Lua helpers every script test uses: W a running main-thread world, B(...)
// commits one batch, P() the published positions as "id:x,y ..." text.
inline const char* kWorldHelpers = R"(
W = GameClient.PhysicWorldFloatNoTorv.New()
GameClient.PhysicWorld.Instance = W
W:Start()
PhysicPosition = {}
function B(t) W:CommitBatch(t) end
function P()
  W:PullAllPos()
  local out = {}
  for k = 1, PhysicPosition[0] do
    out[#out + 1] = string.format("%d:%g,%g", PhysicPosition[3*k], PhysicPosition[3*k-2], PhysicPosition[3*k-1])
  end
  return table.concat(out, " ")
end
function Pairs()
  W:Finish()
  local l = GameClient.PhysicWorld.GetCollisionList()
  local out = {}
  for k = 1, #l, 2 do out[#out + 1] = l[k] .. "-" .. l[k+1] end
  return table.concat(out, " ")
end
function Eq(a, b) if a ~= b then error("got [" .. tostring(a) .. "] want [" .. tostring(b) .. "]", 2) end end
-- add a circle: id, x, y, radius, layer
function Circle(id, x, y, r, layer) return {0, id, x, y, 0, r, 0, 0, layer or 1, 1} end
function Cat(...)
  local t = {0}
  for _, c in ipairs({...}) do t[1] = t[1] + 1; for _, v in ipairs(c) do t[#t + 1] = v end end
  return t
end
)";

}  // namespace w2dtest
