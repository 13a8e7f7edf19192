#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "native/activity/HostActivity.h"

namespace {

namespace fs = std::filesystem;
using native::HostActivity;

class HostActivityTest : public testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::path(testing::TempDir()) / ("activity_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        fs::create_directories(dir_ / "packaged" / "sub");
        fs::create_directories(dir_ / "outside");
        engine::Application::streamingAssetsPath = (dir_ / "packaged").string();
        HostActivity::ClearAnswers();
    }
    void TearDown() override {
        HostActivity::ClearAnswers();
        engine::Application::streamingAssetsPath.clear();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static void Write(const fs::path& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary);
        out << bytes;
    }
    fs::path dir_;
};

TEST_F(HostActivityTest, NamedCallsAnswerFromTheTableAndAreRecorded) {
    HostActivity::SetAnswer("GetOrientation", "landscape");
    HostActivity::SetAnswer("GetDeviceId", "");
    HostActivity::SetHandler("GetPakFiles", [](const std::string& data, const std::string& cb) {
        return std::optional<std::string>(data + ":a.pak,b.pak" + cb);
    });

    EXPECT_EQ(HostActivity::CallPlatformFunc("GetOrientation", "", ""), std::optional<std::string>("landscape"));
    EXPECT_EQ(HostActivity::CallPlatformFunc("GetDeviceId", "", ""), std::optional<std::string>(""))
        << "an empty answer is not a null one";
    EXPECT_EQ(HostActivity::CallPlatformFunc("Unknown", "x", ""), std::nullopt);
    EXPECT_EQ(HostActivity::Call("Unknown", "", ""), "");
    EXPECT_EQ(HostActivity::CallPlatformFunc("GetPakFiles", "lua", "!"), std::optional<std::string>("lua:a.pak,b.pak!"));

    auto calls = HostActivity::TakeCalls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2].key, "Unknown");
    EXPECT_EQ(calls[2].data, "x");
    EXPECT_EQ(calls[4].luaCallback, "!");
    EXPECT_TRUE(HostActivity::TakeCalls().empty());

    HostActivity::SetHandler("GetPakFiles", nullptr);
    EXPECT_EQ(HostActivity::CallPlatformFunc("GetPakFiles", "lua", ""), std::nullopt);
}

TEST_F(HostActivityTest, AnswersFileOfKeyValueLines) {
    fs::path file = dir_ / "answers.cfg";
    Write(file, "# platform answers\n\n  IsWifiConnected = true \nExportResourceFile2OtherPath= {\"a\": \"b=c\"}\nSetLight =\n");
    ASSERT_TRUE(HostActivity::LoadAnswers(file.string()));
    EXPECT_EQ(HostActivity::Call("IsWifiConnected", "", ""), "true");
    EXPECT_EQ(HostActivity::Call("ExportResourceFile2OtherPath", "", ""), "{\"a\": \"b=c\"}");
    EXPECT_EQ(HostActivity::CallPlatformFunc("SetLight", "", ""), std::optional<std::string>(""));

    struct Bad {
        const char* what;
        const char* text;
    };
    const Bad bad[] = {{"line without '='", "GetChanelId = 7\nbroken\n"}, {"line without key", "GetChanelId = 7\n = 3\n"}};
    for (const auto& b : bad) {
        Write(file, b.text);
        EXPECT_FALSE(HostActivity::LoadAnswers(file.string())) << b.what;
        EXPECT_EQ(HostActivity::CallPlatformFunc("GetChanelId", "", ""), std::nullopt)
            << b.what << ": a rejected file changes nothing";
    }
    EXPECT_FALSE(HostActivity::LoadAnswers((dir_ / "missing.cfg").string()));
}

TEST_F(HostActivityTest, PackagedReadsStayInsideThePackagedFolder) {
    const std::string binary("a\0b\xff", 4);
    Write(dir_ / "packaged" / "a.txt", "alpha");
    Write(dir_ / "packaged" / "sub" / "b.bin", binary);
    Write(dir_ / "packaged" / "empty", "");
    Write(dir_ / "outside" / "secret.txt", "secret");
    fs::create_symlink(dir_ / "outside" / "secret.txt", dir_ / "packaged" / "link_out");
    fs::create_symlink(dir_ / "packaged" / "a.txt", dir_ / "packaged" / "link_in");

    struct Case {
        std::string path;
        std::optional<std::string> bytes;
    };
    const std::vector<Case> cases = {
        {"a.txt", "alpha"},
        {"sub/b.bin", binary},
        {"sub/../a.txt", "alpha"},
        {"./sub//b.bin", binary},
        {"empty", ""},
        {"link_in", "alpha"},
        {"../outside/secret.txt", std::nullopt},
        {"sub/../../outside/secret.txt", std::nullopt},
        {(dir_ / "outside" / "secret.txt").string(), std::nullopt},
        {"link_out", std::nullopt},
        {"sub", std::nullopt},
        {"missing.txt", std::nullopt},
        {"", std::nullopt},
        {std::string("a.txt\0/../../outside/secret.txt", 31), std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = HostActivity::ReadBytesFromAssets4K(c.path);
        std::optional<std::string> text;
        if (got) text = std::string(got->begin(), got->end());
        EXPECT_EQ(text, c.bytes) << "path: " << c.path;
        auto again = HostActivity::readBytesFromAssets(c.path);
        EXPECT_EQ(again.has_value(), c.bytes.has_value()) << "path: " << c.path;
    }

    engine::Application::streamingAssetsPath.clear();
    EXPECT_EQ(HostActivity::ReadPackaged("a.txt"), std::nullopt) << "no packaged folder, no reads";
}

}  // namespace
