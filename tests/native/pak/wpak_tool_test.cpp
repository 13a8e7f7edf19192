#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/pak/ScriptPakSeed.h"
#include "native/pak/PackageAnalyser.h"
#include "native/pak/PakWriter.h"
#include "tests/native/pak/PakTestUtil.h"

namespace {

namespace fs = std::filesystem;
using paktest::Bytes;
using paktest::ReadBytes;
using paktest::WriteBytes;

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

struct ToolRun {
    int status = -1;
    std::string out;
};

class Wpak : public testing::Test {
protected:
    void SetUp() override { dir_ = paktest::FreshDir("tool"); }
    void TearDown() override { fs::remove_all(dir_); }

    ToolRun Tool(const std::vector<std::string>& args) {
        std::string command = Quote(WPAK_PATH);
        for (const auto& a : args) {
            command += ' ';
            command += Quote(a);
        }
        std::string log = dir_ + "/tool.log";
        command += " >" + Quote(log) + " 2>&1";
        ToolRun r;
        int raw = std::system(command.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        r.out = text.str();
        return r;
    }
    void Put(const std::string& relative, const std::string& text) {
        WriteBytes(dir_ + "/" + relative, Bytes(text));
    }

    std::string dir_;
};

TEST_F(Wpak, MakeListVerifyExtractRoundTrip) {
    Put("src/lua_source/main.lua", "print('main')\n");
    Put("src/lua_source/ui/window.lua", std::string(3000, 'w'));
    Put("src/lua_source/empty.lua", "");
    Put("src/config/table.bytes", std::string("\0\1\2", 3));
    const std::string pak = dir_ + "/out/game.pak";

    ToolRun made = Tool({"make", dir_ + "/src", pak});
    ASSERT_EQ(made.status, 0) << made.out;

    ToolRun listed = Tool({"list", pak});
    ASSERT_EQ(listed.status, 0) << listed.out;
    EXPECT_EQ(listed.out,
              "config/table.bytes\t3\n"
              "lua_source/empty.lua\t0\n"
              "lua_source/main.lua\t14\n"
              "lua_source/ui/window.lua\t3000\n");

    ToolRun verified = Tool({"verify", pak});
    EXPECT_EQ(verified.status, 0) << verified.out;

    ToolRun extracted = Tool({"extract", pak, dir_ + "/back"});
    ASSERT_EQ(extracted.status, 0) << extracted.out;
    for (const char* f : {"lua_source/main.lua", "lua_source/ui/window.lua", "lua_source/empty.lua",
                          "config/table.bytes"}) {
        EXPECT_EQ(ReadBytes(dir_ + "/back/" + f), ReadBytes(dir_ + "/src/" + f)) << f;
    }

    // The reader opens what the tool made, under the client's default seed.
    auto reader = native::PackageAnalyserNew();
    native::SetEncryptSeed(reader.get(), wc::kScriptPakSeed.Value());
    ASSERT_TRUE(native::ParsePackageFile(reader.get(), pak));
    EXPECT_TRUE(native::IsFileExist(reader.get(), "lua_source/main.lua"));
    EXPECT_FALSE(native::IsFileExist(reader.get(), "src/lua_source/main.lua"));
}

TEST_F(Wpak, SeedOptionsAndTheSeedIsNeverPrinted) {
    Put("src/lua_source/main.lua", "x = 1\n");
    const std::string pak = dir_ + "/s.pak";
    const std::string secret = "5EC2E7A1";
    ASSERT_EQ(Tool({"--seed", secret, "make", dir_ + "/src", pak}).status, 0);

    ToolRun wrong = Tool({"verify", pak});
    EXPECT_EQ(wrong.status, 1) << "the default seed does not open a package made with another";
    ToolRun right = Tool({"verify", pak, "--seed", secret});
    EXPECT_EQ(right.status, 0) << right.out;
    Put("seed.txt", secret);
    ToolRun fromFile = Tool({"--seed-file", dir_ + "/seed.txt", "list", pak});
    EXPECT_EQ(fromFile.status, 0) << fromFile.out;
    ToolRun missingFile = Tool({"--seed-file", dir_ + "/none.txt", "list", pak});
    EXPECT_NE(missingFile.status, 0);
    for (const ToolRun* r : {&wrong, &right, &fromFile, &missingFile}) {
        EXPECT_EQ(r->out.find(secret), std::string::npos) << r->out;
        EXPECT_EQ(r->out.find(wc::kScriptPakSeed.Value()), std::string::npos) << r->out;
    }
}

TEST_F(Wpak, VerifyAndExtractRefuseDamagedPackages) {
    Put("src/lua_source/main.lua", std::string(2000, 'm'));
    const std::string pak = dir_ + "/d.pak";
    ASSERT_EQ(Tool({"make", dir_ + "/src", pak}).status, 0);
    auto bytes = ReadBytes(pak);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    auto flipped = bytes;
    flipped[flipped.size() - 20] ^= 0x40;
    const Case cases[] = {
        {"truncated", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)},
        {"flipped entry byte", flipped},
        {"not a package", Bytes("-- just a lua file\n")},
    };
    for (const auto& c : cases) {
        WriteBytes(pak, c.bytes);
        ToolRun v = Tool({"verify", pak});
        EXPECT_EQ(v.status, 1) << c.name << ": " << v.out;
        EXPECT_FALSE(v.out.empty()) << c.name;
        ToolRun x = Tool({"extract", pak, dir_ + "/x"});
        EXPECT_EQ(x.status, 1) << c.name;
        EXPECT_FALSE(fs::exists(dir_ + "/x/lua_source/main.lua")) << c.name << ": nothing of it is written";
    }
}

TEST_F(Wpak, ExtractNeverWritesOutsideItsFolder) {
    // A package with a parent-folder entry, sealed with the right seed.
    std::vector<native::pak::IndexEntry> index(1);
    index[0].path = "../escaped.lua";
    index[0].storedSize = index[0].originalSize = 4;
    index[0].crc32 = native::pak::Crc32(Bytes("evil"));
    const std::array<std::uint8_t, native::pak::kSaltSize> salt{4};
    auto forged = native::pak::SealPackage(1, salt, native::pak::EncodeIndex(index),
                                           std::vector<std::vector<std::uint8_t>>{Bytes("evil")},
                                           wc::kScriptPakSeed.Value());
    WriteBytes(dir_ + "/forged.pak", forged);
    fs::create_directories(dir_ + "/in");
    ToolRun r = Tool({"extract", dir_ + "/forged.pak", dir_ + "/in"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_FALSE(fs::exists(dir_ + "/escaped.lua"));

    // A sound package extracted into a folder whose subfolder links outside.
    Put("src/lua_source/main.lua", "print(1)\n");
    ASSERT_EQ(Tool({"make", dir_ + "/src", dir_ + "/ok.pak"}).status, 0);
    fs::create_directories(dir_ + "/outside");
    fs::create_directories(dir_ + "/linked");
    fs::create_directory_symlink(dir_ + "/outside", dir_ + "/linked/lua_source");
    ToolRun viaLink = Tool({"extract", dir_ + "/ok.pak", dir_ + "/linked"});
    EXPECT_EQ(viaLink.status, 1) << viaLink.out;
    EXPECT_FALSE(fs::exists(dir_ + "/outside/main.lua"));
}

TEST_F(Wpak, UsageErrorsAndAPackageInsideItsSource) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"make", dir_}, {"list"}, {"unknown", "x"}, {"--seed"}, {"verify", "a", "b"}}) {
        EXPECT_EQ(Tool(args).status, 2) << (args.empty() ? "" : args[0]);
    }
    EXPECT_EQ(Tool({"make", dir_ + "/nofolder", dir_ + "/x.pak"}).status, 1);
    EXPECT_EQ(Tool({"verify", dir_ + "/nofile.pak"}).status, 1);

    // Making twice into the source folder does not pack the old package.
    Put("self/lua_source/a.lua", "a\n");
    ASSERT_EQ(Tool({"make", dir_ + "/self", dir_ + "/self/self.pak"}).status, 0);
    ASSERT_EQ(Tool({"make", dir_ + "/self", dir_ + "/self/self.pak"}).status, 0);
    ToolRun listed = Tool({"list", dir_ + "/self/self.pak"});
    EXPECT_EQ(listed.out, "lua_source/a.lua\t2\n");
}

TEST(WpakBuildStep, PackageMadeAtBuildTimeOpens) {
    auto reader = native::PackageAnalyserNew();
    native::SetEncryptSeed(reader.get(), wc::kScriptPakSeed.Value());
    ASSERT_TRUE(native::ParsePackageFile(reader.get(), FIXTURE_PAK))
        << native::LastPackageError(reader.get());
    for (const char* f : {"lua_source/main.lua", "lua_source/ui/hello.lua"}) {
        std::uint8_t* buffer = nullptr;
        int length = 0;
        ASSERT_TRUE(native::GetFileBuff(reader.get(), f, buffer, length)) << f;
        native::FileBuffPtr owned(buffer);
        EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + length),
                  ReadBytes(std::string(FIXTURE_DIR) + "/" + f));
    }
}

}  // namespace
