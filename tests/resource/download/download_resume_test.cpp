// Large files: resumed by byte range from what is on disk, with the version
// sidecar, and never assembled from parts that do not belong together.
#include <gtest/gtest.h>

#include "tests/resource/download/DownloadFixture.h"
#include "tests/support/Servers.h"

namespace dltest {
namespace {

constexpr std::int64_t kSize = 11 * 1024 * 1024;  // above the resumable limit
constexpr std::int64_t kPart = 5242880;

class ResumeTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        body_ = Content(static_cast<std::size_t>(kSize), 9);
        Serve("pack/big.zip", body_);
        target_ = writable_ / "pack/rawpack/big.zip";
    }
    std::shared_ptr<Outcome> Fetch(bool checkMd5 = true) {
        svc_.BCheckMd5 = checkMd5;
        auto out = std::make_shared<Outcome>();
        auto r = Request("pack/big.zip", Md5Of(body_), kSize);
        r.FileType = wc::FileType::ZipFile;
        r.OutputPath = target_.string();
        r.Callback = Recorder(out);
        q_->CreateNewLoadQuest(r);
        svc_.Start();
        EXPECT_TRUE(RunUntil([&] { return out->calls == 1; }));
        return out;
    }
    void Partial(const std::string& content, const char* sidecar) {
        WriteBytes(target_, content);
        fs::path s = target_.string() + ".version";
        if (sidecar) WriteBytes(s, sidecar);
        else fs::remove(s);
    }
    std::string Range() {
        auto reqs = server_->Requests();
        return reqs.empty() ? std::string("<none>") : reqs.back().range;
    }
    std::string body_;
    fs::path target_;
};

TEST_F(ResumeTest, SidecarDecidesWhetherThePartialFileIsKept) {
    struct Case {
        const char* name;
        const char* sidecar;  // null: none
        const char* range;
        std::int64_t progressFrom;  // bytes counted before the transfer
    };
    const Case cases[] = {
        {"same version", "7", "bytes=5242880-", kPart},
        {"other version", "6", "bytes=0-", 0},
        {"no sidecar", nullptr, "bytes=0-", 0},
        {"padded version", "7\n", "bytes=0-", 0},
    };
    for (const auto& c : cases) {
        server_->ClearRequests();
        Partial(body_.substr(0, kPart), c.sidecar);
        const std::int64_t progress0 = q_->GetDownloadSizeForProgress();
        const std::int64_t speed0 = q_->GetDownloadSizeForSpeed();
        auto out = Fetch();
        EXPECT_EQ(out->last.Result, wc::DownloadResult::SUCCESS) << c.name;
        EXPECT_EQ(server_->Requests().size(), 1u) << c.name;
        EXPECT_EQ(Range(), c.range) << c.name;
        EXPECT_EQ(q_->GetDownloadSizeForProgress() - progress0, c.progressFrom + (kSize - c.progressFrom)) << c.name;
        EXPECT_EQ(q_->GetDownloadSizeForSpeed() - speed0, kSize - c.progressFrom) << c.name;
        EXPECT_TRUE(ReadBytes(target_) == body_) << c.name;
        EXPECT_FALSE(fs::exists(target_.string() + ".version")) << c.name;
        EXPECT_EQ(svc_.GetLocalInfoDBResVersion("pack/big.zip"), 7) << c.name;
    }
}

TEST_F(ResumeTest, CompleteFileOnDiskIsDecidedByItsChecksum) {
    Partial(body_, "7");
    auto out = Fetch();
    EXPECT_EQ(out->last.Result, wc::DownloadResult::SUCCESS);
    EXPECT_EQ(server_->Arrivals(), 0);
    EXPECT_TRUE(fs::exists(target_.string() + ".version"));

    // A wrong complete copy is dropped after its checksum and the retry
    // fetches the file again from byte 0.
    std::string wrong = body_;
    wrong[100] ^= 0x55;
    Partial(wrong, "7");
    out = Fetch();
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->last.Result, wc::DownloadResult::SUCCESS);
    EXPECT_EQ(server_->Arrivals(), 1);
    EXPECT_EQ(Range(), "bytes=0-");
    EXPECT_TRUE(ReadBytes(target_) == body_);
    EXPECT_EQ(svc_.GetLocalInfoDBResVersion("pack/big.zip"), 7);
}

TEST_F(ResumeTest, LocalFileLongerThanTheFileIsFetchedAgain) {
    Partial(body_ + "trailing bytes of something else", "7");
    auto out = Fetch(false);
    EXPECT_EQ(out->last.Result, wc::DownloadResult::SUCCESS);
    EXPECT_EQ(Range(), "bytes=0-");
    EXPECT_TRUE(ReadBytes(target_) == body_);
}

TEST_F(ResumeTest, ServerIgnoringRangeRestartsTheFileFromTheStart) {
    // A prefix that is not the file's: appending to it would corrupt it.
    Partial(Content(static_cast<std::size_t>(kPart), 77), "7");
    wc::ContentServer::Faults f;
    f.ignoreRange = true;
    server_->SetFaults(f);
    auto out = Fetch(false);
    EXPECT_EQ(out->last.Result, wc::DownloadResult::SUCCESS);
    EXPECT_EQ(server_->Requests().back().status, 200);
    EXPECT_EQ(Range(), "bytes=5242880-");
    EXPECT_TRUE(ReadBytes(target_) == body_);
}

