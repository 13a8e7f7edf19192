-- The quality tiers and their records from a script: record defaults, a
-- filled record put in place for a tier, the tier in force answering its
-- record, and the record changed in place. The test around it checks what
-- the host reads afterwards.
local function eq(got, want, what)
  if got ~= want then error(what .. ": got " .. tostring(got) .. ", want " .. tostring(want), 2) end
end

local H = HardWareQuality
local Q = HardWareQuality.QualityInfo

eq(rawget(H, "New"), nil, "HardWareQuality has no constructor of its own")
eq(QualityInfo, nil, "the record class lives only under HardWareQuality")

-- A new record carries the defaults.
local q = Q.New()
eq(q.mCameraClipFar, 120, "mCameraClipFar")
eq(q.mObjectLayerClipDistance, 35, "mObjectLayerClipDistance")
eq(q.mStaticEffectLayerCullDistance, 30, "mStaticEffectLayerCullDistance")
eq(q.mTargetFrameRate, 30, "mTargetFrameRate")
eq(q.mParticleBalanceCount, 60, "mParticleBalanceCount")
eq(q.mWornTime, 15, "mWornTime")
eq(q.mMemoryBaselineRatio, -1, "mMemoryBaselineRatio")
eq(q.mGCWeightThreshold, 400, "mGCWeightThreshold")
local aoi = q.mSceneEffectAoiRadis
eq(aoi.x, 70, "mSceneEffectAoiRadis.x") eq(aoi.y, 80, "mSceneEffectAoiRadis.y")
eq(q.mTerrainLayerCullDistance, nil, "host-only record fields are not reachable")

-- Fill it and make it the Medium record.
q.mWornTime = 7
q.mParticleBalanceCount = 25
q.mNPCLayerCullDistance = 12
q.mSceneEffectAoiRadis = Vector2.New(10, 20)
eq(q.mSceneEffectAoiRadis.y, 20, "vector field written")
H.SetMediumQualityInfo(q)
H.SetPlayerQualityLevel(1)
local medium = H.GetQualityInfo()
eq(medium.mWornTime, 7, "Medium record in force")
eq(medium.mParticleBalanceCount, 25, "Medium particle budget")

-- Tiers above Movie clamp to Movie, which uses the High record; below Low to Low.
local high = Q.New()
high.mWornTime = 30
H.SetHighQualityInfo(high)
H.SetPlayerQualityLevel(7)
eq(H.GetQualityInfo().mWornTime, 30, "level 7 answers the High record")
H.SetPlayerQualityLevel(-2)
eq(H.GetQualityInfo().mWornTime, 15, "level -2 answers the Low record")

-- The record in force is the host's own: a change reaches it at once.
H.SetPlayerQualityLevel(2)
H.GetQualityInfo().mMonsterLayerCullDistance = 44
eq(H.GetQualityInfo().mMonsterLayerCullDistance, 44, "record changed in place")

-- A 16-bit budget holds to its range.
local wide = Q.New()
wide.mParticleBalanceCount = 1e6
eq(wide.mParticleBalanceCount, 32767, "particle budget saturates")

H.SetFirstQualityLevel(2)
H.SetCameraQuality()
eq(H.SupportAnimationInstance(), true, "SupportAnimationInstance")
H.cpuCores = 8
H.processorFreq = 2.5
eq(H.cpuCores, 8, "cpuCores") eq(H.processorFreq, 2.5, "processorFreq")
