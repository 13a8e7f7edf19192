/*
 * Runs the resource service against real files and SQLite databases and checks which copy of a
 * resource it picks, where that copy lies and what gets recorded. Most tests lay down packaged
 * files, a packaged list or a data database, call Reset so the service opens its databases, then
 * record downloads through the service and query it. The choice compares versions from the update
 * database, the data database and the list, unless the outside-reading switch puts the file on
 * disk first. A second group covers named records in the update database, their caching and writes
 * from several threads.
 */
#include <gtest/gtest.h>

#include <thread>

#include "resource/download/ResDownloadManager.h"
#include "tests/support/SmallDisk.h"
#include "tests/resource/ResServiceFixture.h"

namespace {

using restest::AsBytes;
using restest::AsText;
using restest::LogCapture;
using wc::LocalResourceStatus;
using S = wc::LocalResourceStatus;
namespace fs = std::filesystem;

// A version of 0 means the source has no row for the path, so the three numbers also say which
// sources exist.
struct DecisionCase {
    int vI;          // version recorded in the update database (the writable file exists when > 0)
    int vN;          // version in the downloaded data database
    int vJ;          // version in the packaged list
    bool readOut;    // read-out-side switch
    bool fileOnDisk; // a writable file exists even without a record
    S expected;
};

class SourceDecision : public restest::ResServiceTest {};

// Loads all cases into one set of databases before the first query, so each answer must hold with
// the other rows present. Status, bytes and reported version are checked separately because they
// follow different rules.
TEST_F(SourceDecision, EachSourcePresentOrNotOlderEqualOrNewer) {
    // With the switch off the highest version wins, and a tie goes to the writable file first,
    // then to the data database. So 4, 6, 5 picks the data database, 5, 5, 5 the writable file,
    // and 0, 5, 5 the data database over the package.
    const DecisionCase cases[] = {
        // nowhere
        {0, 0, 0, false, false, S::RESOURCE_NOT_FOUND},
        // one source only
        {0, 0, 5, false, false, S::READ_STREAMINGASSETS},
        {5, 0, 0, false, false, S::READ_PERSISTENTDATA},
        {0, 5, 0, false, false, S::READ_DATABASE_FROM_NET},
        // all equal: the writable file wins
        {5, 5, 5, false, false, S::READ_PERSISTENTDATA},
        // writable against packaged
        {6, 0, 5, false, false, S::READ_PERSISTENTDATA},
        {4, 0, 5, false, false, S::READ_STREAMINGASSETS},
        // data database against packaged
        {0, 5, 5, false, false, S::READ_DATABASE_FROM_NET},
        {0, 6, 5, false, false, S::READ_DATABASE_FROM_NET},
        {0, 3, 5, false, false, S::READ_STREAMINGASSETS},
        // writable against data database
        {6, 5, 0, false, false, S::READ_PERSISTENTDATA},
        {6, 6, 0, false, false, S::READ_PERSISTENTDATA},
        {5, 6, 0, false, false, S::READ_DATABASE_FROM_NET},
        // all three, one newest
        {4, 6, 5, false, false, S::READ_DATABASE_FROM_NET},
        {7, 6, 5, false, false, S::READ_PERSISTENTDATA},
        {3, 4, 5, false, false, S::READ_STREAMINGASSETS},
        // a file on disk without a record does not count
        {0, 0, 5, false, true, S::READ_STREAMINGASSETS},
        // read-out-side: the file first, then the data database, then the list
        {0, 0, 5, true, true, S::READ_PERSISTENTDATA},
        {0, 3, 5, true, false, S::READ_DATABASE_FROM_NET},
        {9, 0, 5, true, false, S::READ_PERSISTENTDATA},
        {0, 0, 5, true, false, S::READ_STREAMINGASSETS},
        {0, 0, 0, true, false, S::RESOURCE_NOT_FOUND},
        {0, 2, 0, true, false, S::READ_DATABASE_FROM_NET},
    };
    auto pathOf = [](size_t i) { return "/assetbundle/android/case" + std::to_string(i) + ".ab"; };

    std::vector<std::tuple<std::string, int, std::string>> netRows;
    std::vector<std::pair<std::string, int>> listRows;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // The stored text names its source: N for the data database, P for the package, W for the
        // writable folder, followed by the case number. Reading it back shows which copy was used.
        if (c.vN > 0) netRows.emplace_back(pathOf(i), c.vN, std::string("N").append(std::to_string(i)));
        if (c.vJ > 0) listRows.emplace_back(pathOf(i), c.vJ);
        // Each case gets a packaged file, listed or not. Case 0 has no list row, so its P0 must
        // stay unread.
        Packaged(pathOf(i), std::string("P").append(std::to_string(i)));
    }
    MakeDataDb(netRows);
    MakeLocalList(listRows);
    // The files are laid down before Reset, which opens the databases. The writable records come
    // after it, because UpdateResData needs the update database open.
    svc_.Reset();
    ASSERT_TRUE(svc_.InfoDbOpen());
    ASSERT_TRUE(svc_.DataNetDbOpen());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // UpdateResData stores the bytes and the record together. A case with fileOnDisk and no
        // version gets the bare file instead: case 16 must ignore it with the switch off, case 17
        // must read it with the switch on.
        if (c.vI > 0) ASSERT_TRUE(svc_.UpdateResData(pathOf(i), c.vI, "md5", AsBytes("W" + std::to_string(i))));
        else if (c.fileOnDisk) Writable(pathOf(i), "W" + std::to_string(i));
    }

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // The switch is looked at when a query runs, so it can change between cases without
        // another Reset.
        svc_.BResReadOutSide = c.readOut;
        SCOPED_TRACE(testing::Message() << "case " << i << " vI=" << c.vI << " vN=" << c.vN << " vJ=" << c.vJ
                                        << " readOut=" << c.readOut);
        const std::string path = pathOf(i);
        // Paths are normalised before the decision.
        LocalResourceStatus got = svc_.GetLocalResourceStatus(path.substr(1));
        // Names are compared instead of enum values so that a failure prints the status in words.
        EXPECT_EQ(wc::LocalResourceStatusName(got), wc::LocalResourceStatusName(c.expected));

        std::string expectedBytes;
        switch (c.expected) {
            case S::READ_PERSISTENTDATA: expectedBytes = "W" + std::to_string(i); break;
            case S::READ_DATABASE_FROM_NET: expectedBytes = "N" + std::to_string(i); break;
            case S::READ_STREAMINGASSETS: expectedBytes = "P" + std::to_string(i); break;
            // The text AsText gives when no bytes were read, as in case 0.
            default: expectedBytes = "<null>"; break;
        }
        // With the switch on, status and read can part ways. Case 18 has version 3 in the data
        // database and reports that source, yet the read returns P18, so the N18 chosen above is
        // replaced.
        if (c.readOut && c.expected != S::READ_PERSISTENTDATA && c.expected != S::RESOURCE_NOT_FOUND)
            expectedBytes = "P" + std::to_string(i);  // read-out-side reads writable-else-packaged files only
        // Case 21 is in no database and on no list, so its status is not found, but its packaged
        // file exists and the read still returns P21.
        if (c.readOut && c.expected == S::RESOURCE_NOT_FOUND) expectedBytes = "P" + std::to_string(i);
        EXPECT_EQ(AsText(svc_.ReadFileWithVersion(path)), expectedBytes);

        // The reported version is the first nonzero one in the order writable, data database,
        // package. It is neither the highest nor that of the chosen source: case 15 has 3, 4 and
        // 5, reads the package and still reports 3.
        int firstNonZero = c.vI ? c.vI : c.vN ? c.vN : c.vJ;
        EXPECT_EQ(svc_.GetLocalResVersion(path), firstNonZero);
    }
}

