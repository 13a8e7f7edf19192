-- Gives the job world and the main-thread world the same seeded batches
-- (2,000 bodies, adds, removes, moves, orbits, paths, the rapid test
-- switched on and off, 200 steps) and checks that both publish the same
-- positions by id, the same pair sets and the same finished motions. Run by
-- `wclient --script` and in-process by the world tests.
local J = GameClient.PhysicWorldFloat.New()
local M = GameClient.PhysicWorldFloatNoTorv.New()
PhysicPosition = {}
J:Start()
M:Start()

local seed = 12345
local function rnd(n)  -- 1..n, a plain generator so every run is the same
  seed = (seed * 16807) % 2147483647
  return seed % n + 1
end
local function frand(a, b) return a + (b - a) * (rnd(100000) - 1) / 99999 end

local live, nextId = {}, 1
local function addBody(t)
  local id = nextId
  nextId = nextId + 1
  local layer = ({1, 2, 4, 6})[rnd(4)]
  local shape = rnd(2) - 1
  local r = frand(0.2, 1.2)
  t[1] = t[1] + 1
  for _, v in ipairs({0, id, frand(0, 100), frand(0, 100), shape, r, r, frand(0.2, 1.0), layer, 1}) do t[#t + 1] = v end
  live[#live + 1] = id
end
local function pick() return live[rnd(#live)] end
local function removeAt(t)
  local k = rnd(#live)
  t[1] = t[1] + 1
  t[#t + 1] = 2
  t[#t + 1] = live[k]
  live[k] = live[#live]
  live[#live] = nil
end
local function push(t, ...)
  t[1] = t[1] + 1
  for _, v in ipairs({...}) do t[#t + 1] = v end
end

local function batchFor(step)
  local t = {0}
  if step == 1 then
    push(t, 10, 1, 2); push(t, 10, 1, 1); push(t, 10, 2, 4); push(t, 10, 1, 6); push(t, 10, 4, 6)
    for _ = 1, 2000 do addBody(t) end
    return t
  end
  for _ = 1, rnd(20) do addBody(t) end
  for _ = 1, rnd(15) do if #live > 10 then removeAt(t) end end
  for _ = 1, rnd(40) do push(t, 3, pick(), frand(-30, 30), frand(-30, 30)) end
  for _ = 1, rnd(4) do push(t, 9, pick(), frand(0, 100), frand(0, 100)) end
  for _ = 1, rnd(3) do
    push(t, 17, pick(), frand(1, 5), frand(0.1, 0.8), frand(10, 90), frand(10, 90), frand(0, 360), rnd(2) == 1 and 1 or -1, 700 + rnd(50))
  end
  for _ = 1, rnd(3) do
    push(t, 18, pick(), frand(0, 100), frand(0, 100), frand(0, 100), frand(0, 100), frand(0, 1), frand(0, 1), frand(5, 50), rnd(900), 800 + rnd(50), 0)
  end
  return t
end

local function positions(world)
  world:PullAllPos()
  local out = {}
  for k = 1, PhysicPosition[0] do
    out[PhysicPosition[3 * k]] = string.format("%.9g,%.9g", PhysicPosition[3 * k - 2], PhysicPosition[3 * k - 1])
  end
  return out, PhysicPosition[0]
end
local function pairSet(world)
  GameClient.PhysicWorld.Instance = world
  world:Finish()
  local l = GameClient.PhysicWorld.GetCollisionList()
  local out = {}
  for k = 1, #l, 2 do out[#out + 1] = l[k] .. "-" .. l[k + 1] end
  table.sort(out)
  return table.concat(out, " "), #out
end
local function callbacks(world)
  local cb = world:GetCallback()
  local out = {}
  for k = 1, #cb, 2 do out[#out + 1] = cb[k] .. ":" .. cb[k + 1] end
  table.sort(out)
  return table.concat(out, " "), #out
end

local totalPairs, totalCallbacks = 0, 0
for step = 1, 200 do
  -- Rapid switching: on for a stretch, off, and toggled every step for a while.
  GameClient.PhysicWorld.OpenRapidCollsionCheck = (step > 40 and step <= 80) or (step > 150 and step % 2 == 0)
  local batch = batchFor(step)
  J.BatchCommit = function() J:CommitBatch(batch) end
  M.BatchCommit = function() M:CommitBatch(batch) end
  J:Update(1 / 30)
  M:Update(1 / 30)
  local pj, nj = positions(J)
  local pm, nm = positions(M)
  assert(nj == nm, "step " .. step .. ": body counts " .. nj .. " vs " .. nm)
  for id, p in pairs(pm) do
    assert(pj[id] == p, "step " .. step .. ": body " .. id .. " at " .. tostring(pj[id]) .. " vs " .. p)
  end
  local sj, cj = pairSet(J)
  local sm = pairSet(M)
  assert(sj == sm, "step " .. step .. ": pair sets differ")
  local kj, ck = callbacks(J)
  local km = callbacks(M)
  assert(kj == km, "step " .. step .. ": finished motions differ: [" .. kj .. "] vs [" .. km .. "]")
  totalPairs = totalPairs + cj
  totalCallbacks = totalCallbacks + ck
end
assert(totalPairs > 1000, "the bodies met: " .. totalPairs)
assert(totalCallbacks > 0, "some motions finished")
J:Stop()
M:Stop()

GameClient.PhysicWorld.Instance = nil
GameClient.PhysicWorld.OpenRapidCollsionCheck = false
print("both worlds: 200 steps, " .. totalPairs .. " pairs, " .. totalCallbacks .. " finished motions")
