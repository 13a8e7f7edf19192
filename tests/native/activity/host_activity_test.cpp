/*
 * Runs the host platform layer against a temporary folder that plays the packaged assets. A named
 * call is answered from a table of set answers or handlers first, then from built-in answers taken
 * from the packaged folder or the machine, and otherwise with null. Settings files fill the same
 * table, while injected messages travel the other way, through a queue to a receiver. The table
 * and the engine paths are static and shared by the tests, so the fixture clears the answers
 * before and after each test and points the asset path at its own folder.
 */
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
        // Process id and random number together keep parallel or repeated runs out of each other's
        // folders.
        dir_ = fs::path(testing::TempDir()) / ("activity_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        fs::create_directories(dir_ / "packaged" / "sub");
        // This folder is a sibling of the packaged one, so a path that climbs out with ".."
        // reaches a real place. A refusal then comes from the boundary check and not from a
        // missing target.
        fs::create_directories(dir_ / "outside");
        engine::Application::streamingAssetsPath = (dir_ / "packaged").string();
        HostActivity::ClearAnswers();
    }
    void TearDown() override {
        HostActivity::ClearAnswers();
        engine::Application::streamingAssetsPath.clear();
        std::error_code ec;
        // The overload with an error code does not throw, so a failed cleanup cannot turn a passed
        // test into a failure.
        fs::remove_all(dir_, ec);
    }
    // Binary mode keeps the bytes exactly as given. The parent folder must exist already, because
    // the stream creates the file but no directories.
    static void Write(const fs::path& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary);
        out << bytes;
    }
    fs::path dir_;
};

TEST_F(HostActivityTest, NamedCallsAnswerFromTheTableAndAreRecorded) {
    HostActivity::SetAnswer("GetOrientation", "landscape");
    HostActivity::SetAnswer("GetDeviceId", "");
    // The handler receives both data and callback name and builds its answer from them: "lua" and
    // "!" give "lua:a.pak,b.pak!".
    HostActivity::SetHandler("GetPakFiles", [](const std::string& data, const std::string& cb) {
        return std::optional<std::string>(data + ":a.pak,b.pak" + cb);
    });

    EXPECT_EQ(HostActivity::CallPlatformFunc("GetOrientation", "", ""), std::optional<std::string>("landscape"));
    EXPECT_EQ(HostActivity::CallPlatformFunc("GetDeviceId", "", ""), std::optional<std::string>(""))
        << "an empty answer is not a null one";
    EXPECT_EQ(HostActivity::CallPlatformFunc("Unknown", "x", ""), std::nullopt);
    // Call flattens a null answer to an empty string. Code that must tell "no answer" from "empty
    // answer" has to use CallPlatformFunc.
    EXPECT_EQ(HostActivity::Call("Unknown", "", ""), "");
    EXPECT_EQ(HostActivity::CallPlatformFunc("GetPakFiles", "lua", "!"), std::optional<std::string>("lua:a.pak,b.pak!"));

    auto calls = HostActivity::TakeCalls();
    // Unanswered calls are recorded too, and so are those made through Call. The five entries
    // stand in call order, so index 2 is the first "Unknown" and index 4 the handler's call.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2].key, "Unknown");
    EXPECT_EQ(calls[2].data, "x");
    EXPECT_EQ(calls[4].luaCallback, "!");
    EXPECT_TRUE(HostActivity::TakeCalls().empty());

    // A null handler removes the entry. The call then falls through to the built-in folder
    // listing, and since the packaged folder has no "lua" directory, the answer is null.
    HostActivity::SetHandler("GetPakFiles", nullptr);
    EXPECT_EQ(HostActivity::CallPlatformFunc("GetPakFiles", "lua", ""), std::nullopt);
}

TEST_F(HostActivityTest, AnswersFileOfKeyValueLines) {
    fs::path file = dir_ / "answers.cfg";
    // Comment and blank lines are skipped, and spaces around key and value are trimmed. The first
    // '=' splits the line, so the value {"a": "b=c"} keeps its own '='. Nothing after the '=' is a
    // valid, empty answer.
    Write(file, "# platform answers\n\n  IsWifiConnected = true \nExportResourceFile2OtherPath= {\"a\": \"b=c\"}\nSetLight =\n");
    ASSERT_TRUE(HostActivity::LoadAnswers(file.string()));
    EXPECT_EQ(HostActivity::Call("IsWifiConnected", "", ""), "true");
    EXPECT_EQ(HostActivity::Call("ExportResourceFile2OtherPath", "", ""), "{\"a\": \"b=c\"}");
    EXPECT_EQ(HostActivity::CallPlatformFunc("SetLight", "", ""), std::optional<std::string>(""));

    struct Bad {
        const char* what;
        const char* text;
    };
    // Both files open with a good line. The file has to be parsed whole before anything is stored,
    // or GetChanelId would already answer 7 when the second line fails.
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
    // The explicit length is needed: built from the bare literal, the string would end at the zero
    // byte and hold one byte instead of four.
    const std::string binary("a\0b\xff", 4);
    Write(dir_ / "packaged" / "a.txt", "alpha");
    Write(dir_ / "packaged" / "sub" / "b.bin", binary);
    Write(dir_ / "packaged" / "empty", "");
    Write(dir_ / "outside" / "secret.txt", "secret");
    // The link's own path lies inside the packaged folder and its target outside, so comparing
    // path text is not enough; the link has to be resolved first. The second link shows that links
    // staying inside still work.
    fs::create_symlink(dir_ / "outside" / "secret.txt", dir_ / "packaged" / "link_out");
    fs::create_symlink(dir_ / "packaged" / "a.txt", dir_ / "packaged" / "link_in");

    struct Case {
        std::string path;
        std::optional<std::string> bytes;
    };
    // Paths may use ".." as long as the result stays inside. A directory, a missing file and an
    // empty path give null, while an empty file gives empty bytes. The last path is passed with
    // its full length of 31: cut at the zero byte it would read as "a.txt" and succeed, so it must
    // be refused whole.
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

    // An empty asset path must not turn into a root of its own, or relative names would be read
    // from the current directory.
    engine::Application::streamingAssetsPath.clear();
    EXPECT_EQ(HostActivity::ReadPackaged("a.txt"), std::nullopt) << "no packaged folder, no reads";
}

}  // namespace