// Takes one resource through listed version 5, download 6 and record 4 without another Reset, so
// each call has to decide from the records as they stand.
TEST_F(SourceDecision, ADownloadRecordedLaterMovesTheReadToTheWritableFolder) {
    MakeLocalList({{"/ui/atlas.ab", 5}});
    Packaged("ui/atlas.ab", "packaged");
    svc_.Reset();
    EXPECT_EQ(svc_.GetLocalResourceStatus("/ui/atlas.ab"), S::READ_STREAMINGASSETS);
    EXPECT_EQ(AsText(svc_.ReadFileWithVersion("/ui/atlas.ab")), "packaged");
    ASSERT_TRUE(svc_.UpdateResData("/ui/atlas.ab", 6, "md5", AsBytes("downloaded")));
    EXPECT_EQ(svc_.GetLocalResourceStatus("/ui/atlas.ab"), S::READ_PERSISTENTDATA);
    EXPECT_EQ(AsText(svc_.ReadFileWithVersion("/ui/atlas.ab")), "downloaded");
    // Asked without the leading slash, the path finds the record that was written with it.
    EXPECT_EQ(svc_.GetLocalInfoDBResVersion("ui/atlas.ab"), 6);
    svc_.UpdateRes("/ui/atlas.ab", 4, "md5");  // a record replaced by an older one
    // The record now says 4, below the listed 5, so the package wins again although a download was
    // written earlier. With the switch off a file counts for no more than its record.
    EXPECT_EQ(svc_.GetLocalResourceStatus("/ui/atlas.ab"), S::READ_STREAMINGASSETS);
}

