-- The bound core classes from a script, run through the script runner: any
-- failed check raises, and the runner reports it with exit code 1.
local function eq(got, want, what)
  if got ~= want then error(what .. ": got " .. tostring(got) .. ", want " .. tostring(want), 2) end
end

-- Logger facade.
ZLog.LuaLog(4, "core classes script running")
eq(type(ZLog.New()), "userdata", "ZLog.New")

-- Utilities.
eq(Util.NormalizePath("a//b"), "/a/b", "NormalizePath")
eq(Util.StripFirstSplash("/x/y"), "x/y", "StripFirstSplash")
eq(Util.GetResPlatform(), "android", "GetResPlatform")
eq(Util.GetAssetPath("ui/main"), "/assetbundle/android/ui/main", "GetAssetPath")
local digest, buffer = Util.MD5Buffer("abc")
eq(digest, "900150983cd24fb0d6963f7d28e17f72", "MD5Buffer digest")
eq(buffer, "abc", "MD5Buffer buffer")
eq(Util.IsWX(), false, "IsWX")
eq(type(Util.m_persistent_data_path), "string", "m_persistent_data_path")
Util.DelayUnloadFrameConnt = 12
eq(Util.DelayUnloadFrameConnt, 12, "DelayUnloadFrameConnt")
Util.DoLuaString("doLuaStringRan = true")
eq(doLuaStringRan, true, "DoLuaString")

-- Saved tables.
local cookies = CookieManagerSpace.CookieManager.sharedCookieManager()
eq(cookies, CookieManagerSpace.CookieManager.sharedCookieManager(), "one cookie manager")
eq(type(cookies:GetCookiePath()), "string", "GetCookiePath")

-- Scene objects and transforms with the value tables.
local E = MirelEngine
local root = E.GameObject.New("root")
local child = E.GameObject.New("child")
eq(root.name, "root", "name")
child.transform.parent = root.transform
eq(root.transform.childCount, 1, "childCount")
eq(root.transform:GetChild(0), child.transform, "GetChild")
eq(root.transform:Find("child"), child.transform, "Find")
root.transform.position = Vector3.New(1, 2, 3)
local p = child.transform.position
eq(p.x, 1, "child follows parent x") eq(p.y, 2, "y") eq(p.z, 3, "z")
child.transform.localPosition = Vector3.New(0, 1, 0)
eq(child.transform.position.y, 3, "local position adds")
local w = root.transform:TransformPoint(1, 0, 0)
eq(w.x, 2, "TransformPoint")
root.transform:Rotate(0, 90, 0)
eq(math.floor(root.transform.eulerAngles.y + 0.5), 90, "Rotate")
root.transform.localRotation = Quaternion.New(0, 0, 0, 1)
local q = root.transform.localRotation
eq(q.w, 1, "localRotation w") eq(q.y, 0, "localRotation y")
eq(root.transform.forward.z, 1, "forward")
root.tag = "Player"
eq(root.tag, "Player", "tag")
root.layer = 5
Util.SetObjectAndChildrenLayer(root, 3)
eq(child.layer, 3, "SetObjectAndChildrenLayer")
child:SetActive(false)
eq(child.activeSelf, false, "SetActive")
eq(E.GameObject.Find("root"), root, "Find")
eq(root:GetComponent(E.Transform.GetClassType()), root.transform, "GetComponent")
eq(root.transform.gameObject, root, "transform.gameObject")

-- Equality and destroyed objects.
local gone = E.GameObject.New("gone")
E.Object.DestroyImmediate(gone)
eq(gone == nil, false, "a userdata never equals nil in Lua")
eq(kuvra.isnull(gone), true, "isnull of a destroyed object")

-- Frame clock and layers.
eq(type(E.Time.deltaTime), "number", "deltaTime")
E.Time.timeScale = 0.5
eq(E.Time.timeScale, 0.5, "timeScale")
E.Time.timeScale = 1
eq(type(Layer), "table", "Layer table")
eq(Layer.UI, 5, "Layer.UI")

-- Failures are logged and never raise.
Util.GetAssetPath()
root.transform:GetChild("x", 1, 2)
eq(root.transform.childCount, 1, "script continues after a failure")
