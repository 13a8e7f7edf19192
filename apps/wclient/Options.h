#pragma once
// Command-line options of the client.
#include <cstdint>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace wc {

struct ClientOptions {
    std::string packaged;    // the application's packaged files
    std::string writable;    // the writable data folder (logs, saved tables, downloads)
    bool writableGiven = false;
    bool packagedGiven = false;
    std::optional<std::int64_t> frames;  // stop after this many frames
    bool window = false;
    std::string screenshot;  // written after the last frame, once a device can draw
    std::string script;      // run this Lua file with the bindings, then exit
    std::string api;         // write the script API reference (Markdown) here, then exit
    int width = 1440, height = 720;  // the screen of headless and script runs
    std::string input;       // replay this input file (docs/formats/input-replay.md)
    std::string drawList;    // every draw of the last frame, one JSON object a line
    int logLevel = 4;        // highest log level on the console (0 critical .. 5 debug)
    bool exitOnError = false;  // exit 3 after a script or update error
};

// Adds the client's options to `app` (set up by wc::cli::Prepare), each
// filling `options` when parsed. `options.packaged` and `options.writable`
// hold the defaults on entry.
void AddClientOptions(CLI::App& app, ClientOptions& options);

// The writable folder used without --writable: $XDG_DATA_HOME/wclient, else
// ~/.local/share/wclient, else "wclient-data" in the working folder.
std::string DefaultWritableFolder();

// The synopsis heading --help.
const char* ClientUsage();

}  // namespace wc
