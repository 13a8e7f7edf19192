/*
 * Tests how the loader finds script packages, opens them and serves files from them. A test writes
 * packages into the packaged or writable folder and sets packagedNames_; Init then takes over the
 * packaged names, and ReloadPak adds the downloaded ones and opens the packages. Lookups, reads
 * and Util::LuaPath give results only after that second step. Several tests replace static loader
 * hooks and put them back themselves, because the fixture does not reset those hooks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/pak/ScriptPakSeed.h"
#include "core/util/Util.h"
#include "native/pak/PackageAnalyser.h"
#include "script/LuaLoader.h"
#include "script/LuaScriptMgr.h"
#include "tests/script/ScriptMgrFixture.h"

namespace {

using mgrtest::kGlobal;
using wc::LuaLoader;

class Loader : public mgrtest::ScriptHost {};

TEST_F(Loader, NothingIsFoundBeforeThePackagesAreOpened) {
    MakePak("game.pak", {{"lua_source/core/global.lua", kGlobal}, {"lua_source/main.lua", "x = 1"}});
    packagedNames_ = {"game.pak", "", "readme.txt"};
    LuaLoader& loader = LuaLoader::GetInstance();
    // Init only collects names and opens nothing, so the lookups below still fail.
    loader.Init();
    EXPECT_EQ(loader.pak_files, std::vector<std::string>{"game.pak"}) << "only names holding .pak are kept";
    EXPECT_FALSE(loader.IsFileExist("lua_source/main.lua"));
    EXPECT_EQ(wc::Util::LuaPath("main"), "");
    ASSERT_TRUE(loader.ReloadPak());
    EXPECT_TRUE(loader.IsFileExist("lua_source/main.lua"));
    // The path is found with or without the .lua ending, and a script in no package gives an empty
    // string.
    EXPECT_EQ(wc::Util::LuaPath("main"), "lua_source/main.lua");
    EXPECT_EQ(wc::Util::LuaPath("main.lua"), "lua_source/main.lua");
    EXPECT_EQ(wc::Util::LuaPath("ui/none"), "");
}

TEST_F(Loader, DownloadedPackagesJoinThePackagedOnesOnce) {
    MakePak("game.pak", {{"lua_source/core/global.lua", kGlobal}, {"lua_source/v.lua", "v = 'packaged'"}});
    MakePak("game.pak", {{"lua_source/core/global.lua", kGlobal}, {"lua_source/v.lua", "v = 'downloaded'"}}, true);
    MakePak("extra.pak", {{"lua_source/extra.lua", "extra = true"}}, true);
    ASSERT_TRUE(Boot({"game.pak"}));
    LuaLoader& loader = LuaLoader::GetInstance();
    // game.pak is in both folders but listed once. Packaged names come first, and packages found
    // only in the writable folder follow.
    EXPECT_EQ(loader.pak_files, (std::vector<std::string>{"game.pak", "extra.pak"}));
    EXPECT_TRUE(loader.IsFileExist("lua_source/extra.lua"));
    wc::LuaScriptMgr::GetInstance().DoFile("v.lua");
    EXPECT_EQ(Global("v"), "downloaded") << "the default source choice prefers the writable copy";

    // A second pass lists nothing twice.
    ASSERT_TRUE(loader.ReloadPak());
    EXPECT_EQ(loader.pak_files.size(), 2u);
}

TEST_F(Loader, NoPackagedPackagesOpensTheDownloadedOnes) {
    MakePak("only.pak", {{"lua_source/core/global.lua", kGlobal}}, true);
    // A single empty name stands for no packaged packages; the filter in Init drops it and leaves
    // the list empty.
    packagedNames_ = {""};
    LuaLoader& loader = LuaLoader::GetInstance();
    loader.Init();
    EXPECT_TRUE(loader.pak_files.empty());
    EXPECT_TRUE(loader.ReloadPak());
    EXPECT_TRUE(loader.IsFileExist("lua_source/core/global.lua"));
}

TEST_F(Loader, LoginModeSixSkipsDownloadedConfigPackages) {
    MakePak("game_config.pak", {{"lua_source/cfg.lua", "cfg = 1"}}, true);
    MakePak("game.pak", {{"lua_source/core/global.lua", kGlobal}}, true);
    // In this mode game_config.pak is left out of the list although it is in the writable folder.
    LuaLoader::hooks.loginMode = [] { return 6; };
    LuaLoader& loader = LuaLoader::GetInstance();
    loader.Init();
    EXPECT_TRUE(loader.ReloadPak());
    EXPECT_EQ(loader.pak_files, std::vector<std::string>{"game.pak"});
    // The hook is static and SetUp does not touch it, so mode 6 would carry over into later tests.
    LuaLoader::hooks.loginMode = [] { return 0; };
}

TEST_F(Loader, DamagedPackageStopsTheReloadWithItsErrorLine) {
    MakePak("a.pak", {{"lua_source/a.lua", "a = 1"}});
    std::string bad = MakePak("b.pak", {{"lua_source/b.lua", "b = 1"}});
    MakePak("c.pak", {{"lua_source/c.lua", "c = 1"}});
    // Losing a single byte at the end must be enough for the package to be rejected.
    std::filesystem::resize_file(bad, std::filesystem::file_size(bad) - 1);
    packagedNames_ = {"a.pak", "b.pak", "c.pak"};
    LuaLoader& loader = LuaLoader::GetInstance();
    loader.Init();
    // Packages open in list order: a.pak is already open when b.pak fails, and it stays usable
    // although the reload returns false.
    EXPECT_FALSE(loader.ReloadPak());
    EXPECT_TRUE(Logged("/scriptspak/android/b.pak Reaad Failed !!\n", 1));
    EXPECT_TRUE(loader.IsFileExist("lua_source/a.lua"));
    EXPECT_FALSE(loader.IsFileExist("lua_source/b.lua")) << "nothing of a damaged package is served";
    EXPECT_FALSE(loader.IsFileExist("lua_source/c.lua")) << "later packages stay unopened";
}

TEST_F(Loader, FailedReadIsLoggedAndHandsOutNoBytes) {
    MakePak("a.pak", {{"lua_source/a.lua", "a = 1"}});
    packagedNames_ = {"a.pak"};
    LuaLoader& loader = LuaLoader::GetInstance();
    loader.Init();
    ASSERT_TRUE(loader.ReloadPak());
    // A failed read gives no value at all, which a caller can tell apart from an empty script.
    EXPECT_EQ(loader.ReadScript("lua_source/none.lua"), std::nullopt);
    EXPECT_TRUE(Logged("Read script failed lua_source/none.lua", 1));
    const std::optional<std::vector<std::uint8_t>> bytes = loader.ReadScript("lua_source/a.lua");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "a = 1");
}

TEST_F(Loader, SeedFileChoosesTheSeedAndIsNeverLogged) {
    const std::string secret = "ABCDEF12";
    // Built with a seed other than the built-in one, so it opens only if the loader picks up the
    // key file.
    MakePak("game.pak", {{"lua_source/core/global.lua", kGlobal}}, false, secret);
    std::filesystem::create_directories(packaged_ + "/keys");
    // The temporary stream closes at the end of the statement, so the text is on disk before Boot
    // reads it. The key path set next is relative to the packaged folder.
    std::ofstream(packaged_ + "/keys/lua.key") << secret;
    wc::Util::lua_key_path = "/keys/lua.key";
    ASSERT_TRUE(Boot({"game.pak"}));
    // Looks through every captured line of a successful start, whatever its level.
    for (const auto& l : lines_) EXPECT_EQ(l.text.find(secret), std::string::npos) << l.text;

    // Without a seed file the built-in seed stays: the same package refuses.
    LuaLoader::DestroyInstance();
    wc::Util::lua_key_path.clear();
    LuaLoader& loader = LuaLoader::GetInstance();
    loader.Init();
    EXPECT_FALSE(loader.ReloadPak());
}

TEST_F(Loader, EmptySeedFileFallsBackToTheBuiltInSeed) {
    MakePak("game.pak", {{"lua_source/core/global.lua", kGlobal}});
    std::filesystem::create_directories(packaged_ + "/keys");
    // Opening the stream already creates the file, with nothing in it.
    std::ofstream(packaged_ + "/keys/empty.key").flush();
    wc::Util::lua_key_path = "/keys/empty.key";
    packagedNames_ = {"game.pak"};
    LuaLoader& loader = LuaLoader::GetInstance();
    loader.Init();
    // The package was built with the built-in seed, so it opens only if the empty key file is
    // ignored.
    EXPECT_TRUE(loader.ReloadPak());
}

TEST_F(Loader, NonAsciiPathOpensThroughTheSecondEncoding) {
    // The file carries its name in GBK bytes; the loader is given the name
    // in UTF-8, which the file system does not hold.
    const std::string utf8Name = "\xe8\x84\x9a\xe6\x9c\xac.pak";  // two CJK characters
    const std::string gbkName = "\xbd\xc5\xb1\xbe.pak";
    std::string made = MakePak("plain.pak", {{"lua_source/core/global.lua", kGlobal}});
    // MakePak writes under a plain name first, and the rename then gives the file its GBK bytes.
    std::filesystem::rename(made, packaged_ + "/scriptspak/android/" + gbkName);
    LuaLoader::hooks.getFilePathWithVersion = [this, utf8Name](const std::string&) {
        return packaged_ + "/scriptspak/android/" + utf8Name;
    };
    packagedNames_ = {utf8Name};
    LuaLoader& loader = LuaLoader::GetInstance();
    loader.Init();
    // The result is kept and checked only after the hook is restored, so a failure cannot leave
    // the replacement behind for later tests.
    bool opened = loader.ReloadPak();
    LuaLoader::hooks.getFilePathWithVersion = [](const std::string& r) { return wc::Util::GetReadablePath(r); };
    EXPECT_TRUE(opened);
    EXPECT_TRUE(loader.IsFileExist("lua_source/core/global.lua"));
}

TEST_F(Loader, ExportCopiesEachPackagedPackage) {
    std::vector<std::pair<std::string, std::string>> copies;
    auto keep = LuaLoader::hooks.exportResourceFile;
    // Records the request and reports success without copying anything, so the packages need not
    // exist.
    LuaLoader::hooks.exportResourceFile = [&](const std::string& s, const std::string& d, bool overwrite) {
        EXPECT_TRUE(overwrite);
        copies.emplace_back(s, d);
        return true;
    };
    packagedNames_ = {"a.pak", "b.pak"};
    LuaLoader& loader = LuaLoader::GetInstance();
    loader.Init();
    loader.ExportLuaPak("");
    LuaLoader::hooks.exportResourceFile = keep;
    // Each packaged name is requested once, in list order, with the same file name under a
    // different top folder.
    EXPECT_EQ(copies, (std::vector<std::pair<std::string, std::string>>{
                          {"scriptspak/android/a.pak", "scriptspak_source/android/a.pak"},
                          {"scriptspak/android/b.pak", "scriptspak_source/android/b.pak"}}));
}

}  // namespace
