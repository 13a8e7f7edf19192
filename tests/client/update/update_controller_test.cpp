/*
 * Drives the update state machine through its states against the process-wide resource service,
 * with a recording view, a fake script reloader and set host answers around it. The fixture opens
 * a new update database, writes the packaged files and calls Init; the tests then move the machine
 * with the To... calls and step it with Frames. A state that would wait for outside work gets a
 * ScriptedListener as its body, which can move the machine on from inside an update. Outcomes are
 * read from log lines, view tips, the journal and the database, so exact log wording matters here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "client/config/ClientInfo.h"
#include "client/update/UpdateControllerEx.h"
#include "core/util/Util.h"
#include "engine/app/Application.h"
#include "native/activity/HostActivity.h"
#include "resource/ResService.h"
#include "resource/download/ResDownloadManager.h"
#include "script/LuaLoader.h"
#include "tests/client/config/ClientConfigFixture.h"
#include "tests/client/update/RecordingView.h"
#include "tests/client/update/UpdateFakes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SmallDisk.h"

namespace {

using namespace updatetest;
using wc::LoadingError;
using wc::UpdateControllerEx;
namespace sm = wc::StateMachine;
namespace fs = std::filesystem;

// Stands in for the configuration request: on its first update it acts as
// a reply would, through `reply`.
class ScriptedListener : public sm::IGameStateListner {
public:
    // Either hook may stay empty: a listener without hooks does nothing, which the tests use to
    // hold the machine in ConfigRequest.
    std::function<void()> onEnter, onUpdate;
    void OnStateEnter(sm::StateMachineState*) override {
        if (onEnter) onEnter();
    }
    void OnStateUpdate(sm::StateMachineState*, float) override {
        if (onUpdate) onUpdate();
    }
};

// The update over the real loading panel, its view the recording script.
class UpdateControllerTest : public cctest::ClientTest {
protected:
    // The first start reads the packaged files only once the machine runs, so a test may still
    // overwrite them, or attach listener bodies, after this setup and before its first To... call.
    void SetUp() override {
        ClientTest::SetUp();
        // One capture of the log lines: the test's own.
        log_.reset();
        view.Install(packaged_);
        // The host's answers: the content reachable over Wi-Fi.
        native::HostActivity::ClearAnswers();
        // Answers are kept per class, not per fixture, so they are cleared before being set here
        // and again in TearDown.
        native::HostActivity::SetAnswer(native::HostActivity::kNetworkReachableKey, "true");
        native::HostActivity::SetAnswer("IsWifiConnected", "true");
        // The configuration's local version and full-package flag live in
        // the update database of the process-wide service, the controller's:
        // a fresh one per test, a full package unless a test says otherwise.
        wc::ResService::GetInstance().Reset();
        // A closed database would read as a first start and make tests fail far from the cause. A
        // fatal failure here makes gtest skip the test body.
        ASSERT_TRUE(wc::ResService::GetInstance().InfoDbOpen());
        // Must follow the reset, because the flag is stored in the database that has just been
        // opened anew.
        wc::ClientInfo::SetIsFullPackage(true);
        // The packaged version and level the first start records.
        Packaged("version/version.txt", " 120\n");
        // The version text above has a leading space and a newline and still has to read as 120,
        // whereas "12x" in a later test must not read as a number at all.
        Packaged("version/level.txt", "40");
        // One packaged script package for the first start to copy aside.
        wc::LuaLoader::GetInstance().pak_files = {"game.pak"};
        QueueADownload();
        // The fake writes to the journal j, so each reload of the scripts can be counted there as
        // "driver.Reload".
        c.hooks.Reload = updatetest::HooksOf(reloader);
        c.Init();
    }
    // The service outlives the fixture, so its queue is stopped and its databases are closed
    // before the base class tears down its own part.
    void TearDown() override {
        native::HostActivity::ClearAnswers();
        view.Uninstall();
        svc.DownloadQueue().StopDownloadOrWriteFile();
        wc::ResService::GetInstance().CloseAllDB();
        wc::LuaLoader::DestroyInstance();
        ClientTest::TearDown();
    }
    // A download waiting in the service's queue, its workers started (none
    // of them a thread): what a stop of the downloads drops.
    void QueueADownload() {
        svc.DownloadQueue().FrontPool().Start(0);
        // With zero threads nobody takes this quest, so it stays in the front queue until the
        // downloads are stopped.
        svc.DownloadQueue().CreateNewLoadQuest("/a/one.txt", 3, nullptr);
    }
    // SetUp leaves a queued quest and a started pool, so this reads false until something has both
    // emptied the queue and stopped the pool.
    bool DownloadsStopped() {
        return svc.DownloadQueue().FrontQueue().empty() && !svc.DownloadQueue().FrontPool().Started();
    }
    // The exports of the packaged script packages, as the loader logs them.
    size_t Exports() { return log.Count("ExportLuaPak count 1"); }
    // The commits of an update on the service, as it logs them.
    size_t Commits() { return log.Count("ResService.OnUpdateFinish"); }
    // The update database closed behind the update's back: only a reset of
    // the service opens it again.
    void CloseTheDatabase() {
        svc.CloseAllDB();
        // A failed ASSERT returns from this helper only; the calling test records the failure and
        // goes on.
        ASSERT_FALSE(svc.InfoDbOpen());
    }
    // SetUp leaves the database open, so a true result proves a reset only after CloseTheDatabase.
    bool DatabaseReopened() { return svc.InfoDbOpen(); }
    // A file of the writable folder; nothing when it is missing.
    std::optional<std::string> WritableText(const std::string& relative) {
        std::ifstream in(writable_ + "/" + relative, std::ios::binary);
        // A missing file gives nullopt and an empty file an empty string, so a test can tell
        // "never written" from "written empty".
        if (!in) return std::nullopt;
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A milestone as the platform reports it without a milestone address.
    bool Milestone(const std::string& name, int code) {
        // The code is part of the searched text: ("update_res_end", 0) looks for "WebLog
        // update_res_end(0): no milestone address, nothing sent", so the right name with another
        // code does not match.
        return log.Has("WebLog " + name + "(" + std::to_string(code) + "): no milestone address, nothing sent");
    }
    // The host calls made so far with this key.
    int HostCalls(const std::string& key) {
        // Keys taken are kept in hostCalls, so a later query for another key still counts the
        // calls an earlier query collected.
        for (auto& call : native::HostActivity::TakeCalls()) hostCalls.push_back(call.key);
        return static_cast<int>(std::count(hostCalls.begin(), hostCalls.end(), key));
    }
    // The log uploads the update asked the device for.
    size_t LogUploads() { return log.Count("log upload for update_main: no platform message handler"); }
    // Frames until the controller rests or `limit` is reached.
    void Frames(int n) {
        // Runs exactly n updates with a step of 0.1 and has no early exit; a controller already at
        // rest simply receives the remaining calls.
        for (int i = 0; i < n; ++i) c.Update(0.1f);
    }
    // No first-start record was written: a first start stays one.
    bool NoFirstStartRecords() {
        // The install number alone would prove little, since a completed first start leaves it at
        // 0 too. The flag, the origin version and the origin level are what a completed first
        // start changes visibly.
        return svc.CheckFirstEnterGame() && svc.GetOriginVersion() == 0 && svc.GetOriginLevel() == 0 &&
               svc.GetClientInfo("tmp_version") == 0 && svc.getInstallNumber() == 0;
    }
    // Returns the text after the marker in log order, for example "UpdateFinish" for "Enter State:
    // UpdateFinish". A state whose body is a scripted listener writes no such line and is missing
    // from the result.
    std::vector<std::string> EnteredStates() {
        std::vector<std::string> out;
        const std::string head = "Enter State: ";
        for (const std::string& line : log.Lines()) {
            auto pos = line.find(head);
            if (pos != std::string::npos) out.push_back(line.substr(pos + head.size()));
        }
        return out;
    }

    // Declared first, so it is constructed before the other members of this class and destroyed
    // after them.
    wctest::LogCapture log;
    // The controller's resource service: the process-wide one.
    wc::ResService& svc = wc::ResService::GetInstance();
    // Has to stay above reloader, whose initialiser takes this address; members are initialised in
    // the order of their declaration.
    Journal j;
    RecordingView view;
    std::vector<std::string> hostCalls;
    std::shared_ptr<FakeReloader> reloader = std::make_shared<FakeReloader>(&j);
    UpdateControllerEx c;
    // The fixture owns the listeners; the tests hand out their addresses as state bodies.
    ScriptedListener config, download, extract;
};

TEST_F(UpdateControllerTest, InitBuildsSevenStatesInOrder) {
    const char* names[] = {"ShowLoadingPanel", "FirstTimeGame", "ConfigRequest", "FileDownload",
                           "FileExtract",      "UpdateFinish",  "UpdateError"};
    sm::GameStateMachine* m = c.Machine();
    ASSERT_NE(m, nullptr);
    // The numeric id of a state is its position in this list, so inserting or reordering a state
    // changes the ids that follow.
    for (int id = 0; id < 7; ++id) {
        EXPECT_EQ(m->GetStateNameFromId(static_cast<std::uint16_t>(id)), names[id]);
        // Only id 6, UpdateError, may be entered while it is already current. A second error needs
        // this to replace the code and text of the first one.
        EXPECT_EQ(m->FindState(static_cast<std::uint16_t>(id))->m_can_re_enter, id == 6) << names[id];
    }
    EXPECT_EQ(c.m_main_sink_name, "update_main");
    EXPECT_EQ(c.CurrentStateName(), "") << "Init enters nothing";
    EXPECT_TRUE(log.Has("Init Update StateMachine"));
    EXPECT_FALSE(c.IsUpdateError());
}

// The listeners play the configuration reply, the download and the extraction, each moving on at
// its first update. Everything else, from the first-start records to the commit and the reload, is
// the controller's own work.
TEST_F(UpdateControllerTest, FirstStartWalksEveryStateAndCommitsTheRemoteVersion) {
    wc::ClientInfo::SetIsFullPackage(true);
    // Three different versions tell the sources apart: 119 stored beforehand, 120 from the package
    // at the first start, 125 from the reply at the commit. A final 125 together with the logged
    // 120 shows that both writes took place.
    wc::ClientInfo::SetLocalResVersion(119);
    // The same line may already be in the log before the run, so the later check asks for an
    // increase over this count and not merely for its presence.
    const size_t levelWrites = log.Count("[KeyPath] set local_level with 40");
    config.onUpdate = [&] {
        // Marks that a reply was read. The store-review test reaches the finish without this mark
        // and commits no version.
        c.MarkConfigReplyTaken();
        wc::ClientInfo::remoteResVersion = 125;
        c.bHasUpdate = true;
        // Set long before it is used: the list must arrive in the extraction state's extractList,
        // which is checked after the run.
        c.SetZipFileList({"pack/a.zip"});
        c.ToFileDownload(std::string("list"), 1);
    };
    download.onUpdate = [&] { c.ToFileExtract(); };
    extract.onUpdate = [&] { c.ToUpdateFinish(); };
    c.m_config_request->body = &config;
    c.m_file_download->body = &download;
    c.m_file_extract->body = &extract;
    // False before the run, so the true value checked later has to come from this run's commit.
    ASSERT_FALSE(svc.NeverDownloadSqlite());

    // ToShowPanel enters the first state at once, but leaving it depends on this flag, so the
    // three frames below must change nothing.
    view.Panel()->IsShowComplete = false;
    c.ToShowPanel();
    Frames(3);
    EXPECT_EQ(c.CurrentStateName(), "ShowLoadingPanel") << "waits for the loading view";
    view.Panel()->IsShowComplete = true;
    Frames(10);

    EXPECT_EQ(EnteredStates(), (std::vector<std::string>{"ShowLoadingPanel", "FirstTimeGame", "UpdateFinish"}))
        << "the bodies of request, download and extraction log for themselves";
    EXPECT_EQ(c.CurrentStateName(), "UpdateFinish");
    EXPECT_EQ(std::any_cast<std::string>(c.m_file_download->DownloadList), "list");
    EXPECT_EQ(c.m_file_download->fileType, 1);
    EXPECT_EQ(c.m_file_extract->extractList, std::vector<std::string>{"pack/a.zip"});
    EXPECT_TRUE(log.Has("Quit State: ShowLoadingPanel"));
    EXPECT_TRUE(log.Has("Quit State: FirstTimeGame"));

    // First-start records from the packaged files.
    EXPECT_FALSE(svc.CheckFirstEnterGame());
    EXPECT_EQ(svc.GetOriginVersion(), 120);
    EXPECT_EQ(svc.GetOriginLevel(), 40);
    EXPECT_TRUE(log.Has("[KeyPath] set local_version with 120")) << "the packaged version, before the commit";
    EXPECT_GT(log.Count("[KeyPath] set local_level with 40"), levelWrites);
    EXPECT_EQ(svc.GetLocalLevel(), 40);
    // A first start stores the packaged version here, while a re-install stores -1, as the cases
    // of SecondRunTest show.
    EXPECT_EQ(svc.GetTempVersion(), 120);
    EXPECT_EQ(svc.getInstallNumber(), 0);
    EXPECT_EQ(Exports(), 1u);
    EXPECT_TRUE(log.Has("ExportLuaPak file game.pak"));
    EXPECT_TRUE(Milestone("FirstEnterGame", 0));
    EXPECT_TRUE(log.Has("[keypath] First Time Enter Game. origin_version[120] origin_level[40]"));
    EXPECT_TRUE(log.Has("[keypath] the user installed number is 0"));
    EXPECT_EQ(view.Tips().front(), "如果您是第一次打开游戏,请耐心等待加载");

    // The finish: version committed, scripts reloaded once, threads stopped.
    EXPECT_EQ(wc::ClientInfo::localResVersion(), 125);
    EXPECT_EQ(Commits(), 1u);
    EXPECT_TRUE(svc.NeverDownloadSqlite()) << "the commit's record";
    EXPECT_EQ(j.Count("driver.Reload"), 1);
    EXPECT_TRUE(Milestone("update_res_end", 0));
    EXPECT_TRUE(DownloadsStopped()) << "a full package downloads nothing more";
    EXPECT_EQ(view.Tips().back(), "进入游戏中..");
    EXPECT_FLOAT_EQ(view.Progress(), 1.0f);
    EXPECT_TRUE(c.isUpdateFinish);

    // Resting: the machine is no longer stepped until ToShowPanel.
    int extractUpdates = 0;
    // From here on the hook counts and no longer finishes, so the second run stays in extraction
    // until the test ends it by hand. It refers to a local variable and must not run after the
    // test body returns.
    extract.onUpdate = [&] { ++extractUpdates; };
    Frames(5);
    EXPECT_EQ(j.Count("driver.Reload"), 1);

    // A second run of the whole update in the same process.
    c.ToShowPanel();
    EXPECT_FALSE(c.isUpdateFinish);
    Frames(10);
    EXPECT_EQ(j.Count("driver.Reload"), 1) << "extraction now never finishes";
    EXPECT_GT(extractUpdates, 0);
    // The reload is counted without another frame: the work of the finish happens inside this
    // call.
    c.ToUpdateFinish();
    EXPECT_EQ(j.Count("driver.Reload"), 2);
}

TEST_F(UpdateControllerTest, PartialPackageShowsTheTopTipAndKeepsTheProgress) {
    // The packaged level is the one the first start records.
    Packaged("version/level.txt", "0");
    wc::ClientInfo::SetIsFullPackage(false);
    c.ToShowPanel();
    // No frame has run since the panel was shown, yet the first-start tip appears: going straight
    // to the finish still includes the first-start work, and its tip comes before the finish's
    // own.
    c.ToUpdateFinish();
    // The first-start tip, then the finish's on the top line.
    EXPECT_EQ(view.Tips(), (std::vector<std::string>{"如果您是第一次打开游戏,请耐心等待加载", "进入游戏中.."}));
    EXPECT_FLOAT_EQ(view.Progress(), 0.01f) << "the bar stays where the opened view put it";
    EXPECT_FALSE(DownloadsStopped()) << "a partial package goes on downloading";
}

// The stored values stand for what an earlier run left in the database; the package always holds
// version 120 and level 40. A difference in either one counts as a re-install: the install number
// goes up by one, the scripts are exported again and tmp_version becomes -1. Without a difference
// the reported number is 0, while the stored one stays as it was.
struct SecondRunCase {
    const char* name;
    int storedVersion, storedLevel, storedInstalls;
    int expectInstalls;  // reported and stored
    bool expectExport;
    int expectTmp;       // tmp_version afterwards (untouched: 777)
};

class SecondRunTest : public UpdateControllerTest, public testing::WithParamInterface<SecondRunCase> {};

TEST_P(SecondRunTest, ReinstallBookkeeping) {
    const SecondRunCase& p = GetParam();
    svc.SetFirstEnterGameFlag(false);
    svc.SetOriginVersion(p.storedVersion);
    svc.SetOriginLevel(p.storedLevel);
    svc.SetInstallNumber(p.storedInstalls);
    // 777 here and 130 below differ from what a re-install writes, so they show whether it touched
    // the fields: it turns them into -1 and 120, and an unchanged package leaves both alone.
    svc.SetTempVersion(777);
    svc.SetGlobalVersion(130);
    svc.SetLocalLevel(40);
    // Without hooks this body keeps the machine in ConfigRequest, so the bookkeeping can be
    // checked before any later state changes it.
    c.m_config_request->body = &config;
    c.ToShowPanel();
    Frames(2);
    EXPECT_EQ(c.CurrentStateName(), "ConfigRequest");
    EXPECT_TRUE(log.Has("level_in_package[40] version_in_package[120]"));
    EXPECT_TRUE(log.Has("[keypath] the user installed number is " + std::to_string(p.expectInstalls)));
    EXPECT_EQ(Exports(), p.expectExport ? 1u : 0u);
    EXPECT_EQ(svc.GetTempVersion(), p.expectTmp);
    EXPECT_FALSE(Milestone("FirstEnterGame", 0));
    if (p.expectExport) {
        EXPECT_EQ(svc.getInstallNumber(), p.expectInstalls);
        EXPECT_EQ(svc.GetOriginVersion(), 120);
        EXPECT_EQ(svc.GetOriginLevel(), 40);
        EXPECT_EQ(svc.GetGlobalVersion(), 120);
    } else {
        EXPECT_EQ(svc.getInstallNumber(), p.storedInstalls) << "the stored count stays";
        EXPECT_EQ(svc.GetGlobalVersion(), 130);
    }
}

// Traced for "newLevel": version 120 equals the packaged one, but level 20 is not 40, so the count
// goes from 0 to 1 and one export follows. "newVersion" differs by 110 against 120 and goes from 3
// to 4.
INSTANTIATE_TEST_SUITE_P(Cases, SecondRunTest,
                         testing::Values(SecondRunCase{"same", 120, 40, 3, 0, false, 777},
                                         SecondRunCase{"newVersion", 110, 40, 3, 4, true, -1},
                                         SecondRunCase{"newLevel", 120, 20, 0, 1, true, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// "12x" must be refused as a whole and not read as 12. The update still goes on to the
// configuration request, but it writes no record and exports nothing, so the next start can try
// again.
TEST_F(UpdateControllerTest, UnreadablePackagedVersionLeavesTheRecords) {
    Packaged("version/version.txt", "12x");
    c.m_config_request->body = &config;
    c.ToShowPanel();
    Frames(2);
    EXPECT_EQ(c.CurrentStateName(), "ConfigRequest");
    EXPECT_TRUE(svc.CheckFirstEnterGame()) << "still a first start next time";
    EXPECT_TRUE(NoFirstStartRecords());
    EXPECT_EQ(Exports(), 0u);
}

// What keeps the update database closed with its file left in place: a
// full disk, or storage that is not usable (the database's folder gone, a
// file in its place, as on a card taken out).
struct StorageCase {
    const char* name;
    LoadingError code;
    // True fills a small disk; false moves the database's folder away and puts a file in its
    // place.
    bool fullDisk;
};

class StorageWaitTest : public UpdateControllerTest, public testing::WithParamInterface<StorageCase> {};

// A closed update database reads as a first start: the update waits with
// the storage error instead of recording a first start and fetching
// everything again; once the storage is back a restart goes on with the
// records the file kept.
TEST_P(StorageWaitTest, TheUpdateWaitsForItsDatabase) {
    const StorageCase& p = GetParam();
    // Holds a value only in the full-disk case, and the later branches test it to choose the
    // matching way to break and to repair the storage.
    std::optional<wctest::SmallDisk> disk;
    if (p.fullDisk) {
        disk.emplace(256 * 1024);
        WC_REQUIRE_SMALL_DISK(*disk);
        // The order matters: close the databases at the old place, change the data path, let
        // Initpath take it up, and only then reset, so that the database opens on the small disk.
        svc.CloseAllDB();
        engine::Application::persistentDataPath = (disk->Path() / "w").string();
        fs::create_directories(engine::Application::persistentDataPath);
        wc::Util::Initpath();
        svc.Reset();
        ASSERT_TRUE(svc.InfoDbOpen());
    }
    // The records of a second start over the packaged version and level.
    svc.SetFirstEnterGameFlag(false);
    svc.SetOriginVersion(120);
    svc.SetOriginLevel(40);
    svc.SetInstallNumber(3);
    // Closing first leaves the records in the file and forces the Reset below to open it again,
    // which must fail once the storage is broken.
    svc.CloseAllDB();
    const fs::path folder = fs::path(wc::Util::GetWritablePath(wc::ResService::kInfoDbName)).parent_path();
    const fs::path away = folder.string() + ".away";
    if (disk) {
        disk->Fill();
    } else {
        fs::rename(folder, away);
        // The plain file takes the folder's name, so the folder cannot simply be created again
        // when the service tries to open its database.
        std::ofstream(folder) << "not a folder";
    }
    svc.Reset();
    ASSERT_FALSE(svc.InfoDbOpen());

    c.m_config_request->body = &config;
    c.ToShowPanel();
    Frames(3);
    ASSERT_TRUE(c.IsUpdateError());
    EXPECT_EQ(c.m_update_error->CurrentError(), p.code);
    EXPECT_EQ(Exports(), 0u);
    EXPECT_FALSE(log.Has("First Time Enter Game"));
    EXPECT_EQ(log.Count("Enter State: ConfigRequest"), 0u);

    if (disk) {
        disk->Free();
    } else {
        // The file has to go first, because a folder cannot be renamed onto an existing plain
        // file.
        fs::remove(folder);
        fs::rename(away, folder);
    }
    // Gaining focus in the error state restarts the update. The next check follows without a
    // frame, so the whole way to ConfigRequest runs inside this call.
    c.OnApplicationFocus(true);
    EXPECT_EQ(c.CurrentStateName(), "ConfigRequest");
    EXPECT_FALSE(svc.CheckFirstEnterGame());
    EXPECT_EQ(svc.getInstallNumber(), 3) << "neither a first start nor a re-install";
    EXPECT_TRUE(log.Has("[keypath] the user installed number is 0"));
    EXPECT_EQ(Exports(), 0u);
    EXPECT_FALSE(log.Has("First Time Enter Game"));
    svc.CloseAllDB();  // before the small disk goes
}

INSTANTIATE_TEST_SUITE_P(Causes, StorageWaitTest,
                         testing::Values(StorageCase{"fullDisk", LoadingError::LS_SPACE_NOT_ENOUGH, true},
                                         StorageCase{"folderGone", LoadingError::LS_SD_CARD_UNMOUNT, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
    LoadingError code;
    const char* defaultText;
};

class ErrorTextTest : public UpdateControllerTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorTextTest, DefaultTextLabelAndCode) {
    const ErrorCase& p = GetParam();
    c.ToShowPanel();
    c.ToUpdateError(p.code);
    EXPECT_TRUE(c.IsUpdateError());
    const int code = static_cast<int>(p.code);
    // A cancelled update is the user's own choice and is shown as an ordinary tip without a code;
    // the other codes of the table go to the error tip.
    if (p.code == LoadingError::LS_USER_CANCEL_UPDATE) {
        EXPECT_EQ(view.Tips().back(), p.defaultText);
        EXPECT_TRUE(view.ErrTips().empty());
    } else {
        ASSERT_EQ(view.ErrTips().size(), 1u);
        // The text is the message, three spaces, the label and the number in brackets: code 22
        // gives "文件下载失败   错误码(22)".
        EXPECT_EQ(view.ErrTips()[0], std::string(p.defaultText) + "   错误码(" + std::to_string(code) + ")");
    }
    EXPECT_TRUE(Milestone("update_res_error", code));
    EXPECT_GE(HostCalls("CloseProgress"), 1);
    EXPECT_TRUE(DownloadsStopped());
    EXPECT_EQ(LogUploads(), 1u);
    EXPECT_TRUE(log.Has("[Key-Path] ToUpdateError , upload log"));
    // Equals the number of rows in the table below, so a new error text needs a new row and a new
    // count here.
    EXPECT_EQ(c.m_update_error->mErrorList.size(), 15u);
}

// The numeric code forms the test name, and gtest needs unique names, so no two rows may share a
// code.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorTextTest,
    testing::Values(ErrorCase{LoadingError::LS_FILE_RELEASE_FAILED, "文件释放失败"},
                    ErrorCase{LoadingError::LS_CONFIG_FILE_ERROR, "请求配置文件失败，请检查网络"},
                    ErrorCase{LoadingError::LS_SDK_ERROR, "当前客户端版本过低，请先更新客户端"},
                    ErrorCase{LoadingError::LS_FILE_DOWNLOAD_ERROR, "文件下载失败"},
                    ErrorCase{LoadingError::LS_CONFIG_PARAMTER_ERROR, "请求配置参数错误"},
                    ErrorCase{LoadingError::LS_CONFIG_DIFF_FILE_ERROR, "差异文件生成失败"},
                    ErrorCase{LoadingError::LS_TIMEOUT, "文件下载超时"},
                    ErrorCase{LoadingError::LS_MD5_NOT_MATCH, "文件下载校验失败"},
                    ErrorCase{LoadingError::LS_EXTRACT_ERROR, "解压文件失败"},
                    ErrorCase{LoadingError::LS_PLATFORM_ERROR, "本地配置文件有误"},
                    ErrorCase{LoadingError::LS_NO_INTERNET_ERROR, "没有网络，请检查网络连接"},
                    ErrorCase{LoadingError::LS_SPACE_NOT_ENOUGH, "内存空间不足"},
                    ErrorCase{LoadingError::LS_SD_CARD_UNMOUNT, "sd卡加载失败"},
                    ErrorCase{LoadingError::LS_USER_CANCEL_UPDATE, "您取消了更新"},
                    ErrorCase{LoadingError::LS_SERVER_IS_UPDATING, "Orin正在更新，请骚等片刻再进入游戏"}),
    [](const auto& info) { return "code" + std::to_string(static_cast<int>(info.param.code)); });

TEST_F(UpdateControllerTest, ScriptTextsReplaceTheDefaults) {
    // The message and the label are replaced separately by their keys; the three spaces and the
    // number 40 are still added around them.
    view.SetTexts({{"extract_error", "Unpacking failed"}, {"error_code", "Code"}});
    c.ToShowPanel();
    c.ToUpdateError(LoadingError::LS_EXTRACT_ERROR);
    EXPECT_EQ(view.ErrTips().back(), "Unpacking failed   Code(40)");
}

TEST_F(UpdateControllerTest, SecondErrorReEntersWithTheNewCode) {
    c.ToShowPanel();
    c.ToUpdateError(LoadingError::LS_CONFIG_FILE_ERROR);
    c.ToUpdateError(LoadingError::LS_FILE_DOWNLOAD_ERROR);
    EXPECT_EQ(log.Count("Enter State: UpdateError"), 2u);
    // One quit against two entries: the first error is left before the state is entered again, and
    // the second is still current.
    EXPECT_EQ(log.Count("Quit State: UpdateError"), 1u);
    EXPECT_EQ(view.ErrTips().back(), "文件下载失败   错误码(22)");
    EXPECT_EQ(LogUploads(), 2u);
}

TEST_F(UpdateControllerTest, ForcedChangeIntoTheCurrentStateDoesNothing) {
    c.m_config_request->body = &config;
    c.ToShowPanel();
    c.Update(0.1f);
    ASSERT_EQ(c.CurrentStateName(), "ConfigRequest");
    // Comparing the size of the whole log catches any quit or enter line, whichever state it
    // names.
    const size_t before = log.Lines().size();
    c.ToConfigRequest();
    EXPECT_EQ(log.Lines().size(), before);
}

TEST_F(UpdateControllerTest, NetworkBackAfterError60Restarts) {
    c.m_config_request->body = &config;
    c.ToShowPanel();
    // Has to be "false" before the first frame, because the error state looks at the network
    // during its updates and would restart at once.
    native::HostActivity::SetAnswer(native::HostActivity::kNetworkReachableKey, "false");
    c.ToUpdateError(LoadingError::LS_NO_INTERNET_ERROR);
    // A closed database serves as the detector: only a restart resets the service and opens it
    // again.
    CloseTheDatabase();
    Frames(3);
    EXPECT_TRUE(c.IsUpdateError()) << "no network yet";
    EXPECT_FALSE(DatabaseReopened());

    native::HostActivity::SetAnswer(native::HostActivity::kNetworkReachableKey, "true");
    c.Update(0.1f);
    EXPECT_TRUE(log.Has("[KeyPath] Network back to normal, quit update error state, net type is wifi"));
    EXPECT_TRUE(DatabaseReopened());
    // The panel cleared its error tip and its bar.
    EXPECT_EQ(view.ErrTips().back(), "");
    EXPECT_EQ(view.Count("ResetPlatformProcessbar"), 1);
    EXPECT_EQ(c.CurrentStateName(), "ConfigRequest") << "through FirstTimeGame";
    EXPECT_EQ(log.Count("Enter State: FirstTimeGame"), 1u) << "the error came from the panel state";
}

// The network is reachable throughout this test, so a configuration error must not be tied to the
// network the way the no-internet error is.
TEST_F(UpdateControllerTest, OtherErrorsWaitForARestart) {
    c.ToShowPanel();
    c.ToUpdateError(LoadingError::LS_CONFIG_FILE_ERROR);
    CloseTheDatabase();
    Frames(5);
    EXPECT_TRUE(c.IsUpdateError());
    EXPECT_FALSE(DatabaseReopened());
}

// A restart needs both conditions: gaining focus outside the error state leaves the database
// closed, and losing focus inside it changes nothing.
TEST_F(UpdateControllerTest, FocusRestartsOnlyFromTheErrorState) {
    c.m_config_request->body = &config;
    c.ToShowPanel();
    c.Update(0.1f);
    CloseTheDatabase();
    c.OnApplicationFocus(true);
    EXPECT_FALSE(DatabaseReopened());

    c.ToUpdateError(LoadingError::LS_FILE_DOWNLOAD_ERROR);
    c.OnApplicationFocus(false);
    EXPECT_TRUE(c.IsUpdateError());
    c.OnApplicationFocus(true);
    EXPECT_TRUE(DatabaseReopened());
    EXPECT_EQ(c.CurrentStateName(), "ConfigRequest");
}

TEST_F(UpdateControllerTest, ShowPanelLeavesTheErrorState) {
    // Each entry of the first state lets the bar move again.
    view.Panel()->IsProcessEnd = true;
    c.ToShowPanel();
    EXPECT_FALSE(view.Panel()->IsProcessEnd);
    c.ToUpdateError(LoadingError::LS_CONFIG_FILE_ERROR);
    // Raised again by hand, so the last check cannot pass on the value that the first entry left
    // behind.
    view.Panel()->IsProcessEnd = true;
    c.ToShowPanel();
    EXPECT_EQ(c.CurrentStateName(), "ShowLoadingPanel");
    EXPECT_FALSE(view.Panel()->IsProcessEnd);
}

TEST_F(UpdateControllerTest, StoreReviewKeepsFirstStartRecordsAndCommitsNoVersion) {
    // The driver's store-review start: Init, then straight to the finish.
    c.ToUpdateFinish();
    EXPECT_EQ(c.CurrentStateName(), "UpdateFinish");
    EXPECT_FALSE(svc.CheckFirstEnterGame());
    EXPECT_EQ(svc.GetOriginVersion(), 120);
    EXPECT_EQ(svc.GetLocalLevel(), 40);
    EXPECT_EQ(Exports(), 1u);
    EXPECT_EQ(Commits(), 0u);
    EXPECT_FALSE(svc.NeverDownloadSqlite());
    EXPECT_EQ(wc::ClientInfo::localResVersion(), 120) << "no reply was read: the packaged version, no version 0";
    // The reload does not depend on a commit: the scripts are reloaded although no version was
    // committed.
    EXPECT_EQ(j.Count("driver.Reload"), 1);
    EXPECT_FALSE(log.Has("Enter State: ConfigRequest"));
}

// With no body attached, the configuration request passes on to the finish by itself. Download and
// extraction without a body end in an error instead, as the next test shows.
TEST_F(UpdateControllerTest, NoConfigurationServiceFinishesWithoutCommit) {
    wc::ClientInfo::SetLocalResVersion(120);
    c.ToShowPanel();
    Frames(4);
    EXPECT_EQ(c.CurrentStateName(), "UpdateFinish");
    EXPECT_EQ(wc::ClientInfo::localResVersion(), 120);
    EXPECT_EQ(Commits(), 0u);
    EXPECT_FALSE(svc.NeverDownloadSqlite());
    EXPECT_EQ(j.Count("driver.Reload"), 1);
    EXPECT_EQ(log.Count("Enter State: FirstTimeGame"), 1u);
}

TEST_F(UpdateControllerTest, DownloadAndExtractionWithoutWorkersRaiseTheirErrors) {
    c.ToShowPanel();
    c.ToFileDownload({}, 0);
    c.Update(0.1f);
    EXPECT_EQ(c.m_update_error->CurrentError(), LoadingError::LS_FILE_DOWNLOAD_ERROR);
    // The machine is still in the error state here; the change goes through regardless, and the
    // extraction's code then replaces the download's.
    c.ToFileExtract();
    c.Update(0.1f);
    EXPECT_EQ(c.m_update_error->CurrentError(), LoadingError::LS_EXTRACT_ERROR);
}

// Without checksums, a run whose remote version list does not read ends in
// an error and commits no version; one whose list reads commits it.
TEST_F(UpdateControllerTest, UnreadableRemoteListCommitsNoVersion) {
    // The unreadable list comes first, so the second pass starts from the error state it left and
    // also shows that a later run can still commit. Local version 5 is set again in each pass, so
    // 9 can only come from that pass's commit.
    for (bool reads : {false, true}) {
        SCOPED_TRACE(reads);
        // A partial package whose first start records version 5.
        Packaged("version/level.txt", "0");
        Packaged("version/version.txt", "5");
        wc::ClientInfo::SetIsFullPackage(false);
        wc::ClientInfo::SetLocalResVersion(5);
        wc::ClientInfo::remoteResVersion = 9;
        // Checksums are off: the list must at least parse.
        Writable("version/remote/android_remote_file.json", reads ? "{}" : "{ not a list");
        c.ToShowPanel();
        c.MarkConfigReplyTaken();
        c.ToUpdateFinish();
        Frames(2);
        EXPECT_EQ(wc::ClientInfo::localResVersion(), reads ? 9 : 5);
        EXPECT_EQ(c.CurrentStateName(), reads ? "UpdateFinish" : "UpdateError");
        if (!reads) {
            EXPECT_EQ(c.m_update_error->CurrentError(), LoadingError::LS_CONFIG_DIFF_FILE_ERROR);
        }
    }
}

// hasCurrent and hasNext say whether w4k.bytes and w4k.bytes.new exist beforehand. With the switch
// on, a current module is moved to the .new name and the status says Replace. If nothing is moved
// but a .new file is waiting, the status says Update, even with the switch off. With neither file,
// or when the update is skipped, no status is written.
struct LogicModuleCase {
    const char* name;
    bool skipUpdate, openDllUpdate, hasCurrent, hasNext;
    const char* expectStatus;  // "" = no status file written
    bool expectMoved;
};

class LogicModuleTest : public UpdateControllerTest, public testing::WithParamInterface<LogicModuleCase> {};

TEST_P(LogicModuleTest, StatusAndFiles) {
    const LogicModuleCase& p = GetParam();
    const std::string cur = "misc/android/w4k.bytes", next = "misc/android/w4k.bytes.new";
    if (p.hasCurrent) Writable(cur, "current");
    // The two files differ in content, so the checks can tell which of them ended up under the
    // .new name.
    if (p.hasNext) Writable(next, "old next");
    Packaged("version/version.txt", "5");  // the first start's version
    wc::ClientInfo::bSkipUpdate = p.skipUpdate;
    wc::ClientInfo::IsOpenDllUpdate = p.openDllUpdate;
    wc::ClientInfo::SetLocalResVersion(5);
    wc::ClientInfo::remoteResVersion = 9;
    c.ToShowPanel();
    c.MarkConfigReplyTaken();
    // No frame is run after this call, so the files, the status and the commit must all be done
    // when it returns.
    c.ToUpdateFinish();

    const std::optional<std::string> status = WritableText("dll_status.txt");
    if (*p.expectStatus == 0) {
        EXPECT_FALSE(status);
    } else {
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, p.expectStatus);
    }
    if (p.expectMoved) {
        EXPECT_FALSE(WritableText(cur));
        // The moved module replaces an older .new file: the content must be "current" and no
        // longer "old next".
        EXPECT_EQ(WritableText(next), "current");
    } else {
        EXPECT_EQ(WritableText(cur), p.hasCurrent ? std::optional<std::string>("current") : std::nullopt);
        EXPECT_EQ(WritableText(next), p.hasNext ? std::optional<std::string>("old next") : std::nullopt);
    }
    // Skipping the update wins over the reply mark: the version stays 5 and nothing is committed,
    // although a reply counts as taken.
    EXPECT_EQ(wc::ClientInfo::localResVersion(), p.skipUpdate ? 5 : 9);
    EXPECT_EQ(Commits(), p.skipUpdate ? 0u : 1u);
    EXPECT_EQ(svc.NeverDownloadSqlite(), !p.skipUpdate);
}

// The status text is compared character by character, so line breaks, the four-space indent and
// the order of the two keys are part of the expectation.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogicModuleTest,
    testing::Values(
        LogicModuleCase{"newModule", false, true, true, true, "{\n    \"Replace\": true,\n    \"Update\": false\n}", true},
        LogicModuleCase{"pendingNext", false, false, true, true, "{\n    \"Replace\": false,\n    \"Update\": true\n}", false},
        LogicModuleCase{"switchOnNoModule", false, true, false, true, "{\n    \"Replace\": false,\n    \"Update\": true\n}", false},
        LogicModuleCase{"nothing", false, true, false, false, "", false},
        LogicModuleCase{"skipped", true, true, true, true, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
