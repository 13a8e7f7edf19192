-- Run by `wclient --script`: every class of the core, driver, resource,
-- network and platform group is where the scripts look for it with every
-- function it lists (`group`, written above this by the test from the
-- manifest), and every Util function is called once with good arguments.
local missing = {}
for _, c in ipairs(group) do
  local t = c.module == "" and _G[c.name] or (_G[c.module] or {})[c.name]
  if t == nil then
    missing[#missing + 1] = c.name
  else
    for _, f in ipairs(c.functions) do
      if type(t[f]) ~= "function" then missing[#missing + 1] = c.name .. "." .. f end
    end
  end
end
print("util probe: classes " .. #group .. ", missing " .. #missing .. " " .. table.concat(missing, " "))

local E = MirelEngine
local go = E.GameObject.New("probe")
local child = E.GameObject.New("child")
child.transform.parent = go.transform
local sceneCam = E.GameObject.New("scene camera"):AddComponent(E.Camera.GetClassType())
local uiCam = E.GameObject.New("ui camera"):AddComponent(E.Camera.GetClassType())
uiCam.orthographic = true
local fn = function() end
local t = go.transform

local calls = {
  IsHttpCdn = {}, GetWebResRootUrl = {}, GetWebResNoCDNUrl = {}, Md5file = {"none.txt"}, MD5Buffer = {"abc"},
  MD5Stream = {"abc"}, LuaPath = {"main"}, GetWritablePath = {"a.txt"}, GetReadOnlyPath = {"a.txt", false},
  GetReadOnlyPathForLoadFromFile = {"a"}, GetLocalIp = {}, GetReadablePath = {"a"},
  GetReadablePathForLoadFromFile = {"a"}, GetReadOnlyConfuseJsonPath = {"a"}, GetDownWritablePath = {"a"},
  GetDownReadOnlyPath = {"a"}, GetDownStreamPath = {"a"}, GetCachePath = {"a"},
  GetHTTPDownloadPath = {"a", 1, false}, GetPlatForm = {}, GetResPlatform = {}, GetHardWareOSType = {},
  GetWXPlatform = {}, IsCustomMiniGameVersion = {}, GetAssetPath = {"a"}, GetDeviceScreenSize = {},
  NormalizePath = {"a//b"}, StripFirstSplash = {"/a"}, GetLastWorldPosition = {}, ClearUrlCache = {},
  StackTrace = {}, Iflog = {true, "util probe: iflog {0}", 1}, GetPlatformBundleTexture = {"none.mirel3d", "key"},
  SetUICameraDebug = {true}, SetObjectAndChildrenLayer = {go, 5}, GetChild = {go, "child", true},
  GetLastTouchPosition = {}, GetChildUILabel = {go, "child"}, GetChildUIButton = {go, "child"},
  GetChildUISprite = {go, "child"}, AddSlicedSpriteComponent = {go, "child"},
  GetControl = {go, "child", "UISprite"}, LoadVideo = {"v", go, fn}, DestroyWxVideo = {}, IsWX = {}, IsQQ = {},
  IsTT = {}, IsKS = {}, IsMT = {}, IsMiniGame = {}, GetStackTraceModelName = {}, GetMemoryVail = {},
  Upgrade = {}, IsFunExist = {"x"}, IsFunctionExist = {"Util.GetChild"},
  IsMemExist = {E.Transform.GetClassType(), "position"}, DoLuaString = {"probe_value = 1"}, ClearLuaPak = {},
  ObjectIsExisted = {go}, DoGCCollect = {}, SetScreenResolution = {1280, 720}, SetCanvasSize = {1},
  GetLuaObjectCount = {}, GetLuaNullObjectCount = {}, PrintLuaObject = {}, SetPlayerLevel = {3},
  PauseEditor = {}, GetTransformPos = {t}, GetTransformLocalPos = {t}, SetTransformPos = {t, 1, 2, 3},
  SetTransformLocalPos = {t, 1, 2, 3}, GetTransformRotation = {t}, SetTransformRotation = {t, 0, 0, 0, 1},
  GetTransformEulerAngles = {t}, SetTransformLocalRotation = {t, 0, 0, 0, 1}, GetTransformForward = {t},
  SetTransformLocalScale = {t, 1, 1, 1}, GetTransformLocalScale = {t},
  PhysicRaycast = {0, 0, 0, 0, 0, 1, 100, -1}, SetGameScreenSize = {1280, 720}, GetScreenSize = {},
  GetSDCardAvailaleSize = {}, DoUnloadUnusedAssets = {}, GetBatteryLevel = {}, InitEncryptKey = {},
  LoadTexture2DInResource = {"first"}, LuaSetFirstScreenCtrlProgress = {0.5}, ClearAllWxCache = {},
  SetStrPlayerPrefs = {"k", "v"}, UploadCurrentWxLog = {}, UploadLastWxLog = {}, UploadLastWxLogCoroutine = {},
  LuaSetFirstScreenErrorState = {"probe"}, GetWXBenchmarkLevel = {}, SetUpdateInterval = {1},
  SetJsInterval = {100, fn, 1}, ClearJsInterval = {"k"}, OnMinigameHideCallback = {fn},
  OnMinigameShowCallback = {fn}, GetMinigameWindowStatusBarHeight = {}, IsWxFirst = {},
  DelayRunFunction = {fn, "p", 0}, PrintWxMemory = {}, GetMonoHeapSize = {}, GetMonoUsedSize = {},
  GetDynamicMemorySize = {}, SetGCWeightThreshold = {600}, IsShenheStatus = {},
  CreateGameClub = {"img", 0, 0, 1, 1, true, "", fn}, RemoveGameClub = {0}, GetGameClubData = {"k", fn},
  CheckIsAddedToMyMiniProgram = {fn}, GetSceneToUIMatrix = {sceneCam, uiCam}, SupportInstancing = {},
}
local called, failed = 0, {}
for name, args in pairs(calls) do
  local ok, err = pcall(Util[name], unpack(args, 1, table.maxn(args)))
  if ok then called = called + 1 else failed[#failed + 1] = name .. ": " .. tostring(err) end
end
print("util probe: called " .. called .. ", failed " .. #failed .. " " .. table.concat(failed, "; "))
local m = Util.GetSceneToUIMatrix(sceneCam, uiCam)
print("util probe: matrix " .. tostring(m.this[15] ~= nil))