// Under outside reading the decision's own look-up of the writable file also
// gives the loader its path; what is there at each request decides, so a file
// installed after a first request is loaded from its new place.
TEST_F(SourceDecision, OutsideReadingLoadPathFollowsWhatIsOnDisk) {
    struct Case {
        const char* asked;  // the address as requested
        const char* onDisk; // what the writable folder holds for it
        S status;
        bool fromWritable;  // loaded from the writable folder, else from the packaged one
    };
    // Each address is listed with version 3 further down, so the package is the fallback in every
    // row. The form without a slash and the one with a doubled slash must reach the same file as
    // their normalised paths.
    const Case cases[] = {
        {"/ab/file.ab", "file", S::READ_PERSISTENTDATA, true},
        {"ab/bare.ab", "file", S::READ_PERSISTENTDATA, true},
        {"/ab//doubled.ab", "file", S::READ_PERSISTENTDATA, true},
        // Anything there counts as the writable copy, but only a file loads.
        {"/ab/folder.ab", "folder", S::READ_PERSISTENTDATA, false},
        {"/ab/listed.ab", "nothing", S::READ_STREAMINGASSETS, false},
    };
    std::vector<std::pair<std::string, int>> listed;
    for (const Case& c : cases) listed.emplace_back(wc::Util::NormalizePath(c.asked), 3);
    MakeLocalList(listed);
    svc_.Reset();
    svc_.BResReadOutSide = true;
    auto place = [&](const Case& c) {
        const std::string p = wc::Util::NormalizePath(c.asked);
        // The views compare characters; comparing the two pointers would depend on how the
        // literals are stored.
        if (std::string_view(c.onDisk) == "file") Writable(p, "w");
        // The leading slash is cut because appending an absolute path to a filesystem path
        // replaces the left side, and the folder would then be made outside writable_.
        if (std::string_view(c.onDisk) == "folder") fs::create_directories(writable_ / p.substr(1));
    };
    // Status and load path are checked apart because they can differ: for the folder case the
    // status names the writable copy while the path points to the package.
    auto check = [&](const Case& c, S status, bool fromWritable) {
        SCOPED_TRACE(c.asked);
        const std::string p = wc::Util::NormalizePath(c.asked);
        auto info = svc_.GetResLoadInfo(c.asked);
        EXPECT_EQ(wc::LocalResourceStatusName(info.m_status), wc::LocalResourceStatusName(status));
        // A failed ASSERT leaves the lambda and not the test, so the remaining cases are still
        // checked.
        ASSERT_TRUE(info.CanLoadWithPath());
        EXPECT_EQ(info.GetPathForLoadfromfile(), fromWritable ? wc::Util::GetWritablePath(p)
                                                              : wc::Util::GetReadOnlyPathForLoadFromFile(p));
    };
    // In the first round nothing has been placed, so each request ends at the package. An answer
    // kept from this round would fail the second.
    for (const Case& c : cases) check(c, S::READ_STREAMINGASSETS, false);
    for (const Case& c : cases) place(c);
    for (const Case& c : cases) check(c, c.status, c.fromWritable);
    // Removed again: back to the packaged copy.
    fs::remove(writable_ / "ab/file.ab");
    check(cases[0], S::READ_STREAMINGASSETS, false);
    svc_.BResReadOutSide = false;
}

