-- The demo's platform loading view. It keeps the state the host sends
-- (tips, errors, progress, prompts) in the table PlatformLoadingView and
-- prints each change; the update prompt is answered through the host's
-- AnswerConfirmUpdate.

-- The demo answers the mobile-data prompt itself. Set this to false to make
-- it decline (the update then ends with error 70), or to nil to leave the
-- prompt open until ConfirmUpdateChoice is called.
demo_confirm_answer = true
platform_update_setting = {
    platform_time_step = "0.05",
    platform_slider_step = "0.01",
}

LoadingModule = {
    en = {
        loading_tips = "Loading...",
        first_enter_game = "The first start takes a moment, please wait",
        enter_game = "Entering the game...",
        request_mobile_config = "Checking for updates...",
        downing_files = "Downloading the update",
        confirm_update_tips = "You are not on Wi-Fi: download the update over mobile data?",
        -- The progress line: "Downloaded <MB> MB of <MB> MB at <speed> KB/s".
        downloading_tips1 = "Downloaded ",
        downloading_tips2 = " MB of ",
        downloading_tips3 = " MB at ",
        downloading_tips4 = " KB/s",
        extracting_file = "Unpacking the update",
        file_download_error = "The update could not be downloaded.",
        confirm_download = "Download the update over mobile data?",
        update_error = "The update failed. Check the network and try again.",
    },
    zh = {
        loading_tips = "加载中...",
        first_enter_game = "如果您是第一次打开游戏,请耐心等待加载",
        enter_game = "进入游戏中..",
        confirm_download = "是否使用移动网络下载更新?",
        update_error = "更新失败, 请检查网络后重试",
    },
}

-- The texts used when the device language has none of its own.
default_language = "en"

PlatformLoadingView = {
    open = false,
    progress = 0,
    tips = "",
    updateTips = "",
    updateTipsShown = 0,
    errTips = "",
    simpleTips = nil,
    alert = nil,
    confirm = nil,
    lastConfirm = nil,
}

local view = PlatformLoadingView

-- Into the client's log: this view runs before the game's scripts start,
-- when print still writes to the console only.
local function show(what, value)
    local line = "[PlatformLoadingView] " .. what .. " " .. tostring(value)
    if ZLog and ZLog.LuaLog then
        ZLog.LuaLog(4, line)
    else
        print(line)
    end
end

function OpenPlatformLoadingView()
    view.open = true
    view.progress = 0
    show("open", application_default_language)
end

function ClosePlatformLoadingView()
    view.open = false
    show("close", view.progress)
end

function SetPlatformProcess(value)
    view.progress = value
end

function ShowPlatformTopTips(tips)
    view.tips = tips
    show("tips", tips)
end

-- The progress line comes every frame; the log gets the first and then one
-- in thirty.
function ShowPlatformUpdateTips(tips)
    view.updateTips = tips
    if view.updateTipsShown % 30 == 0 then show("update tips", tips) end
    view.updateTipsShown = view.updateTipsShown + 1
end

function ShowPlatformErrTips(tips)
    view.errTips = tips
    show("error", tips)
end

function ShowPlatformSimpleTipsPanel(text)
    view.simpleTips = text
end

function ClosePlatformSimpletipsPanel()
    view.simpleTips = nil
end

function ResetPlatformProcessbar()
    view.progress = 0
end

function popPlatformUpdateAlertView(isForce)
    view.alert = { force = isForce }
    show("update alert, forced", isForce)
end

function ShowPlatformForceUpdateButton(isShow, isForce)
    view.forceButton = { show = isShow, force = isForce }
end

-- The prompt stays until the player chooses; ConfirmUpdateChoice is what the
-- view's two buttons call.
function ShowConfirmUpdateButton(isShow, size)
    view.confirm = isShow and { size = size } or nil
    show("confirm download of bytes", size)
    if isShow then
        view.lastConfirm = { size = size }
        if demo_confirm_answer ~= nil then ConfirmUpdateChoice(demo_confirm_answer) end
    end
end

function ConfirmUpdateChoice(download)
    if view.lastConfirm then view.lastConfirm.download = download end
    view.confirm = nil
    show("confirm answer, download", download)
    return AnswerConfirmUpdate(download)
end
