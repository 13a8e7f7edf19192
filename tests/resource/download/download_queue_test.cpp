// The queue on the main thread: keys, merging per path, promotion, callback
// order, stop, the zwdb redirection, refused paths and the silent download.
#include <gtest/gtest.h>

#include "tests/resource/download/DownloadFixture.h"

namespace dltest {
namespace {

// Checks the queue from the main thread: how requests are ordered, merged, promoted, dropped and
// refused, and how the silent download ends. Many tests queue requests with CreateNewLoadQuest
// before svc_.Start(), so that FrontQueue and BackQueue can be inspected while nothing has been
// handed over yet. After the start RunUntil carries the test on until a callback or log line shows
// the result, and a few extra Frames then expose a callback that comes twice.
TEST_F(DownloadTest, PriorityKeysOrderByPriorityThenArrival) {
    struct Case {
        int priority;
        std::uint64_t top;
    };
    // The top byte is 0xF6 plus the priority, kept to eight bits: 0xF6 + 9 = 0xFF is the last
    // value before the wrap, 0xF6 + 10 = 0x100 leaves 0x00, and 12 leaves 0x02. The wrap is what
    // puts 10 and above ahead of 0 to 9.
    const Case cases[] = {{0, 0xF6}, {3, 0xF9}, {6, 0xFC}, {9, 0xFF}, {10, 0x00}, {12, 0x02}};
    std::uint64_t n = 0;
    for (const auto& c : cases) {
        std::uint64_t key = q_->CombineLoadPriority(c.priority);
        ++n;
        EXPECT_EQ(key >> 56, c.top) << "priority " << c.priority;
        // The lower 56 bits are one arrival counter shared by all priorities, starting at 1 and
        // growing by one with each key made, so keys of equal priority still differ.
        EXPECT_EQ(key & ((std::uint64_t{1} << 56) - 1), n) << "priority " << c.priority;
    }
    // Lower priority first, first come first served within one priority,
    // 10 and above before all.
    std::uint64_t a5 = q_->CombineLoadPriority(5), b2 = q_->CombineLoadPriority(2), c5 = q_->CombineLoadPriority(5),
                  d10 = q_->CombineLoadPriority(10), e9 = q_->CombineLoadPriority(9);
    // With counters 7 to 11 the top bytes are 0x00 for d10, 0xF8 for b2, 0xFB for a5 and c5, and
    // 0xFF for e9; only between a5 (7) and c5 (9) does the counter decide.
    EXPECT_LT(d10, b2);
    EXPECT_LT(b2, a5);
    EXPECT_LT(a5, c5);
    EXPECT_LT(c5, e9);
}

TEST_F(DownloadTest, SamePathMergesIntoOneDownloadAndCallsEachCallbackOnceInOrder) {
    Serve("a/one.ab", "payload-one");
    std::vector<int> order;
    const wc::DownResInfo* seen[2] = {};
    wc::DownloadResult result = wc::DownloadResult::UNHANDLE;
    auto cb1 = wc::MakeDownloadCallback([&](const wc::DownResInfo& i) {
        order.push_back(1);
        seen[0] = &i;
        result = i.Result;
    });
    auto cb2 = wc::MakeDownloadCallback([&](const wc::DownResInfo& i) {
        order.push_back(2);
        seen[1] = &i;
    });
    q_->CreateNewLoadQuest(Request("a/one.ab", "", 0, 4));
    {
        auto r = Request("a/one.ab", "");
        r.Callback = cb1;
        q_->CreateNewLoadQuest(r);
        r.Callback = cb2;
        q_->CreateNewLoadQuest(r);
        r.Callback = cb1;  // the same callback again: still called once
        q_->CreateNewLoadQuest(r);
    }
    EXPECT_EQ(q_->FrontQueue().size(), 1u);
    svc_.Start();
    ASSERT_TRUE(RunUntil([&] { return order.size() >= 2; }));
    // Extra frames after both calls, so that a third call from the repeated cb1 would show up in
    // order.
    Frames(20);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // Both callbacks are handed the same info object, not one copy each. Only the addresses are
    // compared, as the object may be gone by now.
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(result, wc::DownloadResult::SUCCESS);
    EXPECT_EQ(server_->Requests().size(), 1u);
    EXPECT_EQ(ReadBytes(writable_ / "a/one.ab"), "payload-one");
    EXPECT_EQ(svc_.GetLocalInfoDBResVersion("a/one.ab"), 7);
}

// A main loop that waits for the queue between frames instead of spinning
// still gets every result: the wait returns for a request to hand over and
// for each result a worker delivers.
TEST_F(DownloadTest, FramesRunOnlyWhenTheQueueHasWorkStillFinishEveryDownload) {
    const char* paths[] = {"w/one.ab", "w/two.ab", "w/three.ab"};
    auto out = std::make_shared<Outcome>();
    for (const char* p : paths) {
        Serve(p, std::string("bytes of ") + p);
        auto r = Request(p, "");
        r.Callback = Recorder(out);
        q_->CreateNewLoadQuest(r);
    }
    // Requests not yet handed over are work for the next frame.
    EXPECT_TRUE(q_->WaitForWork(60000));
    svc_.Start();
    for (int frame = 0; frame < 1000 && out->calls < 3; ++frame) {
        Frame();
        // The wait is skipped once the third result is in: no more work is due then, and the loop
        // would sit out the whole time-out.
        if (out->calls < 3) q_->WaitForWork(60000);
    }
    EXPECT_EQ(out->calls, 3);
    EXPECT_EQ(out->last.Result, wc::DownloadResult::SUCCESS);
    EXPECT_TRUE(q_->Downloading().empty());
}

TEST_F(DownloadTest, BackRequestAskedUrgentlyMovesBehindEarlierFrontRequests) {
    q_->CreateNewLoadQuest(Request("f/a.ab", "", 0, 5));
    q_->CreateNewLoadQuest(Request("b/silent.ab", "", 0, 8));
    q_->CreateNewLoadQuest(Request("f/c.ab", "", 0, 5));
    ASSERT_EQ(q_->BackQueue().size(), 1u);
    // Asking again with 5 takes the entry out of the back queue and places it by this new request,
    // not by its first arrival: it was asked second, yet lands behind /f/c.ab, which came third.
    q_->CreateNewLoadQuest(Request("b/silent.ab", "", 0, 5));
    EXPECT_TRUE(q_->BackQueue().empty());
    std::vector<std::string> front;
    for (const auto& [k, v] : q_->FrontQueue()) front.push_back(v.Path);
    EXPECT_EQ(front, (std::vector<std::string>{"/f/a.ab", "/f/c.ab", "/b/silent.ab"}));
    // A later back request of a path already waiting in front changes nothing.
    q_->CreateNewLoadQuest(Request("f/a.ab", "", 0, 9));
    EXPECT_EQ(q_->FrontQueue().size(), 3u);
    EXPECT_TRUE(q_->BackQueue().empty());
}

TEST_F(DownloadTest, PathAskedWhileDownloadingGetsTheRunningResult) {
    Serve("slow.ab", "slow-bytes");
    wc::ContentServer::Faults f;
    f.delayMs = 300;
    server_->SetFaults(f);
    auto first = std::make_shared<Outcome>(), second = std::make_shared<Outcome>();
    auto r = Request("slow.ab", "");
    r.Callback = Recorder(first);
    q_->CreateNewLoadQuest(r);
    svc_.Start();
    ASSERT_TRUE(RunUntil([&] { return server_->Arrivals() == 1; }));
    ASSERT_EQ(q_->Downloading().count("/slow.ab"), 1u);
    r.Callback = Recorder(second);
    q_->CreateNewLoadQuest(r);
    // The path is already running, so the second request joins that entry and nothing is queued;
    // the single arrival at the server below confirms it.
    EXPECT_TRUE(q_->FrontQueue().empty());
    ASSERT_TRUE(RunUntil([&] { return second->calls == 1; }));
    Frames(20);
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(first->object, second->object);
    EXPECT_EQ(second->last.Result, wc::DownloadResult::SUCCESS);
    EXPECT_EQ(server_->Arrivals(), 1);
}

TEST_F(DownloadTest, BackPriorityWithoutBackgroundPoolIsServedByTheFrontPool) {
    Serve("late.ab", "late");
    auto out = std::make_shared<Outcome>();
    auto r = Request("late.ab", "", 0, 8);
    r.Callback = Recorder(out);
    q_->CreateNewLoadQuest(r);
    // Priority 8 puts the request in the back queue, and no back pool exists before a silent
    // download is started. It would wait forever if the front workers did not take back entries
    // too.
    ASSERT_EQ(q_->BackPool(), nullptr);
    svc_.Start();
    ASSERT_TRUE(RunUntil([&] { return out->calls == 1; }));
    EXPECT_EQ(out->last.Result, wc::DownloadResult::SUCCESS);
}

TEST_F(DownloadTest, StopWhileDownloadingDropsTheResultsWithoutCallbacks) {
    Serve("x.ab", "x");
    wc::ContentServer::Faults f;
    f.delayMs = 200;
    server_->SetFaults(f);
    auto out = std::make_shared<Outcome>();
    auto r = Request("x.ab", "");
    r.Callback = Recorder(out);
    q_->CreateNewLoadQuest(r);
    svc_.Start();
    ASSERT_TRUE(RunUntil([&] { return server_->Arrivals() == 1; }));
    restest::LogCapture log;
    svc_.DownloadQueue().StopDownloadOrWriteFile();
    // The worker still delivers its result after the stop. Waiting for this line proves that the
    // late result has reached the queue and found no entry, so the zero calls below are not just a
    // check made too early.
    ASSERT_TRUE(RunUntil([&] { return log.Has("not in callback queue  /x.ab"); }));
    EXPECT_EQ(out->calls, 0);
    EXPECT_TRUE(q_->Downloading().empty());
}

TEST_F(DownloadTest, SecondZwdbIsReportedAndBothTargetTheDataDatabase) {
    restest::LogCapture log;
    q_->CreateNewLoadQuest("/pack/one_data_res.zwdb", 2, nullptr);
    EXPECT_FALSE(log.Has("there are more than one zwdb to download"));
    q_->CreateNewLoadQuest("/pack/two_data_res.zwdb", 2, nullptr);
    EXPECT_TRUE(log.Has("there are more than one zwdb to download. last[/pack/one_data_res.zwdb]\tcurrent["
                        "/pack/two_data_res.zwdb]"));
    const std::string db = wc::Util::GetWritablePath(svc_.GetDataDBPath());
    ASSERT_EQ(q_->FrontQueue().size(), 2u);
    // The output path comes from the database path and not from the requested name, so both
    // entries would write to the same file.
    for (const auto& [k, v] : q_->FrontQueue()) EXPECT_EQ(v.OutputPath, db) << v.Path;
    EXPECT_EQ(q_->ZwdbResName(), "/pack/two_data_res.zwdb");
}

TEST_F(DownloadTest, PathLeavingTheWritableFolderIsRefusedAndReportedFailed) {
    // The second path goes one folder down and two up, which still ends outside; the third does
    // the same with backslashes, so they must count as separators too.
    const char* bad[] = {"../escape.ab", "a/../../escape.ab", "a\\..\\..\\escape.ab"};
    for (const char* p : bad) {
        auto out = std::make_shared<Outcome>();
        q_->CreateNewLoadQuest(p, 3, Recorder(out));
        svc_.Start();
        ASSERT_TRUE(RunUntil([&] { return out->calls == 1; })) << p;
        EXPECT_EQ(out->last.Result, wc::DownloadResult::FAILED) << p;
    }
    EXPECT_EQ(server_->Arrivals(), 0);
    EXPECT_FALSE(fs::exists(base_ / "escape.ab"));
}

// The silent download walks the priority list and the remain list, then marks
// the package full once everything arrived.
class SilentDownloadTest : public DownloadTest {
protected:
    void RemoteList(const std::vector<std::string>& paths) {
        nlohmann::json j = nlohmann::json::object();
        for (const auto& p : paths) j[p] = {{"size", 1}, {"version", 9}, {"md5", ""}};
        Writable("version/remote/android_remote_file.json", j.dump());
        svc_.ReloadRemoteVersionJson();
    }
};

TEST_F(SilentDownloadTest, DownloadsRemainListThenMarksFullPackage) {
    RemoteList({"/r/a.ab", "/r/b.ab", "/r/gui/c.ab"});
    // The path /r/a.ab stands twice: four entries for three files. The logged count of 3 and the
    // three server requests below show that the duplicate is dropped.
    Writable("version/remote/android_remain_file.json", R"(["/r/a.ab", "/r/b.ab", "/r/a.ab", "/r/gui/c.ab"])");
    for (const char* p : {"r/a.ab", "r/b.ab", "r/gui/c.ab"}) Serve(p, std::string("body of ") + p);
    int full = 0;
    q_->markFullPackage = [&] { ++full; };
    q_->BackGDownloadCntPerF = 2;
    restest::LogCapture log;
    svc_.Start();
    q_->StartDownLoadResSilence(2);
    ASSERT_NE(q_->BackPool(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return full == 1; }));
    Frames(10);
    EXPECT_EQ(full, 1);
    EXPECT_TRUE(log.Has("CheckRes ex:"));
    EXPECT_TRUE(log.Has("[keypath]silencedownload list count: 3"));
    for (const char* p : {"r/a.ab", "r/b.ab", "r/gui/c.ab"})
        EXPECT_EQ(ReadBytes(writable_ / p), std::string("body of ") + p);
    EXPECT_EQ(server_->Requests().size(), 3u);
}

TEST_F(SilentDownloadTest, AFailedFileKeepsThePackageFromBecomingFull) {
    RemoteList({"/r/a.ab", "/r/missing.ab"});
    Writable("version/remote/android_remain_file.json", R"(["/r/a.ab", "/r/missing.ab"])");
    Serve("r/a.ab", "a");
    int full = 0;
    q_->markFullPackage = [&] { ++full; };
    q_->BackGDownloadCntPerF = 1;
    svc_.Start();
    q_->StartDownLoadResSilence(1);
    // All three conditions are needed before full is checked: the failure was noted, the silent
    // run is over, and no transfer is left that could still change the outcome.
    ASSERT_TRUE(RunUntil([&] { return q_->DoNotUpToFullPkg() && !q_->SilentRunning() && q_->Downloading().empty(); }));
    Frames(20);
    EXPECT_EQ(full, 0);
    EXPECT_FALSE(q_->HasAllResDownloadCallback());
}

}  // namespace
}  // namespace dltest
