#pragma once
// In-memory bundles of object-template maps for tests: a record bundle
// holding the record's text, a tile bundle holding one texture.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "resource/ResService.h"
#include "resource/bundle/BatchManager.h"
#include "resource/bundle/WWWLoader.h"
#include "tests/resource/TestSupport.h"

namespace scenetest {

using Bundle = std::shared_ptr<engine::AssetBundle>;

inline Bundle MakeBundle(const std::string& name, std::vector<engine::BundleEntry> entries) {
    engine::BundleContents c;
    c.name = name;
    c.entries = std::move(entries);
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(engine::WriteBundle(c, bytes, error)) << error;
    return engine::AssetBundle::LoadFromMemory(bytes, name);
}

inline Bundle RecordBundle(const std::string& asset, const std::string& json) {
    return MakeBundle(asset, {{asset, engine::AssetType::Text, std::vector<std::uint8_t>(json.begin(), json.end())}});
}

inline Bundle TileBundle(const std::string& key, int w = 512, int h = 512) {
    engine::Texture2D tex(w, h);
    const std::vector<std::uint8_t> png = tex.EncodeToPNG();
    std::vector<std::uint8_t> payload;
    std::string error;
    EXPECT_TRUE(engine::EncodeTexturePng(png, {}, payload, error)) << error;
    return MakeBundle(key, {{key, engine::AssetType::Texture2D, payload}});
}

// A record of rows x cols zone cells (free unless walls are given as
// (row, col)) and tileRows x tileCols tiles; `extra` is more JSON members.
inline std::string Record(int id, int rows, int cols, int tileRows, int tileCols,
                          std::vector<std::pair<int, int>> walls = {}, std::string extra = "") {
    std::vector<int> path(static_cast<std::size_t>(rows * cols), 0);
    for (auto [r, c] : walls) path[static_cast<std::size_t>(r * cols + c)] = 1;
    nlohmann::json j = {{"mapID", id},          {"mapGridRow", rows},     {"mapGridCol", cols},
                        {"tileGridRow", tileRows}, {"tileGridCol", tileCols}, {"pathInfo", path}};
    std::string text = j.dump();
    if (!extra.empty()) text.insert(text.size() - 1, "," + extra);
    return text;
}

// Serves the batch service's bundle loads from bundles made in memory: every
// offered address gets a file in a writable folder of its own (so the
// resource service finds it), and every load waits until the test finishes
// it, so the test decides when bundles arrive.
class BundleServer : public restest::RootsTest {
public:
    void Start() {
        SetUp();
        wc::ResService::GetInstance().BResReadOutSide = true;
        wc::BatchManager::hooks = {};
        saved_ = wc::WWWLoader::Backend();
        wc::WWWLoader::Backend().load = [this](const wc::BundleSource& s) {
            started.push_back(s.url);
            return Offered(s.url);
        };
        wc::WWWLoader::Backend().loadAsync = [this](wc::BundleSource s) {
            auto p = std::make_shared<wc::PendingBundleLoad>();
            started.push_back(s.url);
            pending.emplace_back(s.url, p);
            return p;
        };
    }
    void Stop() {
        wc::WWWLoader::Backend() = saved_;
        wc::BatchManager::hooks = {};
        wc::ResService::GetInstance().BResReadOutSide = false;
        TearDown();
    }
    void TestBody() override {}

    // What each load of address gets: a bundle made anew by make (as a load
    // from a file would), or null (a load that fails).
    void Offer(const std::string& address, std::function<Bundle()> make) {
        Writable(address, "bundle");
        offered_[address] = std::move(make);
    }
    // Finishes every load started so far.
    void FinishAll() {
        for (auto& [url, p] : pending) {
            p->bundle = Offered(url);
            p->isDone = true;
        }
        pending.clear();
    }

    // Frames (each an engine frame and the batch service's late update, as
    // the driver runs them), finishing every load, until the batch service
    // has nothing left; false when it still has after many frames.
    bool Pump(engine::FrameLoop& loop, engine::TestClock& clock) {
        for (int i = 0; i < 2000; ++i) {
            FinishAll();
            clock.Advance(0.001);
            loop.RunFrame();
            wc::BatchManager::instance().OnLateUpdate();
            if (pending.empty() && !wc::BatchManager::instance().HasWorkInFlight()) return true;
        }
        return false;
    }

    std::vector<std::string> started;  // addresses, in the order their loads started
    std::vector<std::pair<std::string, std::shared_ptr<wc::PendingBundleLoad>>> pending;

private:
    Bundle Offered(const std::string& url) const {
        auto it = offered_.find(url);
        return it == offered_.end() || !it->second ? nullptr : it->second();
    }
    std::map<std::string, std::function<Bundle()>> offered_;
    wc::BundleLoadBackend saved_;
};

}  // namespace scenetest
