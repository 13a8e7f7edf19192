// Packaged games on the sound bundles the bundle tool made: the demo plays
// its music and sounds, and a test game checks the sound manager from its
// scripts, reading the null device's record in the headless log.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Runs wclient headless for `frames` frames; returns its log.
std::string RunClient(const fs::path& packaged, const fs::path& writable, int frames) {
    const std::string cmd = std::string(WCLIENT_PATH) + " --frames " + std::to_string(frames) + " --writable '" +
                            writable.string() + "' --packaged '" + packaged.string() + "' > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    std::ifstream index(writable / "log.in");
    std::string name;
    std::getline(index, name);
    std::ifstream in(writable / name);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

fs::path Scratch(const std::string& tag) {
    fs::path dir = fs::path(testing::TempDir()) / ("wc_sound_" + tag + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    return dir;
}

const std::string kDemo = std::string(WC_BINARY_DIR) + "/samples/demo/packaged";

TEST(SoundGame, TheDemoPlaysMusicASoundPerCollisionFrameAndPositionalSounds) {
    fs::path dir = Scratch("demo");
    const std::string log = RunClient(kDemo, dir, 150);
    EXPECT_EQ(Count(log, "audio: play demo_music voice"), 1u) << log;
    EXPECT_EQ(Count(log, "gain 0.60 pitch 1.00 loop"), 1u);
    EXPECT_GT(Count(log, "audio: play demo_hit"), 5u);
    EXPECT_EQ(Count(log, "audio: play demo_river"), 1u);
    EXPECT_NE(log.find("loop at (20, 0, 0)"), std::string::npos);
    EXPECT_GE(Count(log, "audio: play demo_bell"), 1u);
    EXPECT_EQ(Count(log, "Batch Invalid"), 0u);
    EXPECT_EQ(Count(log, "(Error)"), 0u) << log;
    fs::remove_all(dir);
}

TEST(SoundGame, ScriptsReachTheSoundManager) {
    fs::path dir = Scratch("game");
    const fs::path packaged = dir / "packaged";
    fs::create_directories(dir);
    fs::copy(kDemo, packaged, fs::copy_options::recursive);
    fs::copy_file(WC_SOUND_GAME_PAK, packaged / "scriptspak/android/game.pak", fs::copy_options::overwrite_existing);
    const std::string log = RunClient(packaged, dir / "writable", 110);
    EXPECT_EQ(Count(log, "sound test: started"), 1u) << log;
    // Both early requests of one name play, each on its channel; the volume
    // that is not a number takes the sound volume.
    const auto phase2 = log.find("sound test: positional sounds after clean");
    ASSERT_NE(phase2, std::string::npos) << log;
    EXPECT_EQ(Count(log.substr(0, phase2), "audio: play demo_bell"), 2u) << log;
    EXPECT_EQ(Count(log.substr(0, phase2), "gain 0.00"), 0u);
    EXPECT_EQ(Count(log, "sound test: bell playing"), 1u);
    EXPECT_EQ(Count(log, "sound test: bell over"), 1u);
    EXPECT_LT(log.find("sound test: bell playing"), log.find("sound test: bell over"));
    EXPECT_EQ(Count(log, "sound test: positional sounds 2"), 1u);
    EXPECT_EQ(Count(log, "sound test: positional sounds after clean 0"), 1u);
    EXPECT_EQ(Count(log, "audio: stop demo_river"), 2u);
    // Ten channels take ten, the eleventh is refused.
    EXPECT_EQ(Count(log.substr(phase2), "audio: play demo_bell"), 10u);
    EXPECT_EQ(Count(log, "[Key-Path] In soundManager.PlaySound can't get a valid source, audioname = demo_bell"), 1u);
    EXPECT_EQ(Count(log, "sound test: eleven asked"), 1u);
    fs::remove_all(dir);
}

}  // namespace
