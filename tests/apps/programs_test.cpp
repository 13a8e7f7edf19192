// The programs as a user starts them: wclient --script logs as the client
// does; wcontent makes keys and signs lists (options: options_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

// One file logs as the client does: level names in every line, the lines on
// the console (standard error), `print` shown without a configuration table
// of the scripts, and with --writable the log file in that folder.
TEST(Programs, ScriptOptionLogsAsTheClientDoes) {
    const fs::path dir = fs::path(testing::TempDir()) / ("wc_script_log_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "log.lua";
    const std::string writable = (dir / "writable" / "nested").string();
    std::ofstream(file) << "print('hello', 1)\nZLog.LuaLog(3, 'careful')\nZLog.LuaLog(1, 'bad')\n";

    wctest::ProgramRun r = wctest::RunProgram({WCLIENT_PATH, "--script", file.string(), "--writable", writable});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* line : {"] Lua (Info): hello\t1\n", "] Lua (Warn): careful\n", "] Lua (Error): bad\n"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    EXPECT_EQ(r.err.find("ConfigTable"), std::string::npos) << r.err;

    std::ifstream index(fs::path(writable) / "log.in");
    std::string logName;
    std::getline(index, logName);
    ASSERT_FALSE(logName.empty());
    std::ifstream log(fs::path(writable) / logName);
    const std::string text(std::istreambuf_iterator<char>(log), {});
    EXPECT_NE(text.find("] Lua (Info): hello\t1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] Lua (Warn): careful\n"), std::string::npos) << text;

    // Without --writable the lines reach the console only.
    r = wctest::RunProgram({WCLIENT_PATH, "--script", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("] Lua (Warn): careful\n"), std::string::npos) << r.err;
    fs::remove_all(dir);
}

}  // namespace

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// wcontent keygen makes the pair (the private half readable by its owner
// only); publish signs a served folder's list and refuses what it cannot
// vouch for, changing nothing.
TEST(Programs, ContentKeygenAndPublish) {
    const fs::path dir = fs::temp_directory_path() / ("wc_programs_publish_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "root/version/remote");
    fs::create_directories(dir / "root/lua");
    const std::string prefix = (dir / "publisher").string();
    wctest::ProgramRun keygen = wctest::RunProgram({WCONTENT_PATH, "keygen", prefix});
    ASSERT_EQ(keygen.exitCode, 0) << keygen.err;
    EXPECT_EQ(fs::status(prefix + ".key").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadText(prefix + ".pub").rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);

    std::ofstream(dir / "root/lua/a.lua") << "return 1";
    const fs::path list = dir / "root/version/remote/android_remote_file.json";
    // "return 1": MD5 given wrongly first.
    std::ofstream(list) << R"({"/lua/a.lua":{"version":2,"md5":"00000000000000000000000000000000","size":8}})";
    const std::vector<std::string> publish = {WCONTENT_PATH, "publish", "--root", (dir / "root").string(), "--key",
                                              prefix + ".key"};
    wctest::ProgramRun refused = wctest::RunProgram(publish);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("has an MD5 that is not its file's"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(list.string() + ".sig"));

    std::ofstream(list, std::ios::trunc) << R"({"/lua/a.lua":{"version":2,"md5":"","size":8}})";
    wctest::ProgramRun withPublicKey = wctest::RunProgram(
        {WCONTENT_PATH, "publish", "--root", (dir / "root").string(), "--key", prefix + ".pub"});
    EXPECT_EQ(withPublicKey.exitCode, 1);
    EXPECT_NE(withPublicKey.err.find("not a private key"), std::string::npos) << withPublicKey.err;

    wctest::ProgramRun ok = wctest::RunProgram(publish);
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_NE(ReadText(list).find("\"sha256\""), std::string::npos);
    EXPECT_EQ(ReadText(list.string() + ".sig").rfind("wc-signed-list 1\nlist /version/remote/android_remote_file.json ", 0),
              0u);
    fs::remove_all(dir);
}

}  // namespace

namespace {

// The content server refuses a root it cannot serve, and publish refuses
// what it cannot lay out, each with its reason and an exit code a script can
// tell apart (2: the command line, 1: the inputs).
TEST(Programs, ContentRefusalsNameTheirReason) {
    const fs::path dir = fs::temp_directory_path() / ("wc_programs_refusals_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "packaged/version");
    fs::create_directories(dir / "v2/res");
    std::ofstream(dir / "packaged/version/version.txt") << "1";
    std::ofstream(dir / "v2/res/a.ab") << "a";
    std::ofstream(dir / "a_file") << "not a folder";
    const std::string prefix = (dir / "publisher").string();
    ASSERT_EQ(wctest::RunProgram({WCONTENT_PATH, "keygen", prefix}).exitCode, 0);
    const auto publish = [&](std::vector<std::string> extra) {
        std::vector<std::string> argv = {WCONTENT_PATH, "publish", "--from", (dir / "packaged").string(),
                                         "--to", (dir / "v2").string(), "--out", (dir / "served").string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return argv;
    };
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        int exitCode;
        const char* reason;  // part of standard error
    };
    const std::vector<Case> cases = {
        {"missing root", {WCONTENT_PATH, "--root", (dir / "nope").string(), "--port", "0"}, 2, "does not exist"},
        {"root is a file", {WCONTENT_PATH, "--root", (dir / "a_file").string(), "--port", "0"}, 2, "is not a folder"},
        {"publish without a key", publish({"--version", "2"}), 2, "publish needs --key"},
        {"both forms of publish", publish({"--root", dir.string(), "--key", prefix + ".key"}), 2, "not both"},
        {"bad version", publish({"--version", "two", "--key", prefix + ".key"}), 2, "--version: 'two'"},
        {"version not greater", publish({"--version", "1", "--key", prefix + ".key"}), 1, "not greater"},
        {"unreadable key", publish({"--version", "2", "--key", prefix + ".nope"}), 1, "cannot read the key file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wctest::ProgramRun r = wctest::RunProgram(c.argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "served"));
    }
    const wctest::ProgramRun ok = wctest::RunProgram(publish({"--version", "2", "--key", prefix + ".key"}));
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(ok.out.rfind("published version 2 (clients at 1)", 0), 0u) << ok.out;
    EXPECT_TRUE(fs::exists(dir / "served/res/a.ab"));
    fs::remove_all(dir);
}

}  // namespace
