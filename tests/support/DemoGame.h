#pragma once
// The packaged test games run the real client on a copy of the demo's
// packaged folder (its bundles and configuration) whose script package is
// the game's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace wctest {

// A fresh folder "<test temp>/wc_<name>_<pid>" holding "packaged": the
// demo's packaged folder of the build in `binaryDir`, with `gamePak` as its
// game package. The client makes the writable folder wherever it is told.
inline std::filesystem::path CopyDemoWithGame(const std::string& name, const std::string& binaryDir,
                                              const std::string& gamePak) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / ("wc_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path packaged = dir / "packaged";
    fs::copy(binaryDir + "/samples/demo/packaged", packaged, fs::copy_options::recursive);
    fs::copy_file(gamePak, packaged / "scriptspak/android/game.pak", fs::copy_options::overwrite_existing);
    return dir;
}

// Runs the client for `frames` frames on "<dir>/packaged" with
// "<dir>/writable" and reads the log it wrote; false (with the command as
// the failure's text) when the client did not end cleanly.
inline testing::AssertionResult RunDemoGame(const std::filesystem::path& dir, int frames, std::string& log,
                                            const std::string& clientPath = WCLIENT_PATH) {
    const std::filesystem::path writable = dir / "writable";
    const std::string cmd = clientPath + " --frames " + std::to_string(frames) + " --writable '" + writable.string() +
                            "' --packaged '" + (dir / "packaged").string() + "' > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return testing::AssertionFailure() << cmd;
    std::ifstream index(writable / "log.in");
    std::string name;
    std::getline(index, name);
    std::ifstream in(writable / name);
    log.assign(std::istreambuf_iterator<char>(in), {});
    return testing::AssertionSuccess();
}

// How often `part` stands in `text`.
inline std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace wctest