namespace {

TEST_F(HostActivityTest, PackagedFolderListingAnswersGetPakFiles) {
    // The nested directory sits beside the files to show that directories are left out of the
    // listing.
    fs::create_directories(dir_ / "packaged" / "scriptspak" / "android" / "nested");
    Write(dir_ / "packaged" / "scriptspak" / "android" / "b.pak", "b");
    Write(dir_ / "packaged" / "scriptspak" / "android" / "a.pak", "a");
    Write(dir_ / "packaged" / "scriptspak" / "android" / "notes.txt", "n");
    fs::create_directories(dir_ / "packaged" / "scriptspak" / "empty");

    struct Case {
        std::string folder;
        std::optional<std::string> answer;
    };
    // An existing folder without files answers with an empty string, a missing one with null. The
    // outside folder does exist, so its null comes from the boundary check.
    const std::vector<Case> cases = {
        {"scriptspak/android/", "a.pak,b.pak,notes.txt"},  // files only, sorted
        {"scriptspak/android", "a.pak,b.pak,notes.txt"},
        {"scriptspak/empty/", ""},
        {"scriptspak/missing/", std::nullopt},
        {"../outside/", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HostActivity::CallPlatformFunc("GetPakFiles", c.folder, ""), c.answer) << c.folder;
    }
    HostActivity::SetAnswer("GetPakFiles", "from.pak");
    EXPECT_EQ(HostActivity::CallPlatformFunc("GetPakFiles", "scriptspak/android/", ""), "from.pak")
        << "a table answer comes first";
}

}  // namespace

#include <sys/statvfs.h>

#include "engine/core/Debug.h"
#include "native/activity/NetInterfaces.h"

