/*
 * Checks Util's path, address, feature-list and hashing helpers against exact expected values. The
 * UtilText tests call helpers that need no folders, while the UtilFixture tests get a read-write
 * and a read-only temporary folder, point the engine's Application paths at them and run Initpath,
 * which fills Util's static roots. Util's members and hooks and the WebGL_Confing switches are
 * shared by the whole process, so whatever a test changes has to be put back in its body or in
 * TearDown. Web-build tests start from the same fixture and turn the web switch on themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"

namespace {

using wc::Util;
namespace fs = std::filesystem;
using namespace std::string_literals;

// An Android-build Util over fresh temporary folders, counting error lines.
class UtilFixture : public ::testing::Test {
protected:
    // The order matters: switch, folders and Application paths come first because Initpath reads
    // them, and the error counter comes last.
    void SetUp() override {
        wc::WebGL_Confing::IsWebglRuntime = false;
        // Process id and test name keep runs apart: process 4242 running Md5Helpers works in
        // util_4242_Md5Helpers.
        root_ = fs::temp_directory_path() /
                ("util_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a folder from an aborted run may still exist. A stale
        // rw/conf/a.json would make the first check of ReadablePrefersWritableCopy fail.
        fs::remove_all(root_);
        fs::create_directories(root_ / "rw");
        fs::create_directories(root_ / "ro");
        engine::Application::persistentDataPath = (root_ / "rw").string();
        engine::Application::streamingAssetsPath = (root_ / "ro").string();
        engine::Application::dataPath = root_.string();
        // Emptied before Initpath, which calls the pathsReady hook when one is installed.
        Util::hooks = {};
        Util::Initpath();
        errors_ = 0;
        // Installed after Initpath, so error lines count from the test body on. The lambda holds
        // the fixture's address, which is why TearDown has to remove it before the object dies.
        wc::ZLog::alertWindow = [this](const std::string&, const std::string&, bool) { ++errors_; };
    }
    void TearDown() override {
        wc::ZLog::alertWindow = nullptr;
        // Hooks often capture locals of the test body, and those are already gone here.
        Util::hooks = {};
        // This switch ends up true while the three below end up false. A test without the fixture
        // that depends on it being false has to set it itself.
        wc::WebGL_Confing::IsWebglRuntime = true;
        wc::WebGL_Confing::IsLocalTest = false;
        wc::WebGL_Confing::IsWxPCRuntime = false;
        wc::WebGL_Confing::IsWxRuntime = false;
        Util::m_gotAssetsPath = false;
        Util::m_nocdn_streaming_assets_path.clear();
        fs::remove_all(root_);
    }
    // Creates the parent folders first, since an ofstream does not make them. The temporary stream
    // closes at the end of its statement, so the one-byte file is on disk when this returns.
    static void Touch(const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    fs::path root_;
    // Raised by the alertWindow lambda. A test may set it back to 0 to judge one case at a time.
    int errors_ = 0;
};

// The expected values fit a single pass that turns each pair of slashes into one: three shrink to
// two, and four also to two. NormalizePath makes sure of a leading slash, while StripFirstSplash
// takes one off before the pairs shrink, so "//a" gives "/a" and not "a".
TEST(UtilText, NormalizeAndStrip) {
    struct Case {
        const char* in;
        const char* normalized;
        const char* stripped;
    } cases[] = {
        {"a/b", "/a/b", "a/b"},       {"//a", "/a", "/a"},          {"a///b", "/a//b", "a//b"},
        {"/p//q", "/p/q", "p/q"},     {"p", "/p", "p"},             {"", "/", ""},
        {"/", "/", ""},               {"a////b", "/a//b", "a//b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Util::NormalizePath(c.in), c.normalized) << c.in;
        EXPECT_EQ(Util::StripFirstSplash(c.in), c.stripped) << c.in;
    }
}

// An address is the root, a slash, the version segment if rewriting is on, the normalized path and
// then "?v=" with the version. Without the segment, the slash after the root meets the one that
// starts the path, hence "res//a/b.ab".
TEST(UtilText, DownloadAddressForms) {
    struct Case {
        const char* what;
        bool rewrite;
        bool bak;
        const char* url;
        const char* expect;
    } cases[] = {
        {"plain form keeps two slashes", false, false, "a/b.ab", "http://cdn.test/res//a/b.ab?v=12"},
        {"rewrite form", true, false, "a/b.ab", "http://cdn.test/res/_res_md5_12_/a/b.ab?v=12"},
        {"backup root on retries", false, true, "/a/b.ab", "http://bak.test/r//a/b.ab?v=12"},
        {"backup root, rewrite", true, true, "//a/b.ab", "http://bak.test/r/_res_md5_12_/a/b.ab?v=12"},
    };
    // In order: main root, backup root, remote version, rewrite switch, and the address that
    // GetWebResNoCDNUrl builds on.
    Util::ResRoots roots{"http://cdn.test/res", "http://bak.test/r", 12, false, ""};
    for (const auto& c : cases) {
        roots.bOpenUrlRewrite = c.rewrite;
        EXPECT_EQ(Util::GetHTTPDownloadPath(roots, c.url, c.bak), c.expect) << c.what;
    }
    // Through the hook: the version argument is not used, the remote version is.
    Util::hooks.resRoots = [&] { return roots; };
    // The hook captured roots by reference, so a change made after installing it still reaches the
    // next call. The result carries version 12 from roots, not the 999 passed in.
    roots.bOpenUrlRewrite = false;
    EXPECT_EQ(Util::GetHTTPDownloadPath("x.ab", 999, false), "http://cdn.test/res//x.ab?v=12");
    // Removed before the local roots goes out of scope, since this test has no TearDown to do it.
    Util::hooks = {};
}

TEST(UtilText, AssetPathAndPlatform) {
    EXPECT_EQ(Util::GetPlatForm(), "android");
    EXPECT_EQ(Util::GetResPlatform(true), "android");
    EXPECT_EQ(Util::GetAssetPath("ui/main.ab"), "/assetbundle/android/ui/main.ab");
    // The path is joined as given and not normalized, so a leading slash in the argument yields
    // two.
    EXPECT_EQ(Util::GetAssetPath("/x"), "/assetbundle/android//x");
    wc::WebGL_Confing::IsWxPCRuntime = true;
    EXPECT_EQ(Util::GetResPlatform(false), "minigame_pc");
    wc::WebGL_Confing::IsWxPCRuntime = false;
    EXPECT_FALSE(Util::IsMiniGame());
    wc::WebGL_Confing::IsTTRuntime = true;
    EXPECT_TRUE(Util::IsMiniGame());
    EXPECT_TRUE(Util::IsTT());
    // UtilFixture's TearDown does not reset this switch. Left on, it would make IsMiniGame true
    // for the tests that follow.
    wc::WebGL_Confing::IsTTRuntime = false;
}

TEST(UtilText, FeatureList) {
    // The two counts work together: the list has 115 entries and the set built from it also has
    // 115, so no name occurs twice. Adding a feature means raising both numbers.
    EXPECT_EQ(Util::methodList.size(), 115u);
    EXPECT_EQ(std::set<std::string>(Util::methodList.begin(), Util::methodList.end()).size(), 115u);
    struct Case {
        const char* name;
        bool present;
    } cases[] = {
        {"SetScreenResolution", true}, {"setscreenresolution", false}, {"test", true},
        {"SetHeadParams", true},       {"Remote Debug", true},         {"TransitionKit.TransitionWindFX@6", true},
        {"", false},                   {"SetScreenResolution ", false},
    };
    // The match is exact: a change of case or a trailing space makes a name unknown, and the empty
    // name is absent.
    for (const auto& c : cases) EXPECT_EQ(Util::IsFunExist(c.name), c.present) << c.name;
}

// The answer follows the text given by the engineVersion hook on each call, and is false while no
// hook is installed.
TEST(UtilText, CustomMiniGameVersion) {
    EXPECT_FALSE(Util::IsCustomMiniGameVersion());
    Util::hooks.engineVersion = [] { return std::string("6.1.2-minigame-r3"); };
    EXPECT_TRUE(Util::IsCustomMiniGameVersion());
    Util::hooks.engineVersion = [] { return std::string("6.1.2"); };
    EXPECT_FALSE(Util::IsCustomMiniGameVersion());
    Util::hooks = {};
}

TEST_F(UtilFixture, RootedPaths) {
    const std::string rw = (root_ / "rw").string();
    const std::string ro = (root_ / "ro").string();
    EXPECT_EQ(Util::m_persistent_data_path, rw);
    EXPECT_EQ(Util::m_streaming_assets_path, ro);
    EXPECT_EQ(Util::m_android_loadfromfile_path, ro);
    // The join puts one slash between root and path whether or not the argument starts with one,
    // as this call and the next show.
    EXPECT_EQ(Util::GetWritablePath("misc/a.json"), rw + "/misc/a.json");
    EXPECT_EQ(Util::GetReadOnlyPath("/misc/a.json", true), ro + "/misc/a.json");
    EXPECT_EQ(Util::GetReadOnlyPathForLoadFromFile("b.ab"), ro + "/b.ab");
    EXPECT_EQ(Util::GetReadOnlyConfuseJsonPath("c"), ro + "/c");
    // These four give an empty string on this build even for a harmless relative path, so callers
    // must not join anything onto their result unchecked.
    for (auto f : {Util::GetDownWritablePath, Util::GetDownReadOnlyPath, Util::GetDownStreamPath, Util::GetCachePath})
        EXPECT_EQ(f("x"), "");
    // Starts true so that the check below proves HandlePath wrote false. The text comes back
    // unchanged, with its ".." unresolved.
    bool isNew = true;
    EXPECT_EQ(Util::HandlePath("a/../b", isNew), "a/../b");
    EXPECT_FALSE(isNew);
    EXPECT_EQ(Util::GetLocalIp(), "");
    EXPECT_EQ(errors_, 0);
}

// A path is judged segment by segment, with the backslash counting as a separator. A segment that
// is exactly ".." is refused even where the result would stay inside, as in "a/..", while "a..b",
// "..c" and "d.." are ordinary names. Drive prefixes, with or without a slash before them, and
// embedded NUL characters are refused too.
TEST_F(UtilFixture, OutsideTextLeavingTheRootIsRefused) {
    struct Case {
        // A std::string because two rows carry a NUL inside the text. As a C string,
        // "a.json\0.png" would end at "a.json", an acceptable path, and the row would check the
        // wrong thing.
        std::string relative;
        bool safe;
    } cases[] = {
        {"misc/a.json", true},
        {"/misc/a.json", true},
        {"a/./b", true},
        {"a..b/..c/d..", true},
        {"..", false},
        {"../x", false},
        {"/../x", false},
        {"a/../../x", false},
        {"a/..", false},
        {"a\\..\\..\\x", false},
        {"C:/Windows/x", false},
        {"/c:x", false},
        {"\\\\server\\share", false},
        {"a\0/../b"s, false},
        {"a.json\0.png"s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        // Counting starts again for each row, so one refusal cannot hide a missing error line in
        // the next.
        errors_ = 0;
        EXPECT_EQ(Util::IsSafeRelativePath(c.relative), c.safe);
        const std::string joined = Util::GetWritablePath(c.relative);
        EXPECT_EQ(joined.empty(), !c.safe);
        EXPECT_EQ(Util::GetReadablePath(c.relative).empty(), !c.safe);
        // Works in both directions: a refused path must log at least one line, and an accepted one
        // must log none.
        EXPECT_EQ(errors_ > 0, !c.safe) << "a refusal is an error line";
        if (c.safe) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // "starts with" test. The added slash keeps a sibling folder such as "rw2" from
            // passing as "rw".
            EXPECT_EQ(joined.rfind(Util::m_persistent_data_path + "/", 0), 0u);
        }
    }
}

TEST_F(UtilFixture, ReadablePrefersWritableCopy) {
    Touch(root_ / "ro" / "conf" / "a.json");
    EXPECT_EQ(Util::GetReadablePath("conf/a.json"), (root_ / "ro" / "conf" / "a.json").string());
    EXPECT_EQ(Util::GetReadablePathForLoadFromFile("conf/a.json"), (root_ / "ro" / "conf" / "a.json").string());
    // Both folders now hold the same relative path, and the writable copy wins from here on.
    Touch(root_ / "rw" / "conf" / "a.json");
    EXPECT_EQ(Util::GetReadablePath("conf/a.json"), (root_ / "rw" / "conf" / "a.json").string());
    EXPECT_EQ(Util::GetReadablePathForLoadFromFile("/conf/a.json"), (root_ / "rw" / "conf" / "a.json").string());
    // The folder exists only under rw, yet the answer is the path under ro, where nothing exists.
    // The read-only path is thus the fallback and no proof that the file is there.
    fs::create_directories(root_ / "rw" / "dir");
    EXPECT_EQ(Util::GetReadablePath("dir"), (root_ / "ro" / "dir").string()) << "a folder is not a file copy";
}

// The name is completed to "lua_source/" plus name plus ".lua", the ending being added only when
// absent, and the hook is asked about that full name. A miss gives an empty string.
TEST_F(UtilFixture, LuaPathAsksThePackages) {
    std::string asked;
    Util::hooks.luaFileExists = [&](const std::string& p) {
        asked = p;
        return p == "lua_source/core/global.lua";
    };
    EXPECT_EQ(Util::LuaPath("core/global"), "lua_source/core/global.lua");
    EXPECT_EQ(Util::LuaPath("core/global.lua"), "lua_source/core/global.lua");
    EXPECT_EQ(Util::LuaPath("core/missing"), "");
    EXPECT_EQ(asked, "lua_source/core/missing.lua");
    Util::hooks.luaFileExists = nullptr;
    EXPECT_EQ(Util::LuaPath("core/global"), "") << "no packages open";
}

TEST_F(UtilFixture, InitpathTellsTheScriptHost) {
    int calls = 0;
    // Installed after SetUp has already run Initpath once, so the single call counted below comes
    // from the second run.
    Util::hooks.pathsReady = [&] { ++calls; };
    Util::Initpath();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(Util::m_temporary_cache_path.empty());
}

TEST_F(UtilFixture, WebBuildRoots) {
    wc::WebGL_Confing::IsWebglRuntime = true;
    int stacks = 0;
    Util::hooks.printScriptStack = [&] { ++stacks; };
    // The web build has no writable path: the result is empty, and the script stack is printed so
    // the caller can be found.
    EXPECT_EQ(Util::GetWritablePath("a"), "");
    EXPECT_EQ(stacks, 1);
    EXPECT_EQ(Util::Md5file((root_ / "x").string()), "");

    // Text is cut from the web folder's name through the last StreamingAssets behind it. What
    // follows stays, so "g/webgl_wx/StreamingAssets/" leaves "g//". Without a StreamingAssets
    // after the folder name nothing is cut.
    struct Case {
        const char* what;
        const char* root;
        bool localTest;
        const char* expect;
    } cases[] = {
        {"web build folder removed", "https://h.test/game/webgl_web_2/v1/StreamingAssets", false, "https://h.test/game/"},
        {"greedy: up to the last StreamingAssets", "https://h.test/webgl_web/a/StreamingAssets/b/StreamingAssets",
         false, "https://h.test/"},
        {"no StreamingAssets after it: unchanged", "https://h.test/StreamingAssets/webgl_web", false,
         "https://h.test/StreamingAssets/webgl_web"},
        {"mini-game folder removed", "https://h.test/g/webgl_wx/StreamingAssets/", false, "https://h.test/g//"},
        {"local test: release becomes resource", "http://127.0.0.1/Release/StreamingAssets", true,
         "http://127.0.0.1/Resource/StreamingAssets"},
        {"other roots stay", "https://h.test/cdn", false, "https://h.test/cdn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to be set before the root is, since the Release row expects its rewriting only in
        // local test mode.
        wc::WebGL_Confing::IsLocalTest = c.localTest;
        Util::ResetWebResRootUrl(c.root);
        EXPECT_EQ(Util::GetWebResRootUrl(), c.expect);
        EXPECT_EQ(Util::GetReadOnlyPath("a.ab", true), std::string(c.expect) + "/a.ab");
    }
    wc::WebGL_Confing::IsLocalTest = false;
    Util::m_nocdn_streaming_assets_path.clear();
    EXPECT_EQ(Util::GetWebResNoCDNUrl(), "") << "no remote version address yet";
    Util::hooks.resRoots = [] { return Util::ResRoots{"", "", 0, false, "https://origin.test/v"}; };
    EXPECT_EQ(Util::GetWebResNoCDNUrl(), "https://origin.test/v/StreamingAssets");
    // The second argument picks the root: true took the CDN root in the loop above, false takes
    // the address without CDN.
    EXPECT_EQ(Util::GetReadOnlyPath("a.ab", false), "https://origin.test/v/StreamingAssets/a.ab");
}

TEST_F(UtilFixture, WebLocalTestDetectedFromPackagedRoot) {
    wc::WebGL_Confing::IsWebglRuntime = true;
    // SetUp has already run Initpath on the temporary folders, so the flag is lowered and the new
    // packaged root set before the second run. The loopback address then turns IsLocalTest on, and
    // Debug becomes Resource.
    Util::m_gotAssetsPath = false;
    engine::Application::streamingAssetsPath = "http://127.0.0.1:8080/Debug/StreamingAssets";
    Util::Initpath();
    EXPECT_TRUE(wc::WebGL_Confing::IsLocalTest);
    EXPECT_EQ(Util::m_streaming_assets_path, "http://127.0.0.1:8080/Resource/StreamingAssets");
    EXPECT_TRUE(Util::IsHttpCdn());
}

// The first three digests are well-known MD5 test vectors. The last row has no fixed digest: its
// 200005 bytes with a NUL near the end check that buffer, thread, stream and file variants agree
// on long input and do not stop at the NUL.
TEST_F(UtilFixture, Md5Helpers) {
    struct Case {
        std::string text;
        const char* md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {std::string(200000, 'z') + "\0tail"s, nullptr},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes(c.text.begin(), c.text.end());
        const std::string buffer = Util::MD5Buffer(bytes);
        if (c.md5) {
            EXPECT_EQ(buffer, c.md5);
        }
        EXPECT_EQ(buffer.size(), 32u);
        // Filled beforehand to show that the result replaces the old text and is not appended to
        // it.
        std::string builder = "left over";
        Util::MD5BufferInThread(bytes, builder);
        EXPECT_EQ(builder, buffer);
        std::istringstream stream(c.text);
        EXPECT_EQ(Util::MD5Stream(stream), buffer);
        const fs::path file = root_ / "rw" / "f.bin";
        // The temporary stream is closed at the semicolon, so the bytes are written out before
        // Md5file opens the file. Each row truncates what the last one left.
        std::ofstream(file, std::ios::binary) << c.text;
        EXPECT_EQ(Util::Md5file(file.string()), buffer);
    }
    std::istringstream partly("xxabc");
    partly.seekg(2);
    EXPECT_EQ(Util::MD5Stream(partly), "900150983cd24fb0d6963f7d28e17f72") << "from the stream's position";
    // No error so far, the empty file included, so the count of 1 below belongs to the missing
    // file alone.
    EXPECT_EQ(errors_, 0);
    EXPECT_EQ(Util::Md5file((root_ / "missing").string()), "");
    EXPECT_EQ(errors_, 1);
}

}  // namespace
