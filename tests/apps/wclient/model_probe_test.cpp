// `wclient --script` on the model classes: handles and descriptions, nil
// for a nil description, the refusals' warnings, an empty hit list without
// a camera, the pools cleared.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

// Runs the client on the probe script with a fresh writable folder and judges it by the exit code
// and the captured output. The script's own result lines and the refusals' warnings must appear,
// while phrases of binding and script errors must not. The folder is named by process id and
// emptied first, so earlier runs leave nothing behind.
TEST(ModelScriptProbe, HandlesDescriptionsAndRefusals) {
    const fs::path dir = fs::path(testing::TempDir()) / ("wc_model_probe_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "writable");
    auto [code, out] = wctest::RunCommand(std::string("'") + WCLIENT_PATH + "' --script '" + WC_SOURCE_DIR +
                                          "/tests/apps/wclient/model_probe.lua' --writable '" +
                                          (dir / "writable").string() + "'");
    EXPECT_EQ(code, 0) << out;
    // Each text is searched for on its own, so neither the order of the lines nor repeats matter.
    for (const char* line :
         {"model probe: handle true", "model probe: nil description true", "model probe: invalid handle true",
          "model probe: dummy handle true", "Create NoSkinObject failed:invalid VisualPropertyInfo sceneKey = 9",
          "SetScale:Scale can't be negative", "SetLayer: Invalid InstanceObj, sceneKey = 7",
          "ModelData.SetPosition: ignored a value that is not a finite number", "model probe: object true",
          "model probe: hits 0", "model probe: completions 0"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // "attempt to" begins Lua's own runtime errors, such as indexing a nil value, so an error that
    // is only printed fails the test even when the exit code is 0.
    for (const char* text : {"expected, got", "no overload for method", "invalid arguments to method", "attempt to"})
        EXPECT_EQ(out.find(text), std::string::npos) << text << "\n" << out;
    fs::remove_all(dir);
}

}  // namespace
