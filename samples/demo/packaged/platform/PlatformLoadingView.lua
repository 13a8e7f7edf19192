-- The demo's platform loading view. It keeps the state the host sends
-- (tips, errors, progress, prompts) in the table PlatformLoadingView and
-- prints each change; the update prompt is answered through the host's
-- AnswerConfirmUpdate.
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
        downing_files = "Preparing the update...",
        confirm_update_tips = "An update is ready to download.",
        downloading_tips1 = "Downloading the update",
        downloading_tips2 = "Downloading the update.",
        downloading_tips3 = "Downloading the update..",
        downloading_tips4 = "Downloading the update...",
        extracting_file = "Unpacking the update...",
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
    errTips = "",
    simpleTips = nil,
    alert = nil,
    confirm = nil,
}

local view = PlatformLoadingView

local function show(what, value)
    print("[PlatformLoadingView] " .. what .. " " .. tostring(value))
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

function ShowPlatformUpdateTips(tips)
    view.updateTips = tips
    show("update tips", tips)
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
end

function ConfirmUpdateChoice(download)
    view.confirm = nil
    return AnswerConfirmUpdate(download)
end
