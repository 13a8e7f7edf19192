/*
 * Shows which value a setting yields: the built-in one at first, then what Set gives, then what a
 * loaded file gives, until Reset brings the built-in one back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "core/settings/Settings.h"

namespace {

constexpr wc::Setting kProbe{"test.probe", "built-in"};

TEST(Settings, DefaultOverrideAndFile) {
    wc::Settings::Reset();
    EXPECT_EQ(kProbe.Value(), "built-in");
    wc::Settings::Set("test.probe", "set");
    EXPECT_EQ(kProbe.Value(), "set");

    std::string path = testing::TempDir() + "settings_test.txt";
    {
        std::ofstream f(path);
        f << "# comment\n\n test.probe = from file \n";
    }
    ASSERT_TRUE(wc::Settings::LoadFile(path));
    EXPECT_EQ(kProbe.Value(), "from file");

    {
        std::ofstream f(path);
        // The good line comes first, so the test fails if lines take effect before the whole file
        // has been accepted.
        f << "test.probe = other\nbroken line\n";
    }
    EXPECT_FALSE(wc::Settings::LoadFile(path));
    EXPECT_EQ(kProbe.Value(), "from file") << "a rejected file changes nothing";
    wc::Settings::Reset();
    EXPECT_EQ(kProbe.Value(), "built-in");
    std::remove(path.c_str());
}

}  // namespace
