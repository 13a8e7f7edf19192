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
