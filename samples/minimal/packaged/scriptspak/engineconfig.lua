-- The engine configuration: read at every start, before the game's scripts.
ConfigTable = {
    -- The scripts' print reaches the log (and the console below).
    open_lua_print = "1",
    check_md5 = 1,
    PrintModule = {
        error_printer = 0,
        out_to_console = 1,
    },
    EngineModule = {
        force_default_font_name = "",
        label_standard_char = ")_-",
    },
}