namespace {

TEST_F(HostActivityTest, SettingsFileAnswersAndFallsBackWithOneWarning) {
    std::vector<std::string> warnings;
    // The receiver holds a reference to the local list, so it has to be removed before the test
    // returns. The checks in between don't abort the test, which guarantees that the removal is
    // reached.
    auto id = engine::Debug::AddReceiver([&](const std::string& text, const std::string&, engine::LogType type) {
        if (type == engine::LogType::Warning) warnings.push_back(text);
    });
    EXPECT_EQ(HostActivity::LoadHostSettings(), HostActivity::SettingsLoad::Absent);
    EXPECT_TRUE(warnings.empty()) << "a missing file is the defaults, silently";
    EXPECT_EQ(HostActivity::DeviceModel(), "desktop");
    EXPECT_EQ(HostActivity::SystemLanguage(), "English");

    fs::create_directories(dir_ / "packaged" / "platform");
    // The file sets values that the machine would otherwise supply, so the checks below can tell a
    // file answer from a built-in one.
    Write(dir_ / "packaged" / "platform" / "host.txt",
          "GetDeviceId = dev-42\nDeviceModel = Bench 7\nSystemLanguage = French\nCheckSDCardUsable = false\n"
          "GetSDCardAvailaleSize = 0\nNetworkReachable = false\n");
    EXPECT_EQ(HostActivity::LoadHostSettings(), HostActivity::SettingsLoad::Loaded);
    EXPECT_EQ(HostActivity::Call("GetDeviceId", "", ""), "dev-42");
    EXPECT_EQ(HostActivity::DeviceModel(), "Bench 7");
    EXPECT_EQ(HostActivity::SystemLanguage(), "French");
    EXPECT_EQ(HostActivity::Call("CheckSDCardUsable", "", ""), "false") << "the file's switch beats statvfs";
    EXPECT_EQ(HostActivity::Call("GetSDCardAvailaleSize", "", ""), "0");
    EXPECT_FALSE(HostActivity::IsNetworkReachable("http://127.0.0.1:9/")) << "the switch beats loopback";

    // The first file's answers are dropped so that the null device id below shows the broken file
    // contributed nothing, not even its valid first line.
    HostActivity::ClearAnswers();
    Write(dir_ / "packaged" / "platform" / "host.txt", "GetDeviceId = dev-42\nthis line is broken\n");
    EXPECT_EQ(HostActivity::LoadHostSettings(), HostActivity::SettingsLoad::Unreadable);
    // The receiver has listened since the start, so one warning in total means that neither the
    // absent nor the good file raised any.
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(HostActivity::CallPlatformFunc("GetDeviceId", "", ""), std::nullopt) << "nothing half-read is taken";
    EXPECT_EQ(HostActivity::DeviceModel(), "desktop");
    engine::Debug::RemoveReceiver(id);
}

TEST_F(HostActivityTest, StorageAndNetworkFromTheMachine) {
    fs::create_directories(dir_ / "writable");
    engine::Application::persistentDataPath = (dir_ / "writable").string();
    struct statvfs st{};
    ASSERT_EQ(statvfs(engine::Application::persistentDataPath.c_str(), &st), 0);
    EXPECT_EQ(HostActivity::Call("CheckSDCardUsable", "", ""), "true");
    const long long reported = std::stoll(HostActivity::Call("GetSDCardAvailaleSize", "", ""));
    // Blocks available to ordinary users times the fragment size give the bytes such a process can
    // still write; the total free count would include reserved blocks.
    const long long expected = static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
    // The two readings are taken at different moments and other processes may write in between,
    // hence the tolerance of 64 MiB.
    EXPECT_NEAR(static_cast<double>(reported), static_cast<double>(expected), 64.0 * 1024 * 1024)
        << "free space of the writable folder's file system";

    // A folder that cannot be queried reports unusable storage and zero space instead of a null
    // answer, so callers can still parse the number.
    engine::Application::persistentDataPath = (dir_ / "no-such-folder").string();
    EXPECT_EQ(HostActivity::Call("CheckSDCardUsable", "", ""), "false");
    EXPECT_EQ(HostActivity::Call("GetSDCardAvailaleSize", "", ""), "0");
    // TearDown resets the asset path but not this one, so the test clears it itself.
    engine::Application::persistentDataPath.clear();

    EXPECT_EQ(HostActivity::Call("Is4GConnected", "", ""), "false");
    const std::string wifi = HostActivity::Call("IsWifiConnected", "", "");
    // The real value depends on the machine, so just the form of the answer is checked.
    EXPECT_TRUE(wifi == "true" || wifi == "false");
    EXPECT_GT(std::stoll(HostActivity::Call("GetNativeHeapAllocateSize", "", "")), 0);
    EXPECT_GT(std::stoll(HostActivity::Call("GetVailMemory", "", "")), 0);

    EXPECT_TRUE(HostActivity::IsNetworkReachable("http://127.0.0.1:8080/res/")) << "loopback roots are reachable";
    EXPECT_TRUE(HostActivity::IsNetworkReachable("http://[::1]:8080/"));
    // The switch is trimmed and compared without regard to case. The "invalid" domain is reserved
    // and never resolves, so the positive result can only come from the switch.
    HostActivity::SetAnswer(HostActivity::kNetworkReachableKey, " TRUE ");
    EXPECT_TRUE(HostActivity::IsNetworkReachable("http://cdn.invalid/"));
}

TEST_F(HostActivityTest, LoopbackAddresses) {
    struct Case {
        const char* address;
        bool loopback;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/res", true}, {"127.3.4.5", true},           {"https://localhost/x", true},
        {"http://[::1]:80/", true},          {"::1", true},                 {"http://user@127.0.0.1/", true},
        {"http://10.0.0.1/", false},         {"http://127.0.0.1.evil/", false}, {"http://[fe80::1]/", false},
        {"", false},                         {"http://[::1/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(native::IsLoopbackAddress(c.address), c.loopback) << c.address;
}

TEST_F(HostActivityTest, InjectedMessagesWaitForTheReceiverAndKeepTheirOrder) {
    HostActivity::SendMessage("LoginResult", "token");
    HostActivity::SendMessage("DYJBHS", "logout");
    // Without a receiver nothing is delivered and nothing is lost; both messages stay queued for
    // the later call.
    EXPECT_EQ(HostActivity::DeliverMessages(), 0u) << "no receiver yet";
    std::vector<std::string> got;
    HostActivity::SetMessageReceiver([&](const std::string& method, const std::string& arg) {
        got.push_back(method + ":" + arg);
        if (method == "LoginResult") HostActivity::SendMessage("Later", "x");  // from inside the receiver
    });
    // Two messages are waiting, and handling the first one queues a third. It goes behind "DYJBHS"
    // and is still delivered in the same call, which makes 3 and leaves 0 for the next. The
    // receiver may therefore send while it is being called.
    EXPECT_EQ(HostActivity::DeliverMessages(), 3u);
    EXPECT_EQ(got, (std::vector<std::string>{"LoginResult:token", "DYJBHS:logout", "Later:x"}));
    EXPECT_EQ(HostActivity::DeliverMessages(), 0u);
}

}  // namespace