TEST_F(ResumeTest, RestartedAnswerIsCheckedFromItsFirstByteAndTheOldRecordGoes) {
    // A recorded older copy, then a prefix of other bytes the server does
    // not resume from: the digest is of the whole new answer only.
    svc_.UpdateRes("pack/big.zip", 6, Md5Of("old"));
    Partial(Content(static_cast<std::size_t>(kPart), 77), "7");
    wc::ContentServer::Faults f;
    f.ignoreRange = true;
    f.dropAfter = 3000000;
    server_->SetFaults(f);
    auto out = Fetch();
    EXPECT_EQ(out->last.Result, wc::DownloadResult::FAILED);
    EXPECT_EQ(server_->Requests().size(), 4u) << "the first try and three retries";
    // The file changed under the record: no record names it now.
    EXPECT_EQ(svc_.GetLocalInfoDBResVersion("pack/big.zip"), 0);
    f.dropAfter = -1;
    server_->SetFaults(f);
    out = Fetch();
    EXPECT_EQ(out->last.Result, wc::DownloadResult::SUCCESS);
    EXPECT_EQ(server_->Requests().back().status, 200);
    EXPECT_TRUE(ReadBytes(target_) == body_);
    EXPECT_EQ(svc_.GetLocalInfoDBResVersion("pack/big.zip"), 7);
}

// A big file recovers as a small one does: retried, from the backup root,
// each try going on from the part already on disk. Here the main root is
// down and the backup root cuts the first transfer.
TEST_F(ResumeTest, CutTransferWithTheMainRootDownFinishesThroughTheBackupRoot) {
    UseRoots("http://127.0.0.1:" + std::to_string(wctest::FreeLoopbackPort()) + "/main",
             server_->BaseUrl() + "/bak");
    wc::ContentServer::Faults f;
    f.dropAfter = 3000000;
    f.count = 1;
    server_->SetFaults(f);
    auto out = Fetch();
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->last.Result, wc::DownloadResult::SUCCESS) << out->last.Error;
    const auto reqs = server_->Requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path.find("/bak/"), 0u) << reqs[0].path;
    EXPECT_EQ(reqs[0].range, "bytes=0-");
    EXPECT_EQ(reqs[1].path.find("/bak/"), 0u) << reqs[1].path;
    EXPECT_EQ(reqs[1].range, "bytes=3000000-");
    EXPECT_TRUE(ReadBytes(target_) == body_);
    EXPECT_EQ(svc_.GetLocalInfoDBResVersion("pack/big.zip"), 7);
    EXPECT_FALSE(fs::exists(target_.string() + ".version"));
}

// Every try failing: one final failure, the part kept for the next run.
TEST_F(ResumeTest, TransferCutOnEveryTryKeepsThePartForTheNextRun) {
    wc::ContentServer::Faults f;
    f.dropAfter = 1000000;
    server_->SetFaults(f);
    auto out = Fetch();
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->last.Result, wc::DownloadResult::FAILED);
    EXPECT_EQ(server_->Requests().size(), 4u);
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(target_)), 4000000) << "each try added its part";
    EXPECT_EQ(ReadBytes(target_.string() + ".version"), "7");

    server_->ClearFaults();
    out = Fetch();
    EXPECT_EQ(out->last.Result, wc::DownloadResult::SUCCESS);
    EXPECT_EQ(Range(), "bytes=4000000-");
    EXPECT_TRUE(ReadBytes(target_) == body_);
}

TEST_F(ResumeTest, StoppingTheWorkersEndsAResumableTransferAndKeepsThePart) {
    Partial(body_.substr(0, kPart), "7");
    wc::ContentServer::Faults f;
    f.delayMs = 60000;
    server_->SetFaults(f);
    svc_.BCheckMd5 = true;
    auto out = std::make_shared<Outcome>();
    auto r = Request("pack/big.zip", Md5Of(body_), kSize);
    r.FileType = wc::FileType::ZipFile;
    r.OutputPath = target_.string();
    r.Callback = Recorder(out);
    q_->CreateNewLoadQuest(r);
    svc_.Start();
    ASSERT_TRUE(RunUntil([&] { return server_->Arrivals() == 1; }));
    q_->StopDownloadThread();
    ASSERT_TRUE(RunUntil([&] { return out->calls == 1; }));
    EXPECT_EQ(out->last.Result, wc::DownloadResult::FAILED);
    EXPECT_EQ(out->last.Error, "download stopped");
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(target_)), kPart);
    EXPECT_EQ(ReadBytes(target_.string() + ".version"), "7");
    EXPECT_EQ(server_->Arrivals(), 1);
}

TEST_F(ResumeTest, ShortFileWithoutChecksumIsNotReportedAsSuccess) {
    // The list says the file is larger than what the server holds.
    Serve("pack/big.zip", body_.substr(0, static_cast<std::size_t>(kSize - 1000)));
    auto out = Fetch(false);
    EXPECT_EQ(out->last.Result, wc::DownloadResult::FAILED);
    EXPECT_FALSE(fs::exists(target_));
    EXPECT_EQ(svc_.GetLocalInfoDBResVersion("pack/big.zip"), 0);
}

}  // namespace
}  // namespace dltest
