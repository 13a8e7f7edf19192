// The batch download's counting: completions counted once, the resume list
// written after every 200th file while files remain, one batch result, and
// progress that stays a number.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/client/update/HotUpdateFixture.h"

namespace hue2e {
namespace {

// The counting tests call EachFileDownloadComplete themselves in place of real transfers, so the
// order and number of completions are exact. The progress tests call Update instead and let the
// manager find a file already on disk.
class BatchCounting : public restest::RootsTest {
protected:
    void SetUp() override {
        RootsTest::SetUp();
        svc_.Reset();
        dm_ = std::make_unique<wc::DownloadManager>(svc_, [] { return 0.0; });
        // The same version that List gives its entries, and the one GetTempVersion must return
        // once a resume list is written.
        dm_->remoteResVersion = 9;
    }
    // The manager was built over svc_, so it goes before the service is shut down.
    void TearDown() override {
        dm_.reset();
        svc_.OnDestroy();
        RootsTest::TearDown();
    }
    // Numbering starts at 1000 so that every path has four digits and text order equals numeric
    // order: List(2, 100) holds /f/1000 and /f/1001 with a total size of 200.
    static wc::DiffFileList List(int n, std::int64_t each) {
        wc::DiffFileList l;
        for (int i = 0; i < n; ++i) {
            wc::DataInfo d;
            d.version = 9;
            d.size = each;
            l.list.emplace("/f/" + std::to_string(1000 + i), d);
            l.size += each;
        }
        return l;
    }
    static wc::DownResInfo Done(const std::string& path, wc::DownloadResult r, std::int64_t size = 0) {
        wc::DownResInfo d;
        d.Path = path;
        d.size = size;
        d.Result = r;
        return d;
    }
    struct Calls {
        std::vector<std::pair<wc::DownloadResult, std::vector<std::string>>> got;
    };
    // The callback keeps a reference to c, so c has to outlive every completion that can still end
    // the batch.
    wc::DownloadAllComplete Recorder(Calls& c) {
        return [&c](wc::DownloadResult r, const std::vector<std::string>& f) { c.got.emplace_back(r, f); };
    }
    wc::ResService svc_;
    std::unique_ptr<wc::DownloadManager> dm_;
};

TEST_F(BatchCounting, EmptyBatchSucceedsAtOnceWithoutFiles) {
    Calls c;
    wc::DiffFileList empty;
    // No completion or Update follows, so the callback has to run inside this call.
    dm_->AddBatchDownload(empty, Recorder(c), wc::FileType::ZipFile);
    ASSERT_EQ(c.got.size(), 1u);
    EXPECT_EQ(c.got[0].first, wc::DownloadResult::SUCCESS);
    EXPECT_TRUE(c.got[0].second.empty());
    EXPECT_FALSE(dm_->IsDownloading());
}

TEST_F(BatchCounting, ResumeListAfterEvery200thWhileFilesRemain) {
    Calls c;
    // 450 is no multiple of 200: lists are due after files 200 and 400, and the last 50 files end
    // the batch without another.
    const auto list = List(450, 10);
    dm_->AddBatchDownload(list, Recorder(c), wc::FileType::NormalFile);
    const fs::path resume = writable_ / wc::kTmpDownloadFile;
    int n = 0;
    for (const auto& [path, info] : list.list) {
        dm_->EachFileDownloadComplete(Done(path, wc::DownloadResult::SUCCESS, info.size));
        ++n;
        if (n == 199) {
            EXPECT_FALSE(fs::exists(resume));
        }
        if (n == 200 || n == 400) {
            ASSERT_TRUE(fs::exists(resume)) << n;
            auto j = nlohmann::json::parse(ReadBytes(resume));
            // The list holds what is still to do: 250 entries and 2500 bytes after file 200, 50
            // entries and 500 bytes after file 400.
            EXPECT_EQ(j["list"].size(), static_cast<std::size_t>(450 - n)) << n;
            EXPECT_EQ(j["size"].get<std::int64_t>(), (450 - n) * 10) << n;
            EXPECT_FALSE(j["list"].contains(path)) << n;
            EXPECT_EQ(svc_.GetTempVersion(), 9);
            // Removed so that the check at 400 sees a newly written list, and the check after the
            // loop sees that the last file wrote none.
            fs::remove(resume);
        }
    }
    EXPECT_FALSE(fs::exists(resume)) << "nothing is left after the last file";
    ASSERT_EQ(c.got.size(), 1u);
    EXPECT_EQ(c.got[0].first, wc::DownloadResult::SUCCESS);
}

TEST_F(BatchCounting, SamePathCountsOnceAndEqualHashesOfOtherPathsStillCount) {
    // "BA" and "A\u00C4" hash alike over UTF-16 units (66*131+65 == 65*131+196).
    const std::string same = "A\xC3\x84";
    // Both sums are 8711. The test relies on this collision; without it, the completions below
    // would not show that paths are told apart by more than their hash.
    ASSERT_EQ(wc::DownloadManager::Hash("BA"), wc::DownloadManager::Hash(same));
    Calls c;
    wc::DiffFileList l;
    l.list.emplace("BA", wc::DataInfo{});
    l.list.emplace(same, wc::DataInfo{});
    l.list.emplace("Cc", wc::DataInfo{});
    dm_->AddBatchDownload(l, Recorder(c), wc::FileType::NormalFile);
    dm_->EachFileDownloadComplete(Done("BA", wc::DownloadResult::SUCCESS));
    // The repeat must not count. If it did, the next completion would be the third of three and
    // end the batch early; if equal hashes were taken for one path, Cc would be only the second
    // and the batch would never end.
    dm_->EachFileDownloadComplete(Done("BA", wc::DownloadResult::SUCCESS));
    dm_->EachFileDownloadComplete(Done(same, wc::DownloadResult::SUCCESS));
    EXPECT_TRUE(c.got.empty());
    dm_->EachFileDownloadComplete(Done("Cc", wc::DownloadResult::SUCCESS));
    ASSERT_EQ(c.got.size(), 1u);
}

TEST_F(BatchCounting, FirstFailureEndsTheBatchAndLateCompletionsChangeNothing) {
    Calls c;
    dm_->AddBatchDownload(List(3, 100), Recorder(c), wc::FileType::ZipFile);
    // The first failure ends the batch with its own result. The later FAILED, and the successes
    // for the remaining paths, must neither replace that result nor call back again.
    dm_->EachFileDownloadComplete(Done("/f/1000", wc::DownloadResult::MD5_NOT_MATCH));
    dm_->EachFileDownloadComplete(Done("/f/1001", wc::DownloadResult::FAILED));
    dm_->EachFileDownloadComplete(Done("/f/1001", wc::DownloadResult::SUCCESS));
    dm_->EachFileDownloadComplete(Done("/f/1002", wc::DownloadResult::SUCCESS));
    ASSERT_EQ(c.got.size(), 1u);
    EXPECT_EQ(c.got[0].first, wc::DownloadResult::MD5_NOT_MATCH);
}

TEST_F(BatchCounting, ZipBatchHandsThePacksBack) {
    Calls c;
    dm_->AddBatchDownload(List(2, 100), Recorder(c), wc::FileType::ZipFile);
    dm_->EachFileDownloadComplete(Done("/f/1001", wc::DownloadResult::SUCCESS));
    dm_->EachFileDownloadComplete(Done("/f/1000", wc::DownloadResult::SUCCESS));
    ASSERT_EQ(c.got.size(), 1u);
    // The packs come back in path order, although /f/1001 was completed first.
    EXPECT_EQ(c.got[0].second, (std::vector<std::string>{"/f/1000", "/f/1001"}));
}

TEST_F(BatchCounting, ProgressStaysANumberForSmallAndEmptyBatches) {
    Calls c;
    // Zero bytes would make a plain done/total division 0/0. The next two sizes give batches of 2
    // and 8000 bytes, both under 8 KiB. Each round starts a new batch over the unfinished one.
    for (std::int64_t each : {std::int64_t{0}, std::int64_t{1}, std::int64_t{4000}, std::int64_t{1} << 20}) {
        dm_->AddBatchDownload(List(2, each), Recorder(c), wc::FileType::NormalFile);
        const float p = dm_->Progress();
        EXPECT_FALSE(std::isnan(p)) << each;
        EXPECT_GE(p, 0.0f) << each;
        EXPECT_LE(p, 1.0f) << each;
    }
    // The last batch was two files of 1 MiB each.
    EXPECT_EQ(dm_->TotalDownSize(), 2.0f);
}

// Progress counts bytes: a file found already in place moves the bar by its
// size, in a batch under 8 KiB (whose shown sizes are 0) as in a large one.
TEST_F(BatchCounting, AFileInPlaceMovesTheBarByItsBytesWhateverTheBatchSize) {
    for (std::int64_t each : {std::int64_t{2000}, std::int64_t{1} << 20}) {
        Calls c;
        wc::DiffFileList l;
        for (const char* path : {"/f/a", "/f/b"}) {
            wc::DataInfo d;  // version 0: a copy in place needs no download
            d.size = each;
            l.list.emplace(path, d);
            l.size += each;
        }
        // The file holds 8 bytes, yet Progress must reach 0.5, so the listed size is what counts
        // and not the size on disk. /f/b stays absent, which keeps the batch open.
        Writable("/f/a", "in place");
        dm_->AddBatchDownload(l, Recorder(c), wc::FileType::NormalFile);
        EXPECT_FLOAT_EQ(dm_->Progress(), 0.0f) << each;
        // Adding the batch does not count the file in place; the bar moves only once Update has
        // looked for it.
        dm_->Update();
        EXPECT_FLOAT_EQ(dm_->Progress(), 0.5f) << each;
        EXPECT_TRUE(c.got.empty()) << each;
    }
}

// The progress line's sizes (MiB, two decimals): a batch with bytes never
// reads as 0.00, the figures round to the nearest hundredth, a list without
// its total counts its entries, and a file found in place counts as done.
TEST_F(BatchCounting, ShownSizesReportSmallBatchesAndListsWithoutATotal) {
    // Totals are for two files. 2 bytes and 4338 bytes (0.004 MiB) are raised to 0.01; 10486 bytes
    // are just over 0.01; 16000 bytes are 0.0153 and round up to 0.02; the last case is 2.0286 and
    // rounds to 2.03. Cutting off the decimals would give 0.01 and 2.02 for those two.
    struct Case {
        std::int64_t each;
        bool listTotal;
        float total;
    } cases[] = {
        {1, true, 0.01f},          {2169, true, 0.01f},           {2169, false, 0.01f},
        {5243, true, 0.01f},       {8000, true, 0.02f},           {std::int64_t{3} << 19, true, 3.0f},
        {(std::int64_t{1} << 20) + 15000, false, 2.03f},
    };
    for (const Case& k : cases) {
        Calls c;
        wc::DiffFileList l;
        for (const char* path : {"/f/a", "/f/b"}) {
            wc::DataInfo d;  // version 0: a copy in place needs no download
            d.size = k.each;
            l.list.emplace(path, d);
            // Without the total, l.size stays 0 and the manager has to add up the entries.
            if (k.listTotal) l.size += k.each;
        }
        Writable("/f/a", "in place");
        dm_->AddBatchDownload(l, Recorder(c), wc::FileType::NormalFile);
        EXPECT_FLOAT_EQ(dm_->TotalDownSize(), k.total) << k.each;
        EXPECT_FLOAT_EQ(dm_->ShowDownSize(), 0.0f) << k.each;
        dm_->Update();
        // With a total of 0.01, these two bounds leave a shown size above zero but no larger than
        // the total, even when one byte of two is done.
        EXPECT_GT(dm_->ShowDownSize(), 0.0f) << k.each;
        EXPECT_LE(dm_->ShowDownSize(), k.total) << k.each;
        EXPECT_FLOAT_EQ(dm_->Progress(), 0.5f) << k.each;
    }
}

}  // namespace
}  // namespace hue2e
