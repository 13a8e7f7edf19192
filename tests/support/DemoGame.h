#pragma once
// The packaged test games run the real client on a copy of the demo's
// packaged folder (its bundles and configuration) whose script package is
// the game's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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

}  // namespace wctest
