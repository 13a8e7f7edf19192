-- Platform file of the demo game: the distribution channel's settings.
PlatformTable = PlatformTable or {}
PlatformTable.common = {
    login_mode = 0,
    ditch_name = "demo",
    -- No configuration service: the installed content runs as it is.
    -- scripts/run-demo.sh --update serves the demo's second version and sets
    -- these two to that server.
    config_url = "",
    config_url2 = "",
    init_sdk_host = 0,
    is_sssprivate_link = 0,
    sdk_version = "1.0.0",
    skip_update = 0,
    res_config_ver = 2,
    -- No milestone service: the milestone reports are skipped.
    plat_url_device_static = "",
    appstore = 0,
    no_loading_logo = 0,
    logo_position_x = 0,
    logo_position_y = 90,
    opensdk_in_loading = 0,
    nowifi_download_tips = 1,
    open_report_statics = 0,
    plat_url = "http://127.0.0.1:8080/plat",
    upload_error_url = "http://127.0.0.1:8080/upload_error",
    luaLoadingPercentage = 0.3,
    FirstLoadingDesc = { "Preparing the demo...", "Reading the configuration...", "Almost there..." },
    SecondLoadingDesc = { "Welcome back..." },
}