// Sends one unknown path through the status, read, path and load-info calls. Each has to report
// the failure in its own form, and the readers also log it.
TEST_F(SourceDecision, MissingResourceIsReportedEverywhere) {
    svc_.Reset();
    LogCapture log;
    EXPECT_EQ(svc_.GetLocalResourceStatus("/none.ab"), S::RESOURCE_NOT_FOUND);
    EXPECT_FALSE(svc_.ReadFileWithVersion("/none.ab"));
    EXPECT_EQ(svc_.GetFilePathWithVersion("/none.ab"), "");
    auto info = svc_.GetResLoadInfo("none.ab");
    // The load info carries the normalised name although the request had no slash, and the log
    // lines and ToString below use that same form.
    EXPECT_EQ(info.m_name, "/none.ab");
    EXPECT_FALSE(info.Exist());
    EXPECT_FALSE(info.CanLoadWithPath());
    EXPECT_EQ(info.GetData(), nullptr);
    EXPECT_EQ(info.GetPathForLoadfromfile(), "");
    EXPECT_EQ(info.ToString(), "\nres_name:/none.ab,\nres_status:RESOURCE_NOT_FOUND");
    EXPECT_TRUE(log.Has("[KeyPath]ResService->ReadFileWithVersion: Local resource /none.ab not found")) << log.Text();
    EXPECT_TRUE(log.Has("[KeyPath]ResService->GetFilePathWithVersion: Local resource /none.ab not found"));
    EXPECT_TRUE(log.Has("ResLoadInfo.GetData  error  res not exist!\tres[/none.ab]"));
    EXPECT_TRUE(log.Has("ResLoadInfo.GetPathForLoadfromfile  error  res not exist!\tres[/none.ab]"));
}

TEST_F(SourceDecision, ResourceInADatabaseCannotBeLoadedByPath) {
    // A row in the data database and nowhere else makes it the source. Its bytes can be fetched,
    // but there is no file to give a path for.
    MakeDataDb({{"/fx/boom.ab", 4, "blob-bytes"}});
    svc_.Reset();
    LogCapture log;
    auto info = svc_.GetResLoadInfo("/fx/boom.ab");
    ASSERT_EQ(info.m_status, S::READ_DATABASE_FROM_NET);
    EXPECT_TRUE(info.Exist());
    EXPECT_FALSE(info.CanLoadWithPath());
    EXPECT_EQ(info.GetPathForLoadfromfile(), "");
    ASSERT_NE(info.GetData(), nullptr);
    EXPECT_EQ(std::string(info.GetData()->begin(), info.GetData()->end()), "blob-bytes");
    EXPECT_EQ(svc_.GetFilePathWithVersion("/fx/boom.ab"), "");
    // The status is handed in, so this form has to turn down a database source by itself, without
    // the decision having run.
    EXPECT_EQ(svc_.GetFilePathWithVersionForLoadFromFile("/fx/boom.ab", S::READ_DATABASE_FROM_NET), "");
    EXPECT_TRUE(log.Has("[KeyPath]ResService->GetFilePathWithVersion: resource is in database, cannot load with "
                        "path\tpath[/fx/boom.ab]"))
        << log.Text();
    EXPECT_TRUE(log.Has("ResLoadInfo.GetPathForLoadfromfile  error  res is in database, cannot load with "
                        "path!\tres[/fx/boom.ab]"));
}

