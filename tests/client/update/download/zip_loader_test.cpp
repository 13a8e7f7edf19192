// The pack unzipper over a real update database and writable folder.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include <sqlite3.h>

#include "tests/client/update/HotUpdateFixture.h"

namespace hue2e {
namespace {

using Result = wc::ZipLoader::UnzipResult;

// Run unzips on the test's own thread and returns the result directly; the last two tests go
// through UnzipFile and its worker instead.
class ZipLoaderTest : public restest::RootsTest {
protected:
    void SetUp() override {
        RootsTest::SetUp();
        svc_.Reset();
        loader_ = std::make_unique<wc::ZipLoader>(svc_);
    }
    void TearDown() override {
        // The worker uses the service and its databases, so the loader goes first.
        loader_.reset();
        svc_.OnDestroy();
        RootsTest::TearDown();
    }
    // The remote list names each file at version 5 with its checksum.
    void Remote(const std::vector<std::pair<std::string, std::string>>& files) {
        // Paths in the list start with a slash, while the entry names inside the packs do not; the
        // loader has to match the two forms.
        nlohmann::json j = nlohmann::json::object();
        for (const auto& [path, content] : files)
            j[path] = {{"version", 5}, {"md5", Md5Of(content)}, {"size", content.size()}};
        Writable("version/remote/android_remote_file.json", j.dump());
        svc_.ReloadRemoteVersionJson();
    }
    Result Run(std::vector<std::string> packs) {
        wc::ZipLoader::UnzipRequest r;
        r.FileList = std::move(packs);
        loader_->Unzip(r);
        return r.Result;
    }
    wc::ResService svc_;
    std::unique_ptr<wc::ZipLoader> loader_;
};

TEST_F(ZipLoaderTest, EntriesAreWrittenAndRecorded) {
    const std::string a = "alpha", b = Content(300000, 3);
    Remote({{"/ui/a.lua", a}, {"/deep/er/b.bin", b}});
    // The pack has a folder entry for ui/ but none for deep/er/, so the loader must accept the one
    // and create the other itself.
    ASSERT_TRUE(MakeZip(writable_ / "pack/p.zip", {{"ui/", ""}, {"ui/a.lua", a}, {"deep/er/b.bin", b}}));
    svc_.BCheckMd5 = true;
    EXPECT_EQ(Run({"pack/p.zip"}), Result::Success);
    EXPECT_EQ(ReadBytes(writable_ / "ui/a.lua"), a);
    EXPECT_EQ(ReadBytes(writable_ / "deep/er/b.bin"), b);
    EXPECT_EQ(svc_.GetLocalResVersion("/deep/er/b.bin"), 5);
    EXPECT_TRUE(fs::exists(writable_ / "pack/p.zip")) << "the pack stays";
}

TEST_F(ZipLoaderTest, UpToDateEntriesAreSkippedAndTheResultIsSuccess) {
    Remote({{"/ui/a.lua", "new"}});
    // The local record already has the remote list's version 5, so the entry is skipped. The file
    // on disk deliberately differs from the pack's content, so that an overwrite would show.
    svc_.UpdateRes("/ui/a.lua", 5, Md5Of("new"));
    Writable("ui/a.lua", "kept");
    ASSERT_TRUE(MakeZip(writable_ / "pack/p.zip", {{"ui/a.lua", "new"}}));
    EXPECT_EQ(Run({"pack/p.zip"}), Result::Success);
    EXPECT_EQ(ReadBytes(writable_ / "ui/a.lua"), "kept");
}

TEST_F(ZipLoaderTest, ChecksumMismatchKeepsTheOldFileAndGoesOn) {
    Remote({{"/a.txt", "expected"}, {"/b.txt", "bee"}});
    Writable("a.txt", "old");
    // "tampered" is as long as "expected", 8 bytes, so the entry passes the size limit and only
    // the checksum can reject it.
    ASSERT_TRUE(MakeZip(writable_ / "pack/p.zip", {{"a.txt", "tampered"}, {"b.txt", "bee"}}));
    svc_.BCheckMd5 = true;
    // A checksum mismatch is reported at the end but does not stop the pack: b.txt, which comes
    // after the bad entry, is still written.
    EXPECT_EQ(Run({"pack/p.zip"}), Result::ResMd5Error);
    EXPECT_EQ(ReadBytes(writable_ / "a.txt"), "old");
    EXPECT_EQ(ReadBytes(writable_ / "b.txt"), "bee");
    EXPECT_FALSE(fs::exists(writable_ / "a.txt.unzip_tmp"));
}

TEST_F(ZipLoaderTest, PacksNamingPlacesOutsideTheFolderAreRefusedWhole) {
    const char* names[] = {"../evil.txt", "ok/../../evil.txt", "..\\evil.txt", "a/..\\..\\evil.txt"};
    for (const char* name : names) {
        Remote({{"/ok.txt", "ok"}, {"/evil.txt", "evil"}});
        // The harmless entry comes first. That it is not written either shows that the names are
        // checked before anything is extracted.
        ASSERT_TRUE(MakeZip(writable_ / "pack/evil.zip", {{"ok.txt", "ok"}, {name, "evil"}}));
        EXPECT_EQ(Run({"pack/evil.zip"}), Result::UnzipError) << name;
        EXPECT_FALSE(fs::exists(writable_ / "ok.txt")) << name;
        EXPECT_FALSE(fs::exists(base_ / "evil.txt")) << name;
        EXPECT_FALSE(fs::exists(writable_.parent_path() / "evil.txt")) << name;
    }
}

// An entry longer than the remote list says is refused as soon as it passes
// that size: a small pack cannot fill the disk.
TEST_F(ZipLoaderTest, EntryPastItsListedSizeIsRefused) {
    Remote({{"/big.bin", "small"}});
    Writable("big.bin", "old");
    // The list allows 5 bytes, the length of "small", while the entry unpacks to 4 MiB of zeros
    // that compress to under 100000 bytes.
    ASSERT_TRUE(MakeZip(writable_ / "pack/bomb.zip", {{"big.bin", std::string(4 << 20, '\0')}}));
    EXPECT_LT(fs::file_size(writable_ / "pack/bomb.zip"), 100000u);
    EXPECT_EQ(Run({"pack/bomb.zip"}), Result::UnzipError);
    EXPECT_EQ(ReadBytes(writable_ / "big.bin"), "old");
    // Data is first written beside the target under this suffix, so a refused entry leaves the old
    // file whole and must not leave its partial copy behind.
    EXPECT_FALSE(fs::exists(writable_ / "big.bin.unzip_tmp"));
}

TEST_F(ZipLoaderTest, MissingOrBrokenPackStopsTheRequest) {
    Remote({{"/x.txt", "x"}});
    // Starts with the signature of a zip entry header, so a check of the first bytes alone would
    // take it for a pack.
    Writable("pack/broken.zip", "PK\x03\x04 not really a zip");
    ASSERT_TRUE(MakeZip(writable_ / "pack/good.zip", {{"x.txt", "x"}}));
    EXPECT_EQ(Run({"pack/none.zip", "pack/good.zip"}), Result::UnzipError);
    EXPECT_FALSE(fs::exists(writable_ / "x.txt")) << "the packs after a failed one are not opened";
    EXPECT_EQ(Run({"pack/broken.zip"}), Result::UnzipError);
    // The pack's own path is held to the writable folder, like the names inside it.
    EXPECT_EQ(Run({"../outside.zip"}), Result::UnzipError);
}

TEST_F(ZipLoaderTest, WorkerHandsResultsBackThroughTheFinishedQueue) {
    Remote({{"/x.txt", "x"}});
    ASSERT_TRUE(MakeZip(writable_ / "pack/good.zip", {{"x.txt", "x"}}));
    std::vector<std::pair<int, Result>> got;
    // The callbacks run from DrainFinished on this thread, so got needs no lock.
    const int first = loader_->UnzipFile({"pack/good.zip"}, [&](Result r) { got.emplace_back(0, r); });
    const int second = loader_->UnzipFile({"pack/none.zip"}, [&](Result r) { got.emplace_back(1, r); });
    EXPECT_EQ(second, first + 1);
    // Waits at least five seconds before giving up, so a worker that never finishes fails the size
    // check below instead of hanging the test.
    for (int i = 0; i < 5000 && got.size() < 2; ++i) {
        loader_->DrainFinished();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(0, Result::Success));
    EXPECT_EQ(got[1], std::make_pair(1, Result::UnzipError));
}

// Quit while a pack is being extracted: the quit sequence stops the worker
// and waits for it before the databases close, so every file written has its
// record and no file is written after.
TEST_F(ZipLoaderTest, QuitDuringExtractionLeavesRecordsMatchingTheFiles) {
    std::vector<std::pair<std::string, std::string>> entries, remote;
    // 400 files of 20000 bytes give the worker enough to do that Stop arrives midway. Each file
    // has its own seed, so content written under the wrong name would be noticed.
    for (int i = 0; i < 400; ++i) {
        const std::string name = "many/f" + std::to_string(i) + ".bin";
        entries.emplace_back(name, Content(20000, static_cast<unsigned>(i + 1)));
        remote.emplace_back("/" + name, entries.back().second);
    }
    Remote(remote);
    ASSERT_TRUE(MakeZip(writable_ / "pack/many.zip", entries));
    bool finished = false;
    loader_->UnzipFile({"pack/many.zip"}, [&](Result) { finished = true; });
    for (int i = 0; i < 5000 && !fs::exists(writable_ / "many/f0.bin"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Extraction has certainly begun here, which also guarantees at least one file for the count
    // at the end.
    ASSERT_TRUE(fs::exists(writable_ / "many/f0.bin"));

    // The quit sequence's order: the worker, then the service.
    EXPECT_TRUE(loader_->Stop(std::chrono::seconds(10)));
    // Closing the service first could leave the worker writing a file whose record can no longer
    // be stored.
    svc_.OnDestroy();
    // Gives a worker that was still running time to write, so that a late file would show up below
    // without a record.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    loader_->DrainFinished();
    EXPECT_FALSE(finished) << "a stopped request reports nothing";

    std::map<std::string, std::string> records;
    sqlite3* db = nullptr;
    // Opens the database file directly, after the service has let go of it, to see what was really
    // stored.
    ASSERT_EQ(sqlite3_open((writable_ / wc::ResService::kInfoDbName).string().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT path, md5 FROM update_file_info", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
        records[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    // sqlite3_close refuses to close a connection that still has an open statement.
    sqlite3_finalize(st);
    sqlite3_close(db);

    int extracted = 0;
    for (const auto& [name, content] : entries) {
        const bool file = fs::exists(writable_ / name);
        const auto record = records.find("/" + name);
        // Fails both ways: for a file without a record and for a record without a file.
        EXPECT_EQ(file, record != records.end()) << name;
        if (file) {
            ++extracted;
            EXPECT_EQ(ReadBytes(writable_ / name), content) << name;
            if (record != records.end()) {
                EXPECT_EQ(record->second, Md5Of(content)) << name;
            }
        }
        EXPECT_FALSE(fs::exists(writable_ / (name + ".unzip_tmp"))) << name;
    }
    EXPECT_GT(extracted, 0);
    // If all 400 files were there, the stop came too late and the test would have shown nothing
    // about an interrupted extraction.
    EXPECT_LT(extracted, 400) << "stopped before the end";
}

}  // namespace
}  // namespace hue2e
