/*
 * Declares the client's command line on a CLI11 app and turns the option texts into fields of a
 * ClientOptions. The checks attached to an option run on its text before the callback that
 * converts it, so the callbacks do not report failure themselves. Plain options and callbacks both
 * hold references to the caller's object, which therefore has to outlive the parse. ParseSize and
 * kLevels each serve the check and the conversion, which keeps accepted texts and stored values in
 * step.
 */
#include "apps/wclient/Options.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <utility>

#include "apps/common/Cli.h"

namespace wc {

namespace {

// Accepts plain decimal digits that fill the whole text: "12a" stops before the end, " 12" and
// "+12" do not start with a digit, and a value too big for 64 bits sets `ec`. "-5" parses but
// fails the last test, so `out` may have changed even when the result is false.
bool ParseCount(const std::string& text, std::int64_t& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out >= 0;
}

// "WIDTHxHEIGHT", each 1 to 16384.
bool ParseSize(const std::string& text, int& width, int& height) {
    // Splits at the first 'x': "1440x720" gives 1440 and 720, while "1x2x3" leaves "2x3" on the
    // right, which ParseCount refuses. The outputs are written after both numbers have passed.
    const std::size_t x = text.find('x');
    std::int64_t w = 0, h = 0;
    if (x == std::string::npos || !ParseCount(text.substr(0, x), w) || !ParseCount(text.substr(x + 1), h) || w < 1 ||
        h < 1 || w > 16384 || h > 16384)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// No name stands for level 2, so the numbers are not row positions.
constexpr std::pair<const char*, int> kLevels[] = {
    {"critical", 0}, {"error", 1}, {"warning", 3}, {"info", 4}, {"debug", 5}};

}  // namespace

const char* ClientUsage() { return "usage: wclient [options]\n"; }

std::string DefaultWritableFolder() {
    // A variable that is set but empty is treated like an unset one; otherwise the folder would
    // become "/wclient" at the file system root.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/wclient";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/wclient";
    return "wclient-data";
}

void AddClientOptions(CLI::App& app, ClientOptions& o) {
    app.footer("exit codes: 0 ok, 1 failed start-up, 2 bad arguments, 3 errors (--exit-on-error)");
    const CLI::Validator notEmpty = wc::cli::NotEmpty();
    // The field already holds a default, so the flag set beside it is what tells a named folder
    // from the default one.
    app.add_option_function<std::string>(
           "--packaged", [&o](const std::string& v) { o.packaged = v, o.packagedGiven = true; },
           "folder of the application's packaged files (its\nplatform/host.txt sets the desktop platform's answers)")
        ->type_name("DIR")
        ->check(notEmpty);
    app.add_option_function<std::string>(
           "--writable", [&o](const std::string& v) { o.writable = v, o.writableGiven = true; },
           "writable data folder (logs, saved tables, downloads);\ndefault $XDG_DATA_HOME/wclient or ~/.local/share/wclient")
        ->type_name("DIR")
        ->check(notEmpty);
    // `frames` stays empty without the option, which keeps "no limit" apart from --frames 0.
    app.add_option_function<std::string>(
           "--frames", [&o](const std::string& v) { o.frames = std::strtoll(v.c_str(), nullptr, 10); },
           "stop after N frames (default: run until quit)")
        ->type_name("N")
        ->check(wc::cli::WholeNumber(0, std::numeric_limits<long long>::max()));
    app.add_flag("--window", o.window, "draw in a window (OpenGL through SDL2)");
    app.add_option("--screenshot", o.screenshot, "write the last frame as a PNG (drawn offscreen unless --window)")
        ->type_name("FILE")
        ->check(notEmpty);
    app.add_option("--script", o.script,
                   "run one Lua file with every binding registered and exit:\n0 when it ran without a script error, 1 "
                   "otherwise")
        ->type_name("FILE.lua")
        ->check(notEmpty);
    app.add_option("--api", o.api, "write the script API reference (Markdown) and exit")
        ->type_name("FILE")
        ->check(notEmpty);
    // The result is ignored because the check below has already run the same ParseSize on the same
    // text.
    app.add_option_function<std::string>(
           "--size", [&o](const std::string& v) { ParseSize(v, o.width, o.height); },
           "screen size of headless and script runs (default 1440x720)")
        ->type_name("WxH")
        ->check(CLI::Validator(
            [](std::string& v) {
                // Parses into throwaway locals, since a check must not touch the options. An empty
                // string tells CLI11 that the value is good; other text is the error shown.
                int w = 0, h = 0;
                return ParseSize(v, w, h) ? std::string() : "'" + v + "' is not WIDTHxHEIGHT, each 1 to 16384";
            },
            ""));
    app.add_option("--input", o.input,
                   "replay the touches, mouse, keys and text of FILE, timed from\nthe scripts' start (a bad line: exit 2)")
        ->type_name("FILE")
        ->check(notEmpty);
    app.add_option("--draw-list", o.drawList, "write every draw of the last frame, one JSON object a line")
        ->type_name("FILE")
        ->check(notEmpty);
    // The allowed names come from the table, so a new row there is accepted and converted without
    // another change; the help text below lists the names by hand.
    std::vector<std::string> levelNames;
    for (const auto& [name, level] : kLevels) levelNames.emplace_back(name);
    app.add_option_function<std::string>(
           "--log-level",
           [&o](const std::string& v) {
               for (const auto& [name, level] : kLevels)
                   if (v == name) o.logLevel = level;
           },
           "the console's threshold: critical, error, warning, info\n(default) or debug; errors show whatever the game's\n"
           "console setting, the log files keep every line")
        ->type_name("LEVEL")
        ->check(wc::cli::OneOf(levelNames));
    app.add_flag("--exit-on-error", o.exitOnError, "exit 3 when a script error or an update error happened");
}

}  // namespace wc