// The status is passed in, so the mapping from status to path is tested without any list or
// record.
TEST_F(SourceDecision, FullPathsByStatus) {
    svc_.Reset();
    const std::string w = writable_.string(), p = packaged_.string();
    // The load-from-file form also looks at the disk: with no writable file it gives the packaged
    // path even for READ_PERSISTENTDATA. A leading /scriptspak becomes /scriptspak_source, and the
    // plain form then names the writable folder even for a packaged status. In /other/scriptspak
    // the folder is not first, so the name stays.
    struct Case {
        const char* path;
        S status;
        std::string expected;
        std::string expectedForLoadFromFile;
    } cases[] = {
        {"/a/b.ab", S::READ_PERSISTENTDATA, w + "/a/b.ab", p + "/a/b.ab"},  // no writable file yet
        {"/a/b.ab", S::READ_STREAMINGASSETS, p + "/a/b.ab", p + "/a/b.ab"},
        {"/scriptspak/android/main.pak", S::READ_STREAMINGASSETS, w + "/scriptspak_source/android/main.pak",
         p + "/scriptspak_source/android/main.pak"},
        {"/other/scriptspak/x.pak", S::READ_STREAMINGASSETS, p + "/other/scriptspak/x.pak",
         p + "/other/scriptspak/x.pak"},
        {"/a/b.ab", S::READ_DATABASE_FROM_PACKAGE, "", ""},
        {"/a/b.ab", S::RESOURCE_NOT_FOUND, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(svc_.GetFilePathWithVersion(c.path, c.status), c.expected) << c.path;
        EXPECT_EQ(svc_.GetFilePathWithVersionForLoadFromFile(c.path, c.status), c.expectedForLoadFromFile) << c.path;
    }
    // Once these files exist the load-from-file form moves to them, also for the script pack whose
    // status says packaged. That file is placed under the replaced folder name, since the look-up
    // goes there.
    Writable("/a/b.ab", "x");
    Writable("/scriptspak_source/android/main.pak", "x");
    EXPECT_EQ(svc_.GetFilePathWithVersionForLoadFromFile("/a/b.ab", S::READ_PERSISTENTDATA), w + "/a/b.ab");
    EXPECT_EQ(svc_.GetFilePathWithVersionForLoadFromFile("/scriptspak/android/main.pak", S::READ_STREAMINGASSETS),
              w + "/scriptspak_source/android/main.pak");
}

TEST_F(SourceDecision, ExpansionFileModeReadsPackagedResourcesFromIt) {
    MakeLocalList({{"/obb/x.ab", 2}});
    // The packaged copy holds different bytes, so reading it by mistake would show.
    Packaged("obb/x.ab", "from package");
    std::vector<std::string> asked;
    wc::ResServiceEnv env;
    env.openObb = true;
    env.readObbBytes = [&](const std::string& p) -> std::optional<wc::Bytes> {
        // Noting each request lets the test check both the path passed in and how often it was
        // asked for.
        asked.push_back(p);
        return AsBytes("from expansion");
    };
    svc_.SetEnv(env);
    svc_.Reset();
    auto info = svc_.GetResLoadInfo("/obb/x.ab");
    EXPECT_FALSE(info.CanLoadWithPath());
    ASSERT_NE(info.GetData(), nullptr);
    EXPECT_EQ(std::string(info.GetData()->begin(), info.GetData()->end()), "from expansion");
    // This call must be answered from the bytes the load info already holds; a second read would
    // add another entry to asked.
    info.GetData();
    EXPECT_EQ(asked, std::vector<std::string>{"/obb/x.ab"}) << "read once, then kept";
}

TEST_F(SourceDecision, ScriptPathsLeavingTheRootAreRefused) {
    // A real file lies outside, so a refusal cannot be mistaken for a file that does not exist.
    // Its bytes are compared at the end to show that no write reached it.
    restest::WriteBytes(base_ / "outside.ab", "secret");
    MakeLocalList({{"/fine.ab", 1}});
    svc_.Reset();
    // The third path goes down one folder and up two, so it ends above the root although it does
    // not begin with dots.
    const char* bad[] = {"/../outside.ab", "../outside.ab", "/x/../../outside.ab"};
    for (const char* p : bad) {
        // A new capture for each path keeps the refusal of one from satisfying the checks of the
        // next.
        LogCapture log;
        EXPECT_EQ(svc_.GetLocalResourceStatus(p), S::RESOURCE_NOT_FOUND) << p;
        // Outside reading looks at the disk before the version records, so the refusal has to hold
        // on that route too.
        svc_.BResReadOutSide = true;
        EXPECT_EQ(svc_.GetLocalResourceStatus(p), S::RESOURCE_NOT_FOUND) << p;
        // Naming the status skips the decision, which leaves the read itself to turn the path
        // down.
        EXPECT_FALSE(svc_.ReadFileWithVersion(p, S::READ_PERSISTENTDATA)) << p;
        svc_.BResReadOutSide = false;
        EXPECT_FALSE(svc_.UpdateResData(p, 3, "m", AsBytes("evil"))) << p;
        svc_.UpdateRes(p, 3, "m");
        // An unrecorded path reads 0, so neither of the two calls above left a row.
        EXPECT_EQ(svc_.GetLocalInfoDBResVersion(p), 0) << p;
        EXPECT_EQ(svc_.GetFilePathWithVersion(p, S::READ_PERSISTENTDATA), "") << p;
        EXPECT_FALSE(svc_.CheckIsNeedUpdate(p, 9)) << p;
        EXPECT_TRUE(log.Has("refused")) << p;
        EXPECT_TRUE(log.Has("write to file failed")) << p;
    }
    EXPECT_EQ(restest::ReadBytes(base_ / "outside.ab"), "secret");
}

TEST_F(SourceDecision, BrokenUpdateDatabaseIsRebuiltAndRecordsReadZero) {
    restest::WriteBytes(writable_ / "pack/rawpack/update_res.zwdb",
                        "not a database at all, but long enough to look like one maybe.......");
    LogCapture log;
    svc_.Reset();
    EXPECT_TRUE(svc_.InfoDbOpen());
    EXPECT_TRUE(fs::exists(writable_ / "pack/rawpack/update_res.zwdb.broken"));
    EXPECT_TRUE(svc_.CheckFirstEnterGame()) << "a fresh database behaves as on a first start";
    EXPECT_EQ(svc_.GetLocalLevel(), 0);
    svc_.SetLocalLevel(40);
    EXPECT_EQ(svc_.GetLocalLevel(), 40);
    EXPECT_FALSE(log.Has("open info db error"));
}

// A database that cannot be made (the disk is full) leaves the service
// running without records, and says why.
TEST_F(SourceDecision, ServiceRunsWithoutAnUpdateDatabaseThatCannotBeRebuilt) {
    wctest::SmallDisk disk(256 * 1024);
    WC_REQUIRE_SMALL_DISK(disk);
    writable_ = disk.Path() / "w";
    // The folder is made while there is still room, so that what fails after the fill is making
    // the database and not its folder.
    fs::create_directories(writable_ / "pack/rawpack");
    // The new root is set before Initpath runs, so that the paths Util works out lie on the small
    // disk.
    engine::Application::persistentDataPath = writable_.string();
    wc::Util::Initpath();
    disk.Fill();
    LogCapture log;
    svc_.Reset();
    EXPECT_TRUE(log.Has("open info db error")) << log.Text();
    EXPECT_FALSE(svc_.InfoDbOpen());
    EXPECT_EQ(svc_.InfoDbFault(), wc::DbFault::NoSpace);
    svc_.SetLocalLevel(40);  // dropped
    // Without a database the read gives 0, the same as for a value that was never set.
    EXPECT_EQ(svc_.GetLocalLevel(), 0);
    svc_.UpdateRes("/a.ab", 3, "m");
    EXPECT_EQ(svc_.GetLocalInfoDBResVersion("/a.ab"), 0);
    // Closed while the small disk still exists: disk is a local of this test, whereas svc_ belongs
    // to the fixture and outlives it.
    svc_.CloseAllDB();
}

TEST_F(SourceDecision, BrokenDataDatabaseStaysClosedAndUntouched) {
    const auto file = writable_ / svc_.GetDataDBPath();
    restest::WriteBytes(file, "downloaded garbage downloaded garbage downloaded garbage downloaded garbage");
    MakeLocalList({{"/a.ab", 2}});
    LogCapture log;
    svc_.Reset();
    EXPECT_FALSE(svc_.DataNetDbOpen());
    EXPECT_TRUE(svc_.InfoDbOpen());
    // The decision goes on without the data database and finds version 2 in the list.
    EXPECT_EQ(svc_.GetLocalResourceStatus("/a.ab"), S::READ_STREAMINGASSETS);
    EXPECT_TRUE(log.Has("OpenDataNetDB open data db error")) << log.Text();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file.string() + ".broken")) << "a read-only file is never moved aside";
}

