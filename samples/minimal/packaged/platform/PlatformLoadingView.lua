-- The loading view's script: the host calls these while it starts and
-- updates. This game shows nothing of its own, so each one only keeps quiet.
function OpenPlatformLoadingView() end
function ClosePlatformLoadingView() end
function SetPlatformProcess(value) end
function ResetPlatformProcessbar() end
function ShowPlatformTopTips(tips) end
function ShowPlatformUpdateTips(tips) end
function ShowPlatformErrTips(tips) print("minimal: loading error " .. tostring(tips)) end

-- How fast the loading bar moves (seconds a step, and the step).
platform_update_setting = {
    platform_time_step = "0.05",
    platform_slider_step = "0.01",
}

-- The texts of the loading screen, by language.
LoadingModule = {
    en = {
        loading_tips = "Loading...",
        first_enter_game = "The first start takes a moment",
        enter_game = "Entering the game...",
    },
}
default_language = "en"
