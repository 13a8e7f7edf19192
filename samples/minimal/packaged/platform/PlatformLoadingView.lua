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

-- The texts of the loading screen and of the update, by language: each key
-- the client shows.
LoadingModule = {
    en = {
        loading_tips = "Loading...",
        first_enter_game = "The first start takes a moment",
        enter_game = "Entering the game...",
        resource_check = "Checking the resources...",
        request_mobile_config = "Checking for updates...",
        downing_files = "Downloading the update",
        confirm_update_tips = "Download the update over mobile data?",
        downloading_tips1 = "Downloaded ",
        downloading_tips2 = " MB of ",
        downloading_tips3 = " MB at ",
        downloading_tips4 = " KB/s",
        extracting_file = "Unpacking the update",
        error_code = "error code",
        -- The update's errors.
        wifi_error = "No network: check the connection.",
        request_config_error = "The update service did not answer.",
        config_paramter_error = "The update service's answer is not valid.",
        server_updating = "The server is being updated: try again later.",
        force_update = "A new version of the game is needed.",
        file_download_error = "The update could not be downloaded.",
        file_download_timeout = "The update's download timed out.",
        diff_file_error = "The update's files do not match.",
        extract_error = "The update could not be unpacked.",
        file_release_error = "The update could not be installed.",
        no_space_error = "Not enough space for the update.",
        sd_card_unmount = "The storage is not available.",
        platform_error = "The platform did not answer.",
        cancel_update_error = "The update was cancelled.",
    },
}
default_language = "en"