// The service owns its download manager: it starts its workers once, its
// per-frame step hands results to their callers on the main thread, and the
// quit ends the workers and closes the databases.
TEST_F(SourceDecision, TheServiceDrivesItsDownloadManagerAndClosesOnQuit) {
    svc_.Reset();
    wc::ResDownloadManager& downloads = svc_.DownloadQueue();
    EXPECT_FALSE(downloads.DownloadFileStarted());
    svc_.Update(0.016f);  // nothing started: nothing to do
    svc_.Start();
    svc_.Start();  // a second start adds no second pool
    EXPECT_TRUE(downloads.DownloadFileStarted());
    // A path that leaves the writable folder is never fetched; its caller
    // hears of the failure in the next frame step, not before.
    std::vector<wc::DownloadResult> results;
    downloads.CreateNewLoadQuest("../outside.ab", 5, wc::MakeDownloadCallback([&](const wc::DownResInfo& info) {
                                     results.push_back(info.Result);
                                 }));
    // The failure is held back for the frame step; the callback does not run inside the call that
    // made the request.
    EXPECT_TRUE(results.empty());
    svc_.Update(0.016f);
    EXPECT_EQ(results, (std::vector<wc::DownloadResult>{wc::DownloadResult::FAILED}));
    svc_.OnDestroy();
    EXPECT_FALSE(svc_.InfoDbOpen());
    EXPECT_EQ(svc_.GetLocalLevel(), 0);
    svc_.Update(0.016f);
    // A frame step after the quit neither repeats the first result nor brings a new one.
    EXPECT_EQ(results.size(), 1u);
}

