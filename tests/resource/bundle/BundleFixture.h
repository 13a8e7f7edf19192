#pragma once
// A clean engine and batch manager per test, resources in the writable
// folder, and a load back end the test drives by hand: each load across
// frames waits until the test finishes it, so the test decides in which
// frame every load completes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/task/AsyncOperation.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"
#include "resource/ResService.h"
#include "resource/bundle/BatchManager.h"
#include "resource/bundle/ResCommon.h"
#include "tests/resource/TestSupport.h"

namespace bundletest {

using wc::AssetPRI;
using wc::BatchManager;
using wc::WWWLoader;
using wc::WWWLoaderBatch;

// Bytes of a bundle holding one text asset named "text" with `content`
// (its main asset).
inline std::vector<std::uint8_t> TextBundle(const std::string& name, const std::string& content) {
    engine::BundleContents c;
    c.name = name;
    c.entries.push_back({"text", engine::AssetType::Text, std::vector<std::uint8_t>(content.begin(), content.end())});
    c.mainAsset = 0;
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(engine::WriteBundle(c, out, error)) << error;
    return out;
}

// Loads the test finishes by hand, keyed by address.
struct HandLoads {
    std::map<std::string, std::shared_ptr<wc::PendingBundleLoad>> pending;
    std::vector<std::string> started;  // every load, in start order
    int syncLoads = 0;

    // Finishes the load of url: with a bundle of that name, or failed.
    void Finish(const std::string& url, bool ok = true) {
        auto it = pending.find(url);
        ASSERT_NE(it, pending.end()) << url << " was never started";
        auto p = it->second;
        pending.erase(it);
        if (ok) p->bundle = engine::AssetBundle::LoadFromMemory(TextBundle(url, url), url);
        p->isDone = true;
    }
    bool IsPending(const std::string& url) const { return pending.count(url) != 0; }
};

class BundleTest : public restest::RootsTest {
protected:
    void SetUp() override {
        restest::RootsTest::SetUp();
        engine::Scene::DestroyAll();
        engine::Tasks::Clear();
        engine::AsyncOperation::AbandonAll();
        engine::Time::SetClock(&clock);
        wc::ResService::GetInstance().BResReadOutSide = true;
        BatchManager::hooks = {};
        BatchManager::hooks.tuning = [this] { return tuning; };
        savedBackend_ = WWWLoader::Backend();
        WWWLoader::Backend().load = [this](const wc::BundleSource& s) {
            ++loads.syncLoads;
            loads.started.push_back(s.url);
            return engine::AssetBundle::LoadFromMemory(TextBundle(s.url, s.url), s.url);
        };
        WWWLoader::Backend().loadAsync = [this](wc::BundleSource s) {
            auto p = std::make_shared<wc::PendingBundleLoad>();
            loads.pending[s.url] = p;
            loads.started.push_back(s.url);
            return p;
        };
    }
    void TearDown() override {
        WWWLoader::Backend() = savedBackend_;
        BatchManager::hooks = {};
        wc::ResService::GetInstance().BResReadOutSide = false;
        engine::Scene::DestroyAll();
        engine::Tasks::Clear();
        engine::AsyncOperation::AbandonAll();
        engine::Time::SetClock(nullptr);
        restest::RootsTest::TearDown();
    }

    // The address of bundle i; its file exists in the writable folder.
    std::string Url(int i) {
        std::string url = "/assetbundle/android/b" + std::to_string(i) + ".mirel3d";
        Writable(url, "x");
        return url;
    }

    // One engine frame followed by the manager's late-update step, as the
    // driver runs it.
    void Frame() {
        clock.Advance(0.016);
        loop.RunFrame();
        BatchManager::instance().OnLateUpdate();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    // A batch whose callbacks note their calls; it releases itself after a
    // valid check when `release` is set.
    struct Recorded {
        WWWLoaderBatch* batch = nullptr;
        int calls = 0;
        int notFound = 0;
        bool valid = false;
        std::int64_t frame = -1;
    };
    WWWLoaderBatch* Open(Recorded& r, bool immediate, bool release = true, std::vector<std::string>* order = nullptr,
                         const std::string& label = {}) {
        r.batch = BatchManager::instance().CreateBatchLoader(
            [&r, release, order, label](WWWLoaderBatch* b) {
                ++r.calls;
                r.frame = engine::Time::frameCount();
                if (order) order->push_back(label);
                r.valid = WWWLoaderBatch::CheckBatchValid(b);
                if (r.valid && release) b->SetBatchRefCount(b->BatchRefCount() - 1);
            },
            [&r](WWWLoaderBatch*, const std::string&) { ++r.notFound; }, immediate);
        r.batch->SetBatchName(label.empty() ? "test" : label);
        return r.batch;
    }
    WWWLoader* Add(WWWLoaderBatch* batch, const std::string& url, AssetPRI prio = AssetPRI::DownloadPRI_Common) {
        return BatchManager::instance().AddDependentLoaderToBatch(batch, url, nullptr, nullptr, prio, false);
    }

    engine::TestClock clock;
    engine::FrameLoop loop;
    BatchManager::Tuning tuning;
    HandLoads loads;
    wc::BundleLoadBackend savedBackend_;
};

}  // namespace bundletest
