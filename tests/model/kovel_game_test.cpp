// A packaged game loads the skeleton manifest, then "demo_hero" by name,
// gets one instance per request (the second from the cache) and its "step"
// events as (nil, name) and its loop completions through the instance's
// KovelEventHandler; the request it made before the manifest is refused
// with one line and never calls back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "tests/support/DemoGame.h"

namespace {

namespace fs = std::filesystem;

using wctest::Count;

TEST(KovelGame, LoadsTheHeroAfterTheManifestAndForwardsItsEvents) {
    const fs::path dir = wctest::CopyDemoWithGame("kovel_game", WC_BINARY_DIR, WC_KOVEL_GAME_PAK);
    std::string log;
    ASSERT_TRUE(wctest::RunDemoGame(dir, 110, log));

    EXPECT_EQ(Count(log, "kovel test: started"), 1u) << log;
    EXPECT_EQ(Count(log, "KovelLoader: LoadKovel demo_hero before the manifest is loaded"), 1u) << log;
    EXPECT_EQ(Count(log, "(Error)"), 1u) << "only the early request is an error\n" << log;
    EXPECT_EQ(Count(log, "called back before the manifest"), 0u) << log;
    EXPECT_EQ(Count(log, "kovel test: instance 1 demo_hero(Clone)"), 1u) << log;
    EXPECT_EQ(Count(log, "kovel test: instance 2 demo_hero(Clone) at frame 60"), 1u) << "the cached one, same frame\n"
                                                                                    << log;
    EXPECT_EQ(Count(log, "kovel test: instance 3"), 0u) << log;
    EXPECT_EQ(Count(log, "kovel test: playing walk, loop true"), 2u) << log;
    EXPECT_EQ(Count(log, "kovel test: event nil step"), 1u) << log;
    EXPECT_EQ(Count(log, "kovel test: complete with 0 arguments"), 1u) << log;
    EXPECT_EQ(Count(log, "kovel test: 2 instances, steps"), 1u) << log;
    fs::remove_all(dir);
}

}  // namespace