class ClientRecords : public restest::ResServiceTest {};

TEST_F(ClientRecords, NamedAccessorsReadWhatWasWritten) {
    svc_.Reset();
    EXPECT_EQ(svc_.GetOriginVersion(), 0);
    svc_.SetGlobalVersion(12);
    svc_.SetOriginVersion(10);
    svc_.SetOriginLevel(20);
    svc_.SetLocalLevel(30);
    svc_.SetInstallNumber(3);
    svc_.SetInstallNumber(-1);  // ignored
    EXPECT_EQ(svc_.GetGlobalVersion(), 12);
    EXPECT_EQ(svc_.GetOriginVersion(), 10);
    EXPECT_EQ(svc_.GetOriginLevel(), 20);
    EXPECT_EQ(svc_.GetLocalLevel(), 30);
    EXPECT_EQ(svc_.getInstallNumber(), 3);
    EXPECT_TRUE(svc_.CheckFirstEnterGame());
    svc_.SetFirstEnterGameFlag(false);
    EXPECT_FALSE(svc_.CheckFirstEnterGame());
    // The stored number is the opposite of the flag: clearing the first-entry flag writes 1, and
    // having no record counts as a first entry.
    EXPECT_EQ(svc_.GetClientInfo("first_game"), 1);
    svc_.SetFirstEnterGameFlag(true);
    EXPECT_TRUE(svc_.CheckFirstEnterGame());
    EXPECT_FALSE(svc_.NeverDownloadSqlite());
    svc_.SetLocalLevel(40);
    svc_.OnUpdateFinish();
    EXPECT_TRUE(svc_.NeverDownloadSqlite());

    svc_.CloseAllDB();
    svc_.Reset();
    EXPECT_EQ(svc_.GetGlobalVersion(), 12) << "records survive a reopen";
    EXPECT_EQ(svc_.getInstallNumber(), 3);
}

TEST_F(ClientRecords, TempVersionWritesOnlyWhenItChanges) {
    svc_.Reset();
    {
        // The value read back is the same whether or not a write took place, so the test counts
        // log lines instead.
        LogCapture log;
        svc_.SetTempVersion(0);  // the cache starts below every version: the first set writes
        EXPECT_EQ(log.Count("[KeyPath] set tmp_version with 0"), 1u) << log.Text();
    }
    {
        LogCapture log;
        svc_.SetTempVersion(0);
        // Three sets and one write: 0 equals the cached value, 7 differs from it, and the second 7
        // is equal again. The searched text leaves off the number, so a write of either value
        // would be counted.
        svc_.SetTempVersion(7);
        svc_.SetTempVersion(7);
        EXPECT_EQ(log.Count("[KeyPath] set tmp_version with"), 1u) << log.Text();
    }
    EXPECT_EQ(svc_.GetTempVersion(), 7);
    // A second service object has a cache of its own, so its 7 has to come from the database file.
    wc::ResService other;
    other.Reset();
    EXPECT_EQ(other.GetTempVersion(), 7) << "a new run reads the record";
}

