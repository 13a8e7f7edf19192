-- Drives a main-thread world for 100 steps through its bindings and checks
-- positions, finished motions and pairs. Run by `wclient --script`.
local W = GameClient.PhysicWorldFloatNoTorv.New()
GameClient.PhysicWorld.Instance = W
PhysicPosition = {}
W:Start()

local frame = 0
local finished = {}
local pairsSeen = 0

-- Two bodies walking towards each other on a line, one on an orbit, one on a
-- Bezier path; layers 1 and 2 with the one filter key 3.
W.BatchCommit = function()
  frame = frame + 1
  if frame == 1 then
    W:CommitBatch({7,
      10, 1, 2,
      0, 1, -10, 0, 0, 0.5, 0, 0, 1, 1,
      0, 2, 10, 0, 0, 0.5, 0, 0, 2, 1,
      3, 1, 10, 0,
      3, 2, -10, 0,
      0, 3, 0, 0, 0, 0.5, 0, 0, 4, 1,
      17, 3, 5, 0.3, 0, 0, 0, 1, 501})
    W:CommitBatch({2,
      0, 4, 0, 20, 0, 0.5, 0, 0, 4, 1,
      18, 4, 0, 20, 10, 20, 0.5, 0.5, 20, 4, 502, 0})
  end
end

for step = 1, 100 do
  W:Update(0.01)
  W:PullAllPos()
  W:Finish()
  local cb = W:GetCallback()
  for k = 1, #cb, 2 do finished[#finished + 1] = cb[k] .. ":" .. cb[k + 1] end
  local l = GameClient.PhysicWorld.GetCollisionList()
  for k = 1, #l, 2 do
    assert(l[k] == 1 and l[k + 1] == 2, "unexpected pair " .. tostring(l[k]) .. "-" .. tostring(l[k + 1]))
    pairsSeen = pairsSeen + 1
  end
end

assert(PhysicPosition[0] == 4, "four bodies")
local ids = {}
for k = 1, 4 do ids[#ids + 1] = PhysicPosition[3 * k] end
assert(table.concat(ids, ",") == "1,2,3,4", "body order " .. table.concat(ids, ","))
-- Body 4 has landed on the end of its path.
assert(math.abs(PhysicPosition[10] - 10) < 1e-4 and math.abs(PhysicPosition[11] - 20) < 1e-4, "path end")
-- The orbit of period 0.3 laps three times in the 100 steps of 0.01 s.
local laps, paths = 0, 0
for _, f in ipairs(finished) do
  if f == "501:3" then laps = laps + 1 end
  if f == "502:4" then paths = paths + 1 end
end
assert(laps == 3, "orbit laps " .. laps)
assert(paths == 1, "path reports " .. paths)
assert(pairsSeen > 0, "the walkers met")
W:Stop()
print("world: 100 steps, " .. pairsSeen .. " pairs, " .. #finished .. " finished motions")
