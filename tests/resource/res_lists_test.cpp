/*
 * Checks how ResService turns JSON files into its version lists and answers from them. A test
 * plants the files under the writable or packaged root, calls Reset, reloads the remote and remain
 * lists, and then asks for versions, sizes, digests or what needs a download. Those two lists are
 * null until a reload, while a file that cannot be parsed gives an empty list. The local list is
 * loaded once and kept by its service, so a test that needs another one builds a new ResService.
 * Paths are normalised on loading and on lookup, and one that climbs out of the root is dropped.
 */
#include <gtest/gtest.h>

#include "tests/resource/ResServiceFixture.h"

namespace {

using restest::LogCapture;
using wc::FileHelperEx;

constexpr const char* kRemote = "version/remote/android_remote_file.json";
constexpr const char* kRemain = "version/remote/android_remain_file.json";

class VersionLists : public restest::ResServiceTest {
protected:
    // Each inner pair starts with a string, which makes nlohmann::json build an object and not an
    // array of arrays.
    static nlohmann::json Entry(int size, int version, const char* md5) {
        return {{"size", size}, {"version", version}, {"md5", md5}};
    }
};

TEST_F(VersionLists, RemoteListWrittenByTheUpdateReadsBack) {
    nlohmann::json remote = {
        {"/ui/main.ab", Entry(1200, 7, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")},
        {"model/hero.ab", Entry(3400, 9, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")},  // keys are normalised
        {"/it's \"odd\".ab", Entry(5, 2, "cccccccccccccccccccccccccccccccc")},
    };
    Packaged(kRemote, "{}");  // the packaged copy loses to the writable one
    FileHelperEx::Instance().WriteAllText(kRemote, remote.dump(1));
    svc_.Reset();
    LogCapture log;
    svc_.ReloadRemoteVersionJson();
    EXPECT_TRUE(log.Has("reload remote version json finish: 3")) << log.Text();
    EXPECT_EQ(svc_.GetRemoteResVersion("/ui/main.ab"), 7);
    EXPECT_EQ(svc_.GetRemoteResMd5("/ui/main.ab"), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    EXPECT_EQ(svc_.GetRemoteResSize("/ui/main.ab"), 1200);
    EXPECT_EQ(svc_.GetRemoteResVersion("/model/hero.ab"), 9);
    EXPECT_EQ(svc_.GetRemoteResVersion("model//hero.ab"), 9) << "lookups are normalised like the keys";
    EXPECT_EQ(svc_.GetRemoteResVersion("/it's \"odd\".ab"), 2);
    EXPECT_EQ(svc_.GetRemoteResMd5("/missing.ab"), "");
    EXPECT_EQ(svc_.GetRemoteResSize("/missing.ab"), 0);

    // What needs a download: older or missing locally, never what the remote list lacks.
    svc_.UpdateRes("/ui/main.ab", 7, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    // Local version 8 is below the remote 9, while /ui/main.ab is level at 7, so only the hero
    // file is out of date. The third file was never recorded locally and counts as missing.
    svc_.UpdateRes("/model/hero.ab", 8, "old");
    EXPECT_FALSE(svc_.CheckIsNeedUpdate("/ui/main.ab"));
    EXPECT_TRUE(svc_.CheckIsNeedUpdate("model/hero.ab"));
    EXPECT_TRUE(svc_.CheckIsNeedUpdate("/it's \"odd\".ab"));
    EXPECT_FALSE(svc_.CheckIsNeedUpdate("/missing.ab"));

    std::vector<std::string> out = {"/kept.ab"};
    // The result is the sum for the files added, 3400 and 5: /ui/main.ab is up to date and
    // /missing.ab is not on the remote list. out is appended to, so /kept.ab stays in front and
    // adds nothing to the size.
    int size = svc_.BatchEnsureFileList({"/ui/main.ab", "model/hero.ab", "/missing.ab", "/it's \"odd\".ab"}, out);
    EXPECT_EQ(size, 3400 + 5);
    EXPECT_EQ(out, (std::vector<std::string>{"/kept.ab", "/model/hero.ab", "/it's \"odd\".ab"}));

    wc::WebGL_Confing::IsWebglRuntime = true;
    bool webNeedsUpdate = svc_.CheckIsNeedUpdate("model/hero.ab");
    int webVersion = svc_.GetGlobalVersion();
    // Both answers are taken while the static flag is set, and it is cleared at once so that later
    // tests run as a normal build.
    wc::WebGL_Confing::IsWebglRuntime = false;
    EXPECT_FALSE(webNeedsUpdate) << "the web build never downloads";
    EXPECT_EQ(webVersion, 137544);
}

TEST_F(VersionLists, MissingRemoteEntryWarnsWithTheLevel) {
    svc_.Reset();
    svc_.SetLocalLevel(12);
    EXPECT_EQ(svc_.GetRemoteResVersion("/x.ab"), 0) << "no list yet";
    svc_.ReloadRemoteVersionJson();  // no file at all: an empty list
    LogCapture log;
    EXPECT_EQ(svc_.GetRemoteResVersion("/x.ab"), 0);
    EXPECT_FALSE(svc_.CheckIsNeedUpdate("/x.ab", 0));
    EXPECT_TRUE(log.Has("GetRemoteResVersion error /x.ab not exist in remote_res_list  resLevel:12")) << log.Text();
    EXPECT_TRUE(log.Has("[KeyPath]CheckIsNeedUpdate remote version not exist   /x.ab "));
}

TEST_F(VersionLists, LocalListIsLoadedOnceAndKept) {
    MakeLocalList({{"a/b.ab", 4}, {"/c.ab", 6}});
    svc_.Reset();
    EXPECT_EQ(svc_.GetLocalJsonResVersion("/a/b.ab"), 4);
    EXPECT_EQ(svc_.GetLocalJsonResVersion("c.ab"), 6);
    EXPECT_EQ(svc_.GetLocalJsonResVersion("/d.ab"), 0);
    MakeLocalList({{"/c.ab", 99}});
    svc_.Reset();
    EXPECT_EQ(svc_.GetLocalJsonResVersion("/c.ab"), 6) << "a loaded list is not read again";
}

TEST_F(VersionLists, ListsThatDoNotParseReadAsEmpty) {
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"not json", "{\"a\": "},
        {"an array", "[1,2,3]"},
        {"empty file", ""},
        {"a string", "\"x\""},
    };
    for (const auto& c : cases) {
        // A new service for each case, since a loaded local list would carry over to the next one.
        wc::ResService svc;
        Packaged("pack/rawpack/local_res.json", c.text);
        Writable(kRemote, c.text);
        Writable(kRemain, c.text);
        svc.Reset();
        svc.ReloadRemoteVersionJson();
        svc.ReloadRemainFileJson();
        EXPECT_EQ(svc.GetLocalJsonResVersion("/a"), 0) << c.name;
        ASSERT_TRUE(svc.RemoteResList()) << c.name;
        EXPECT_TRUE(svc.RemoteResList()->empty()) << c.name;
        // An array is the right shape for the remain list, so that text is no parse failure there.
        // The std::string makes this compare characters and not pointers.
        if (std::string(c.name) != "an array") {
            ASSERT_TRUE(svc.remainFileList) << c.name;
            EXPECT_TRUE(svc.remainFileList->empty()) << c.name;
        }
    }
}

TEST_F(VersionLists, BadEntriesAreSkippedOrReadAsVersionZero) {
    Packaged("pack/rawpack/local_res.json",
             R"({"/ok.ab":{"size":1,"version":3,"md5":"m"},"/noversion.ab":{"size":1},)"
             R"("/textversion.ab":{"version":"7"},"/scalar.ab":5})");
    svc_.Reset();
    LogCapture log;
    EXPECT_EQ(svc_.GetLocalJsonResVersion("/ok.ab"), 3);
    EXPECT_EQ(svc_.GetLocalJsonResVersion("/noversion.ab"), 0);
    // The version is the text "7", and it is not converted: the lookup gives 0 and logs an error
    // naming the path.
    EXPECT_EQ(svc_.GetLocalJsonResVersion("/textversion.ab"), 0);
    EXPECT_EQ(svc_.GetLocalJsonResVersion("/scalar.ab"), 0);
    EXPECT_TRUE(log.Has("GetLocalJsonResVersion pat[/textversion.ab]   error[")) << log.Text();
}

TEST_F(VersionLists, PathsLeavingTheRootAreDroppedFromEveryList) {
    nlohmann::json remote = {{"/fine.ab", Entry(1, 2, "m")},
                             {"/../../etc/passwd", Entry(1, 2, "m")},
                             {"a/../../x.ab", Entry(1, 2, "m")}};
    Writable(kRemote, remote.dump());
    Writable(kRemain, R"(["/fine.ab", "/../up.ab", 5, "also/fine.ab"])");
    Writable("misc/android/res_priority.json", R"(["/../../p.ab", "/p.ab"])");
    Packaged("pack/rawpack/local_res.json", R"({"/../l.ab":{"version":3},"/l.ab":{"version":3}})");
    LogCapture log;
    svc_.Reset();
    svc_.ReloadRemoteVersionJson();
    svc_.ReloadRemainFileJson();
    auto priority = svc_.ReadResPriorityList();
    ASSERT_TRUE(svc_.RemoteResList());
    EXPECT_EQ(svc_.RemoteResList()->size(), 1u);
    EXPECT_EQ(svc_.RemoteResList()->count("/fine.ab"), 1u);
    ASSERT_TRUE(svc_.remainFileList);
    EXPECT_EQ(*svc_.remainFileList, (std::vector<std::string>{"/fine.ab", "/also/fine.ab"}));
    ASSERT_TRUE(priority);
    EXPECT_EQ(*priority, std::vector<std::string>{"/p.ab"});
    ASSERT_TRUE(svc_.LocalResList());
    EXPECT_EQ(svc_.LocalResList()->size(), 1u);
    // Two refusals come from the remote list and one each from the remain, priority and local
    // lists. In a/../../x.ab the first .. cancels a and the second climbs above the root.
    EXPECT_EQ(log.Count("refused"), 5u) << log.Text();
    EXPECT_FALSE(svc_.CheckIsNeedUpdate("/../../etc/passwd"));
}

TEST_F(VersionLists, RemainListFromItsFileOrFromTheRemoteList) {
    Writable(kRemain, R"(["/r1.ab","r2.ab"])");
    // Written to disk but not loaded here, which is why the second reload below finds the remote
    // list empty in memory, logs that, and has to load it itself. /b.ab is planted before /a.ab,
    // yet the result comes out in path order.
    Writable(kRemote, nlohmann::json{{"/b.ab", Entry(1, 1, "m")}, {"/a.ab", Entry(1, 1, "m")}}.dump());
    svc_.Reset();
    {
        LogCapture log;
        svc_.ReloadRemainFileJson();
        EXPECT_TRUE(log.Has("ResService.ReloadRemainFileJson\tremainFileList.Length[2]")) << log.Text();
        EXPECT_EQ(*svc_.remainFileList, (std::vector<std::string>{"/r1.ab", "/r2.ab"}));
    }
    svc_.ignoreRemainJson = true;
    {
        LogCapture log;
        svc_.ReloadRemainFileJson();
        EXPECT_TRUE(log.Has("ReloadRemainFileJson   loading remain.json from remote.json,but remote.json is empty."))
            << log.Text();
        EXPECT_EQ(*svc_.remainFileList, (std::vector<std::string>{"/a.ab", "/b.ab"}));
    }
}

TEST_F(VersionLists, PriorityListFromTheWritableOrPackagedCopy) {
    svc_.Reset();
    {
        LogCapture log;
        EXPECT_FALSE(svc_.ReadResPriorityList()) << "no file";
        EXPECT_TRUE(log.Has("===>> run into catch with error: ")) << log.Text();
    }
    Packaged("misc/android/res_priority.json", R"(["/p1.ab"])");
    EXPECT_EQ(*svc_.ReadResPriorityList(), std::vector<std::string>{"/p1.ab"});
    Writable("misc/android/res_priority.json", R"(["/w1.ab","/w2.ab"])");
    LogCapture log;
    // The new writable copy shows up without a reload, so each call reads the file again, unlike
    // the local list.
    EXPECT_EQ(*svc_.ReadResPriorityList(), (std::vector<std::string>{"/w1.ab", "/w2.ab"}));
    EXPECT_TRUE(log.Has("===>> read res_priority.json complete"));
}

TEST_F(VersionLists, GlobalVersionFallsBackToThePackagedVersionText) {
    // The whole text has to be one number: blanks around it are accepted, a trailing letter gives
    // 0, and so does 99999999999, which is above the int limit of 2147483647.
    struct Case {
        const char* text;  // null: no file
        int expected;
    } cases[] = {{"1234", 1234}, {" 56\n", 56}, {"12a", 0}, {"", 0}, {nullptr, 0}, {"99999999999", 0}};
    for (const auto& c : cases) {
        // Removes the file of the case before, or the null case would read that one's text.
        std::filesystem::remove(packaged_ / "version/version.txt");
        if (c.text) Packaged("version/version.txt", c.text);
        wc::ResService svc;
        svc.Reset();
        EXPECT_EQ(svc.GetGlobalVersion(), c.expected) << (c.text ? c.text : "<none>");
        svc.SetGlobalVersion(77);
        EXPECT_EQ(svc.GetGlobalVersion(), 77);
        svc.SetGlobalVersion(0);
    }
}

TEST_F(VersionLists, ClearListOnlyForTheFullPackage) {
    MakeLocalList({{"/a.ab", 1}});
    Writable(kRemote, nlohmann::json{{"/a.ab", Entry(1, 1, "m")}}.dump());
    svc_.Reset();
    svc_.ReloadRemoteVersionJson();
    svc_.ClearList();
    EXPECT_EQ(svc_.RemoteResList()->size(), 1u);
    EXPECT_FALSE(svc_.LocalResList()->at("/a.ab").md5.empty());
    svc_.SetLocalLevel(40);
    LogCapture log;
    svc_.ClearList();
    EXPECT_TRUE(log.Has("ResService clear  local res md5 and remote_res_list"));
    EXPECT_TRUE(svc_.RemoteResList()->empty());
    // Local entries stay with their versions and lose the digest, so version lookups keep working
    // after the clear.
    EXPECT_TRUE(svc_.LocalResList()->at("/a.ab").md5.empty());
    EXPECT_EQ(svc_.GetLocalJsonResVersion("/a.ab"), 1);
}

TEST_F(VersionLists, UpdateFinishReloadsTheListsUnlessTheFullPackage) {
    Writable(kRemote, nlohmann::json{{"/a.ab", Entry(1, 1, "m")}}.dump());
    Writable(kRemain, R"(["/a.ab"])");
    svc_.Reset();
    svc_.OnUpdateFinish();
    ASSERT_TRUE(svc_.RemoteResList());
    EXPECT_EQ(svc_.RemoteResList()->size(), 1u);
    ASSERT_TRUE(svc_.remainFileList);
    EXPECT_TRUE(svc_.NeverDownloadSqlite());

    // The same files are still on disk, so the null lists show that the level of 40 skipped the
    // reload. A new service is needed because svc_ already holds its lists.
    wc::ResService full;
    full.Reset();
    full.SetLocalLevel(40);
    full.OnUpdateFinish();
    EXPECT_FALSE(full.RemoteResList());
    EXPECT_FALSE(full.remainFileList);
}

}  // namespace
