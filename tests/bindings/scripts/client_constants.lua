-- The global constants from a script: the tuning values are readable and
-- writable by name, the layer ids and camera depths are not reachable, and
-- the write-only properties reach the host without a getter. The test
-- around it checks the host's values afterwards.
local function eq(got, want, what)
  if got ~= want then error(what .. ": got " .. tostring(got) .. ", want " .. tostring(want), 2) end
end
local function near(got, want, what)
  if type(got) ~= "number" or math.abs(got - want) > 1e-5 then
    error(what .. ": got " .. tostring(got) .. ", want " .. tostring(want), 2)
  end
end

local C = CommonConst

-- Defaults of every kind, then a write and a read back of the same value.
local values = {
  -- name, default, new value
  {"TemplateFactoryCacheTime", 60, 42.5},            -- cache time (float)
  {"SceneConfigCacheTime", 1200, 300},
  {"CommonCircleShadowOffsetY", -0.15, -0.5},
  {"MaxConcurrentWWWCnt", 10, 3},                    -- loader limits (int)
  {"BatchCallBackCntEachFrame", 1, 4},
  {"SceneTileResMaxCacheCnt", 50, 40},
  {"EngineVersion", 137544, 137600},
  {"OpenFPSPanel", false, true},                     -- switches (bool)
  {"HandleLowMemoryWarning", true, false},
  {"ModelUseEmptyDummyGameObject", true, false},
  {"TotalTime", 0, 123456789012},                    -- timing statistics (64-bit)
  {"GCTime", 0, 17},
  {"UploadProfilerUrl", "http://127.0.0.1/k9/control/check_info/getJsonData.php", "http://stats.local/p"},
}
for _, v in ipairs(values) do
  local name, default, new = v[1], v[2], v[3]
  if type(default) == "number" then near(C[name], default, name .. " default") else eq(C[name], default, name .. " default") end
  C[name] = new
  if type(new) == "number" then near(C[name], new, name .. " after write") else eq(C[name], new, name .. " after write") end
end

-- An integer value takes a number truncated toward zero.
C.BackgroundLoadingPriority = 3.9
eq(C.BackgroundLoadingPriority, 3, "integer truncation")

-- Store review through its property.
eq(C.IsIosShenhe, false, "IsIosShenhe default")
C.IsIosShenhe = true
eq(C.IsIosShenhe, true, "IsIosShenhe after write")

-- Write-only properties: no getter, the write reaches the host.
eq(C.LuaUIWebpScale, nil, "LuaUIWebpScale has no getter")
C.LuaUIWebpScale = 0.5
C.LuaOpenScrollViewTextureAntiAliasing = true

-- Layer ids, camera depths and host-only values are not reachable: they
-- read nil before and after the layers are resolved, and a write is refused
-- (logged) and leaves them nil.
for _, name in ipairs({"DefaultLayer", "UILayer", "PlayerLayer", "MainUICameraDepth", "ScrollViewCameraDepth",
                       "StartHeight", "mIsIosShenhe", "UIWebpScale", "MirelTotalUpdateTime"}) do
  eq(C[name], nil, name .. " before initLayers")
end
C.initLayers()
eq(C.UILayer, nil, "UILayer after initLayers")
C.UILayer = 99
C.MainUICameraDepth = -1
eq(rawget(C, "UILayer"), nil, "UILayer write refused")

-- Does nothing in this build, and says so by returning nothing.
eq(C.SetDecodeTextureThreadCount(4), nil, "SetDecodeTextureThreadCount")

-- Instances carry nothing but can be made and printed.
local c = C.New()
eq(type(c), "userdata", "CommonConst.New")
eq(type(tostring(c)), "string", "tostring")
eq(C.GetClassType() ~= nil, true, "GetClassType")
