-- The platform file: the distribution channel's settings. Read first, before
-- any script package is open.
PlatformTable = {}
PlatformTable.common = {
    login_mode = 0,
    ditch_name = "minimal",
    -- No configuration service: the installed content runs as it is.
    config_url = "",
    config_url2 = "",
    skip_update = 0,
}
