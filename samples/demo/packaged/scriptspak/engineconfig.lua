-- Engine configuration of the demo game.
ConfigTable = {
    open_lua_print = "1",
    upload_lua_error = 0,
    upload_host_error = 0,
    open_zlcrash = 0,
    open_hook = 0,
    read_out_res_first = 0,
    check_md5 = 1,
    res_download_timeout_second = 60,
    only_use_dynamic_font = 0,
    thread_stack_size = 0,
    PrintModule = {
        error_printer = 0,
        out_to_console = 1,
    },
    EngineModule = {
        http_thread = 4,
        open_drawcall_static_batch = 1,
        atlas_min_cache = 30,
        atlas_max_cache = 120,
        icon_cache = 60,
        force_default_font_name = "",
        auto_use_bitmap_max_font = 0,
        use_const_bounds = 0,
        label_standard_char = ")_-",
        -- Icons of "Dynamic" paths are packed into the runtime icon atlas.
        open_dynamic_icon = 1,
    },
}
