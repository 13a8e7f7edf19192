// The pack unzipper over a real update database and writable folder.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/client/update/HotUpdateFixture.h"

namespace hue2e {
namespace {

using Result = wc::ZipLoader::UnzipResult;

class ZipLoaderTest : public restest::RootsTest {
protected:
    void SetUp() override {
        RootsTest::SetUp();
        svc_.Reset();
        loader_ = std::make_unique<wc::ZipLoader>(svc_);
    }
    void TearDown() override {
        loader_.reset();
        svc_.OnDestroy();
        RootsTest::TearDown();
    }
    // The remote list names each file at version 5 with its checksum.
    void Remote(const std::vector<std::pair<std::string, std::string>>& files) {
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
    svc_.UpdateRes("/ui/a.lua", 5, Md5Of("new"));
    Writable("ui/a.lua", "kept");
    ASSERT_TRUE(MakeZip(writable_ / "pack/p.zip", {{"ui/a.lua", "new"}}));
    EXPECT_EQ(Run({"pack/p.zip"}), Result::Success);
    EXPECT_EQ(ReadBytes(writable_ / "ui/a.lua"), "kept");
}

TEST_F(ZipLoaderTest, ChecksumMismatchKeepsTheOldFileAndGoesOn) {
    Remote({{"/a.txt", "expected"}, {"/b.txt", "bee"}});
    Writable("a.txt", "old");
    ASSERT_TRUE(MakeZip(writable_ / "pack/p.zip", {{"a.txt", "tampered"}, {"b.txt", "bee"}}));
    svc_.BCheckMd5 = true;
    EXPECT_EQ(Run({"pack/p.zip"}), Result::ResMd5Error);
    EXPECT_EQ(ReadBytes(writable_ / "a.txt"), "old");
    EXPECT_EQ(ReadBytes(writable_ / "b.txt"), "bee");
    EXPECT_FALSE(fs::exists(writable_ / "a.txt.unzip_tmp"));
}

TEST_F(ZipLoaderTest, PacksNamingPlacesOutsideTheFolderAreRefusedWhole) {
    const char* names[] = {"../evil.txt", "ok/../../evil.txt", "..\\evil.txt", "a/..\\..\\evil.txt"};
    for (const char* name : names) {
        Remote({{"/ok.txt", "ok"}, {"/evil.txt", "evil"}});
        ASSERT_TRUE(MakeZip(writable_ / "pack/evil.zip", {{"ok.txt", "ok"}, {name, "evil"}}));
        EXPECT_EQ(Run({"pack/evil.zip"}), Result::UnzipError) << name;
        EXPECT_FALSE(fs::exists(writable_ / "ok.txt")) << name;
        EXPECT_FALSE(fs::exists(base_ / "evil.txt")) << name;
        EXPECT_FALSE(fs::exists(writable_.parent_path() / "evil.txt")) << name;
    }
}

TEST_F(ZipLoaderTest, MissingOrBrokenPackStopsTheRequest) {
    Remote({{"/x.txt", "x"}});
    Writable("pack/broken.zip", "PK\x03\x04 not really a zip");
    ASSERT_TRUE(MakeZip(writable_ / "pack/good.zip", {{"x.txt", "x"}}));
    EXPECT_EQ(Run({"pack/none.zip", "pack/good.zip"}), Result::UnzipError);
    EXPECT_FALSE(fs::exists(writable_ / "x.txt")) << "the packs after a failed one are not opened";
    EXPECT_EQ(Run({"pack/broken.zip"}), Result::UnzipError);
    EXPECT_EQ(Run({"../outside.zip"}), Result::UnzipError);
}

TEST_F(ZipLoaderTest, WorkerHandsResultsBackThroughTheFinishedQueue) {
    Remote({{"/x.txt", "x"}});
    ASSERT_TRUE(MakeZip(writable_ / "pack/good.zip", {{"x.txt", "x"}}));
    std::vector<std::pair<int, Result>> got;
    const int first = loader_->UnzipFile({"pack/good.zip"}, [&](Result r) { got.emplace_back(0, r); });
    const int second = loader_->UnzipFile({"pack/none.zip"}, [&](Result r) { got.emplace_back(1, r); });
    EXPECT_EQ(second, first + 1);
    for (int i = 0; i < 5000 && got.size() < 2; ++i) {
        loader_->DrainFinished();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(0, Result::Success));
    EXPECT_EQ(got[1], std::make_pair(1, Result::UnzipError));
}

}  // namespace
}  // namespace hue2e
