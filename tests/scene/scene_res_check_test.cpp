// The resource check of a scene change against a real version database: with
// checkType None only the files the scene named are checked, whatever else the
// update left out of date.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "resource/FileHelperEx.h"
#include "resource/ResService.h"
#include "tests/scene/SceneChangeFixture.h"

namespace {

namespace fs = std::filesystem;

// The update's remote list says every file is at version 5; the local
// database holds "current" at 5 and "stale" at 4; "absent" was never fetched.
class SceneResCheckTest : public scenetest::SceneChangeTest {
protected:
    void SetUp() override {
        SceneChangeTest::SetUp();
        base_ = fs::temp_directory_path() / ("wc_scene_res_" + std::to_string(::getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_ / "w");
        fs::create_directories(base_ / "p");
        engine::Application::persistentDataPath = (base_ / "w").string();
        engine::Application::streamingAssetsPath = (base_ / "p").string();
        wc::WebGL_Confing::IsWebglRuntime = false;
        wc::Util::Initpath();
        wc::FileHelperEx::SetPackagedReader([](const std::string&) { return std::optional<wc::Bytes>{}; });
        nlohmann::json remote = nlohmann::json::object();
        for (const char* name : {"current", "stale", "absent", "gui/stale_ui", "far/stale"})
            remote[Path(name)] = {{"size", 100}, {"version", 5}, {"md5", "0123456789abcdef0123456789abcdef"}};
        wc::FileHelperEx::Instance().WriteAllText("version/remote/android_remote_file.json", remote.dump());
        Svc().Reset();
        Svc().ReloadRemoteVersionJson();
        Svc().UpdateRes(Path("current"), 5, "0123456789abcdef0123456789abcdef");
        Svc().UpdateRes(Path("stale"), 4, "old");
        // What the update could not fetch, scene files or not.
        Svc().remainFileList = std::vector<std::string>{Path("gui/stale_ui"), Path("far/stale")};
        wc::SceneHooks::sceneResDownload = [] { return true; };
        Helper().checkType = wc::TerrainHelper::ResCheckType::None;
    }
    void TearDown() override {
        Svc().remainFileList.reset();
        Svc().CloseAllDB();
        std::error_code ec;
        fs::remove_all(base_, ec);
        // No list left: later tests see no remote versions.
        Svc().ReloadRemoteVersionJson();
        wc::FileHelperEx::SetPackagedReader({});
        SceneChangeTest::TearDown();
    }
    static wc::ResService& Svc() { return wc::ResService::GetInstance(); }
    static std::string Path(const std::string& name) { return wc::Util::NormalizePath(wc::Util::GetAssetPath(name)); }

    fs::path base_;
};

TEST_F(SceneResCheckTest, CheckTypeNoneChecksOnlyTheScenesOwnFiles) {
    struct Case {
        const char* what;
        std::vector<std::string> sceneFiles;
        std::vector<std::string> toFetch;  // empty: the check finishes inside the call
    };
    const Case cases[] = {
        {"nothing named", {}, {}},
        {"only current files named", {"current"}, {}},
        {"an out-of-date and a missing file named", {"current", "stale", "absent"}, {"stale", "absent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Helper().mTmpResEnsureList.clear();
        for (const std::string& f : c.sceneFiles) Helper().AddSceneResInfo(f);
        Helper().ChangeScene("m", "m", false, nullptr, nullptr, Rec("p"), Rec("t"));
        TakeLog();
        Helper().mResDownloadFinish = false;
        Helper().DownloadSceneRes(wc::ScriptCallback(Rec("done")));
        std::vector<std::string> expected;
        for (const std::string& f : c.toFetch) expected.push_back(Path(f));
        // The update's remaining files are left to the silent download.
        EXPECT_EQ(Helper().mLocalResEnsureList, expected);
        if (c.toFetch.empty()) {
            EXPECT_EQ(TakeLog(),
                      "t terrain_check_res,p DownloadSceneRes,t scene_loading_finish,p DownloadSceneResComplete,done");
            EXPECT_TRUE(Helper().mResDownloadFinish);
        } else {
            EXPECT_EQ(TakeLog(), "t terrain_check_res,p DownloadSceneRes,t terrain_download_res");
            EXPECT_FALSE(Helper().mResDownloadFinish);
        }
        EXPECT_FALSE(Helper().mDownloadingRes);
        Helper().loadingEnd();
        TakeLog();
    }
}

}  // namespace
