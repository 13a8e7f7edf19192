// The client's window closed or destroyed by another program (under a
// virtual X server): the session ends through the normal quit path, with
// exit 0 and the screenshot written, not with Xlib's exit on an X error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/Png.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

TEST(WclientWindow, ClosedOrDestroyedFromOutsideQuitsThroughTheNormalPath) {
    const std::string xvfbRun = "/usr/bin/xvfb-run";
    if (!fs::exists(xvfbRun)) GTEST_SKIP() << "no " << xvfbRun << " (Debian package xvfb)";
    const fs::path dir = fs::path(testing::TempDir()) / ("wc_window_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "packaged");
    for (const char* mode : {"close", "destroy"}) {
        SCOPED_TRACE(mode);
        const fs::path shot = dir / (std::string(mode) + ".png");
        // Far more frames than the run lasts: only the quit ends it (the
        // time limit kills a client that does not quit). In a sanitizer
        // build the leak check is off for this client only: the window
        // system's driver libraries are unloaded before it runs, so what
        // they keep cannot be named (or suppressed); the offscreen runs of
        // the other tests check the client's own memory.
        const char* script =
            "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" \"$1\" --window --frames 1000000 "
            "--packaged \"$3\" --writable \"$4\" --screenshot \"$5\" & pid=$!\n"
            "\"$2\" \"$6\" wclient || { kill $pid; exit 99; }\n"
            "wait $pid\n";
        const auto run = wctest::RunProgram({xvfbRun, "-a", "/bin/sh", "-c", script, "sh", WCLIENT_PATH,
                                             XWINDOW_TOOL_PATH, (dir / "packaged").string(),
                                             (dir / (std::string("w_") + mode)).string(), shot.string(), mode},
                                            std::chrono::seconds(60));
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(run.err.find("X Error"), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("wclient: screenshot written to " + shot.string()), std::string::npos) << run.out;
        ASSERT_TRUE(fs::exists(shot));
        std::ifstream in(shot, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        engine::DecodedImage image;
        std::string error;
        EXPECT_TRUE(engine::DecodePng(bytes, image, error)) << error;
        EXPECT_GT(image.width, 0u);
    }
    fs::remove_all(dir);
}

}  // namespace
