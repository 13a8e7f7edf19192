-- Run by `wclient --script host_answers.lua --packaged packaged`: the
-- bridge, the device facade and the mini-game facade answer from the
-- desktop host's settings file.
local function check(what, got, want)
    if got ~= want then
        error(what .. ": got " .. tostring(got) .. ", want " .. tostring(want))
    end
end

local sdk = PlatformSDK.GetInstance()
check("GetPlatForm", sdk:GetPlatForm(), 1)
check("orientation", sdk:CallPlatformFunc("GetOrientation", "", "onAnswer"), "landscape")
check("unknown key", sdk:CallPlatformFunc("NoSuchKey", "", ""), nil)
check("storage switch", sdk:CallPlatformFunc("CheckSDCardUsable", "", ""), "false")

local dev = WDevice.GetInstance()
check("device id", dev:getDeviceId(), "dev-0042")
check("package", dev:GetPackageName(), "com.example.wclient 1.2.3")
check("model", dev:getDeviceModel(), "Bench Phone 7")
check("wifi", dev:isWifiConnected(), true)
check("system language", dev:getSystemLanguage(), "ChineseSimplified")
check("target platform", dev:getTargetPlatform(), 3)
LanguageMapTable = { ChineseSimplified = "zh" }
check("language", dev:getLocalLanguage(), "zh")

check("free space", Util.GetSDCardAvailaleSize(), 1048576)
check("battery", Util.GetBatteryLevel(), 100)
check("screen width", WXHelper.GetWxScreenWidth(), 0)
check("host name", WXHelper.GetHostName(), "")
WXHelper.ShowLoading()
ZLog.LuaLog(4, "platform answers checked")