// The temporary version's cache goes with the database it was read from: a
// database opened in its place is read afresh, and setting the value the
// old one held still writes it.
TEST_F(ClientRecords, TempVersionCacheGoesWithItsDatabase) {
    svc_.Reset();
    svc_.SetTempVersion(7);
    svc_.CloseAllDB();
    fs::remove(writable_ / "pack/rawpack/update_res.zwdb");
    svc_.Reset();
    EXPECT_EQ(svc_.GetTempVersion(), 0) << "the new database holds no record";
    {
        LogCapture log;
        // A cache still holding 7 would take this for no change and skip the write, leaving the
        // new database without the record.
        svc_.SetTempVersion(7);
        EXPECT_EQ(log.Count("[KeyPath] set tmp_version with 7"), 1u) << log.Text();
    }
    svc_.CloseAllDB();
    svc_.Reset();
    EXPECT_EQ(svc_.GetTempVersion(), 7) << "the set reached the new database";
}

TEST_F(ClientRecords, KeysWithQuotesAreBound) {
    svc_.Reset();
    svc_.SetClientInfo("it's", 5);
    // Pasted into a statement, this key would end the literal and comment out the rest. Bound, it
    // is an ordinary key that returns its own 6.
    svc_.SetClientInfo("x') OR 1=1 --", 6);
    EXPECT_EQ(svc_.GetClientInfo("it's"), 5);
    EXPECT_EQ(svc_.GetClientInfo("x') OR 1=1 --"), 6);
    EXPECT_EQ(svc_.GetClientInfo("x"), 0);
    svc_.UpdateRes("/it's/a \"path\".ab", 8, "m'd5");
    EXPECT_EQ(svc_.GetLocalInfoDBResVersion("/it's/a \"path\".ab"), 8);
}

TEST_F(ClientRecords, DataDatabaseVerifiesByItsVersion) {
    svc_.Reset();
    {
        LogCapture log;
        EXPECT_FALSE(svc_.VerifyDataDB());
        EXPECT_TRUE(log.Has("Data DB Info\tdb_level[0]\tdb_version[0]\tdb_sql_level[0]")) << log.Text();
    }
    // No resource rows are needed, because the check goes by the version, here 9.
    MakeDataDb({}, 9);
    svc_.OpenDataNetDB();
    {
        LogCapture log;
        bool verified = svc_.VerifyDataDB();
        svc_.OpenDataNetDB();
        EXPECT_TRUE(verified);
        EXPECT_TRUE(log.Has("Data DB Info\tdb_level[7]\tdb_version[9]\tdb_sql_level[2]")) << log.Text();
        EXPECT_TRUE(log.Has("OpenDataNetDB\tData DB already opened."));
    }
    // Closed before the file is made anew with version 0, so that the next open reads the new one.
    svc_.CloseDataNetDB();
    EXPECT_FALSE(svc_.DataNetDbOpen());
    EXPECT_FALSE(svc_.VerifyDataDB());
    MakeDataDb({}, 0);
    svc_.OpenDataNetDB();
    EXPECT_FALSE(svc_.VerifyDataDB()) << "version 0 is not a valid data database";
}

TEST_F(ClientRecords, WorkersRecordFilesWhileTheMainThreadReads) {
    svc_.Reset();
    // Four workers with fifty files each make 200 records. Each worker has its own folder, so no
    // path is written twice and each final version is known.
    constexpr int kThreads = 4, kFiles = 50;
    std::vector<std::thread> workers;
    // t is copied because the loop changes it while earlier threads run; by reference, two workers
    // could end up in one folder.
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([this, t] {
            for (int i = 0; i < kFiles; ++i) {
                std::string p = "/w" + std::to_string(t) + "/f" + std::to_string(i) + ".ab";
                // Versions start at 1 because 0 reads as no record. The bytes are the path itself,
                // so a mixed-up file shows in the last loop.
                svc_.UpdateResData(p, i + 1, "md5", AsBytes(p));
            }
        });
    // The result is not compared, since the first file may or may not be recorded yet. The calls
    // are there to run alongside the writes.
    for (int i = 0; i < 200; ++i) svc_.GetLocalResourceStatus("/w0/f0.ab");
    for (auto& w : workers) w.join();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kFiles; ++i) {
            std::string p = "/w" + std::to_string(t) + "/f" + std::to_string(i) + ".ab";
            ASSERT_EQ(svc_.GetLocalInfoDBResVersion(p), i + 1) << p;
            ASSERT_EQ(AsText(svc_.ReadFileWithVersion(p)), p);
        }
}

}  // namespace
