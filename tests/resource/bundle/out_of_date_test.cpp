// With resources fetched on demand, an out-of-date bundle is downloaded from
// the content server program (started here on loopback) before it loads;
// its batches hear of it once, and the downloading count covers the wait.
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/assets/TextAsset.h"
#include "resource/download/ResDownloadManager.h"
#include "tests/resource/bundle/BundleFixture.h"
#include "tests/support/Servers.h"

namespace bundletest {
namespace {

namespace fs = std::filesystem;

class OutOfDateTest : public BundleTest {
protected:
    void SetUp() override {
        BundleTest::SetUp();
        WWWLoader::Backend() = wc::BundleLoadBackend::Default();
        srv_ = base_ / "srv";
        fs::create_directories(srv_ / "main");
        fs::create_directories(srv_ / "bak");
        const std::string exe = std::string(WC_BINARY_DIR) + "/apps/wcontent/wcontent";
        ASSERT_TRUE(server_.Spawn({exe, "--root", srv_.string(), "--port", "0"}, true));
        const std::string line = server_.Line();
        ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
        const std::string base = "http://127.0.0.1:" + std::to_string(std::atoi(line.c_str() + 5));
        wc::Util::hooks.resRoots = [base] {
            wc::Util::ResRoots r;
            r.resRoot = base + "/main";
            r.resRootBak = base + "/bak";
            r.remoteResVersion = 5;
            return r;
        };
        BatchManager::hooks.playResDownload = [] { return true; };
        svc().BResReadOutSide = false;
        svc().Reset();
        svc().Start();
    }
    void TearDown() override {
        svc().OnDestroy();
        svc().ClearList();
        svc().CloseAllDB();
        wc::Util::hooks.resRoots = nullptr;
        BundleTest::TearDown();
    }
    static wc::ResService& svc() { return wc::ResService::GetInstance(); }

    // The remote list names each path at version 9.
    void RemoteList(const std::vector<std::string>& paths) {
        nlohmann::json j = nlohmann::json::object();
        for (const auto& p : paths) j[p] = {{"size", 1}, {"version", 9}, {"md5", ""}};
        Writable("version/remote/android_remote_file.json", j.dump());
        svc().ReloadRemoteVersionJson();
    }
    void Serve(const std::string& url, const std::vector<std::uint8_t>& bytes) {
        for (const char* root : {"main", "bak"})
            restest::WriteBytes(srv_ / root / Rel(url), std::string(bytes.begin(), bytes.end()));
    }
    // Frames with the download queue's drain, until done() or ~20 s.
    template <class F> bool FramesUntil(F done) {
        for (int i = 0; i < 4000; ++i) {
            svc().Update(0.016f);
            Frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    fs::path srv_;
    wctest::Child server_;
};

TEST_F(OutOfDateTest, BundleIsFetchedBeforeItLoads) {
    const std::string url = "/assetbundle/android/fresh.mirel3d";
    Serve(url, TextBundle("fresh", "from the server"));
    RemoteList({url});
    ASSERT_TRUE(svc().CheckIsNeedUpdate(url));

    BatchManager& mgr = BatchManager::instance();
    Recorded a;
    WWWLoaderBatch* batch = Open(a, true, false);
    WWWLoader* loader = Add(batch, url);
    EXPECT_EQ(a.notFound, 1);  // before the download is queued
    EXPECT_EQ(mgr.wwwDownloadingAssetCnt(), 1);
    EXPECT_TRUE(loader->isDownloading());
    Recorded late;
    WWWLoaderBatch* joined = Open(late, true, false);
    Add(joined, url);  // joins while downloading: no not-found call of its own
    batch->CmpInsertElementToBatch();
    joined->CmpInsertElementToBatch();

    ASSERT_TRUE(FramesUntil([&] { return a.calls == 1 && late.calls == 1; }));
    EXPECT_TRUE(a.valid);
    EXPECT_TRUE(late.valid);
    EXPECT_EQ(a.notFound, 1);
    EXPECT_EQ(late.notFound, 0);
    EXPECT_EQ(mgr.wwwDownloadingAssetCnt(), 0);
    auto text = std::dynamic_pointer_cast<engine::TextAsset>(loader->Load("text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "from the server");
}

TEST_F(OutOfDateTest, FailedDownloadFailsTheLoaderWithAWarning) {
    const std::string url = "/assetbundle/android/gone.mirel3d";
    RemoteList({url});  // listed, but the server has no such file
    wctest::LogCapture log;
    Recorded a;
    WWWLoaderBatch* batch = Open(a, true);
    Add(batch, url);
    batch->CmpInsertElementToBatch();
    ASSERT_TRUE(FramesUntil([&] { return a.calls == 1; }));
    EXPECT_FALSE(a.valid);
    EXPECT_EQ(a.notFound, 1);
    EXPECT_EQ(BatchManager::instance().wwwDownloadingAssetCnt(), 0);
    EXPECT_TRUE(log.Has("Download Resource Failed: " + url)) << log.Text();
}

// A loader given up while its download runs is pooled at once: the
// downloading count drops with it, and the download finishing later does
// nothing to the loader's next rental.
TEST_F(OutOfDateTest, DownloadOfAPooledLoaderNeverLandsOnItsNextRental) {
    const std::string url = "/assetbundle/android/slow.mirel3d";
    Serve(url, TextBundle("slow", "old rental"));
    RemoteList({url});
    BatchManager& mgr = BatchManager::instance();
    Recorded gaveUp;
    WWWLoaderBatch* b1 = Open(gaveUp, true);
    WWWLoader* loader = Add(b1, url);
    b1->CmpInsertElementToBatch();
    ASSERT_TRUE(loader->isDownloading());
    b1->SetBatchRefCount(0);
    Frame();  // freed and swept before the download result is drained
    EXPECT_EQ(mgr.wwwDownloadingAssetCnt(), 0);
    EXPECT_EQ(mgr.FindLoader(url), nullptr);

    const std::string local = Url(7);
    const std::vector<std::uint8_t> fresh = TextBundle("local", "new rental");
    Writable(local, std::string(fresh.begin(), fresh.end()));
    svc().UpdateRes(local, 1, "");  // recorded as the writable copy
    Recorded next;
    WWWLoaderBatch* b2 = Open(next, true, false);
    ASSERT_EQ(Add(b2, local, AssetPRI::DownloadPRI_Low), loader);
    b2->CmpInsertElementToBatch();
    // The old download arrives (the file is written) while the new load runs.
    ASSERT_TRUE(FramesUntil([&] { return fs::exists(writable_ / Rel(url)) && next.calls == 1; }));
    Frames(5);
    EXPECT_EQ(next.calls, 1);
    EXPECT_TRUE(next.valid);
    EXPECT_EQ(gaveUp.calls, 0);
    auto text = std::dynamic_pointer_cast<engine::TextAsset>(loader->Load("text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "new rental");
    EXPECT_EQ(mgr.wwwDownloadingAssetCnt(), 0);
}

}  // namespace
}  // namespace bundletest
