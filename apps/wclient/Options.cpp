#include "apps/wclient/Options.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>
#include <cstdlib>

namespace wc {

namespace {

bool ParseCount(const std::string& text, std::int64_t& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out >= 0;
}

}  // namespace

const char* ClientUsage() {
    return "usage: wclient [options]\n"
           "  --packaged DIR     folder of the application's packaged files (its\n"
           "                     platform/host.txt sets the desktop platform's answers)\n"
           "  --writable DIR     writable data folder (logs, saved tables, downloads);\n"
           "                     default $XDG_DATA_HOME/wclient or ~/.local/share/wclient\n"
           "  --frames N         stop after N frames (default: run until quit)\n"
           "  --window           draw in a window (OpenGL through SDL2)\n"
           "  --screenshot FILE  write the last frame as a PNG (drawn offscreen unless --window)\n"
           "  --script FILE.lua  run one Lua file with every binding registered and exit:\n"
           "                     0 when it ran without a script error, 1 otherwise\n"
           "  --api FILE         write the script API reference (Markdown) and exit\n"
           "  --size WxH         screen size of headless and script runs (default 1440x720)\n"
           "  --input FILE       replay the touches, mouse, keys and text of FILE, timed from\n"
           "                     the scripts' start (a bad line: exit 2)\n"
           "  --draw-list FILE   write every draw of the last frame, one JSON object a line\n"
           "  --log-level LEVEL  the console's threshold: critical, error, warning, info\n"
           "                     (default) or debug; errors show whatever the game's\n"
           "                     console setting, the log files keep every line\n"
           "  --exit-on-error    exit 3 when a script error or an update error happened\n"
           "  --help             show this text\n"
           "exit codes: 0 ok, 1 failed start-up, 2 bad arguments, 3 errors (--exit-on-error)\n";
}

std::string DefaultWritableFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/wclient";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/wclient";
    return "wclient-data";
}

ParseResult ParseClientOptions(const std::vector<std::string>& args, const std::string& defaultPackaged,
                               const std::string& defaultWritable) {
    ParseResult r;
    r.options.packaged = defaultPackaged;
    r.options.writable = defaultWritable;
    auto fail = [&r](std::string why) {
        r.ok = false;
        r.error = std::move(why);
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) return false;
            out = args[++i];
            return true;
        };
        if (a == "--help") {
            r.options.help = true;
        } else if (a == "--window") {
            r.options.window = true;
        } else if (a == "--packaged") {
            if (!value(r.options.packaged)) return fail("--packaged needs a folder");
            r.options.packagedGiven = true;
        } else if (a == "--writable") {
            if (!value(r.options.writable)) return fail("--writable needs a folder");
            r.options.writableGiven = true;
        } else if (a == "--script") {
            if (!value(r.options.script)) return fail("--script needs a Lua file");
        } else if (a == "--api") {
            if (!value(r.options.api)) return fail("--api needs a file name");
        } else if (a == "--screenshot") {
            if (!value(r.options.screenshot)) return fail("--screenshot needs a file name");
        } else if (a == "--size") {
            std::string text;
            std::int64_t w = 0, h = 0;
            std::size_t x = std::string::npos;
            if (value(text)) x = text.find('x');
            if (x == std::string::npos || !ParseCount(text.substr(0, x), w) || !ParseCount(text.substr(x + 1), h) ||
                w < 1 || h < 1 || w > 16384 || h > 16384)
                return fail("--size needs WIDTHxHEIGHT, each 1 to 16384");
            r.options.width = static_cast<int>(w);
            r.options.height = static_cast<int>(h);
        } else if (a == "--input") {
            if (!value(r.options.input)) return fail("--input needs a replay file");
        } else if (a == "--draw-list") {
            if (!value(r.options.drawList)) return fail("--draw-list needs a file name");
        } else if (a == "--log-level") {
            static constexpr std::pair<const char*, int> kLevels[] = {
                {"critical", 0}, {"error", 1}, {"warning", 3}, {"info", 4}, {"debug", 5}};
            std::string text;
            const auto* found = std::end(kLevels);
            if (value(text))
                found = std::find_if(std::begin(kLevels), std::end(kLevels),
                                     [&](const auto& l) { return text == l.first; });
            if (found == std::end(kLevels))
                return fail("--log-level needs one of critical, error, warning, info, debug");
            r.options.logLevel = found->second;
        } else if (a == "--exit-on-error") {
            r.options.exitOnError = true;
        } else if (a == "--frames") {
            std::string text;
            std::int64_t n = 0;
            if (!value(text) || !ParseCount(text, n)) return fail("--frames needs a whole number of frames, 0 or more");
            r.options.frames = n;
        } else {
            return fail("unknown option " + a);
        }
    }
    r.ok = true;
    return r;
}

}  // namespace wc
